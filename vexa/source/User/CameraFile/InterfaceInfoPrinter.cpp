// An interface description as camera-file text. Every keyword, format, value name, order and indentation here is
// part of the file format that the camera-file reader reads back. A value that has no name in the format is not
// written (its line or block is left out), so that a saved file always reads back.
#include "vexa/source/User/CameraFile/InterfaceInfo.h"
#include "vexa/source/User/TapDemystify/TapDemystify.h"

#include "vexa/source/User/CameraFile/CameraFileText.h"
#include "vexa/source/User/CameraFile/SerialBaudRates.h"

#include "platform/util/SaturatingCast.h"

#include <cstdarg>
#include <optional>
#include <string>

namespace {

constexpr const char* positionNames[] = {
    "Unused",          "Normal",          "Adjacent",        "HalfTop",        "HalfBottom",      "HalfLeft",
    "HalfRight",       "QuadTopLeft",     "QuadTopRight",    "QuadBottomLeft", "QuadBottomRight", "QuadHorizontal1",
    "QuadHorizontal2", "QuadHorizontal3", "QuadHorizontal4", "QuadVertical1",  "QuadVertical2",   "QuadVertical3",
    "QuadVertical4",   "OctHorizontal1",  "OctHorizontal2",  "OctHorizontal3", "OctHorizontal4",  "OctHorizontal5",
    "OctHorizontal6",  "OctHorizontal7",  "OctHorizontal8",
};
// The reader's code for the position that only it names.
constexpr uint32_t kQuadSplitAdjacentPosition = 416;
constexpr const char* startLocNames[] = {"Left, Bottom", "Left, Top", "Right, Bottom", "Right, Top"};
constexpr const char* lutTypes[] = {"Normal", "Inverse", "Log", "InverseLog", "Binary", "InverseBinary", "Normal"};
constexpr const char* channelNames[] = {"CHANNEL0", "CHANNEL1", "CHANNEL2", "CHANNEL3"};
constexpr uint32_t possibleAttributes[] = {
    kAttrPixelClockLevel, kAttrEnableABLevel, kAttrEnableCDLevel,    kAttrSyncInLevel,
    kAttrCSyncOutLevel,   kAttrPgOutputLevel, kAttrMasterClockLevel, kAttrDataLinesLevel,
    kAttrTrigger0Level,   kAttrTrigger1Level, kAttrTrigger2Level,    kAttrTrigger3Level,
};
// The settings of a SensorData block besides the sensor code that opens it.
constexpr uint32_t sensorSettings[] = {kAttrFrameRate,   kAttrFixedFrameRateMode, kAttrScanMode,
                                       kAttrBinningMode, kAttrExposure,           kAttrGain};

// Special values of the synchronisation source.
constexpr uint32_t kSyncSourceExternal = 0xFFFFFFFE;
constexpr uint32_t kTriggerUnitsEncoder = 4;
constexpr uint32_t kTriggerUnitsMilliseconds = 5;
constexpr uint32_t kLineSourceNone = 0xFFFFFFFF;

template <size_t N>
const char* NameAt(const char* const (&names)[N], uint32_t value)
{
    return value < N ? names[value] : nullptr;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    char small[256];
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    std::string text;
    if (length >= 0 && static_cast<size_t>(length) < sizeof small) {
        text.assign(small, static_cast<size_t>(length));
    } else if (length > 0) {
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<size_t>(length));
    }
    va_end(again);
    return text;
}

std::string Indent(uint32_t level)
{
    return std::string(size_t{level} * 3, ' ');
}

int32_t Signed(uint32_t value)
{
    return static_cast<int32_t>(value);
}

/// Builds the body text of one description; a block is written only when something went inside it.
class BodyPrinter
{
public:
    BodyPrinter(const InterfaceInfo& info, uint32_t level) : m_info(info), m_level(level) {}

    std::string Body();

private:
    template <typename T>
    std::optional<T> Get(uint32_t id) const
    {
        if (!m_info.Holds<T>(id))
            return std::nullopt;
        int32_t own = 0;
        return m_info.GetValue<T>(id, own);
    }
    std::optional<uint32_t> U32(uint32_t id) const { return Get<uint32_t>(id); }
    bool Held(uint32_t id) const { return m_info.Holds<uint32_t>(id); }

