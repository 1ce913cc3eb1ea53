#include "vexa/source/User/CameraFile/OldStyleCameraFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/os/Files.h"

#include "vexa/VexaAttributes.h"
#include "vexa/source/User/CameraFile/CameraFileText.h"

using vexa::Failed;
using vexa::SetError;

namespace {

using Rect = QVVEXAShared::Rect;

constexpr const char* kHeaderSection = OldStyleCameraFile::kHeaderSection;
constexpr const char* kCameraSection = OldStyleCameraFile::kCameraSection;
constexpr uint32_t kNumColumns = 3;
/// Values are formatted into a buffer of this size, terminator included.
constexpr uint32_t kValueBufferSize = 255;

std::unique_ptr<AttributeBinderBase> PlainU32(uint32_t id)
{
    return std::make_unique<PlainAttributeBinder<uint32_t>>(id);
}

std::unique_ptr<AttributeBinderBase> PlainDouble(uint32_t id)
{
    return std::make_unique<PlainAttributeBinder<double>>(id);
}

std::unique_ptr<AttributeBinderBase> PlainText(uint32_t id)
{
    return std::make_unique<PlainAttributeBinder<KPString>>(id);
}

std::unique_ptr<AttributeBinderBase> AddU32(uint32_t id, uint32_t offset)
{
    return std::make_unique<AttributeBinder<uint32_t, AttributeAdaptors::Add<uint32_t>>>(
        id, 0, AttributeAdaptors::Add<uint32_t>{offset});
}

// Millivolts in the file, volts in the attribute.
constexpr double kMillivolt = 0.001;

std::unique_ptr<AttributeBinderBase> Millivolts(uint32_t id)
{
    return std::make_unique<AttributeBinder<double, AttributeAdaptors::Multiply<double>>>(
        id, 0.0, AttributeAdaptors::Multiply<double>{kMillivolt});
}

std::unique_ptr<AttributeBinderBase> LevelMillivolts(uint32_t id)
{
    return std::make_unique<AttributeBinder<double, AttributeAdaptors::WhiteBlackLevel_8316E_mV>>(
        id, 0.0, AttributeAdaptors::WhiteBlackLevel_8316E_mV{kMillivolt});
}

/// The number that the C library's atoi reads, taken as unsigned.
uint32_t ToNumber(const std::string& text)
{
    return static_cast<uint32_t>(ReadDecimal32(text.c_str()));
}

/// The largest image of each group of camera types; the rest have no limit.
struct MaxImage
{
    uint32_t types[7];
    uint32_t width;
    uint32_t height;
};
constexpr MaxImage kMaxImages[] = {
    {{0, 1, 8, 10, 11, 12, 13}, 780, 525},
    {{2, 3, 7, 14, 15, 16, 17}, 944, 625},
};
constexpr uint32_t kUnlimited = 0xFFFFFFFF;

Rect MaxImageRectOf(uint32_t cameraType)
{
    for (const MaxImage& group : kMaxImages)
        for (uint32_t type : group.types)
            if (type == cameraType)
                return Rect(0, 0, static_cast<int32_t>(group.width), static_cast<int32_t>(group.height));
    return Rect(0, 0, static_cast<int32_t>(kUnlimited), static_cast<int32_t>(kUnlimited));
}

/// The camera types whose older files also serve the 0x8312 board.
constexpr uint32_t kLastSharedCameraType = 3;
constexpr uint32_t kFrameMode = 1;

} // namespace

struct OldStyleCameraFile::Key
{
    const char* name;
    const char* section;
    std::unique_ptr<AttributeBinderBase> prototypes[kNumColumns];
};

