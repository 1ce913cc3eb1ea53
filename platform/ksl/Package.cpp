/*
 * Keeps two growing lists behind one mutex, package events and load failures, and hands out copies
 * of them. Logging an event also remembers its entry point for the calling thread, and a failure
 * reported on that thread is filed under it, or under null when the thread has logged none.
 */
#include "platform/ksl/Package.h"

#include <mutex>

namespace {

struct PackageLog
{
    std::mutex lock;
    std::vector<ksl::PackageEvent> events;
    std::vector<ksl::PackageLoadFailure> failures;
};

// Never destroyed, so that it can still be used while static destructors run.
PackageLog& Log()
{
    static auto* log = new PackageLog;
    return *log;
}

thread_local tKPMainEntryPoint t_lastEntryPoint = nullptr;

// Constructing a std::string from null is undefined, so null becomes empty.
std::string Text(const char* text)
{
    return text == nullptr ? std::string() : std::string(text);
}

} // namespace

void pkgModulePackageEventLog(tKPMainEvent event, const char* moduleName, const char* moduleVersion,
                              const char* entryPointName, tKPMainEntryPoint entryPoint)
{
    t_lastEntryPoint = entryPoint;
    PackageLog& log = Log();
    const std::lock_guard guard(log.lock);
    log.events.push_back({event, Text(moduleName), Text(moduleVersion), Text(entryPointName), entryPoint});
}

void libSetKPPackageClientLoadStatus(tStatus status)
{
    PackageLog& log = Log();
    const std::lock_guard guard(log.lock);
    log.failures.push_back({status, t_lastEntryPoint});
}

namespace ksl {

std::vector<PackageEvent> GetPackageEvents()
{
    PackageLog& log = Log();
    const std::lock_guard guard(log.lock);
    return log.events;
}

std::vector<PackageLoadFailure> GetPackageLoadFailures()
{
    PackageLog& log = Log();
    const std::lock_guard guard(log.lock);
    return log.failures;
}

} // namespace ksl