    void Line(std::string& out, uint32_t level, const std::string& text) const { out += Indent(level) + text; }
    // A block with its inner text, or nothing when the inner text is empty.
    void Block(std::string& out, uint32_t level, const char* name, const std::string& inner) const
    {
        if (inner.empty())
            return;
        out += Indent(level) + name + " {\n" + inner + Indent(level) + "}\n";
    }

    // Generic line kinds.
    void Number(std::string& out, uint32_t level, const char* name, uint32_t id) const
    {
        if (auto value = U32(id))
            Line(out, level, Format("%s (%d)\n", name, Signed(*value)));
    }
    void Hex(std::string& out, uint32_t level, const char* name, uint32_t id) const
    {
        if (auto value = U32(id))
            Line(out, level, Format("%s (0x%X)\n", name, *value));
    }
    void Unsigned(std::string& out, uint32_t level, const char* name, uint32_t id) const
    {
        if (auto value = U32(id))
            Line(out, level, Format("%s (%u)\n", name, *value));
    }
    void YesNo(std::string& out, uint32_t level, const char* name, uint32_t id) const
    {
        if (auto value = U32(id))
            Line(out, level, Format("%s (%s)\n", name, *value != 0 ? "Yes" : "No"));
    }
    void Double(std::string& out, uint32_t level, const char* name, uint32_t id) const
    {
        if (auto value = Get<double>(id))
            Line(out, level, Format("%s (%f)\n", name, *value));
    }
    void String(std::string& out, uint32_t level, const char* name, uint32_t id) const
    {
        if (auto value = Get<KPString>(id))
            Line(out, level,
                 Format("%s (%s)\n", name,
                        EscapeCameraFileText(value->c_str() == nullptr ? "" : value->c_str()).c_str()));
    }
    void RectLine(std::string& out, uint32_t level, const char* name, uint32_t id) const
    {
        if (auto r = Get<QVVEXAShared::Rect>(id))
            Line(out, level, Format("%s (%d, %d, %d, %d)\n", name, r->left, r->top, r->width, r->height));
    }
    // A line whose value has a name; a value without one leaves the line out.
    void Named(std::string& out, uint32_t level, const char* name, const char* valueName) const
    {
        if (valueName != nullptr)
            Line(out, level, Format("%s (%s)\n", name, valueName));
    }

    // Special lines.
    void BinaryThreshold(std::string& out) const;
    void CSyncSource(std::string& out) const;
    void LUTTransform(std::string& out) const;
    void DataFPGAControl(std::string& out) const;
    void Interlaced(std::string& out) const;
    void Simultaneous(std::string& out, uint32_t level) const;
    void ZonePixelExtractors(std::string& out) const;

    // Blocks.
    void Enables(std::string& out) const;
    void AnalogParams(std::string& out) const;
    void Serial(std::string& out) const;
    void SignalLevels(std::string& out) const;
    void ControlLinesSource(std::string& out) const;
    void SensorData(std::string& out) const;
    void LightingData(std::string& out) const;
    void AcquisitionTriggers(std::string& out) const;
    void Taps(std::string& out) const;

    const InterfaceInfo& m_info;
    uint32_t m_level;
};

