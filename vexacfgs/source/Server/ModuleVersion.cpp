#include "vexacfgs/source/Server/ModuleVersion.h"

#include "vexa/shared/KPFormat.h"

namespace nVEXACFGS250 {

void getCurrentVersion(int32_t& version)
{
    version = static_cast<int32_t>(kCurrentVersion);
}

void getOldestCompatibleVersion(int32_t& version)
{
    version = static_cast<int32_t>(kOldestCompatibleVersion);
}

void compareVersion(const tKPVersion& newest, const tKPVersion& oldest, int32_t& status, const char* component)
{
    if (status < 0)
        return;
    const int32_t answer = kpCheckVersionRange(newest, oldest, kCurrentVersion, kOldestCompatibleVersion);
    if (status == 0 || answer < 0)
        status = answer;
    if (status >= 0)
        return;
    char lower[kKPVersionStringSize];
    char upper[kKPVersionStringSize];
    char installedOldest[kKPVersionStringSize];
    char installedCurrent[kKPVersionStringSize];
    kpVersionToString(oldest, lower);
    kpVersionToString(newest, upper);
    kpVersionToString(kOldestCompatibleVersion, installedOldest);
    kpVersionToString(kCurrentVersion, installedCurrent);
    if (component)
        kpDebugPrintf("[vexacfgs] version check failed with status = %d. Component '%s' desires the range %s - %s "
                      "however the installed range is %s - %s\n",
                      static_cast<int>(status), component, lower, upper, installedOldest, installedCurrent);
    else
        kpDebugPrintf("[vexacfgs] version check failed with status = %d. The calling component desires the range "
                      "%s - %s however the installed range is %s - %s\n",
                      static_cast<int>(status), lower, upper, installedOldest, installedCurrent);
}

} // namespace nVEXACFGS250
