#include "vexa/shared/KPVersion.h"

#include "platform/ksl/Status.h"

namespace {

constexpr char kPhaseLetters[] = {'d', 'a', 'b', 'f'};

char* WriteDecimal(uint32_t value, char* out)
{
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

char* WriteVersion(tKPVersion version, char* out, bool withStep)
{
    const uint32_t phase = (version >> 14) & 0x3;
    out = WriteDecimal(version >> 24, out);
    *out++ = '.';
    out = WriteDecimal((version >> 20) & 0xF, out);
    *out++ = '.';
    out = WriteDecimal((version >> 16) & 0xF, out);
    *out++ = kPhaseLetters[phase];
    const bool early = phase == kKPPhaseDevelopment || phase == kKPPhaseAlpha;
    if (early && withStep) {
        out = WriteDecimal((version >> 9) & 0x1F, out);
        *out++ = '.';
    }
    out = WriteDecimal(early ? version & 0x1FF : version & 0x3FFF, out);
    *out = '\0';
    return out;
}

} // namespace

char* kpVersionToString(tKPVersion version, char* buffer)
{
    return WriteVersion(version, buffer, false);
}

char* kpVersionToString(const tKPVersion* version, char* buffer)
{
    return WriteVersion(*version, buffer, false);
}

char* kpVersionToLongString(tKPVersion version, char* buffer)
{
    return WriteVersion(version, buffer, true);
}

char* kpVersionToLongString(const tKPVersion* version, char* buffer)
{
    return WriteVersion(*version, buffer, true);
}

int32_t kpCheckVersionRange(tKPVersion desiredNewest, tKPVersion desiredOldest, tKPVersion installedCurrent,
                            tKPVersion installedOldestCompatible)
{
    if (desiredNewest < desiredOldest || installedCurrent < installedOldestCompatible)
        return kKslStatusBadValue;
    if (desiredNewest < installedOldestCompatible)
        return kKslStatusTooNew;
    if (installedCurrent < desiredOldest)
        return kKslStatusTooOld;
    return 0;
}