std::string BodyPrinter::Body()
{
    std::string out;
    const uint32_t b = m_level;
    RectLine(out, b, "AcquisitionWindow", kAttrAcqWindowRect);
    BinaryThreshold(out);
    Number(out, b, "BitDepth", kAttrBitDepth);
    Number(out, b, "BitsPerComponent", kAttrBitsPerComponent);
    Number(out, b, "NumComponents", kAttrNumComponents);
    Number(out, b, "NumPhantomComponents", kAttrNumPhantomComponents);
    YesNo(out, b, "SwapRGB", kAttrSwapRgb);
    CSyncSource(out);
    Number(out, b, "FrameTimeout", kAttrFrameTimeout);
    if (auto lut = U32(kAttrLutMode))
        Named(out, b, "LUT", NameAt(lutTypes, *lut));
    LUTTransform(out);
    if (auto size = Get<QVVEXAShared::Rect>(kAttrMaxImageRect))
        Line(out, b, Format("MaxImageSize (%d, %d)\n", size->width, size->height));
    if (auto scan = U32(kAttrScanType))
        Named(out, b, "ScanType", *scan != 0 ? "LineScan" : "Area");
    if (auto clock = U32(kAttrPixelClockSource))
        Named(out, b, "PixelClockSource",
              *clock == 0   ? "ONBOARD"
              : *clock == 1 ? "EXTERNAL"
              : *clock == 3 ? "INTERNAL_2X"
                            : "INTERNAL_1X");
    Number(out, b, "Scaling", kAttrHorizontalScaling);
    if (auto mode = U32(kAttrSyncSource)) {
        const int32_t m = Signed(*mode);
        Named(out, b, "SlaveAcqMode",
              m == -3   ? "EXTERNAL"
              : m == -4 ? "EXT_HV_SYNCH"
              : m == -5 ? "EXT_HV_SYNCH_HLCK_ONLY"
              : m == -1 ? "STANDARD"
                        : "CSYNC");
    }
    Double(out, b, "OnBoardClock", kAttrOnboardClock);
    YesNo(out, b, "DetectPCLK", kAttrDetectPixelClock);
    YesNo(out, b, "HSyncBlanking", kAttrHSyncBlanking);
    YesNo(out, b, "NonContLineEnables", kAttrNonContinuousLineEnables);
    YesNo(out, b, "FastRearm", kAttrFastRearm);
    YesNo(out, b, "SwapColumns", kAttrSwapColumns);
    YesNo(out, b, "SynchronizeEnables", kAttrSynchronizeEnables);
    YesNo(out, b, "DisableIORdy", kAttrDisableIoRdy);
    Number(out, b, "ConfigDelay", kAttrConfigDelay);
    DataFPGAControl(out);
    Enables(out);
    AnalogParams(out);
    Interlaced(out);
    Serial(out);
    SignalLevels(out);
    ControlLinesSource(out);
    if (auto type = U32(kAttrTestImageType)) {
        static constexpr const char* names[] = {"None",
                                                "HorizontalDowncountFromWidth",
                                                "HorizontalXORDowncountFromWidth",
                                                "VerticalDowncountFromHeight",
                                                "VerticalXORDowncountFromHeight",
                                                "IndexedHorizontalBar",
                                                "2DRamp"};
        const char* name = NameAt(names, *type);
        Named(out, b, "TestImageType", name == nullptr ? "None" : name);
    }
    Number(out, b, "TestImageFrameBlanking", kAttrTestImageFrameBlanking);
    Number(out, b, "TestImageLineBlanking", kAttrTestImageLineBlanking);
    Number(out, b, "NumCameraTaps", kAttrNumCameraTaps);
    Number(out, b, "NumCameraXZones", kAttrNumCameraXZones);
    Number(out, b, "NumCameraTapsPerXZone", kAttrNumCameraTapsPerXZone);
    Number(out, b, "NumCameraYZones", kAttrNumCameraYZones);
    Number(out, b, "NumCameraTapsPerYZone", kAttrNumCameraTapsPerYZone);
    Number(out, b, "TimeSlots", kAttrTimeSlots);
    ZonePixelExtractors(out);
    YesNo(out, b, "NeedYChip", kAttrNeedYChip);
    YesNo(out, b, "NeedZChip", kAttrNeedZChip);
    YesNo(out, b, "LVALHighTrue", kAttrLvalHighTrue);
    YesNo(out, b, "FVALHighTrue", kAttrFvalHighTrue);
    YesNo(out, b, "DVALHighTrue", kAttrDvalHighTrue);
    Number(out, b, "DVALMode", kAttrDvalMode);
    String(out, b, "AcquisitionBitstream", kAttrAcquisitionBitstream);
    YesNo(out, b, "AcquisitionBitstreamCompressed", kAttrAcquisitionBitstreamCompressed);
    SensorData(out);
    LightingData(out);
    AcquisitionTriggers(out);
    Taps(out);
    return out;
}

