#include "platform/ksl/Version.h"

tStatus kslCompareVersion(tKSLVersion desiredNewest, tKSLVersion desiredOldest)
{
    if (desiredNewest < desiredOldest)
        return kKslStatusBadValue;
    if (desiredNewest < kKslOldestCompatibleVersion)
        return kKslStatusTooNew;
    if (kKslCurrentVersion < desiredOldest)
        return kKslStatusTooOld;
    return kKslStatusSuccess;
}

tKSLVersion kslGetCurrentVersion()
{
    return kKslCurrentVersion;
}

tKSLVersion kslGetOldestCompatibleVersion()
{
    return kKslOldestCompatibleVersion;
}
