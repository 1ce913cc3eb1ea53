#include "hosts/security/ThinAuth.h"

#include "hosts/security/auth/ProofHash.h"
#include "hosts/security/credentials/Credentials.h"
#include "platform/os/Network.h"
#include "platform/os/PlatformSettings.h"
#include "platform/util/Text.h"
#include "qv/bxl/TextConversion.h"
#include "qv/security/ACL.h"
#include "qv/security/AccessToken.h"

#include <boost/uuid/detail/sha1.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace qv::security::domain::client::thinauth {

namespace {

constexpr uint32_t k_Version = 2;
constexpr uint32_t k_Loopback = 0x7F000001;
constexpr const char* k_SecuritySection = "security";
constexpr const char* k_MachinesKey = "machines";
constexpr const char* k_UsersSection = "users";
// How often a waiting authentication looks at its cancel event.
constexpr auto k_CancelPoll = std::chrono::milliseconds(5);

/// platform.ini, or nothing when it cannot be read: a broken file admits nobody.
std::optional<os::Settings> ReadableSettings()
{
    try {
        return os::PlatformSettings();
    } catch (const os::SettingsError&) {
        return std::nullopt;
    }
}

/// What a `machines` line is told of more than one word that is not an address.
constexpr const char* kNotDottedDecimalMany = "not IPv4 addresses of four decimal numbers from 0 to 255";

/// The machines of [security]; none at all when the settings cannot be read.
std::vector<uint32_t> KnownMachines()
{
    const auto settings = ReadableSettings();
    if (!settings)
        return {};
    const auto list = settings->Get(k_SecuritySection, k_MachinesKey);
    if (!list)
        return {k_Loopback};
    std::vector<uint32_t> machines;
    std::vector<std::string> leftOut;
    for (const std::string_view word : util::Split(*list, ", \t")) {
        if (const auto address = os::ReadDottedDecimal(word))
            machines.push_back(*address);
        else
            leftOut.push_back(util::Quoted(word));
    }
    // The line is named once, with every word of it that admits nobody.
    if (leftOut.size() == 1) {
        os::ReportBadValue(*settings, k_SecuritySection, k_MachinesKey,
                           "holds " + leftOut.front() + ", which is " + os::kNotDottedDecimal,
                           "that machine is left out");
    } else if (!leftOut.empty()) {
        std::string words;
        for (size_t i = 0; i < leftOut.size(); ++i)
            words += (i == 0 ? "" : i + 1 == leftOut.size() ? " and " : ", ") + leftOut[i];
        os::ReportBadValue(*settings, k_SecuritySection, k_MachinesKey,
                           "holds " + words + ", which are " + kNotDottedDecimalMany, "those machines are left out");
    }
    return machines;
}

std::string LowerUtf8(const bxl::WideString& name)
{
    const auto utf8 = bxl::WideToUtf8(name.data(), name.data() + name.size());
    std::string text(utf8.get());
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

/// A user's identifier follows from the name alone, so every run gives a user the same one.
bxl::Guid UserId(const std::string& lowerName)
{
    boost::uuids::detail::sha1 sha;
    sha.process_bytes(lowerName.data(), lowerName.size());
    boost::uuids::detail::sha1::digest_type words;
    sha.get_digest(words);
    bxl::Guid::Tail tail{};
    for (size_t i = 0; i < tail.size(); ++i)
        tail[i] = uint8_t(words[2 + i / 4] >> (24 - 8 * (i % 4)));
    // Name-based form: version 5, variant 10.
    tail[0] = uint8_t((tail[0] & 0x3F) | 0x80);
    return bxl::Guid(words[0], uint16_t(words[1] >> 16), uint16_t((words[1] & 0x0FFF) | 0x5000), tail);
}

/// A proof check runs on a thread of its own, so that the caller can give up at its time-out or on cancellation;
/// the check then finishes unheard.
struct PendingCheck
{
    std::mutex mutex;
    std::condition_variable done;
    std::optional<host::ProofCheck> result;
};

/// Nothing when the caller gave up first.
std::optional<host::ProofCheck> CheckProof(std::vector<uint8_t> proof, std::string hash, uint32_t timeoutMs,
                                           bxl::osdep::Event* cancel)
{
    auto check = std::make_shared<PendingCheck>();
    std::thread([check, proof = std::move(proof), hash = std::move(hash)] {
        const host::ProofCheck result = host::CheckProof(proof, hash);
        std::lock_guard lock(check->mutex);
        check->result = result;
        check->done.notify_all();
    }).detach();

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(check->mutex);
    while (!check->result) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return std::nullopt;
        if (cancel && cancel->tryWait())
            return std::nullopt;
        check->done.wait_for(lock, std::min<std::chrono::steady_clock::duration>(deadline - now, k_CancelPoll));
    }
    return check->result;
}

class MachineLogin : public bxl::RefCountedImplementation<IMachineLogin, bxl::RefCountedThreadSafePolicy>
{
public:
    explicit MachineLogin(bxl::SmartPtr<IAccessToken> token) : m_token(std::move(token)) {}
    bxl::SmartPtr<IAccessToken> accessToken() const override { return m_token; }

private:
    bxl::SmartPtr<IAccessToken> m_token;
};

class ThinAuth : public bxl::RefCountedImplementation<IThinAuth, bxl::RefCountedThreadSafePolicy>
{
public:
    bxl::SmartPtr<ICredentials> createCredentials() override
    {
        return bxl::SmartPtr<ICredentials>(new host::Credentials());
    }