void BodyPrinter::BinaryThreshold(std::string& out) const
{
    auto low = U32(kAttrBinaryThresholdLow);
    auto high = U32(kAttrBinaryThresholdHigh);
    if (low && high)
        Line(out, m_level, Format("BinaryThreshold (%d, %d)\n", Signed(*low), Signed(*high)));
}

void BodyPrinter::CSyncSource(std::string& out) const
{
    auto source = U32(kAttrSyncSource);
    if (!source)
        return;
    if (*source == kSyncSourceExternal)
        return Named(out, m_level, "CSyncSource", "EXTERNAL");
    if (const char* name = NameAt(channelNames, *source))
        return Named(out, m_level, "CSyncSource", name);
    if (auto channel = U32(kAttrChannel))
        Named(out, m_level, "CSyncSource", NameAt(channelNames, *channel));
}

void BodyPrinter::LUTTransform(std::string& out) const
{
    auto table = Get<AttrVector64>(kAttrLineMap);
    if (!table)
        return;
    std::string text = "LUTTransform (";
    for (uint32_t i = 0; i < 16; ++i)
        text += Format(i < 15 ? "%d, " : "%d)\n", Signed((*table)[i]));
    Line(out, m_level, text);
}

void BodyPrinter::DataFPGAControl(std::string& out) const
{
    // The control word carries the four flags in its bits 2, 3 and 5.
    constexpr uint32_t kBothOutputs = 0xC;
    constexpr uint32_t kOutput2 = 0x4;
    constexpr uint32_t kOutput3 = 0x8;
    constexpr uint32_t kNoOutput1 = 0x20;
    auto base = U32(kAttrDataFpgaControlBase);
    if (!base)
        return;
    const auto flag = [&](uint32_t id) { return U32(id).value_or(0); };
    uint32_t control = *base;
    if (flag(kAttrDataFpgaControl0) != 0) {
        control |= kBothOutputs;
    } else {
        if (flag(kAttrDataFpgaControl2) != 0)
            control |= kOutput2;
        if (flag(kAttrDataFpgaControl3) != 0)
            control |= kOutput3;
    }
    if (flag(kAttrDataFpgaControl1) == 0)
        control |= kNoOutput1;
    Line(out, m_level, Format("DataFPGAControl (%d)\n", Signed(control)));
}

void BodyPrinter::Interlaced(std::string& out) const
{
    auto interlaced = U32(kAttrInterlaced);
    if (!interlaced)
        return;
    if (*interlaced == 0)
        return Line(out, m_level, "Interlaced (No)\n");
    const uint32_t in = m_level + 1;
    std::string inner;
    if (m_info.IsTapStacked())
        Line(inner, in, "Current (Yes)\n");
    else
        YesNo(inner, in, "Current", kAttrInterlacedCurrent);
    if (auto space = U32(kAttrFirstFieldOdd))
        Named(inner, in, "FirstInSpace", *space == 0 ? "Even" : "Odd");
    if (auto time = U32(kAttrAcquireField))
        Named(inner, in, "FirstInTime", *time == 0 ? "Even" : *time == 1 ? "Odd" : "Next");
    if (auto mode = U32(kAttrFrameMode))
        Named(inner, in, "Mode", *mode == 1 ? "Frame" : "Field");
    Simultaneous(inner, in);
    out += Indent(m_level) + "Interlaced (Yes) {\n" + inner + Indent(m_level) + "}\n";
}

void BodyPrinter::Simultaneous(std::string& out, uint32_t level) const
{
    if (!m_info.IsTapStacked())
        return;
    std::string lanes;
    for (uint32_t i = 0; i < m_info.GetNumTaps() && i < kTapTableSize; ++i) {
        auto lane = U32(tapFirstDatalaneAttr[i]);
        if (!lane || *lane == kNoDatalane)
            break;
        lanes += Format(i == 0 ? "Simultaneous (%d" : ", %d", Signed(*lane));
    }
    // Without lanes there is nothing the reader would take.
    if (!lanes.empty())
        Line(out, level, lanes + ")\n");
}

