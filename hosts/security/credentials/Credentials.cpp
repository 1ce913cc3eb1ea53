/*
 * Turns a password into a proof by repeated SHA-1, and carries credentials as a byte record that
 * starts with the size of what follows. `RestSize` measures the record for both `serializedSize`
 * and `serialize`, so a change of fields has to be made there, in the writer and in the reader
 * alike. Empty credentials are a lone size of 0. The reader parses into locals and assigns the
 * members last, so a malformed record leaves the object and the caller's position as they were.
 */
#include "hosts/security/credentials/Credentials.h"

#include "qv/bxl/Exception.h"
#include "qv/bxl/LittleEndian.h"
#include "qv/bxl/TextConversion.h"

#include <boost/uuid/detail/sha1.hpp>

#include <cstring>
#include <limits>

namespace qv::security::host {

namespace {

// A brute-force guess at a password costs this many digests.
constexpr unsigned k_ProofRounds = 4096;
constexpr size_t k_GuidSize = bxl::Guid::serializedSize();

[[noreturn]] void Malformed()
{
    throw bxl::exception::DeserializationError("hosts/security/credentials", __LINE__);
}

std::string Utf8(const bxl::WideString& text)
{
    const auto bytes = bxl::WideToUtf8(text.data(), text.data() + text.size());
    return std::string(bytes.get());
}

// Writes each of the five words with its high byte first, whatever the machine's byte order:
// 0x01020304 becomes 01 02 03 04. The result is 20 bytes.
std::vector<uint8_t> Digest(const void* data, size_t size)
{
    boost::uuids::detail::sha1 sha;
    sha.process_bytes(data, size);
    boost::uuids::detail::sha1::digest_type words;
    sha.get_digest(words);
    std::vector<uint8_t> digest;
    for (const unsigned word : words)
        for (int shift = 24; shift >= 0; shift -= 8)
            digest.push_back(uint8_t(word >> shift));
    return digest;
}

} // namespace

// Only ASCII letters of the name are folded, so "Bob" and "BOB" give one proof while the password
// keeps its case. The hashes under [users] are made from this result, so any change to the steps
// makes them stop matching.
std::vector<uint8_t> DeriveProof(const bxl::WideString& userName, std::string_view password)
{
    bxl::WideString upper = userName;
    for (char16_t& unit : upper)
        if (unit >= u'a' && unit <= u'z')
            unit = char16_t(unit - u'a' + u'A');
    std::string seed = Utf8(upper);
    // Keeps name and password apart: without the zero byte, "AB" with "C" and "A" with "BC" would
    // give the same seed.
    seed.push_back('\0');
    seed.append(password);
    std::vector<uint8_t> proof = Digest(seed.data(), seed.size());
    // Starts at 1 because the digest above is the first of the 4096. Each further round hashes the
    // previous 20 bytes followed by the whole seed.
    for (unsigned round = 1; round < k_ProofRounds; ++round) {
        std::vector<uint8_t> next(proof);
        next.insert(next.end(), seed.begin(), seed.end());
        proof = Digest(next.data(), next.size());
    }
    return proof;
}

Credentials::Credentials(bxl::WideString userName, const bxl::Guid& domain, uint32_t machineAddress,
                         std::vector<uint8_t> proof, bool direct)
    : m_userName(std::move(userName)), m_domain(domain), m_machineAddress(machineAddress), m_proof(std::move(proof)),
      m_direct(direct)
{}

bxl::SmartPtr<ICredentials> Credentials::copy() const
{
    return bxl::SmartPtr<ICredentials>(new Credentials(m_userName, m_domain, m_machineAddress, m_proof, m_direct));
}

bxl::SmartPtr<ICredentials> Credentials::defaultCredentials(uint32_t) const
{
    return bxl::SmartPtr<ICredentials>(new Credentials());
}

bxl::BufferWrapper Credentials::proof() const
{
    const auto* first = reinterpret_cast<const char*>(m_proof.data());
    return bxl::BufferWrapper(first, first + m_proof.size());
}

uint32_t Credentials::RestSize() const
{
    if (isEmpty())
        return 0;
    // Name size, name, domain, address, direct flag, proof size, proof. A name of 3 ASCII letters
    // and a 20-byte proof give 4 + 3 + 4 + 1 + 4 + 20 = 36, plus the domain's `k_GuidSize`.
    const uint64_t size = 4 + uint64_t(bxl::getUTF8Length(m_userName.data(), m_userName.data() + m_userName.size())) +
                          k_GuidSize + 4 + 1 + 4 + m_proof.size();
    // The sum is made in 64 bits so that it cannot wrap here, and the limit leaves room for the 4
    // bytes that `serializedSize` adds.
    if (size > std::numeric_limits<uint32_t>::max() - 4)
        throw bxl::exception::BufferOverflow("hosts/security/credentials", __LINE__);
    return uint32_t(size);
}

uint32_t Credentials::serializedSize() const
{
    return 4 + RestSize();
}

void Credentials::serialize(char*& cursor, char* end) const
{
    const uint32_t rest = RestSize();
    // Covers the whole record at once, since the `memcpy` calls below check nothing themselves.
    bxl::checkWriteBounds(size_t(4) + rest, cursor, end);
    bxl::serialize(rest, cursor, end);
    if (rest == 0)
        return;
    const std::string name = Utf8(m_userName);
    bxl::serialize(uint32_t(name.size()), cursor, end);
    std::memcpy(cursor, name.data(), name.size());
    cursor += name.size();
    m_domain.serialize(cursor, end);
    bxl::serialize(m_machineAddress, cursor, end);
    bxl::serialize(uint8_t(m_direct ? 1 : 0), cursor, end);
    bxl::serialize(uint32_t(m_proof.size()), cursor, end);
    // An empty vector may have a null `data()`, which `memcpy` must not be given even for zero
    // bytes.
    if (!m_proof.empty())
        std::memcpy(cursor, m_proof.data(), m_proof.size());
    cursor += m_proof.size();
}

void Credentials::deserialize(const unsigned char*& position, const unsigned char* end)
{
    const char* cursor = reinterpret_cast<const char*>(position);
    const char* const last = reinterpret_cast<const char*>(end);
    uint32_t rest = 0;
    bxl::deserialize(rest, cursor, last);
    // The object may still hold an earlier user, so every field is reset.
    if (rest == 0) {
        m_userName = bxl::WideString();
        m_domain = bxl::Guid();
        m_machineAddress = 0;
        m_direct = false;
        m_proof.clear();
        position = reinterpret_cast<const unsigned char*>(cursor);
        return;
    }
    // Has to come before `stop` is formed: `rest` is input and could otherwise place it beyond the
    // buffer.
    bxl::checkReadBounds(rest, cursor, last);
    // Every field lies within the announced size.
    const char* const stop = cursor + rest;
    uint32_t nameSize = 0;
    bxl::deserialize(nameSize, cursor, stop);
    bxl::checkReadBounds(nameSize, cursor, stop);
    // Having no user is expressed by a size of 0 alone, so a longer record must carry a name.
    if (nameSize == 0)
        Malformed();
    // The record counts the name in UTF-8 bytes, the string in UTF-16 units: "é" is 2 bytes but 1
    // unit.
    const size_t units = bxl::getWideLengthOfUTF8(cursor, nameSize);
    const auto wide = bxl::Utf8ToWide(cursor, nameSize);
    bxl::WideString name(wide.get(), bxl::WideString::size_type(units));
    cursor += nameSize;
    bxl::Guid domain;
    domain.deserialize(cursor, stop);
    uint32_t machine = 0;
    bxl::deserialize(machine, cursor, stop);
    uint8_t direct = 0;
    bxl::deserialize(direct, cursor, stop);
    if (direct > 1)
        Malformed();
    uint32_t proofSize = 0;
    bxl::deserialize(proofSize, cursor, stop);
    bxl::checkReadBounds(proofSize, cursor, stop);
    std::vector<uint8_t> proof(reinterpret_cast<const uint8_t*>(cursor),
                               reinterpret_cast<const uint8_t*>(cursor) + proofSize);
    cursor += proofSize;
    // Bytes left over within the announced size are refused, so a reader of this form does not
    // accept a record with added fields.
    if (cursor != stop)
        Malformed();
    m_userName = std::move(name);
    m_domain = domain;
    m_machineAddress = machine;
    m_direct = direct == 1;
    m_proof = std::move(proof);
    // Moves the caller just past this record, so that whatever follows can be read next.
    position = reinterpret_cast<const unsigned char*>(stop);
}

} // namespace qv::security::host