    bxl::SmartPtr<IAccessToken> authenticate(bxl::SmartPtr<ICredentials>& credentials, uint32_t timeoutMs,
                                             bxl::osdep::Event* cancel, uint32_t) override
    {
        if (!credentials)
            return {};
        const bxl::WideString name = credentials->userName();
        if (name.size() == 0)
            return {};
        // Settings keys ignore letter case, as user names do.
        const std::string lowerName = LowerUtf8(name);
        const auto settings = ReadableSettings();
        if (!settings)
            return {};
        const auto hash = settings->Get(k_UsersSection, lowerName);
        if (!hash)
            return {};
        const bxl::BufferWrapper proof = credentials->proof();
        const auto* first = reinterpret_cast<const uint8_t*>(proof.data);
        const auto result = CheckProof(std::vector<uint8_t>(first, first + proof.size), *hash, timeoutMs, cancel);
        // What is written in place of a hash may be a password, so the report leaves it out.
        if (result == host::ProofCheck::unreadableHash)
            os::ReportBadValue(*settings, k_UsersSection, lowerName, "is not a hash that crypt(3) can read",
                               "the user cannot log in", true);
        if (result != host::ProofCheck::matches)
            return {};
        return bxl::SmartPtr<IAccessToken>(new AccessToken(credentials->domain(), UserId(lowerName), name, {},
                                                           credentials->machineAddress(), bxl::AbsTime::max));
    }

    bxl::SmartPtr<IMachineLogin> machineLogin(uint32_t address) override
    {
        bxl::SmartPtr<IAccessToken> token;
        for (const uint32_t machine : KnownMachines())
            if (machine == address)
                token = bxl::SmartPtr<IAccessToken>(new AccessToken(bxl::Guid(k_USERID_NOBODY), {}, address));
        return bxl::SmartPtr<IMachineLogin>(new MachineLogin(std::move(token)));
    }
};

} // namespace

IThinAuth* GetThinAuthInterface(uint32_t version)
{
    if (version != k_Version)
        return nullptr;
    // One reference is kept for the life of the process.
    static IThinAuth* const instance = [] {
        IThinAuth* auth = new ThinAuth();
        auth->addRef();
        return auth;
    }();
    return instance;
}

} // namespace qv::security::domain::client::thinauth