void BodyPrinter::ZonePixelExtractors(std::string& out) const
{
    if (auto x = U32(kAttrXZonePixelExtractor))
        Named(out, m_level, "XZonePixelExtractor", *x == 1 ? "LineEnds" : *x == 4 ? "Right" : "Left");
    if (auto y = U32(kAttrYZonePixelExtractor))
        Named(out, m_level, "YZonePixelExtractor", *y == 1 ? "ColumnEnds" : "Top");
}

void BodyPrinter::Enables(std::string& out) const
{
    if (!Held(kAttrEnablesMode))
        return;
    const uint32_t in = m_level + 1;
    std::string inner;
    Hex(inner, in, "Mode", kAttrEnablesMode);
    Hex(inner, in, "HEnable", kAttrEnablesHorizontal);
    Hex(inner, in, "VEnable", kAttrEnablesVertical);
    Block(out, m_level, "Enables", inner);
}

void BodyPrinter::AnalogParams(std::string& out) const
{
    if (!Held(kAttrClampStart) || !Held(kAttrClampStop))
        return;
    const uint32_t sub = m_level + 1;
    const uint32_t in = m_level + 2;

    std::string board;
    Number(board, in, "AcqWinHeightRef", kAttrAcqWindowHeightRef);
    Number(board, in, "AcqWinWidthRef", kAttrAcqWindowWidthRef);
    Number(board, in, "AcqWinXOffRef", kAttrAcqWindowLeftRef);
    Number(board, in, "AcqWinYOffRef", kAttrAcqWindowTopRef);
    Number(board, in, "AnalogBandwidth", kAttrAnalogBandwidth);
    Number(board, in, "CameraType", kAttrCameraType);
    Number(board, in, "ClampStart", kAttrClampStart);
    Number(board, in, "ClampStop", kAttrClampStop);
    Number(board, in, "ContinuousPG", kAttrContinuousPg);
    Number(board, in, "DelayHSYNC", kAttrDelayHSync);
    Number(board, in, "DelayVSYNC", kAttrDelayVSync);
    Number(board, in, "DSPFilter", kAttrDspFilter);
    Number(board, in, "ProgressiveScan", kAttrProgressiveScan);
    Double(board, in, "BlackLevel", kAttrBlackLevel);
    Double(board, in, "WhiteLevel", kAttrWhiteLevel);
    Double(board, in, "InternalClk", kAttrInternalClockFrequency);
    // The reader keeps the lock delay as a double; older descriptions hold a whole number.
    Number(board, in, "LockDelay", kAttrLockDelay);
    Double(board, in, "LockDelay", kAttrLockDelay);

    std::string micro;
    if (Held(kAttrClockSelect)) {
        Number(micro, in, "CSyncPolarity", kAttrCSyncPolarity);
        Number(micro, in, "BlankPolarity", kAttrBlankPolarity);
        Number(micro, in, "ClampPolarity", kAttrClampPolarity);
        Number(micro, in, "ClockSelect", kAttrClockSelect);
        Number(micro, in, "LinePixels", kAttrLinePixels);
        Number(micro, in, "LinePixelsRef", kAttrLinePixelsRef);
        Number(micro, in, "BurstVal", kAttrBurstValue);
        Number(micro, in, "CSyncRaw", kAttrCSyncRaw);
        Number(micro, in, "RawClamp", kAttrRawClamp);
        Number(micro, in, "TTLSync", kAttrTtlSync);
        Number(micro, in, "Hdelay", kAttrHDelay);
        Number(micro, in, "NoiseGate", kAttrNoiseGate);
        Number(micro, in, "VCRmode", kAttrVcrMode);
        Number(micro, in, "SLEEPmode", kAttrSleepMode);
        Number(micro, in, "Threshold", kAttrLockSpeed);
        Number(micro, in, "VGAmode", kAttrVgaMode);
        Number(micro, in, "ClockDiv4", kAttrClockDiv4);
        Number(micro, in, "VideoMode", kAttrVideoMode);
        Number(micro, in, "ConfigPin3", kAttrConfigPin3);
        Number(micro, in, "BlankWidth", kAttrBlankWidth);
        if (auto genLock = U32(kAttrFreeRunGenLock))
            Line(micro, in, Format("FreeRunGenLock (%d)\n", Signed(*genLock)));
    }

    std::string pll;
    if (Held(kAttrPllCoast)) {
        YesNo(pll, in, "Coast", kAttrPllCoast);
        Number(pll, in, "LockSpeed", kAttrLockSpeed);
        Number(pll, in, "LockDetectTime", kAttrLockDetectTime);
        if (auto divider = U32(kAttrVcoDivider))
            Line(pll, in, Format("VCODivider (%u)\n", *divider <= 3 ? 2u << *divider : 0u));
        Number(pll, in, "DPAOffset", kAttrDpaOffset);
        Number(pll, in, "LinePixels", kAttrLinePixels);
        Number(pll, in, "LinePixelsRef", kAttrLinePixelsRef);
    }

    // BoardData is always written inside the block, even when it has no line.
    std::string inner = Indent(sub) + "BoardData {\n" + board + Indent(sub) + "}\n";
    Block(inner, sub, "MicroLinear6431", micro);
    Block(inner, sub, "PLLData", pll);
    Block(out, m_level, "AnalogParams", inner);
}

