#include "hosts/security/auth/ProofHash.h"

#include <crypt.h>

#include <cstring>
#include <memory>

namespace qv::security::host {

namespace {

// crypt(3) takes a text key, and a proof may hold zero bytes.
std::string Key(std::span<const uint8_t> proof)
{
    static constexpr char k_Digits[] = "0123456789abcdef";
    std::string key;
    for (const uint8_t byte : proof) {
        key.push_back(k_Digits[byte >> 4]);
        key.push_back(k_Digits[byte & 0xF]);
    }
    return key;
}

bool SameText(const std::string& a, const char* b)
{
    const std::string other(b);
    if (a.size() != other.size())
        return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i)
        difference |= uint8_t(a[i] ^ other[i]);
    return difference == 0;
}

} // namespace

std::string HashProof(std::span<const uint8_t> proof)
{
    auto data = std::make_unique<crypt_data>();
    const char* salt = crypt_gensalt_rn(nullptr, 0, nullptr, 0, data->setting, sizeof data->setting);
    if (!salt)
        return {};
    const char* hash = crypt_r(Key(proof).c_str(), salt, data.get());
    if (!hash || hash[0] == '*')
        return {};
    return hash;
}

ProofCheck CheckProof(std::span<const uint8_t> proof, const std::string& hash)
{
    if (hash.empty() || hash[0] == '*')
        return ProofCheck::unreadableHash;
    auto data = std::make_unique<crypt_data>();
    const char* result = crypt_r(Key(proof).c_str(), hash.c_str(), data.get());
    // Every proof gives a hash as long as a readable one: a text of another length, such as a password written in
    // place of its hash, is read as a setting alone.
    if (!result || result[0] == '*' || std::strlen(result) != hash.size())
        return ProofCheck::unreadableHash;
    return SameText(hash, result) ? ProofCheck::matches : ProofCheck::differs;
}

} // namespace qv::security::host