const std::vector<OldStyleCameraFile::Key>& OldStyleCameraFile::Keys()
{
    static const std::vector<Key> keys = [] {
        std::vector<Key> table;
        table.reserve(kNumKeys);
        auto add = [&](const char* name, const char* section, std::unique_ptr<AttributeBinderBase> a,
                       std::unique_ptr<AttributeBinderBase> b, std::unique_ptr<AttributeBinderBase> c) {
            table.push_back(Key{name, section, {std::move(a), std::move(b), std::move(c)}});
        };
        add("Type", kHeaderSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("Version", kHeaderSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("CameraName", kCameraSection, PlainText(0), PlainText(0), PlainText(0));
        add("InterfaceTypeEx", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("CameraType", kCameraSection, PlainU32(kAttrCameraType), PlainU32(kAttrCameraType),
            PlainU32(kAttrCameraType));
        add("ACQWinXoff", kCameraSection, PlainU32(kAttrAcqWindowLeft), PlainU32(kAttrAcqWindowLeft),
            PlainU32(kAttrAcqWindowLeft));
        add("ACQWinYoff", kCameraSection, PlainU32(kAttrAcqWindowTop), PlainU32(kAttrAcqWindowTop),
            PlainU32(kAttrAcqWindowTop));
        add("ACQWinWidth", kCameraSection, PlainU32(kAttrAcqWindowWidth), PlainU32(kAttrAcqWindowWidth),
            PlainU32(kAttrAcqWindowWidth));
        add("ACQWinHeight", kCameraSection, PlainU32(kAttrAcqWindowHeight), PlainU32(kAttrAcqWindowHeight),
            PlainU32(kAttrAcqWindowHeight));
        add("BytesPerPixel", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("BitsPerPixel", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("Color", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("Mode", kCameraSection, PlainU32(kAttrFrameMode), PlainU32(kAttrFrameMode), PlainU32(kAttrFrameMode));
        add("ColorFilter", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("Gain", kCameraSection, PlainU32(0), PlainU32(kAttrAnalogGain), PlainU32(0));
        add("WhiteReference", kCameraSection, PlainU32(0), PlainU32(kAttrWhiteReference), PlainU32(0));
        add("BlackReference", kCameraSection, PlainU32(0), PlainU32(kAttrBlackReference), PlainU32(0));
        add("HSYNCStart", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("HSYNCStop", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("ClampStart", kCameraSection, PlainU32(0), PlainU32(kAttrClampStart), PlainU32(0));
        add("ClampStop", kCameraSection, PlainU32(0), PlainU32(kAttrClampStop), PlainU32(0));
        add("ZeroStart", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("ZeroStop", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("NoiseGateStart", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("NoiseGateStop", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("FieldGateStart", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("FieldGateStop", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("HCOUNTStart", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("VSYNCSample", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("SYNCDetect", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("InterlaceSelect", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("HSYNCStartRef", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("HSYNCStopRef", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("ClampStartRef", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("ClampStopRef", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("ZeroStartRef", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("ZeroStopRef", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("NoiseGateStartRef", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("NoiseGateStopRef", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("FieldGateStartRef", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("FieldGateStopRef", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("HCOUNTStartRef", kCameraSection, PlainU32(0), AddU32(kAttrLinePixelsRef, 1), PlainU32(0));
        add("VSYNCSampleRef", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("ACQWinXoffRef", kCameraSection, PlainU32(0), PlainU32(kAttrAcqWindowLeftRef), PlainU32(0));
        add("ACQWinYoffRef", kCameraSection, PlainU32(0), PlainU32(kAttrAcqWindowTopRef), PlainU32(0));
        add("ACQWinWidthRef", kCameraSection, PlainU32(0), PlainU32(kAttrAcqWindowWidthRef), PlainU32(0));
        add("ACQWinHeightRef", kCameraSection, PlainU32(0), PlainU32(kAttrAcqWindowHeightRef), PlainU32(0));
        add("STCGain", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCWhiteRef", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCBlackRef", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCClampStart", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCClampStop", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCZeroStart", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCZeroStop", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCColorBurstStart", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCColorBurstStop", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCBlankStart", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCBlankStop", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCImageXStart", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCClampStartRef", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCClampStopRef", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCZeroStartRef", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCZeroStopRef", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCColorBurstStartRef", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCColorBurstStopRef", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCBlankStartRef", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCBlankStopRef", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCImageXStartRef", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCOutputFunction", kCameraSection, PlainU32(kAttrStcOutputFunction), PlainU32(0),
            PlainU32(kAttrStcOutputFunction));
        add("STCFrameCount", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCSoftChromaFilter", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCNTSCIREEnable", kCameraSection, PlainU32(kAttrStcNtscIreEnable), PlainU32(0),
            PlainU32(kAttrStcNtscIreEnable));
        add("STCNTSCIREValue", kCameraSection, PlainDouble(0), PlainDouble(0), PlainDouble(0));
        add("STCBrightness", kCameraSection, PlainDouble(kAttrStcBrightness), PlainDouble(0),
            PlainDouble(kAttrStcBrightness));
        add("STCContrast", kCameraSection, PlainDouble(kAttrStcContrast), PlainDouble(0),
            PlainDouble(kAttrStcContrast));
        add("STCSaturation", kCameraSection, PlainDouble(kAttrStcSaturation), PlainDouble(0),
            PlainDouble(kAttrStcSaturation));
        add("STCChromaPhase", kCameraSection, PlainDouble(kAttrStcChromaPhase), PlainDouble(0),
            PlainDouble(kAttrStcChromaPhase));
        add("STCPostProcessGain", kCameraSection, PlainDouble(0), PlainDouble(0), PlainDouble(0));
        add("STCHueStartAngle", kCameraSection, PlainDouble(0), PlainDouble(0), PlainDouble(kAttrStcHueStartAngle));
        add("ML6431_CsyncPolar", kCameraSection, PlainU32(0), PlainU32(kAttrCSyncPolarity), PlainU32(0));
        add("ML6431_BlankPolar", kCameraSection, PlainU32(0), PlainU32(kAttrBlankPolarity), PlainU32(0));
        add("ML6431_ClampPolar", kCameraSection, PlainU32(0), PlainU32(kAttrClampPolarity), PlainU32(0));
        add("ML6431_ClockSelect", kCameraSection, PlainU32(0), PlainU32(kAttrClockSelect), PlainU32(0));
        add("ML6431_LinePixels", kCameraSection, PlainU32(0), PlainU32(kAttrLinePixels), PlainU32(0));
        add("ML6431_BurstVal", kCameraSection, PlainU32(0), PlainU32(kAttrBurstValue), PlainU32(0));
        add("ML6431_CsyncRaw", kCameraSection, PlainU32(0), PlainU32(kAttrCSyncRaw), PlainU32(0));
        add("ML6431_RawClamp", kCameraSection, PlainU32(0), PlainU32(kAttrRawClamp), PlainU32(0));
        add("ML6431_TTLSync", kCameraSection, PlainU32(0), PlainU32(kAttrTtlSync), PlainU32(0));
        add("ML6431_Hdelay", kCameraSection, PlainU32(0), PlainU32(kAttrHDelay), PlainU32(0));
        add("ML6431_NoiseGate", kCameraSection, PlainU32(0), PlainU32(kAttrNoiseGate), PlainU32(0));
        add("ML6431_VCRmode", kCameraSection, PlainU32(0), PlainU32(kAttrVcrMode), PlainU32(0));
        add("ML6431_Sleepmode", kCameraSection, PlainU32(0), PlainU32(kAttrSleepMode), PlainU32(0));
        add("ML6431_Threshold", kCameraSection, PlainU32(0), PlainU32(kAttrLockSpeed), PlainU32(0));
        add("ML6431_VGAmode", kCameraSection, PlainU32(0), PlainU32(kAttrVgaMode), PlainU32(0));
        add("ML6431_ClockDiv4", kCameraSection, PlainU32(0), PlainU32(kAttrClockDiv4), PlainU32(0));
        add("ML6431_VideoMode", kCameraSection, PlainU32(0), PlainU32(kAttrVideoMode), PlainU32(0));
        add("ML6431_ConfigPin3", kCameraSection, PlainU32(0), PlainU32(kAttrConfigPin3), PlainU32(0));
        add("ML6431_BlankWidth", kCameraSection, PlainU32(0), PlainU32(kAttrBlankWidth), PlainU32(0));
        add("WhiteLevel_mV", kCameraSection, Millivolts(kAttrWhiteLevel), PlainDouble(0), Millivolts(kAttrWhiteLevel));
        add("STCInputSelect", kCameraSection, PlainU32(kAttrStcInputSelect), PlainU32(0),
            PlainU32(kAttrStcInputSelect));
        add("STCLumaBandwidth", kCameraSection, PlainU32(kAttrStcLumaBandwidth), PlainU32(0),
            PlainU32(kAttrStcLumaBandwidth));
        add("STCChromaTrap", kCameraSection, PlainU32(kAttrStcChromaTrap), PlainU32(0), PlainU32(kAttrStcChromaTrap));
        add("STCLumaComb", kCameraSection, PlainU32(kAttrStcLumaComb), PlainU32(0), PlainU32(kAttrStcLumaComb));
        add("STCLumaCombClass", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCPeakingEnable", kCameraSection, PlainU32(kAttrStcPeakingEnable), PlainU32(0),
            PlainU32(kAttrStcPeakingEnable));
        add("STCPeakingLevel", kCameraSection, PlainDouble(0), PlainDouble(0), PlainDouble(0));
        add("STCPeakingFrequency", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCChromaProcess", kCameraSection, PlainU32(kAttrStcChromaProcess), PlainU32(0),
            PlainU32(kAttrStcChromaProcess));
        add("STCChromaBandwidth", kCameraSection, PlainU32(kAttrStcChromaBandwidth), PlainU32(0),
            PlainU32(kAttrStcChromaBandwidth));
        add("STCChromaComb", kCameraSection, PlainU32(kAttrStcChromaComb), PlainU32(0), PlainU32(kAttrStcChromaComb));
        add("STCChromaCombClass", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCVideoTrackingSpeed", kCameraSection, PlainU32(kAttrStcVideoTrackingSpeed), PlainU32(0),
            PlainU32(kAttrStcVideoTrackingSpeed));
        add("STCChromaFrequencyTrackingSpeed", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCChromaGainTrackingSpeed", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("STCRGBCoringLevel", kCameraSection, PlainU32(kAttrStcRgbCoringLevel), PlainU32(0),
            PlainU32(kAttrStcRgbCoringLevel));
        add("STCHSLCoringLevel", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(kAttrStcHslCoringLevel));
        add("STCHueCoringReplaceValue", kCameraSection, PlainU32(0), PlainU32(0),
            PlainU32(kAttrStcHueCoringReplaceValue));
        add("STCRedGain", kCameraSection, PlainDouble(kAttrStcRedGain), PlainDouble(0), PlainDouble(kAttrStcRedGain));
        add("STCGreenGain", kCameraSection, PlainDouble(kAttrStcGreenGain), PlainDouble(0),
            PlainDouble(kAttrStcGreenGain));
        add("STCBlueGain", kCameraSection, PlainDouble(kAttrStcBlueGain), PlainDouble(0),
            PlainDouble(kAttrStcBlueGain));
        add("kS127_pixsel", kCameraSection, PlainU32(kAttrS127PixSel), PlainU32(0), PlainU32(kAttrS127PixSel));
        add("kS127_fsec", kCameraSection, PlainU32(kAttrS127Fsec), PlainU32(0), PlainU32(kAttrS127Fsec));
        add("kS127_cifmp", kCameraSection, PlainU32(kAttrS127Cifmp), PlainU32(0), PlainU32(kAttrS127Cifmp));
        add("kS127_unit", kCameraSection, PlainU32(kAttrS127Unit), PlainU32(0), PlainU32(kAttrS127Unit));
        add("kS127_rgbh", kCameraSection, PlainU32(kAttrS127Rgbh), PlainU32(0), PlainU32(kAttrS127Rgbh));
        add("kS127_accfrz", kCameraSection, PlainU32(kAttrS127AccFrz), PlainU32(0), PlainU32(kAttrS127AccFrz));
        add("kS127_palm", kCameraSection, PlainU32(kAttrS127PalM), PlainU32(0), PlainU32(kAttrS127PalM));
        add("kS127_paln", kCameraSection, PlainU32(kAttrS127PalN), PlainU32(0), PlainU32(kAttrS127PalN));
        add("kS127_schcmp", kCameraSection, PlainU32(kAttrS127SchCmp), PlainU32(0), PlainU32(kAttrS127SchCmp));
        add("kS127_ctrack", kCameraSection, PlainU32(kAttrS127CTrack), PlainU32(0), PlainU32(kAttrS127CTrack));
        add("kS127_mnfsc", kCameraSection, PlainU32(kAttrS127MnFsc), PlainU32(0), PlainU32(kAttrS127MnFsc));
        add("kS127_mnsecam", kCameraSection, PlainU32(kAttrS127MnSecam), PlainU32(0), PlainU32(kAttrS127MnSecam));
        add("kS127_mnycmb", kCameraSection, PlainU32(kAttrS127MnYcmb), PlainU32(0), PlainU32(kAttrS127MnYcmb));
        add("kS127_mnccmb", kCameraSection, PlainU32(kAttrS127MnCcmb), PlainU32(0), PlainU32(kAttrS127MnCcmb));
        add("kS127_tstcgn", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("kS127_cgtc", kCameraSection, PlainU32(kAttrS127Cgtc), PlainU32(0), PlainU32(kAttrS127Cgtc));
        add("kS127_cftc", kCameraSection, PlainU32(kAttrS127Cftc), PlainU32(0), PlainU32(kAttrS127Cftc));
        add("kS127_odfst", kCameraSection, PlainU32(kAttrS127OdFst), PlainU32(0), PlainU32(kAttrS127OdFst));
        add("kS127_vsalg", kCameraSection, PlainU32(kAttrS127VsAlg), PlainU32(0), PlainU32(kAttrS127VsAlg));
        add("kS127_cdly", kCameraSection, PlainU32(kAttrS127Cdly), PlainU32(0), PlainU32(kAttrS127Cdly));
        add("kS127_vse", kCameraSection, PlainU32(kAttrS127Vse), PlainU32(0), PlainU32(kAttrS127Vse));
        add("kS127_valign", kCameraSection, PlainU32(kAttrS127VAlign), PlainU32(0), PlainU32(kAttrS127VAlign));
        add("kS127_havb", kCameraSection, PlainU32(kAttrS127Havb), PlainU32(0), PlainU32(kAttrS127Havb));
        add("kS127_have", kCameraSection, PlainU32(kAttrS127Have), PlainU32(0), PlainU32(kAttrS127Have));
        add("kS127_hs1b", kCameraSection, PlainU32(kAttrS127Hs1b), PlainU32(0), PlainU32(kAttrS127Hs1b));
        add("kS127_hs1e", kCameraSection, PlainU32(kAttrS127Hs1e), PlainU32(0), PlainU32(kAttrS127Hs1e));
        add("kS127_hs2b", kCameraSection, PlainU32(kAttrS127Hs2b), PlainU32(0), PlainU32(kAttrS127Hs2b));
        add("kS127_hs2e", kCameraSection, PlainU32(kAttrS127Hs2e), PlainU32(0), PlainU32(kAttrS127Hs2e));
        add("StartField", kCameraSection, PlainU32(kAttrFirstFieldOdd), PlainU32(kAttrFirstFieldOdd),
            PlainU32(kAttrFirstFieldOdd));
        add("AnalogBandwidth", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("ProgressiveScan", kCameraSection, PlainU32(0), PlainU32(kAttrProgressiveScan), PlainU32(0));
        add("AcquireField", kCameraSection, PlainU32(kAttrAcquireField), PlainU32(kAttrAcquireField),
            PlainU32(kAttrAcquireField));
        add("ContinuousPG", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("ExtVsyncPolarity", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("ExtHsyncPolarity", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("ExtCsyncPolarity", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("SyncOutChoose", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("SyncInChoose", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("SyncOutEnable", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("UsePatGen", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("PGOutput", kCameraSection, PlainU32(0), PlainU32(0), PlainU32(0));
        add("InternalClock", kCameraSection, PlainDouble(0), PlainDouble(0), PlainDouble(0));
        add("WhiteLevel_8316E_mV", kCameraSection, PlainDouble(0), LevelMillivolts(kAttrWhiteLevel), PlainDouble(0));
        add("BlackLevel_8316E_mV", kCameraSection, PlainDouble(0), LevelMillivolts(kAttrBlackLevel), PlainDouble(0));
        return table;
    }();
    return keys;
}

int32_t OldStyleCameraFile::FindKey(const char* section, const char* key)
{
    const std::vector<Key>& keys = Keys();
    for (size_t row = 0; row < keys.size(); ++row)
        if (QVVEXAShared::CompareNoCase(keys[row].section, section) == 0 &&
            QVVEXAShared::CompareNoCase(keys[row].name, key) == 0)
            return static_cast<int32_t>(row);
    return -1;
}

OldStyleCameraFile::OldStyleCameraFile(const char* path, int32_t& status)
    : CameraFile(path, status), m_ini(path, status)
{}

OldStyleCameraFile::~OldStyleCameraFile() = default;

uint32_t OldStyleCameraFile::ReadNumber(const char* section, const char* key, int32_t& status) const
{
    std::string text;
    m_ini.GetValue(section, key, text, status);
    return ToNumber(text);
}

void OldStyleCameraFile::WriteNumber(const char* section, const char* key, uint32_t value, int32_t& status)
{
    m_ini.SetValue(section, key, std::to_string(value).c_str(), status);
}

int32_t OldStyleCameraFile::GetBinderColumn(CameraFileUnit& unit, int32_t& status)
{
    int32_t own = 0;
    const uint32_t boardType = unit.GetBoardValue(kAttrBoardType, own);
    for (uint32_t column = 0; column < kNumColumns; ++column)
        if (!Failed(own) && kBoardTypes[column] == boardType)
            return static_cast<int32_t>(column);
    status = kErrInvalidInterfaceOrSession;
    return -1;
}

void OldStyleCameraFile::LoadFromDisk(VEXAAcqUnit& unit, bool, int32_t& status)
{
    UnitBinding binding(unit);
    LoadFromDisk(binding, status);
}

bool OldStyleCameraFile::IsInterfaceSupported(VEXAAcqUnit& unit) const
{
    UnitBinding binding(unit);
    return IsInterfaceSupported(binding);
}

void OldStyleCameraFile::LoadConfiguration(VEXAAcqUnit& unit, int32_t& status)
{
    UnitBinding binding(unit);
    LoadConfiguration(binding, status);
}

void OldStyleCameraFile::StoreConfiguration(VEXAAcqUnit& unit, int32_t& status)
{
    UnitBinding binding(unit);
    StoreConfiguration(binding, status);
}

void OldStyleCameraFile::LoadFromDisk(CameraFileUnit& unit, int32_t& status)
{
    if (Failed(status))
        return;
    m_ini.Load(status);
    PromoteToLatestVersion(unit, status);
    const int32_t column = GetBinderColumn(unit, status);
    if (Failed(status))
        return;

    BindKeys(unit, static_cast<uint32_t>(column), status);
    if (!Failed(status) && !IsInterfaceSupported(unit))
        SetError(status, kErrNoInterfaceSection);
}

void OldStyleCameraFile::PromoteToLatestVersion(CameraFileUnit& unit, int32_t& status)
{
    const uint32_t version = ReadNumber(kHeaderSection, "Version", status);
    if (Failed(status) || version > kCurrentVersion)
        return SetError(status, kErrCameraFileTooNew);
    if (version < kCurrentVersion) {
        if (ReadNumber(kCameraSection, "CameraType", status) <= kLastSharedCameraType) {
            const uint32_t mask = ReadNumber(kCameraSection, kInterfaceTypeKey, status);
            WriteNumber(kCameraSection, kInterfaceTypeKey, mask | kInterfaceBits[0], status);
        }
        if (ReadNumber(kCameraSection, "Mode", status) == kFrameMode) {
            int32_t own = 0;
            std::string startField;
            m_ini.GetValue(kCameraSection, "StartField", startField, own);
            if (!Failed(own))
                m_ini.SetValue(kCameraSection, "AcquireField", startField.c_str(), status);
        }
        const uint32_t left = ReadNumber(kCameraSection, "ACQWinXoff", status);
        const uint32_t top = ReadNumber(kCameraSection, "ACQWinYoff", status);
        const uint32_t width = ReadNumber(kCameraSection, "ACQWinWidth", status);
        const uint32_t height = ReadNumber(kCameraSection, "ACQWinHeight", status);
        if (status == 0) {
            // Older files gave windows that the board may not take as they are.
            const Rect fitted = unit.FitAcqWindow(Rect(static_cast<int32_t>(left), static_cast<int32_t>(top),
                                                       static_cast<int32_t>(width), static_cast<int32_t>(height)),
                                                  status);
            WriteNumber(kCameraSection, "ACQWinXoff", static_cast<uint32_t>(fitted.left), status);
            WriteNumber(kCameraSection, "ACQWinYoff", static_cast<uint32_t>(fitted.top), status);
            WriteNumber(kCameraSection, "ACQWinWidth", static_cast<uint32_t>(fitted.width), status);
            WriteNumber(kCameraSection, "ACQWinHeight", static_cast<uint32_t>(fitted.height), status);
        }
    }
    WriteNumber(kHeaderSection, "Version", kCurrentVersion, status);
}

void OldStyleCameraFile::BindKeys(CameraFileUnit& unit, uint32_t column, int32_t& status)
{
    try {
        m_bindings.clear();
        m_bindings.reserve(kNumKeys);
        for (const Key& key : Keys()) {
            std::unique_ptr<AttributeBinderBase> bound(key.prototypes[column]->Clone());
            if (!bound)
                return SetError(status, kErrOutOfMemory);
            int32_t lookup = 0;
            std::string text;
            m_ini.GetValue(key.section, key.name, text, lookup);
            if (!Failed(lookup))
                bound->SetFromString(text.c_str(), status);
            else
                bound->Update(&unit, AttributeBinderBase::UpdateBinder, status);
            m_bindings.push_back(std::move(bound));
        }
    } catch (const std::bad_alloc&) {
        SetError(status, kErrOutOfMemory);
    }
}

bool OldStyleCameraFile::IsInterfaceSupported(CameraFileUnit& unit) const
{
    int32_t own = 0;
    std::string text;
    m_ini.GetValue(kCameraSection, kInterfaceTypeKey, text, own);
    const uint32_t mask = Failed(own) ? 0 : ToNumber(text);
    own = 0;
    const uint32_t boardType = unit.GetBoardValue(kAttrBoardType, own);
    if (Failed(own))
        return false;
    for (uint32_t column = 0; column < kNumColumns; ++column)
        if (kBoardTypes[column] == boardType && (mask & kInterfaceBits[column]) != 0)
            return true;
    return false;
}

void OldStyleCameraFile::LoadConfiguration(CameraFileUnit& unit, int32_t& status)
{
    for (const std::unique_ptr<AttributeBinderBase>& bound : m_bindings)
        bound->Update(&unit, AttributeBinderBase::UpdateAttribute, status);
    ApplyDerivedAttributes(unit, status);
}

void OldStyleCameraFile::ApplyDerivedAttributes(CameraFileUnit& unit, int32_t& status)
{
    const uint32_t cameraType = unit.Get<uint32_t>(kAttrCameraType, status);
    unit.Set<uint32_t>(kAttrTapDemystifyType, 0, status);
    unit.Set<Rect>(kAttrMaxImageRect, MaxImageRectOf(cameraType), status);
    const Rect cameraMax = unit.Get<Rect>(kAttrCameraMaxImageRect, status);
    unit.Set<Rect>(kAttrTapValidRect0, cameraMax, status);
}

void OldStyleCameraFile::StoreConfiguration(CameraFileUnit& unit, int32_t& status)
{
    // A file that does not exist yet is made whole from the unit, in the current version, for the unit's board.
    os::FileStatus existing;
    if (m_bindings.empty() && os::stat(GetName(), &existing) != 0 && !Failed(status)) {
        const int32_t column = GetBinderColumn(unit, status);
        if (Failed(status))
            return;
        m_ini.SetValue(kHeaderSection, "Version", std::to_string(kCurrentVersion).c_str(), status);
        BindKeys(unit, static_cast<uint32_t>(column), status);
        const uint32_t mask = kInterfaceBits[column];
        m_bindings[static_cast<size_t>(FindKey(kCameraSection, kInterfaceTypeKey))]->SetFromVoidPtr(&mask);
    }
    for (const std::unique_ptr<AttributeBinderBase>& bound : m_bindings)
        bound->Update(&unit, AttributeBinderBase::UpdateBinder, status);
}

bool OldStyleCameraFile::AllValuesStorable(int32_t& status) const
{
    // Text values are written between double quotes.
    constexpr size_t kQuotes = 2;
    for (const std::unique_ptr<AttributeBinderBase>& bound : m_bindings) {
        const auto* text = dynamic_cast<const AttributeBinderType<KPString>*>(bound.get());
        if (text == nullptr)
            continue;
        const KPString& value = text->GetValue();
        const char* characters = value.c_str() ? value.c_str() : "";
        if (value.length() + kQuotes >= kValueBufferSize || std::strlen(characters) != value.length() ||
            std::strpbrk(characters, QVVEXAShared::KeyDelimiters) != nullptr) {
            SetError(status, kErrFileFormat);
            return false;
        }
    }
    return true;
}

void OldStyleCameraFile::SaveToDisk(int32_t& status)
{
    if (Failed(status))
        return;
    // An object that could not load its file has no keys: writing it would empty a file that is still there.
    os::FileStatus existing;
    if (m_bindings.empty() && os::stat(GetName(), &existing) == 0)
        return SetError(status, kErrFileFormat);
    if (!AllValuesStorable(status))
        return;
    const std::vector<Key>& keys = Keys();
    for (size_t row = 0; row < m_bindings.size(); ++row) {
        char buffer[kValueBufferSize] = {};
        m_bindings[row]->GetAsString(buffer, sizeof buffer);
        m_ini.SetValue(keys[row].section, keys[row].name, buffer, status);
    }
    if (Failed(status))
        return;
    m_ini.Save(status);
}

void OldStyleCameraFile::GetManufacturer(std::string& text, int32_t&) const
{
    text.clear();
}

void OldStyleCameraFile::GetModel(std::string& text, int32_t& status) const
{
    text.clear();
    const int32_t row = FindKey(kCameraSection, "CameraName");
    if (row < 0 || static_cast<size_t>(row) >= m_bindings.size())
        return;
    KPString name;
    m_bindings[row]->GetAsVoidPtr(&name);
    if (name.failed())
        return SetError(status, kErrOutOfMemory);
    try {
        text = name.c_str() ? name.c_str() : "";
    } catch (const std::bad_alloc&) {
        SetError(status, kErrOutOfMemory);
    }
}

void OldStyleCameraFile::SetManufacturer(const std::string&, int32_t&) {}

void OldStyleCameraFile::SetModel(const std::string& text, int32_t& status)
{
    const int32_t row = FindKey(kCameraSection, "CameraName");
    if (row < 0 || static_cast<size_t>(row) >= m_bindings.size())
        return;
    KPString name(text.c_str());
    if (name.failed())
        return SetError(status, kErrOutOfMemory);
    m_bindings[row]->SetFromVoidPtr(&name);
}

bool OldStyleCameraFile::IsCurrentVersion() const
{
    int32_t own = 0;
    std::string text;
    m_ini.GetValue(kHeaderSection, "Version", text, own);
    return (Failed(own) ? 0 : ToNumber(text)) == kCurrentVersion;
}