void BodyPrinter::Serial(std::string& out) const
{
    auto divisor = U32(kAttrSerialBaudDivisor);
    if (!divisor)
        return;
    // An unknown code writes the rate 0.
    int32_t rate = 0;
    for (const SerialBaudRate& entry : kSerialBaudRates)
        if (entry.divisor == *divisor)
            rate = entry.rate;
    const uint32_t in = m_level + 1;
    std::string inner = Indent(in) + Format("Baud (%d)\n", rate);
    YesNo(inner, in, "SerialDisabled", kAttrSerialDisabled);
    if (auto bits = U32(kAttrSerialDataBits))
        Line(inner, in, Format("Databits (%d)\n", Signed(*bits + 5)));
    if (auto parity = U32(kAttrSerialParity))
        Line(inner, in, Format("Parity (%c)\n", *parity == 1 ? 'O' : *parity == 3 ? 'E' : 'N'));
    if (auto dtr = U32(kAttrSerialDtr))
        Named(inner, in, "DTR", *dtr != 0 ? "High" : "Low");
    if (auto rts = U32(kAttrSerialRts))
        Named(inner, in, "RTS", *rts != 0 ? "High" : "Low");
    if (auto stop = U32(kAttrSerialStopBits))
        Line(inner, in, Format("Stopbits (%d)\n", Signed(*stop + 1)));
    String(inner, in, "TermChars", kAttrSerialTermChars);
    Block(out, m_level, "Serial", inner);
}

void BodyPrinter::SignalLevels(std::string& out) const
{
    bool any = false;
    for (uint32_t id : possibleAttributes)
        any = any || Held(id);
    if (!any)
        return;
    const uint32_t in = m_level + 1;
    const auto level = [](uint32_t value) { return value != 0 ? "RS422" : "TTL"; };
    const auto polarity = [](uint32_t value) { return value != 0 ? "High" : "Low"; };
    std::string inner;
    static constexpr struct
    {
        const char* name;
        uint32_t level;
        uint32_t polarity;
    } kPairs[] = {
        {"PixelClock", kAttrPixelClockLevel, kAttrPixelClockPolarity},
        {"EnableA", kAttrEnableABLevel, kAttrEnableAPolarity},
        {"EnableB", kAttrEnableABLevel, kAttrEnableBPolarity},
        {"EnableC", kAttrEnableCDLevel, kAttrEnableCPolarity},
        {"EnableD", kAttrEnableCDLevel, kAttrEnableDPolarity},
        {"CSyncIn", kAttrSyncInLevel, kAttrEnableCPolarity},
        {"HSyncIn", kAttrSyncInLevel, kAttrEnableBPolarity},
        {"VSyncIn", kAttrSyncInLevel, kAttrEnableAPolarity},
    };
    for (const auto& pair : kPairs) {
        auto l = U32(pair.level);
        auto p = U32(pair.polarity);
        if (l && p)
            Line(inner, in, Format("%s (%s, %s)\n", pair.name, level(*l), polarity(*p)));
    }
    if (auto out_ = U32(kAttrCSyncOutLevel)) {
        auto tri = U32(kAttrCSyncOutTriState);
        Line(inner, in, Format("CSyncOut (%s, %s)\n", level(*out_), tri && *tri == 0 ? "TriState" : "High"));
    }
    if (auto pg = U32(kAttrPgOutputLevel)) {
        auto tri = U32(kAttrPgOutputTriState);
        if (tri && *tri != 0)
            Line(inner, in, Format("PGOutput (%s, TriState)\n", level(*pg)));
        else
            Line(inner, in, Format("PGOutput (%s)\n", level(*pg)));
    }
    static constexpr struct
    {
        const char* name;
        uint32_t id;
    } kLevels[] = {{"MasterClock", kAttrMasterClockLevel}, {"DataLines", kAttrDataLinesLevel},
                   {"Trigger0", kAttrTrigger0Level},       {"Trigger1", kAttrTrigger1Level},
                   {"Trigger2", kAttrTrigger2Level},       {"Trigger3", kAttrTrigger3Level}};
    for (const auto& entry : kLevels)
        if (auto l = U32(entry.id))
            Named(inner, in, entry.name, level(*l));
    Block(out, m_level, "SignalLevels", inner);
}

