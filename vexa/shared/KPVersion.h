// Packed version numbers: their text forms, the range check between a component and its caller, and the module's
// version block.
#pragma once

#include <cstddef>
#include <cstdint>

/// Major in bits 31-24, minor 23-20, fix 19-16, phase 15-14; for phases 0 and 1 a step in 13-9 and a build in 8-0,
/// for phases 2 and 3 a build in 13-0. Versions compare as unsigned numbers.
using tKPVersion = uint32_t;

enum tKPVersionPhase : uint32_t
{
    kKPPhaseDevelopment = 0,
    kKPPhaseAlpha = 1,
    kKPPhaseBeta = 2,
    kKPPhaseRelease = 3,
};

/// Room for the text forms, the NUL included.
inline constexpr uint32_t kKPVersionStringSize = 16;
inline constexpr uint32_t kKPVersionLongStringSize = 17;

/// "2.5.0f1": major.minor.fix, the phase letter (d, a, b, f) and the build. Returns the position of the NUL.
char* kpVersionToString(tKPVersion version, char* buffer);
char* kpVersionToString(const tKPVersion* version, char* buffer);
/// As the short form, with the step and a "." before the build for development and alpha versions: "2.5.0d3.17".
char* kpVersionToLongString(tKPVersion version, char* buffer);
char* kpVersionToLongString(const tKPVersion* version, char* buffer);

/// Whether an installed component with [installedOldestCompatible, installedCurrent] serves a caller that wants
/// [desiredOldest, desiredNewest]: 0, -50000 for a reversed range, -50253 when the component is too new for the
/// caller, -50252 when it is too old.
int32_t kpCheckVersionRange(tKPVersion desiredNewest, tKPVersion desiredOldest, tKPVersion installedCurrent,
                            tKPVersion installedOldestCompatible);

/// The module's version block: nine "key=value" texts and a null. Each module that uses kpGetVersionStrings defines
/// it, with KP_VERSION_BLOCK.
extern const char* const nQVVersion_versionStringArray[];
const char* const* kpGetVersionStrings();

/// "nQVVersion_Comments=2026/12/28 17:04:05, <configuration>", made by the compiler from its date and time.
template <size_t N>
struct tKPBuildComment
{
    static constexpr char kKey[] = "nQVVersion_Comments=";
    char text[sizeof(kKey) - 1 + 21 + N] = {}; // "yyyy/mm/dd hh:mm:ss, ", the configuration, the NUL

    // `date` is the compiler's "Mmm dd yyyy", the day padded with a blank; `time` is "hh:mm:ss".
    constexpr tKPBuildComment(const char (&configuration)[N], const char* date, const char* time)
    {
        constexpr const char* kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
        int month = 1;
        while (month < 12 && !(kMonths[3 * (month - 1)] == date[0] && kMonths[3 * (month - 1) + 1] == date[1] &&
                               kMonths[3 * (month - 1) + 2] == date[2]))
            ++month;
        size_t at = 0;
        for (size_t i = 0; i + 1 < sizeof(kKey); ++i)
            text[at++] = kKey[i];
        for (size_t i = 7; i < 11; ++i)
            text[at++] = date[i];
        text[at++] = '/';
        text[at++] = static_cast<char>('0' + month / 10);
        text[at++] = static_cast<char>('0' + month % 10);
        text[at++] = '/';
        text[at++] = date[4] == ' ' ? '0' : date[4];
        text[at++] = date[5];
        text[at++] = ' ';
        for (size_t i = 0; i < 8; ++i)
            text[at++] = time[i];
        text[at++] = ',';
        text[at++] = ' ';
        for (size_t i = 0; i + 1 < N; ++i)
            text[at++] = configuration[i];
    }
};

/// Defines the version block. `version` is the text form of the module's version, `configuration` the build path
/// product/operating system/processor/toolchain/release. Everything is constant: no code runs at load.
#define KP_VERSION_BLOCK(company, legalNotice, product, fileName, description, version, internalName, configuration)   \
    namespace {                                                                                                        \
    constexpr tKPBuildComment kKPBuildComment(configuration, __DATE__, __TIME__);                                      \
    }                                                                                                                  \
    const char* const nQVVersion_versionStringArray[] = {                                                              \
        "nQVVersion_CompanyName=" company,                                                                             \
        "nQVVersion_LegalCopyright=" legalNotice,                                                                      \
        "nQVVersion_ProductName=" product,                                                                             \
        "nQVVersion_OriginalFilename=" fileName,                                                                       \
        "nQVVersion_FileDescription=" description,                                                                     \
        "nQVVersion_ProductVersion=" version,                                                                          \
        "nQVVersion_FileVersion=" version,                                                                             \
        "nQVVersion_InternalName=" internalName " " version,                                                           \
        kKPBuildComment.text,                                                                                          \
        nullptr,                                                                                                       \
    }
