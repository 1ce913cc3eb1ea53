// The attribute keys that camera-file settings statements write, named after their statements.
#pragma once

#include <cstdint>

namespace CameraFileAttr {

// The keys stand in rising order of value from here down to the two tap tables, so a new key put
// in its place shows at once whether its value is already taken.
inline constexpr uint32_t kLut = 0x3FF6000B;
inline constexpr uint32_t kScanType = 0x3FF6000C;
inline constexpr uint32_t kDspFilter = 0x3FF6000E;
// The value that goes with a LUT transform is the 64-entry SettingTable;
// CameraModel::FindTableSetting looks for such a setting, while FindUnsignedSetting finds unsigned
// values only.
inline constexpr uint32_t kLutTransform = 0x3FF60011;
// SetBinderValue picks its overload by the C++ type of the value. A plain int converts equally
// well to uint32_t and double and does not compile, so a number needs its exact type; one stored
// as double is not found by FindUnsignedSetting.
inline constexpr uint32_t kBitDepth = 0x3FF60066;
inline constexpr uint32_t kHorizontalScale = 0x3FF60072;
inline constexpr uint32_t kVerticalScale = 0x3FF60073;
inline constexpr uint32_t kFirstFieldOdd = 0x3FF60075;
inline constexpr uint32_t kFrameTimeout = 0x3FF6007D;
inline constexpr uint32_t kClampStart = 0x3FF600B0;
inline constexpr uint32_t kClampStop = 0x3FF600B1;
inline constexpr uint32_t kBlackLevel = 0x3FF600BC;
inline constexpr uint32_t kWhiteLevel = 0x3FF600BD;
inline constexpr uint32_t kFirstInTime = 0x3FF600C2;
inline constexpr uint32_t kDetectPclk = 0x3FF600C3;
inline constexpr uint32_t kBinaryThresholdLow = 0x3FF600C5;
inline constexpr uint32_t kBinaryThresholdHigh = 0x3FF600C6;
inline constexpr uint32_t kSerialTermChars = 0x3FF60150;
inline constexpr uint32_t kGain = 0x3FF601B9;
inline constexpr uint32_t kLightingMode = 0x3FF601BB;
inline constexpr uint32_t kOutputCurrent = 0x3FF601BC;
inline constexpr uint32_t kExternalLightingTtl = 0x3FF601BE;
inline constexpr uint32_t kExternalLighting24V = 0x3FF601BF;
inline constexpr uint32_t kExposureTime = 0x3FF601C0;
inline constexpr uint32_t kFixedFrameRateMode = 0x3FF601C4;
inline constexpr uint32_t kMaxImageSize = 0x3FF601CA;
inline constexpr uint32_t kAnalogCameraType = 0x3FF603E8;
// The four reference keys of the window follow one another as x offset, y offset, width and
// height, 0x3FF603EE to 0x3FF603F1; kAcquisitionWindow is a key apart from them.
inline constexpr uint32_t kAcqWinXOffRef = 0x3FF603EE;
inline constexpr uint32_t kAcqWinYOffRef = 0x3FF603EF;
inline constexpr uint32_t kAcqWinWidthRef = 0x3FF603F0;
inline constexpr uint32_t kAcqWinHeightRef = 0x3FF603F1;
inline constexpr uint32_t kInternalClk = 0x3FF603F3;
inline constexpr uint32_t kInterlaceCurrent = 0x3FF6040C;
inline constexpr uint32_t kBitsPerComponent = 0x3FF60424;
inline constexpr uint32_t kNumComponents = 0x3FF60425;
inline constexpr uint32_t kAcquisitionWindow = 0x3FF60431;
// The values 0x3FF60437 to 0x3FF6043A, in the gap before this key, are taken by taps 0 to 3 in
// kTapDirection.
inline constexpr uint32_t kLinePixels = 0x3FF6043D;
inline constexpr uint32_t kCsyncPolarity = 0x3FF6043E;
inline constexpr uint32_t kBlankPolarity = 0x3FF6043F;
inline constexpr uint32_t kClampPolarity = 0x3FF60440;
inline constexpr uint32_t kClockSelect = 0x3FF60441;
inline constexpr uint32_t kBurstVal = 0x3FF60442;
inline constexpr uint32_t kCsyncRaw = 0x3FF60443;
inline constexpr uint32_t kRawClamp = 0x3FF60444;
inline constexpr uint32_t kTtlSync = 0x3FF60445;
inline constexpr uint32_t kBlankWidth = 0x3FF60446;
inline constexpr uint32_t kNoiseGate = 0x3FF60448;
inline constexpr uint32_t kConfigPin3 = 0x3FF60449;
inline constexpr uint32_t kVcrMode = 0x3FF6044A;
inline constexpr uint32_t kSleepMode = 0x3FF6044B;
inline constexpr uint32_t kClockDiv4 = 0x3FF6044C;
inline constexpr uint32_t kVideoMode = 0x3FF6044D;
/// Threshold of the decoder chip and lock speed of the PLL share this key.
inline constexpr uint32_t kThresholdAndLockSpeed = 0x3FF6044E;
inline constexpr uint32_t kVgaMode = 0x3FF6044F;
inline constexpr uint32_t kPixelClockSource = 0x3FF60450;
/// The slave acquisition mode (negative codes) or the channel of the composite sync.
inline constexpr uint32_t kSyncSource = 0x3FF60451;
inline constexpr uint32_t kAnalogBandwidth = 0x3FF60452;
// The serial keys name settings of a section. The command, response, timeout, delay and checksum
// of a serial action are not settings: they are set by the action's id through CameraItemText and
// CameraItemField.
inline constexpr uint32_t kSerialBaudDivisor = 0x3FF60453;
inline constexpr uint32_t kSerialStopBits = 0x3FF60454;
inline constexpr uint32_t kSerialDataBits = 0x3FF60455;
inline constexpr uint32_t kSerialParity = 0x3FF60456;
inline constexpr uint32_t kSerialDtr = 0x3FF60458;
inline constexpr uint32_t kSerialRts = 0x3FF60459;
inline constexpr uint32_t kDelayHsync = 0x3FF6045B;
inline constexpr uint32_t kDelayVsync = 0x3FF6045C;
inline constexpr uint32_t kHEnable = 0x3FF6045F;
inline constexpr uint32_t kVEnable = 0x3FF60460;
inline constexpr uint32_t kEnablesMode = 0x3FF60461;
inline constexpr uint32_t kHsyncBlanking = 0x3FF60462;
inline constexpr uint32_t kDataLinesRs422 = 0x3FF6046C;
inline constexpr uint32_t kNumPhantomComponents = 0x3FF60490;
inline constexpr uint32_t kProgressiveScan = 0x3FF60491;
inline constexpr uint32_t kDataFpgaBothLanes = 0x3FF60492;
inline constexpr uint32_t kDataFpgaBit5Clear = 0x3FF60493;
inline constexpr uint32_t kDataFpgaBit2 = 0x3FF60494;
inline constexpr uint32_t kDataFpgaBit3 = 0x3FF60495;
inline constexpr uint32_t kDataFpgaMode = 0x3FF60496;
inline constexpr uint32_t kSerialDisabled = 0x3FF60498;
inline constexpr uint32_t kFastRearm = 0x3FF60499;
/// Trigger lines 0 to 3 follow one another.
inline constexpr uint32_t kTriggerLineRs422 = 0x3FF6049A;
inline constexpr uint32_t kSyncInRs422 = 0x3FF6049E;
inline constexpr uint32_t kCsyncOutRs422 = 0x3FF6049F;
inline constexpr uint32_t kCsyncOutDriven = 0x3FF604A0;
inline constexpr uint32_t kNonContLineEnables = 0x3FF604A2;
inline constexpr uint32_t kLockDelay = 0x3FF604A4;
inline constexpr uint32_t kPixelClockPolarity = 0x3FF604A9;
// The gap before this key holds 0x3FF604C0, the board attribute by which CameraFileManager chooses
// the old-style kind, so that value is not free for a setting.
inline constexpr uint32_t kHDelay = 0x3FF604CB;
inline constexpr uint32_t kSwapColumns = 0x3FF604D0;
inline constexpr uint32_t kOnboardClock = 0x3FF604D9;
inline constexpr uint32_t kSynchronizeEnables = 0x3FF604DA;
// A key of its own beside kLinePixels; setting one leaves the other as it is.
inline constexpr uint32_t kLinePixelsRef = 0x3FF604E2;
/// Enable A and enable B share a kind; so do enable C and enable D.
inline constexpr uint32_t kEnableABRs422 = 0x3FF604E4;
// Enable C and enable D cannot differ in kind within one section, because a section holds one
// value for a key and the later write replaces the earlier.
inline constexpr uint32_t kEnableCDRs422 = 0x3FF604E5;
inline constexpr uint32_t kPixelClockRs422 = 0x3FF604E6;
inline constexpr uint32_t kMasterClockRs422 = 0x3FF604E7;
inline constexpr uint32_t kPgOutputRs422 = 0x3FF604E8;
/// Polarities shared by enable A and VSync in, enable B and HSync in, enable C and CSync in.
inline constexpr uint32_t kEnableAPolarity = 0x3FF604E9;
// With one key for enable B and HSync in, a section that is given both polarities keeps the one
// set last. The same holds for the shared keys of enables A and C.
inline constexpr uint32_t kEnableBPolarity = 0x3FF604EA;
inline constexpr uint32_t kEnableCPolarity = 0x3FF604EB;
// Enable D shares its polarity key with no sync input, unlike the other three enables.
inline constexpr uint32_t kEnableDPolarity = 0x3FF604EC;
inline constexpr uint32_t kSwapRgb = 0x3FF604F1;
inline constexpr uint32_t kInterlaced = 0x3FF604F2;
inline constexpr uint32_t kCoast = 0x3FF604F3;
// The gap between kCoast and this key is partly in use: 0x3FF604F4 to 0x3FF604F7 are the first
// data lanes of taps 0 to 3 in kTapFirstDatalane.
inline constexpr uint32_t kInterlaceFrameMode = 0x3FF604FB;
inline constexpr uint32_t kFreeRunGenlock = 0x3FF604FF;
inline constexpr uint32_t kContinuousPg = 0x3FF60500;
// Not the number that CameraModel::GetNumTaps gives, which is counted from the non-zero entries of
// the section's tap table and not read from this setting.
inline constexpr uint32_t kNumCameraTaps = 0x3FF6050C;
inline constexpr uint32_t kNumCameraXZones = 0x3FF6050D;
inline constexpr uint32_t kNumCameraTapsPerXZone = 0x3FF6050E;
inline constexpr uint32_t kNumCameraYZones = 0x3FF6050F;
inline constexpr uint32_t kNumCameraTapsPerYZone = 0x3FF60510;
inline constexpr uint32_t kNeedYChip = 0x3FF60511;
inline constexpr uint32_t kNeedZChip = 0x3FF60512;
inline constexpr uint32_t kDisableIoRdy = 0x3FF60513;
inline constexpr uint32_t kTestImageType = 0x3FF60514;
inline constexpr uint32_t kTestImageFrameBlanking = 0x3FF60515;
inline constexpr uint32_t kTestImageLineBlanking = 0x3FF60516;
/// Control lines 0 to 3 follow one another in both.
inline constexpr uint32_t kControlLineSourceType = 0x3FF60519;
inline constexpr uint32_t kControlLineSourceNumber = 0x3FF6051D;
inline constexpr uint32_t kUseDefaultControlSource = 0x3FF60521;
inline constexpr uint32_t kAcquisitionBitstream = 0x3FF60522;
inline constexpr uint32_t kLvalHighTrue = 0x3FF60524;
inline constexpr uint32_t kFvalHighTrue = 0x3FF60525;
inline constexpr uint32_t kDvalHighTrue = 0x3FF60526;
inline constexpr uint32_t kXZonePixelExtractor = 0x3FF60527;
inline constexpr uint32_t kYZonePixelExtractor = 0x3FF60528;
inline constexpr uint32_t kTimeSlots = 0x3FF60529;
inline constexpr uint32_t kVcoDivider = 0x3FF6052A;
inline constexpr uint32_t kDpaOffset = 0x3FF6052D;
inline constexpr uint32_t kConfigDelay = 0x3FF60530;
inline constexpr uint32_t kDvalMode = 0x3FF60533;
inline constexpr uint32_t kLockDetectTime = 0x3FF60537;
// Part of the gap before this key belongs to taps 4 to 7: 0x3FF60542 to 0x3FF60545 in
// kTapDirection and 0x3FF6054A to 0x3FF6054D in kTapFirstDatalane.
inline constexpr uint32_t kSensorScanMode = 0x3FF60567;
inline constexpr uint32_t kSensorBinningMode = 0x3FF60568;
inline constexpr uint32_t kCurrentLimitContinuous = 0x3FF60569;
inline constexpr uint32_t kCurrentLimitStrobed = 0x3FF6056A;
inline constexpr uint32_t kDesiredOutputCurrent = 0x3FF6056C;
inline constexpr uint32_t kLightingRampUpDelay = 0x3FF6056F;
inline constexpr uint32_t kFrameRate = 0x3FF60575;
inline constexpr uint32_t kMaxStrobeDutyCycle = 0x3FF60579;
inline constexpr uint32_t kMaxStrobeDuration = 0x3FF6057A;
inline constexpr uint32_t kLightHead = 0x3FF6057B;

/// The first data lane and the start direction of taps 0 to 7.
inline constexpr uint32_t kTapFirstDatalane[8] = {0x3FF604F4, 0x3FF604F5, 0x3FF604F6, 0x3FF604F7,
                                                  0x3FF6054A, 0x3FF6054B, 0x3FF6054C, 0x3FF6054D};
// Taps 0 to 3 and taps 4 to 7 come from two separate runs, so a key has to be looked up here and
// cannot be computed from the first one: tap 4 is 0x3FF60542, while 0x3FF60437 + 4 would give
// 0x3FF6043B. The index must be below 8.
inline constexpr uint32_t kTapDirection[8] = {0x3FF60437, 0x3FF60438, 0x3FF60439, 0x3FF6043A,
                                              0x3FF60542, 0x3FF60543, 0x3FF60544, 0x3FF60545};

} // namespace CameraFileAttr
