#include "vexa/shared/KPVersion.h"

#include "platform/ksl/Status.h"

namespace {

constexpr char kPhaseLetters[] = {'d', 'a', 'b', 'f'};

// The fields of a packed version: the bit where each starts and its mask.
struct Field
{
    uint32_t shift;
    uint32_t mask;

    uint32_t Of(tKPVersion version) const { return (version >> shift) & mask; }
};
constexpr Field kMajor{24, 0xFF};
constexpr Field kMinor{20, 0xF};
constexpr Field kFix{16, 0xF};
constexpr Field kPhase{14, 0x3};
// Development and alpha versions split the low bits into a step and a short build.
constexpr Field kStep{9, 0x1F};
constexpr Field kEarlyBuild{0, 0x1FF};
constexpr Field kBuild{0, 0x3FFF};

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
    const uint32_t phase = kPhase.Of(version);
    out = WriteDecimal(kMajor.Of(version), out);
    *out++ = '.';
    out = WriteDecimal(kMinor.Of(version), out);
    *out++ = '.';
    out = WriteDecimal(kFix.Of(version), out);
    *out++ = kPhaseLetters[phase];
    const bool early = phase == kKPPhaseDevelopment || phase == kKPPhaseAlpha;
    if (early && withStep) {
        out = WriteDecimal(kStep.Of(version), out);
        *out++ = '.';
    }
    out = WriteDecimal(early ? kEarlyBuild.Of(version) : kBuild.Of(version), out);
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
