/*
 * Keeps the process's advertised services in one table behind a mutex, and registers two functions
 * by name so that clients reach them without linking. Advertising adds a row and hands the caller
 * a counted object whose address is the row's key; the last release of that object removes the
 * row. The port query and the snapshot read the same table, oldest row first.
 */
#include "hosts/security/Advertising.h"

#include "hosts/security/auth/ComObject.h"
#include "platform/os/SymbolTable.h"
#include "qv/bxl/CompareText.h"
#include "qv/sarvoXT/ISarvoPublisher.h"

#include <mutex>

namespace qv::security::host {

namespace {

constexpr uint32_t k_Kind = 2;

std::mutex g_lock;
// Each entry is keyed by its advertisement object.
std::vector<std::pair<const void*, Advertisement>> g_table;

std::u16string Text(const char16_t* text)
{
    return text ? std::u16string(text) : std::u16string();
}

class AdvertisementHandle final : public ComObject<AdvertisementHandle, IUnknown, &IID_IUnknown>
{
public:
    // Runs at the last release, so the caller has to hold the object for as long as the service is
    // to be found.
    ~AdvertisementHandle()
    {
        std::lock_guard lock(g_lock);
        std::erase_if(g_table, [this](const auto& entry) { return entry.first == this; });
    }
};

int32_t AdvertiseNonSarvoService(const char16_t* name, const char16_t* type, const char16_t* vendor,
                                 const char16_t* version, const uint8_t*, uint32_t kind, uint32_t port,
                                 ISarvoPublisher*, IUnknown** advertisement)
{
    // A refusal leaves `*advertisement` unwritten. Port 65535 passes and 65536 does not; a null
    // vendor or version is accepted and stored as empty text.
    if (!advertisement || !name || !type || kind != k_Kind || port > 0xFFFF)
        return k_InvalidArgument;
    auto* handle = new AdvertisementHandle();
    {
        std::lock_guard lock(g_lock);
        g_table.push_back({handle, Advertisement{Text(name), Text(type), Text(vendor), Text(version), port}});
    }
    *advertisement = handle;
    return 0;
}

static_assert(std::is_same_v<decltype(AdvertiseNonSarvoService), AdvertiseNonSarvoServiceFunction>);

bool AdvertisedServicePort(const char16_t* name, const char16_t* type, uint32_t* port)
{
    if (!name || !type || !port)
        return false;
    std::lock_guard lock(g_lock);
    // The same name and type may be advertised twice. The older row then answers, and the newer
    // one takes over once the older handle is released.
    for (const auto& [handle, entry] : g_table) {
        if (qv::bxl::osdep::CompareNoCase(entry.name.c_str(), name) == 0 &&
            qv::bxl::osdep::CompareNoCase(entry.type.c_str(), type) == 0) {
            *port = entry.port;
            return true;
        }
    }
    return false;
}

static_assert(std::is_same_v<decltype(AdvertisedServicePort), AdvertisedPortFunction>);

// The core looks the service up by name whenever it advertises, so the name stands while this library is loaded.
const os::SymbolRegistration g_registration(k_AdvertiseNonSarvoServiceSymbol,
                                            os::SymbolAddress(&AdvertiseNonSarvoService));
const os::SymbolRegistration g_portQuery(kAdvertisedPortSymbol, os::SymbolAddress(&AdvertisedServicePort));

} // namespace

std::vector<Advertisement> Advertisements()
{
    std::lock_guard lock(g_lock);
    std::vector<Advertisement> entries;
    for (const auto& entry : g_table)
        entries.push_back(entry.second);
    return entries;
}

} // namespace qv::security::host