void BodyPrinter::ControlLinesSource(std::string& out) const
{
    if (!Held(kAttrUseDefaultControlLineSource))
        return;
    const uint32_t in = m_level + 1;
    std::string inner;
    YesNo(inner, in, "UseDefaultSource", kAttrUseDefaultControlLineSource);
    for (uint32_t line = 0; line < 4; ++line) {
        auto type = U32(kAttrCcSourceLine0Type + line);
        auto number = U32(kAttrCcSourceLine0Number + line);
        if (!type || !number)
            continue;
        const char* name = *type == 0                 ? "External"
                           : *type == 1               ? "QLNK"
                           : *type == 2               ? "IsoIn"
                           : *type == kLineSourceNone ? "None"
                                                      : "";
        Line(inner, in, Format("CCSourceLine%u (%s, %d)\n", line, name, Signed(*number)));
    }
    Block(out, m_level, "ControlLinesSource", inner);
}

void BodyPrinter::SensorData(std::string& out) const
{
    bool any = Held(kAttrSensorCode);
    for (uint32_t id : sensorSettings)
        any = any || m_info.HasSetting(id);
    if (!any)
        return;
    const uint32_t in = m_level + 1;
    std::string inner;
    Double(inner, in, "FrameRate", kAttrFrameRate);
    YesNo(inner, in, "FixedFrameRateMode", kAttrFixedFrameRateMode);
    static constexpr const char* scanModes[] = {"Off", "HalfPartial", "QuarterPartial"};
    static constexpr const char* binningModes[] = {"Off", "1x2"};
    if (auto scan = U32(kAttrScanMode))
        Named(inner, in, "ScanMode", NameAt(scanModes, *scan));
    if (auto binning = U32(kAttrBinningMode))
        Named(inner, in, "BinningMode", NameAt(binningModes, *binning));
    Double(inner, in, "ExposureTime", kAttrExposure);
    Unsigned(inner, in, "Gain", kAttrGain);
    Block(out, m_level, "SensorData", inner);
}

