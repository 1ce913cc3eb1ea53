// Turns the 64-bit quality a server reports with an item into the one 32-bit code the engine keeps per buffer, and
// names the quality bits.
#pragma once

#include <cstdint>
#include <string>

namespace qv::tagger::wb::qualityerror {

/// Engine codes: negative is an error, positive a warning, 0 none.
inline constexpr int32_t kCodeStale = static_cast<int32_t>(0x8BBB0000);
inline constexpr int32_t kCodeSensorFailure = static_cast<int32_t>(0x8BBB0001);
inline constexpr int32_t kCodeDeviceError = static_cast<int32_t>(0x8BBB0002);
inline constexpr int32_t kCodeServerFailure = static_cast<int32_t>(0x8BBB0003);
inline constexpr int32_t kCodeCommunicationFailure = static_cast<int32_t>(0x8BBB0004);
inline constexpr int32_t kCodeNonexistent = static_cast<int32_t>(0x8BBB0005);
inline constexpr int32_t kCodeNoKnownValue = static_cast<int32_t>(0x8BBB0006);
inline constexpr int32_t kCodeInactive = static_cast<int32_t>(0x8BBB0007);
inline constexpr int32_t kCodeSensorInaccurate = static_cast<int32_t>(0x8BBB0008);
inline constexpr int32_t kCodeUnitLimitsExceeded = static_cast<int32_t>(0x8BBB0009);
inline constexpr int32_t kCodeSubnormal = static_cast<int32_t>(0x8BBB000A);
inline constexpr int32_t kCodeMathException = static_cast<int32_t>(0x8BBB000B);
inline constexpr int32_t kCodeLinkFailure = static_cast<int32_t>(0x8BBB000C);
inline constexpr int32_t kCodeConnecting = static_cast<int32_t>(0x8BBB000D);
inline constexpr int32_t kCodeDnsFailure = static_cast<int32_t>(0x8BBB000E);
inline constexpr int32_t kCodeHostUnreachable = static_cast<int32_t>(0x8BBB000F);
inline constexpr int32_t kCodeServiceLookupFailure = static_cast<int32_t>(0x8BBB0010);
inline constexpr int32_t kCodeDisconnected = static_cast<int32_t>(0x8BBB0011);
inline constexpr int32_t kCodeProcessFailure = static_cast<int32_t>(0x8BBB0012);
inline constexpr int32_t kCodeResolveUrlFailure = static_cast<int32_t>(0x8BBB0013);
inline constexpr int32_t kCodeAccessDenied = static_cast<int32_t>(0x8BBB0014);
inline constexpr int32_t kCodeSubscriptionFailure = static_cast<int32_t>(0x8BBB0015);
inline constexpr int32_t kCodeInvalidUrl = static_cast<int32_t>(0x8BBB0016);
inline constexpr int32_t kCodeAppDefined = static_cast<int32_t>(0x8BBB0036);
inline constexpr int32_t kCodeReadBufferFull = static_cast<int32_t>(0x8BBB003A);
inline constexpr int32_t kCodeReadBufferOverflowed = static_cast<int32_t>(0x8BBB003B);
inline constexpr int32_t kCodeWriteBufferFull = static_cast<int32_t>(0x8BBB003C);
inline constexpr int32_t kCodeWriteBufferOverflowed = static_cast<int32_t>(0x8BBB003D);

/// Warnings of the small predicates below.
inline constexpr int32_t kWarningGoodWithQuality = 180121602;
inline constexpr int32_t kWarningConnectionA = 180121603;
inline constexpr int32_t kWarningConnectionB = 180121604;
inline constexpr int32_t kStatusConnectionA = 0xABC0130;
inline constexpr int32_t kStatusConnectionB = 0xABC0131;

/// One row of the table: the first row whose mask meets the quality decides.
struct QualityInfo
{
    uint32_t maskHigh = 0;
    uint32_t maskLow = 0;
    int32_t code = 0;
    /// A non-zero status given with the quality is returned in place of the row's code.
    bool keepStatus = false;
};

/// `status` is read as signed.
int32_t SarvoQualityToWBErrorCode(uint64_t quality, uint32_t status);
bool IsQualityGood(uint64_t quality, uint32_t status);
bool IsKnownQuality(uint32_t high, uint32_t low);

/// The phrase of one low-word bit, "good." for 0, empty for a bit without one.
std::u16string QualityBitToString(uint32_t bit);
std::u16string& QualityToString(std::u16string& out, uint64_t quality, const std::u16string& separator);
std::u16string& QualityToString32(std::u16string& out, uint32_t quality, const std::u16string& separator);

bool IsLimitOnlyQuality(uint32_t low);
int IsHighWordSmall(const uint32_t& high, uint32_t low);
void ApplyGoodWarning(uint32_t high, uint32_t low, int32_t& code);
void MapConnectionWarning(int32_t status, int32_t& code);

} // namespace qv::tagger::wb::qualityerror