void BodyPrinter::LightingData(std::string& out) const
{
    auto mode = U32(kAttrLightingMode);
    if (!mode)
        return;
    const uint32_t in = m_level + 1;
    static constexpr const char* modes[] = {"Off", "Continuous", "Strobed"};
    static constexpr const char* edges[] = {"Off", "Rising", "Falling"};
    std::string inner;
    Named(inner, in, "Mode", NameAt(modes, *mode));
    Double(inner, in, "OutputCurrent", kAttrLightingUserSetCurrent);
    Double(inner, in, "DesiredOutputCurrent", kAttrLightingDesiredCurrent);
    if (auto edge = U32(kAttrLightingExternalOutput0))
        Named(inner, in, "ExternalLightingTTL", NameAt(edges, *edge));
    if (auto edge = U32(kAttrLightingExternalOutput1))
        Named(inner, in, "ExternalLighting24V", NameAt(edges, *edge));
    Double(inner, in, "LightingRampUpDelay", kAttrLightingRampUpDelay);
    auto head = Get<KPString>(kAttrLightingHead);
    if (!head || head->empty()) {
        Line(inner, in, "LightHead (Other)\n");
        Double(inner, in, "CurrentLimitContinuous", kAttrLightingCurrentLimitContinuous);
        Double(inner, in, "CurrentLimitStrobed", kAttrLightingCurrentLimitStrobed);
        Double(inner, in, "MaxStrobeDutyCycle", kAttrLightingMaxStrobeDutyCycle);
        Double(inner, in, "MaxStrobeDuration", kAttrLightingMaxStrobeDuration);
    } else {
        String(inner, in, "LightHead", kAttrLightingHead);
    }
    Block(out, m_level, "LightingData", inner);
}

void BodyPrinter::AcquisitionTriggers(std::string& out) const
{
    const uint32_t in = m_level + 1;
    std::string inner;
    for (const InterfaceTriggerRecord& t : m_info.GetTriggers()) {
        static constexpr const char* types[] = {"External", "QLNK", nullptr, "IsoIn", "IsoOut", nullptr, "Software"};
        static constexpr const char* actions[] = {nullptr, "StartOfAcquisition", "BufferList", "Buffer",
                                                  "EndOfAcquisition"};
        const char* type = NameAt(types, t.type);
        const char* action = NameAt(actions, t.action);
        const char* units = t.delayUnits == kTriggerUnitsEncoder        ? "ScaledEncoder"
                            : t.delayUnits == kTriggerUnitsMilliseconds ? "Milliseconds"
                            : t.delay == 0.0                            ? "Milliseconds"
                                                                        : nullptr;
        if (type == nullptr || action == nullptr || units == nullptr)
            continue;
        const std::string delay = t.delayUnits == kTriggerUnitsEncoder
                                      ? Format("%u, ", util::SaturatingCast<uint32_t>(t.delay))
                                      : Format("%f, ", t.delay);
        Line(inner, in,
             Format("Trigger (%s, %u, %s, %s, %s%s)\n", type, t.number, t.polarity == 1 ? "High" : "Low", action,
                    delay.c_str(), units));
    }
    Block(out, m_level, "AcquisitionTriggers", inner);
}

void BodyPrinter::Taps(std::string& out) const
{
    for (uint32_t n = 0; n < kTapTableSize; ++n) {
        const uint32_t position = m_info.GetTapPosition(n);
        auto direction = U32(TapDemystify::TapDirAttrKey(n));
        if (position == TapPosition::Unused || !direction)
            continue;
        const char* positionName =
            position == kQuadSplitAdjacentPosition ? "QuadSplitAdjacent" : NameAt(positionNames, position);
        const char* start = NameAt(startLocNames, *direction);
        if (positionName == nullptr || start == nullptr)
            continue;
        // Bands take their place from the position, the others from their first data lane.
        const std::optional<uint32_t> lane = U32(tapFirstDatalaneAttr[n]);
        const bool byPosition = position >= TapPosition::QuadHorizontal1 && position <= TapPosition::OctHorizontal8;
        const uint32_t number = (lane && *lane == kNoDatalane) || byPosition ? n : lane.value_or(0);
        Line(out, m_level, Format("Tap (%d) {\n", Signed(number)));
        Line(out, m_level + 1, Format("Position (%s)\n", positionName));
        Line(out, m_level + 1, Format("Start (%s)\n", start));
        Line(out, m_level, "}\n");
    }
}

} // namespace

void InterfaceInfo::Print(std::FILE* file, bool header, uint32_t level) const
{
    const uint32_t body = header ? level + 1 : level;
    std::string text;
    if (header)
        text += Indent(level) + "InterfaceInfo (" + InterfaceTypeText(m_type) + ") {\n";
    text += BodyPrinter(*this, body).Body();
    if (header)
        text += Indent(level) + "}\n";
    std::fputs(text.c_str(), file);
}
