// An interface description as camera-file text. Every keyword, format, value name, order and indentation here is
// part of the file format that the camera-file reader reads back. A value that has no name in the format is not
// written (its line, and a block it alone would have filled, is left out), so that it cannot spoil the file.
#include "vexa/source/User/CameraFile/InterfaceInfo.h"
#include "vexa/source/User/TapDemystify/TapDemystify.h"

#include "vexa/shared/LightingIniFile.h"
#include "vexa/source/User/CameraFile/CameraFileText.h"
#include "vexa/source/User/CameraFile/SerialBaudRates.h"

#include "platform/util/SaturatingCast.h"

#include <algorithm>
#include <cstdarg>
#include <optional>
#include <span>
#include <string>

namespace {

// Indexed by the TapPosition code, so the order must follow that enum: code 2 is Adjacent and code
// 26 is OctHorizontal8. Codes that the enum leaves without a constant, such as 12 and 13, still
// have their names here.
constexpr const char* positionNames[] = {
    "Unused",          "Normal",          "Adjacent",        "HalfTop",        "HalfBottom",      "HalfLeft",
    "HalfRight",       "QuadTopLeft",     "QuadTopRight",    "QuadBottomLeft", "QuadBottomRight", "QuadHorizontal1",
    "QuadHorizontal2", "QuadHorizontal3", "QuadHorizontal4", "QuadVertical1",  "QuadVertical2",   "QuadVertical3",
    "QuadVertical4",   "OctHorizontal1",  "OctHorizontal2",  "OctHorizontal3", "OctHorizontal4",  "OctHorizontal5",
    "OctHorizontal6",  "OctHorizontal7",  "OctHorizontal8",
};
// The reader's code for the position that only it names.
constexpr uint32_t kQuadSplitAdjacentPosition = 416;
// Indexed by a tap's readout direction. One entry fills the whole Start statement, so direction 1
// gives "Start (Left, Top)".
constexpr const char* startLocNames[] = {"Left, Bottom", "Left, Top", "Right, Bottom", "Right, Top"};
// Indexed by the LUT mode. Codes 0 and 6 share the name Normal, so the written text does not tell
// them apart.
constexpr const char* lutTypes[] = {"Normal", "Inverse", "Log", "InverseLog", "Binary", "InverseBinary", "Normal"};
// Serves both the synchronisation source and the channel setting, which number the channels alike
// from 0.
constexpr const char* channelNames[] = {"CHANNEL0", "CHANNEL1", "CHANNEL2", "CHANNEL3"};
// Holding one of these levels is enough to open the SignalLevels block. A new level line in
// PrintSignalLevels needs its attribute here too, or the level would be lost when it is the only
// one held.
constexpr uint32_t possibleAttributes[] = {
    kAttrPixelClockLevel, kAttrEnableABLevel, kAttrEnableCDLevel,    kAttrSyncInLevel,
    kAttrCSyncOutLevel,   kAttrPgOutputLevel, kAttrMasterClockLevel, kAttrDataLinesLevel,
    kAttrTrigger0Level,   kAttrTrigger1Level, kAttrTrigger2Level,    kAttrTrigger3Level,
};
// The polarities that a statement of the block sets without a level: EnableB, EnableD, HSyncIn and VSyncIn read their
// kind and keep only the polarity.
constexpr uint32_t lonePolarities[] = {kAttrEnableAPolarity, kAttrEnableBPolarity, kAttrEnableDPolarity};
// The settings of a SensorData block besides the sensor code that opens it.
constexpr uint32_t sensorSettings[] = {kAttrFrameRate,   kAttrFixedFrameRateMode, kAttrScanMode,
                                       kAttrBinningMode, kAttrExposure,           kAttrGain};

// The settings of a LightingData block.
constexpr uint32_t lightingSettings[] = {
    kAttrLightingMode,
    kAttrLightingUserSetCurrent,
    kAttrLightingDesiredCurrent,
    kAttrLightingExternalOutput0,
    kAttrLightingExternalOutput1,
    kAttrLightingRampUpDelay,
    kAttrLightingHead,
    kAttrLightingCurrentLimitContinuous,
    kAttrLightingCurrentLimitStrobed,
    kAttrLightingMaxStrobeDutyCycle,
    kAttrLightingMaxStrobeDuration,
};
/// The light head of the limits written in the file itself.
constexpr const char* kOtherLightHead = "Other";

// Special values of the synchronisation source.
constexpr uint32_t kSyncSourceExternal = 0xFFFFFFFE;
// The two delay units the file has words for. A trigger with another unit code is written only
// when its delay is zero, where the unit makes no difference.
constexpr uint32_t kTriggerUnitsEncoder = 4;
constexpr uint32_t kTriggerUnitsMilliseconds = 5;
constexpr uint32_t kLineSourceNone = 0xFFFFFFFF;
/// The control lines whose sources a description names.
constexpr uint32_t kControlLines = 4;
/// The entries of a LUT transform that the file holds; the table has more.
constexpr uint32_t kLutTransformEntries = 16;

// Null means that the value has no name, either because it lies past the table or because the
// entry itself is null. Callers pass the result to Named or test it, and leave the line out. The
// bound comes from the array type, so a longer table needs no other change.
template <size_t N>
const char* NameAt(const char* const (&names)[N], uint32_t value)
{
    return value < N ? names[value] : nullptr;
}

// The attribute makes the compiler check the arguments against the format. Text from a description
// has to go in as a %s argument and not as the format, or a percent sign in it would be taken as a
// conversion.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    char small[256];
    // The first vsnprintf uses up its argument list, so a second pass over the same arguments
    // needs this copy, taken beforehand.
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    std::string text;
    // A length of 255 still fits beside the terminating zero; 256 needs the second pass. A
    // negative length is a formatting error and leaves the text empty.
    if (length >= 0 && static_cast<size_t>(length) < sizeof small) {
        text.assign(small, static_cast<size_t>(length));
    } else if (length > 0) {
        // One character more than the text, because vsnprintf also writes the terminating zero;
        // the next resize cuts it off again.
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<size_t>(length));
    }
    va_end(again);
    return text;
}

std::string Indent(uint32_t level)
{
    // The level is widened to size_t before the multiplication, so the product is not formed in 32
    // bits.
    return std::string(size_t{level} * kIndentBlanks, ' ');
}

int32_t Signed(uint32_t value)
{
    // Settings are held unsigned, while the file writes many of them with a sign: 0xFFFFFFFF comes
    // out as -1.
    return static_cast<int32_t>(value);
}

} // namespace

/// Builds the text of one description. Every operation writes nothing for a setting the description does not hold
/// (or holds with a value of another type) and for a value that has no name in the file format.
class InterfaceInfo::Printer
{
public:
    // Keeps a reference and no copy, so the description must outlive the printer and stay
    // unchanged while it works.
    Printer(const InterfaceInfo& info, uint32_t level) : m_info(info), m_level(level) {}

    /// The body lines and blocks, in the order of the file format, at the printer's level.
    std::string Body();

private:
    /// How PrintNumber writes its value: as signed, as unsigned, or in hexadecimal with a 0x.
    enum class NumberFormat
    {
        Signed,
        Unsigned,
        Hex,
    };

    /// One row of a list of lines: a generic line kind with its keyword and setting, or a special line or block.
    enum class LineKind
    {
        Number,
        YesNo,
        Double,
        String,
        Rect,
        Special,
    };
    // The generic kinds use the keyword and the id and leave the function null; a Special row uses
    // the function alone.
    struct LineRow
    {
        LineKind kind;
        const char* name;
        uint32_t id;
        void (Printer::*special)(std::string&) const = nullptr;
    };
    // The keyword is null and the id 0 because PrintLines reads neither for this kind.
    static constexpr LineRow Special(void (Printer::*print)(std::string&) const)
    {
        return {LineKind::Special, nullptr, 0, print};
    }
    /// The rows in order, at `level`.
    void PrintLines(std::string& out, uint32_t level, std::span<const LineRow> rows) const;

    // Nothing comes back both for a missing setting and for one of another type. That lets a
    // printer try one id under two types, as BoardData does for LockDelay.
    template <typename T>
    std::optional<T> Get(uint32_t id) const
    {
        return m_info.HeldValue<T>(id);
    }
    std::optional<uint32_t> U32(uint32_t id) const { return Get<uint32_t>(id); }
    // True only for a 32-bit value. Blocks that open on a setting of any type ask HasSetting
    // instead.
    bool Held(uint32_t id) const { return m_info.Holds<uint32_t>(id); }

    // Adds no line end, so the text has to bring its own.
    static void Line(std::string& out, uint32_t level, const std::string& text) { out += Indent(level) + text; }
    // The inner text must already stand one level deeper and end with a line break, since only the
    // opening and closing lines are indented here.
    static void Block(std::string& out, uint32_t level, const char* name, const std::string& inner)
    {
        out += Indent(level) + name + " {\n" + inner + Indent(level) + "}\n";
    }
    // A block left empty because none of its values has a name is not written.
    static void BlockIfAny(std::string& out, uint32_t level, const char* name, const std::string& inner)
    {
        if (!inner.empty())
            Block(out, level, name, inner);
    }
    // A line whose value has a name.
    static void Named(std::string& out, uint32_t level, const char* name, const char* valueName)
    {
        // A null value name drops the line, which lets callers hand over the result of NameAt
        // untested.
        if (valueName != nullptr)
            Line(out, level, Format("%s (%s)\n", name, valueName));
    }

    // Generic line kinds.
    void PrintNumber(std::string& out, uint32_t level, const char* name, uint32_t id,
                     NumberFormat format = NumberFormat::Signed) const;
    void PrintYesNo(std::string& out, uint32_t level, const char* name, uint32_t id) const;
    void PrintDouble(std::string& out, uint32_t level, const char* name, uint32_t id) const;
    void PrintString(std::string& out, uint32_t level, const char* name, uint32_t id) const;
    void PrintRect(std::string& out, uint32_t level, const char* name, uint32_t id) const;

    // Special lines of the body.
    void PrintBinaryThreshold(std::string& out) const;
    void PrintCSyncSource(std::string& out) const;
    void PrintLUT(std::string& out) const;
    void PrintLUTTransform(std::string& out) const;
    void PrintMaxImageSize(std::string& out) const;
    void PrintScanType(std::string& out) const;
    void PrintPixelClockSource(std::string& out) const;
    void PrintSlaveAcqMode(std::string& out) const;
    void PrintDataFPGAControl(std::string& out) const;
    void PrintInterlaced(std::string& out) const;
    void PrintFirstInSpace(std::string& out, uint32_t level) const;
    void PrintFirstInTime(std::string& out, uint32_t level) const;
    void PrintFieldMode(std::string& out, uint32_t level) const;
    void PrintSimultaneous(std::string& out, uint32_t level) const;
    void PrintTestImageType(std::string& out) const;
    void PrintZonePixelExtractors(std::string& out) const;

    // Blocks of the body and their own lines.
    void PrintEnables(std::string& out) const;
    void PrintAnalogParams(std::string& out) const;
    void PrintBoardData(std::string& out, uint32_t level) const;
    void PrintMicroLinear6431(std::string& out, uint32_t level) const;
    void PrintFreeRunGenLock(std::string& out, uint32_t level) const;
    void PrintPLLData(std::string& out, uint32_t level) const;
    void PrintVCODivider(std::string& out, uint32_t level) const;
    void PrintSerial(std::string& out) const;
    void PrintBaud(std::string& out, uint32_t level, uint32_t divisor) const;
    void PrintDatabits(std::string& out, uint32_t level) const;
    void PrintParity(std::string& out, uint32_t level) const;
    void PrintDTR(std::string& out, uint32_t level) const;
    void PrintRTS(std::string& out, uint32_t level) const;
    void PrintStopbits(std::string& out, uint32_t level) const;
    void PrintSignalLevels(std::string& out) const;
    void PrintSignalLevelAndPolarity(std::string& out, uint32_t level, const char* name, uint32_t levelId,
                                     uint32_t polarityId) const;
    void PrintLonePolarity(std::string& out, uint32_t level, const char* name, uint32_t polarityId) const;
    void PrintCSyncOut(std::string& out, uint32_t level) const;
    void PrintPGOutput(std::string& out, uint32_t level) const;
    void PrintSignalLevel(std::string& out, uint32_t level, const char* name, uint32_t id) const;
    void PrintControlLinesSource(std::string& out) const;
    void PrintLineSource(std::string& out, uint32_t level, uint32_t line) const;
    void PrintSensorData(std::string& out) const;
    void PrintScanMode(std::string& out, uint32_t level) const;
    void PrintBinningMode(std::string& out, uint32_t level) const;
    void PrintLightingData(std::string& out) const;
    void PrintLightingMode(std::string& out, uint32_t level, uint32_t mode) const;
    void PrintEdge(std::string& out, uint32_t level, const char* name, uint32_t id) const;
    void PrintAcquisitionTriggers(std::string& out) const;
    void PrintTaps(std::string& out) const;
    void PrintTap(std::string& out, uint32_t n) const;

    static const char* SignalLevelName(uint32_t value) { return value != 0 ? "RS422" : "TTL"; }
    static const char* PolarityName(uint32_t value) { return value != 0 ? "High" : "Low"; }

    // Not owned; see the constructor for how long it must live.
    const InterfaceInfo& m_info;
    // The level of the body's own lines. Special printers without a level parameter write at it
    // directly, and a block puts its contents at one more.
    uint32_t m_level;
};

std::string InterfaceInfo::Printer::Body()
{
    // The rows are in the order of the file format, so a new statement goes where the format has
    // it and not simply at the end. Static, so that the table is built once and shared by every
    // printer.
    static constexpr LineRow kBody[] = {
        {LineKind::Rect, "AcquisitionWindow", kAttrAcqWindowRect},
        Special(&Printer::PrintBinaryThreshold),
        {LineKind::Number, "BitDepth", kAttrBitDepth},
        {LineKind::Number, "BitsPerComponent", kAttrBitsPerComponent},
        {LineKind::Number, "NumComponents", kAttrNumComponents},
        {LineKind::Number, "NumPhantomComponents", kAttrNumPhantomComponents},
        {LineKind::YesNo, "SwapRGB", kAttrSwapRgb},
        Special(&Printer::PrintCSyncSource),
        {LineKind::Number, "FrameTimeout", kAttrFrameTimeout},
        Special(&Printer::PrintLUT),
        Special(&Printer::PrintLUTTransform),
        Special(&Printer::PrintMaxImageSize),
        Special(&Printer::PrintScanType),
        Special(&Printer::PrintPixelClockSource),
        {LineKind::Number, "Scaling", kAttrHorizontalScaling},
        Special(&Printer::PrintSlaveAcqMode),
        {LineKind::Double, "OnBoardClock", kAttrOnboardClock},
        {LineKind::YesNo, "DetectPCLK", kAttrDetectPixelClock},
        {LineKind::YesNo, "HSyncBlanking", kAttrHSyncBlanking},
        {LineKind::YesNo, "NonContLineEnables", kAttrNonContinuousLineEnables},
        {LineKind::YesNo, "FastRearm", kAttrFastRearm},
        {LineKind::YesNo, "SwapColumns", kAttrSwapColumns},
        {LineKind::YesNo, "SynchronizeEnables", kAttrSynchronizeEnables},
        {LineKind::YesNo, "DisableIORdy", kAttrDisableIoRdy},
        {LineKind::Number, "ConfigDelay", kAttrConfigDelay},
        Special(&Printer::PrintDataFPGAControl),
        Special(&Printer::PrintEnables),
        Special(&Printer::PrintAnalogParams),
        Special(&Printer::PrintInterlaced),
        Special(&Printer::PrintSerial),
        Special(&Printer::PrintSignalLevels),
        Special(&Printer::PrintControlLinesSource),
        Special(&Printer::PrintTestImageType),
        {LineKind::Number, "TestImageFrameBlanking", kAttrTestImageFrameBlanking},
        {LineKind::Number, "TestImageLineBlanking", kAttrTestImageLineBlanking},
        {LineKind::Number, "NumCameraTaps", kAttrNumCameraTaps},
        {LineKind::Number, "NumCameraXZones", kAttrNumCameraXZones},
        {LineKind::Number, "NumCameraTapsPerXZone", kAttrNumCameraTapsPerXZone},
        {LineKind::Number, "NumCameraYZones", kAttrNumCameraYZones},
        {LineKind::Number, "NumCameraTapsPerYZone", kAttrNumCameraTapsPerYZone},
        {LineKind::Number, "TimeSlots", kAttrTimeSlots},
        Special(&Printer::PrintZonePixelExtractors),
        {LineKind::YesNo, "NeedYChip", kAttrNeedYChip},
        {LineKind::YesNo, "NeedZChip", kAttrNeedZChip},
        {LineKind::YesNo, "LVALHighTrue", kAttrLvalHighTrue},
        {LineKind::YesNo, "FVALHighTrue", kAttrFvalHighTrue},
        {LineKind::YesNo, "DVALHighTrue", kAttrDvalHighTrue},
        {LineKind::Number, "DVALMode", kAttrDvalMode},
        {LineKind::String, "AcquisitionBitstream", kAttrAcquisitionBitstream},
        {LineKind::YesNo, "AcquisitionBitstreamCompressed", kAttrAcquisitionBitstreamCompressed},
        Special(&Printer::PrintSensorData),
        Special(&Printer::PrintLightingData),
        Special(&Printer::PrintAcquisitionTriggers),
        Special(&Printer::PrintTaps),
    };
    std::string out;
    PrintLines(out, m_level, kBody);
    return out;
}

void InterfaceInfo::Printer::PrintLines(std::string& out, uint32_t level, std::span<const LineRow> rows) const
{
    // A row whose setting is missing prints nothing, so the table can list every statement
    // regardless of what the board kind supports.
    for (const LineRow& row : rows) {
        switch (row.kind) {
        case LineKind::Number: PrintNumber(out, level, row.name, row.id); break;
        case LineKind::YesNo: PrintYesNo(out, level, row.name, row.id); break;
        case LineKind::Double: PrintDouble(out, level, row.name, row.id); break;
        case LineKind::String: PrintString(out, level, row.name, row.id); break;
        case LineKind::Rect: PrintRect(out, level, row.name, row.id); break;
        // The level is not passed on: special printers write at m_level. Such rows therefore
        // belong in the body table, which is printed at that same level, and not in the table of a
        // nested block.
        case LineKind::Special: (this->*row.special)(out); break;
        }
    }
}

void InterfaceInfo::Printer::PrintNumber(std::string& out, uint32_t level, const char* name, uint32_t id,
                                         NumberFormat format) const
{
    auto value = U32(id);
    if (!value)
        return;
    // The same stored bits read differently in each form: 0xFFFFFFFF is written as -1, as
    // 4294967295 or as 0xFFFFFFFF.
    switch (format) {
    case NumberFormat::Signed: return Line(out, level, Format("%s (%d)\n", name, Signed(*value)));
    case NumberFormat::Unsigned: return Line(out, level, Format("%s (%u)\n", name, *value));
    case NumberFormat::Hex: return Line(out, level, Format("%s (0x%X)\n", name, *value));
    }
}

void InterfaceInfo::Printer::PrintYesNo(std::string& out, uint32_t level, const char* name, uint32_t id) const
{
    // Any value but zero counts as Yes, so a stored 2 reads back as a plain Yes.
    if (auto value = U32(id))
        Line(out, level, Format("%s (%s)\n", name, *value != 0 ? "Yes" : "No"));
}

void InterfaceInfo::Printer::PrintDouble(std::string& out, uint32_t level, const char* name, uint32_t id) const
{
    // Doubles go through CameraFileReal and not through a printf format, so that all real numbers
    // written here share one form.
    if (auto value = Get<double>(id))
        Line(out, level, Format("%s (%s)\n", name, CameraFileReal(*value).c_str()));
}

void InterfaceInfo::Printer::PrintString(std::string& out, uint32_t level, const char* name, uint32_t id) const
{
    // Free text set between the parentheses of a statement, hence the escaping.
    if (auto value = Get<KPString>(id))
        Line(out, level, Format("%s (%s)\n", name, EscapeCameraFileText(TextOf(*value)).c_str()));
}

void InterfaceInfo::Printer::PrintRect(std::string& out, uint32_t level, const char* name, uint32_t id) const
{
    // Written as position and size, not as two corners: left 10, top 20, width 640 and height 480
    // give "(10, 20, 640, 480)".
    if (auto r = Get<QVVEXAShared::Rect>(id))
        Line(out, level, Format("%s (%d, %d, %d, %d)\n", name, r->left, r->top, r->width, r->height));
}

void InterfaceInfo::Printer::PrintBinaryThreshold(std::string& out) const
{
    auto low = U32(kAttrBinaryThresholdLow);
    auto high = U32(kAttrBinaryThresholdHigh);
    // One statement carries both limits, so one alone is not written.
    if (low && high)
        Line(out, m_level, Format("BinaryThreshold (%d, %d)\n", Signed(*low), Signed(*high)));
}

void InterfaceInfo::Printer::PrintCSyncSource(std::string& out) const
{
    // The same setting also feeds PrintSlaveAcqMode; the two statements show different sides of
    // one value. A source of 1 gives CHANNEL1 here and CSYNC there, while -1 gives STANDARD there
    // and leaves this statement to the channel setting.
    auto source = U32(kAttrSyncSource);
    if (!source)
        return;
    // Tested before the channel names, as this value lies far past the table and would otherwise
    // fall through to the channel setting.
    if (*source == kSyncSourceExternal)
        return Named(out, m_level, "CSyncSource", "EXTERNAL");
    if (const char* name = NameAt(channelNames, *source))
        return Named(out, m_level, "CSyncSource", name);
    // The source names no channel itself, so the channel setting supplies it. Without that
    // setting, or with a channel above 3, no line is written.
    if (auto channel = U32(kAttrChannel))
        Named(out, m_level, "CSyncSource", NameAt(channelNames, *channel));
}

void InterfaceInfo::Printer::PrintLUT(std::string& out) const
{
    // Seven modes have names; a mode of 7 or more leaves the line out.
    if (auto lut = U32(kAttrLutMode))
        Named(out, m_level, "LUT", NameAt(lutTypes, *lut));
}

void InterfaceInfo::Printer::PrintLUTTransform(std::string& out) const
{
    auto table = Get<AttrVector64>(kAttrLineMap);
    if (!table)
        return;
    std::string text = "LUTTransform (";
    // Builds one statement from the first 16 entries. The last entry takes the format that closes
    // the parenthesis and ends the line, so the count and the formats must change together.
    for (uint32_t i = 0; i < kLutTransformEntries; ++i)
        text += Format(i + 1 < kLutTransformEntries ? "%d, " : "%d)\n", Signed((*table)[i]));
    Line(out, m_level, text);
}

void InterfaceInfo::Printer::PrintMaxImageSize(std::string& out) const
{
    // Only the size is written; the statement has no place for the rectangle's left and top.
    if (auto size = Get<QVVEXAShared::Rect>(kAttrMaxImageRect))
        Line(out, m_level, Format("MaxImageSize (%d, %d)\n", size->width, size->height));
}

void InterfaceInfo::Printer::PrintScanType(std::string& out) const
{
    if (auto scan = U32(kAttrScanType))
        Named(out, m_level, "ScanType", *scan != 0 ? "LineScan" : "Area");
}

void InterfaceInfo::Printer::PrintPixelClockSource(std::string& out) const
{
    // Codes 0, 1 and 3 have names of their own; every other code, 2 among them, is written as
    // INTERNAL_1X.
    if (auto clock = U32(kAttrPixelClockSource))
        Named(out, m_level, "PixelClockSource",
              *clock == 0   ? "ONBOARD"
              : *clock == 1 ? "EXTERNAL"
              : *clock == 3 ? "INTERNAL_2X"
                            : "INTERNAL_1X");
}

void InterfaceInfo::Printer::PrintSlaveAcqMode(std::string& out) const
{
    auto mode = U32(kAttrSyncSource);
    if (!mode)
        return;
    // The special modes are small negative numbers stored unsigned, so 0xFFFFFFFD is compared as
    // -3. Values not listed below, such as the channel numbers from 0 up, mean CSYNC.
    const int32_t m = Signed(*mode);
    Named(out, m_level, "SlaveAcqMode",
          m == -3   ? "EXTERNAL"
          : m == -4 ? "EXT_HV_SYNCH"
          : m == -5 ? "EXT_HV_SYNCH_HLCK_ONLY"
          : m == -1 ? "STANDARD"
                    : "CSYNC");
}

void InterfaceInfo::Printer::PrintDataFPGAControl(std::string& out) const
{
    // The control word carries the four flags in its bits 2, 3 and 5.
    constexpr uint32_t kBothOutputs = 0xC;
    constexpr uint32_t kOutput2 = 0x4;
    constexpr uint32_t kOutput3 = 0x8;
    constexpr uint32_t kNoOutput1 = 0x20;
    auto base = U32(kAttrDataFpgaControlBase);
    if (!base)
        return;
    // A flag that is not held counts as 0. Note that for kAttrDataFpgaControl1 a zero sets a bit
    // in the word, so a missing one does as well.
    const auto flag = [&](uint32_t id) { return U32(id).value_or(0); };
    uint32_t control = *base;
    // The first flag sets both output bits at once, and the separate flags for outputs 2 and 3 are
    // then not looked at.
    if (flag(kAttrDataFpgaControl0) != 0) {
        control |= kBothOutputs;
    } else {
        if (flag(kAttrDataFpgaControl2) != 0)
            control |= kOutput2;
        if (flag(kAttrDataFpgaControl3) != 0)
            control |= kOutput3;
    }
    // Works the other way round from the flags above: the bit is set when the flag is off. A base
    // of 0 with kAttrDataFpgaControl0 at 1 and this flag at 0 gives 0xC | 0x20 = 0x2C, written as
    // 44.
    if (flag(kAttrDataFpgaControl1) == 0)
        control |= kNoOutput1;
    Line(out, m_level, Format("DataFPGAControl (%d)\n", Signed(control)));
}

void InterfaceInfo::Printer::PrintInterlaced(std::string& out) const
{
    auto interlaced = U32(kAttrInterlaced);
    if (!interlaced)
        return;
    // A plain No has no block; the field statements are written only for an interlaced camera.
    if (*interlaced == 0)
        return Line(out, m_level, "Interlaced (No)\n");
    const uint32_t in = m_level + 1;
    std::string inner;
    // A stacked tap table decides this statement by itself, whatever the setting holds or even
    // when there is none. Only an unstacked description writes the setting's own value.
    if (m_info.IsTapStacked())
        Line(inner, in, "Current (Yes)\n");
    else
        PrintYesNo(inner, in, "Current", kAttrInterlacedCurrent);
    PrintFirstInSpace(inner, in);
    PrintFirstInTime(inner, in);
    PrintFieldMode(inner, in);
    PrintSimultaneous(inner, in);
    // The block's name carries its value, so the opening line reads "Interlaced (Yes) {".
    Block(out, m_level, "Interlaced (Yes)", inner);
}

void InterfaceInfo::Printer::PrintFirstInSpace(std::string& out, uint32_t level) const
{
    if (auto space = U32(kAttrFirstFieldOdd))
        Named(out, level, "FirstInSpace", *space == 0 ? "Even" : "Odd");
}

void InterfaceInfo::Printer::PrintFirstInTime(std::string& out, uint32_t level) const
{
    // Three-way, unlike FirstInSpace: 0 is Even, 1 is Odd and any other value is Next.
    if (auto time = U32(kAttrAcquireField))
        Named(out, level, "FirstInTime", *time == 0 ? "Even" : *time == 1 ? "Odd" : "Next");
}

void InterfaceInfo::Printer::PrintFieldMode(std::string& out, uint32_t level) const
{
    // Only 1 means Frame; every other value is written as Field.
    if (auto mode = U32(kAttrFrameMode))
        Named(out, level, "Mode", *mode == 1 ? "Frame" : "Field");
}

void InterfaceInfo::Printer::PrintSimultaneous(std::string& out, uint32_t level) const
{
    // Simultaneous lanes exist only for a stacked table, the same flag that forces Current to Yes.
    if (!m_info.IsTapStacked())
        return;
    std::string lanes;
    // The count of used taps bounds the loop, and the table size guards the index into the lane
    // attributes.
    for (uint32_t i = 0; i < m_info.GetNumTaps() && i < kTapTableSize; ++i) {
        auto lane = U32(tapFirstDatalaneAttr[i]);
        // The list ends at the first tap without a lane, so that no placeholder value gets into
        // the statement.
        if (!lane || *lane == kNoDatalane)
            break;
        // The first lane opens the statement and the later ones add a comma: lanes 0 and 2 give
        // "Simultaneous (0, 2", which is closed below.
        lanes += Format(i == 0 ? "Simultaneous (%d" : ", %d", Signed(*lane));
    }
    // Without lanes there is nothing the reader would take.
    if (!lanes.empty())
        Line(out, level, lanes + ")\n");
}

void InterfaceInfo::Printer::PrintTestImageType(std::string& out) const
{
    static constexpr const char* names[] = {"None",
                                            "HorizontalDowncountFromWidth",
                                            "HorizontalXORDowncountFromWidth",
                                            "VerticalDowncountFromHeight",
                                            "VerticalXORDowncountFromHeight",
                                            "IndexedHorizontalBar",
                                            "2DRamp"};
    auto type = U32(kAttrTestImageType);
    if (!type)
        return;
    const char* name = NameAt(names, *type);
    // An unknown type is written as None here and not left out, unlike the other named values that
    // go through NameAt.
    Named(out, m_level, "TestImageType", name == nullptr ? "None" : name);
}

void InterfaceInfo::Printer::PrintZonePixelExtractors(std::string& out) const
{
    // For the X zones 1 is LineEnds, 4 is Right and the rest are Left. The Y zones know only 1 as
    // ColumnEnds and take the rest as Top. The two lines do not depend on each other.
    if (auto x = U32(kAttrXZonePixelExtractor))
        Named(out, m_level, "XZonePixelExtractor", *x == 1 ? "LineEnds" : *x == 4 ? "Right" : "Left");
    if (auto y = U32(kAttrYZonePixelExtractor))
        Named(out, m_level, "YZonePixelExtractor", *y == 1 ? "ColumnEnds" : "Top");
}

void InterfaceInfo::Printer::PrintEnables(std::string& out) const
{
    // The mode opens the block; without it the two enable values are not written either.
    if (!Held(kAttrEnablesMode))
        return;
    const uint32_t in = m_level + 1;
    std::string inner;
    // Hexadecimal because these values are bit patterns rather than counts: 26 is written as 0x1A.
    PrintNumber(inner, in, "Mode", kAttrEnablesMode, NumberFormat::Hex);
    PrintNumber(inner, in, "HEnable", kAttrEnablesHorizontal, NumberFormat::Hex);
    PrintNumber(inner, in, "VEnable", kAttrEnablesVertical, NumberFormat::Hex);
    Block(out, m_level, "Enables", inner);
}

void InterfaceInfo::Printer::PrintAnalogParams(std::string& out) const
{
    // Both clamp settings have to be held as 32-bit values before anything analog is written. The
    // blocks for the two circuits inside have a further condition each.
    if (!Held(kAttrClampStart) || !Held(kAttrClampStop))
        return;
    const uint32_t sub = m_level + 1;
    std::string inner;
    PrintBoardData(inner, sub);
    PrintMicroLinear6431(inner, sub);
    PrintPLLData(inner, sub);
    Block(out, m_level, "AnalogParams", inner);
}

void InterfaceInfo::Printer::PrintBoardData(std::string& out, uint32_t level) const
{
    // The reader keeps the lock delay as a double; older descriptions hold a whole number.
    static constexpr LineRow kLines[] = {
        {LineKind::Number, "AcqWinHeightRef", kAttrAcqWindowHeightRef},
        {LineKind::Number, "AcqWinWidthRef", kAttrAcqWindowWidthRef},
        {LineKind::Number, "AcqWinXOffRef", kAttrAcqWindowLeftRef},
        {LineKind::Number, "AcqWinYOffRef", kAttrAcqWindowTopRef},
        {LineKind::Number, "AnalogBandwidth", kAttrAnalogBandwidth},
        {LineKind::Number, "CameraType", kAttrCameraType},
        {LineKind::Number, "ClampStart", kAttrClampStart},
        {LineKind::Number, "ClampStop", kAttrClampStop},
        {LineKind::Number, "ContinuousPG", kAttrContinuousPg},
        {LineKind::Number, "DelayHSYNC", kAttrDelayHSync},
        {LineKind::Number, "DelayVSYNC", kAttrDelayVSync},
        {LineKind::Number, "DSPFilter", kAttrDspFilter},
        {LineKind::Number, "ProgressiveScan", kAttrProgressiveScan},
        {LineKind::Double, "BlackLevel", kAttrBlackLevel},
        {LineKind::Double, "WhiteLevel", kAttrWhiteLevel},
        {LineKind::Double, "InternalClk", kAttrInternalClockFrequency},
        {LineKind::Number, "LockDelay", kAttrLockDelay},
        {LineKind::Double, "LockDelay", kAttrLockDelay},
    };
    std::string inner;
    // Special rows would come out at the wrong level here, so this table has generic kinds only.
    PrintLines(inner, level + 1, kLines);
    // Always written inside AnalogParams, even without a line.
    Block(out, level, "BoardData", inner);
}

void InterfaceInfo::Printer::PrintMicroLinear6431(std::string& out, uint32_t level) const
{
    // LinePixels, LinePixelsRef and the lock speed also appear in PLLData. The lock speed is
    // called Threshold here and LockSpeed there, though both lines read the same setting.
    static constexpr LineRow kLines[] = {
        {LineKind::Number, "CSyncPolarity", kAttrCSyncPolarity},
        {LineKind::Number, "BlankPolarity", kAttrBlankPolarity},
        {LineKind::Number, "ClampPolarity", kAttrClampPolarity},
        {LineKind::Number, "ClockSelect", kAttrClockSelect},
        {LineKind::Number, "LinePixels", kAttrLinePixels},
        {LineKind::Number, "LinePixelsRef", kAttrLinePixelsRef},
        {LineKind::Number, "BurstVal", kAttrBurstValue},
        {LineKind::Number, "CSyncRaw", kAttrCSyncRaw},
        {LineKind::Number, "RawClamp", kAttrRawClamp},
        {LineKind::Number, "TTLSync", kAttrTtlSync},
        {LineKind::Number, "Hdelay", kAttrHDelay},
        {LineKind::Number, "NoiseGate", kAttrNoiseGate},
        {LineKind::Number, "VCRmode", kAttrVcrMode},
        {LineKind::Number, "SLEEPmode", kAttrSleepMode},
        {LineKind::Number, "Threshold", kAttrLockSpeed},
        {LineKind::Number, "VGAmode", kAttrVgaMode},
        {LineKind::Number, "ClockDiv4", kAttrClockDiv4},
        {LineKind::Number, "VideoMode", kAttrVideoMode},
        {LineKind::Number, "ConfigPin3", kAttrConfigPin3},
        {LineKind::Number, "BlankWidth", kAttrBlankWidth},
    };
    // The clock selection marks a board with this circuit, so a description without it gets no
    // block, even when it holds the shared line settings.
    if (!Held(kAttrClockSelect))
        return;
    std::string inner;
    PrintLines(inner, level + 1, kLines);
    // Follows the table, so FreeRunGenLock is the block's last statement.
    PrintFreeRunGenLock(inner, level + 1);
    Block(out, level, "MicroLinear6431", inner);
}

void InterfaceInfo::Printer::PrintFreeRunGenLock(std::string& out, uint32_t level) const
{
    PrintNumber(out, level, "FreeRunGenLock", kAttrFreeRunGenLock);
}

void InterfaceInfo::Printer::PrintPLLData(std::string& out, uint32_t level) const
{
    // The coast setting opens this block in the way the clock selection opens MicroLinear6431. A
    // description that holds both gets both blocks.
    if (!Held(kAttrPllCoast))
        return;
    const uint32_t in = level + 1;
    std::string inner;
    PrintYesNo(inner, in, "Coast", kAttrPllCoast);
    PrintNumber(inner, in, "LockSpeed", kAttrLockSpeed);
    PrintNumber(inner, in, "LockDetectTime", kAttrLockDetectTime);
    PrintVCODivider(inner, in);
    PrintNumber(inner, in, "DPAOffset", kAttrDpaOffset);
    PrintNumber(inner, in, "LinePixels", kAttrLinePixels);
    PrintNumber(inner, in, "LinePixelsRef", kAttrLinePixelsRef);
    Block(out, level, "PLLData", inner);
}

void InterfaceInfo::Printer::PrintVCODivider(std::string& out, uint32_t level) const
{
    // Codes 0 to 3 divide by 2, 4, 8 and 16.
    constexpr uint32_t kLargestCode = 3;
    // The shift gives 2 << 0 = 2 up to 2 << 3 = 16. The bound is tested first, so a large code is
    // not used as a shift count; it writes 0 instead.
    if (auto code = U32(kAttrVcoDivider))
        Line(out, level, Format("VCODivider (%u)\n", *code <= kLargestCode ? 2u << *code : 0u));
}

void InterfaceInfo::Printer::PrintSerial(std::string& out) const
{
    // The divisor opens the block, so the other serial settings are written only along with a baud
    // rate.
    auto divisor = U32(kAttrSerialBaudDivisor);
    if (!divisor)
        return;
    const uint32_t in = m_level + 1;
    std::string inner;
    // The value is passed in, since opening the block has already read it.
    PrintBaud(inner, in, *divisor);
    PrintYesNo(inner, in, "SerialDisabled", kAttrSerialDisabled);
    PrintDatabits(inner, in);
    PrintParity(inner, in);
    PrintDTR(inner, in);
    PrintRTS(inner, in);
    PrintStopbits(inner, in);
    PrintString(inner, in, "TermChars", kAttrSerialTermChars);
    Block(out, m_level, "Serial", inner);
}

void InterfaceInfo::Printer::PrintBaud(std::string& out, uint32_t level, uint32_t divisor) const
{
    // An unknown code writes the rate 0.
    int32_t rate = 0;
    // The setting holds a divisor while the file holds a rate, so the shared table translates. If
    // two entries had the same divisor, the later one would win.
    for (const SerialBaudRate& entry : kSerialBaudRates)
        if (entry.divisor == divisor)
            rate = entry.rate;
    Line(out, level, Format("Baud (%d)\n", rate));
}

void InterfaceInfo::Printer::PrintDatabits(std::string& out, uint32_t level) const
{
    // The setting counts from 5 data bits: a stored 3 is written as 8.
    if (auto bits = U32(kAttrSerialDataBits))
        Line(out, level, Format("Databits (%d)\n", Signed(*bits + 5)));
}

void InterfaceInfo::Printer::PrintParity(std::string& out, uint32_t level) const
{
    // Only 1 and 3 have letters of their own, O for odd and E for even; every other code is
    // written as N.
    if (auto parity = U32(kAttrSerialParity))
        Line(out, level, Format("Parity (%c)\n", *parity == 1 ? 'O' : *parity == 3 ? 'E' : 'N'));
}

void InterfaceInfo::Printer::PrintDTR(std::string& out, uint32_t level) const
{
    if (auto dtr = U32(kAttrSerialDtr))
        Named(out, level, "DTR", *dtr != 0 ? "High" : "Low");
}

void InterfaceInfo::Printer::PrintRTS(std::string& out, uint32_t level) const
{
    if (auto rts = U32(kAttrSerialRts))
        Named(out, level, "RTS", *rts != 0 ? "High" : "Low");
}

void InterfaceInfo::Printer::PrintStopbits(std::string& out, uint32_t level) const
{
    // The setting counts from one stop bit: a stored 0 is written as 1.
    if (auto stop = U32(kAttrSerialStopBits))
        Line(out, level, Format("Stopbits (%d)\n", Signed(*stop + 1)));
}

void InterfaceInfo::Printer::PrintSignalLevels(std::string& out) const
{
    // Both lists are searched, because a polarity without its level also has something to write.
    // Held asks for 32-bit values, the only type the lines below can print.
    bool any = false;
    for (uint32_t id : possibleAttributes)
        any = any || Held(id);
    for (uint32_t id : lonePolarities)
        any = any || Held(id);
    if (!any)
        return;
    const uint32_t in = m_level + 1;
    std::string inner;
    // The lines share settings: EnableA and EnableB have one level, as do EnableC and EnableD.
    // With the AB level at 1 and the A polarity at 0 the second line is "EnableA (RS422, Low)".
    PrintSignalLevelAndPolarity(inner, in, "PixelClock", kAttrPixelClockLevel, kAttrPixelClockPolarity);
    PrintSignalLevelAndPolarity(inner, in, "EnableA", kAttrEnableABLevel, kAttrEnableAPolarity);
    PrintSignalLevelAndPolarity(inner, in, "EnableB", kAttrEnableABLevel, kAttrEnableBPolarity);
    PrintSignalLevelAndPolarity(inner, in, "EnableC", kAttrEnableCDLevel, kAttrEnableCPolarity);
    PrintSignalLevelAndPolarity(inner, in, "EnableD", kAttrEnableCDLevel, kAttrEnableDPolarity);
    // The three sync inputs have one common level but take their polarities from the enables: C
    // for CSyncIn, B for HSyncIn and A for VSyncIn. A changed enable polarity therefore shows in
    // the sync lines too.
    PrintSignalLevelAndPolarity(inner, in, "CSyncIn", kAttrSyncInLevel, kAttrEnableCPolarity);
    PrintSignalLevelAndPolarity(inner, in, "HSyncIn", kAttrSyncInLevel, kAttrEnableBPolarity);
    PrintSignalLevelAndPolarity(inner, in, "VSyncIn", kAttrSyncInLevel, kAttrEnableAPolarity);
    PrintCSyncOut(inner, in);
    PrintPGOutput(inner, in);
    PrintSignalLevel(inner, in, "MasterClock", kAttrMasterClockLevel);
    PrintSignalLevel(inner, in, "DataLines", kAttrDataLinesLevel);
    PrintSignalLevel(inner, in, "Trigger0", kAttrTrigger0Level);
    PrintSignalLevel(inner, in, "Trigger1", kAttrTrigger1Level);
    PrintSignalLevel(inner, in, "Trigger2", kAttrTrigger2Level);
    PrintSignalLevel(inner, in, "Trigger3", kAttrTrigger3Level);
    // A polarity whose pair has no level is written through a statement that keeps no level either.
    if (!Held(kAttrEnableABLevel) && !Held(kAttrSyncInLevel)) {
        PrintLonePolarity(inner, in, "VSyncIn", kAttrEnableAPolarity);
        PrintLonePolarity(inner, in, "HSyncIn", kAttrEnableBPolarity);
    }
    // Tested apart from the pair above, since the C and D enables have their own level and the
    // sync input level does not carry the D polarity.
    if (!Held(kAttrEnableCDLevel))
        PrintLonePolarity(inner, in, "EnableD", kAttrEnableDPolarity);
    // Opened by any of its levels, also one whose polarity is missing: such a block is empty, and the check of a
    // save refuses it rather than losing the level unnoticed.
    Block(out, m_level, "SignalLevels", inner);
}

void InterfaceInfo::Printer::PrintSignalLevelAndPolarity(std::string& out, uint32_t level, const char* name,
                                                         uint32_t levelId, uint32_t polarityId) const
{
    auto l = U32(levelId);
    auto p = U32(polarityId);
    // Level and polarity share one statement, so a missing half drops the line. The lone
    // polarities are picked up at the end of PrintSignalLevels.
    if (l && p)
        Line(out, level, Format("%s (%s, %s)\n", name, SignalLevelName(*l), PolarityName(*p)));
}

void InterfaceInfo::Printer::PrintLonePolarity(std::string& out, uint32_t level, const char* name,
                                               uint32_t polarityId) const
{
    if (auto p = U32(polarityId))
        Line(out, level, Format("%s (%s, %s)\n", name, SignalLevelName(0), PolarityName(*p)));
}

void InterfaceInfo::Printer::PrintCSyncOut(std::string& out, uint32_t level) const
{
    auto l = U32(kAttrCSyncOutLevel);
    if (!l)
        return;
    auto tri = U32(kAttrCSyncOutTriState);
    // A held 0 means TriState; a missing setting or any other value means High. PrintPGOutput
    // reads its setting the opposite way, so the two tests cannot be shared.
    Line(out, level, Format("CSyncOut (%s, %s)\n", SignalLevelName(*l), tri && *tri == 0 ? "TriState" : "High"));
}

void InterfaceInfo::Printer::PrintPGOutput(std::string& out, uint32_t level) const
{
    auto l = U32(kAttrPgOutputLevel);
    if (!l)
        return;
    auto tri = U32(kAttrPgOutputTriState);
    // Only a held value other than 0 adds TriState; a missing setting gives the short form with
    // the level alone.
    if (tri && *tri != 0)
        Line(out, level, Format("PGOutput (%s, TriState)\n", SignalLevelName(*l)));
    else
        Line(out, level, Format("PGOutput (%s)\n", SignalLevelName(*l)));
}

void InterfaceInfo::Printer::PrintSignalLevel(std::string& out, uint32_t level, const char* name, uint32_t id) const
{
    if (auto l = U32(id))
        Named(out, level, name, SignalLevelName(*l));
}

void InterfaceInfo::Printer::PrintControlLinesSource(std::string& out) const
{
    // A line's source is read without UseDefaultSource too.
    const uint32_t in = m_level + 1;
    std::string inner;
    PrintYesNo(inner, in, "UseDefaultSource", kAttrUseDefaultControlLineSource);
    // The line number is added to attribute ids in PrintLineSource, so the ids of the four lines
    // must stay consecutive.
    for (uint32_t line = 0; line < kControlLines; ++line)
        PrintLineSource(inner, in, line);
    BlockIfAny(out, m_level, "ControlLinesSource", inner);
}

void InterfaceInfo::Printer::PrintLineSource(std::string& out, uint32_t level, uint32_t line) const
{
    auto type = U32(kAttrCcSourceLine0Type + line);
    auto number = U32(kAttrCcSourceLine0Number + line);
    if (!type || !number)
        return;
    const char* name = *type == 0                 ? "External"
                       : *type == 1               ? "QLNK"
                       : *type == 2               ? "IsoIn"
                       : *type == 3               ? "IsoOut"
                       : *type == 6               ? "Software"
                       : *type == kLineSourceNone ? "None"
                                                  : "";
    Line(out, level, Format("CCSourceLine%u (%s, %d)\n", line, name, Signed(*number)));
}

void InterfaceInfo::Printer::PrintSensorData(std::string& out) const
{
    // HasSetting accepts a setting of any type, so this test can pass although no line can be
    // printed.
    bool any = Held(kAttrSensorCode);
    for (uint32_t id : sensorSettings)
        any = any || m_info.HasSetting(id);
    if (!any)
        return;
    const uint32_t in = m_level + 1;
    std::string inner;
    PrintDouble(inner, in, "FrameRate", kAttrFrameRate);
    PrintYesNo(inner, in, "FixedFrameRateMode", kAttrFixedFrameRateMode);
    // Goes through NameAt, so a mode of 3 or more gives no line.
    PrintScanMode(inner, in);
    PrintBinningMode(inner, in);
    PrintDouble(inner, in, "ExposureTime", kAttrExposure);
    PrintNumber(inner, in, "Gain", kAttrGain, NumberFormat::Unsigned);
    // The inner text may still be empty, for instance with a scan mode of 7 as the only setting;
    // the block is then left out.
    BlockIfAny(out, m_level, "SensorData", inner);
}

void InterfaceInfo::Printer::PrintScanMode(std::string& out, uint32_t level) const
{
    static constexpr const char* names[] = {"Off", "HalfPartial", "QuarterPartial"};
    if (auto scan = U32(kAttrScanMode))
        Named(out, level, "ScanMode", NameAt(names, *scan));
}

void InterfaceInfo::Printer::PrintBinningMode(std::string& out, uint32_t level) const
{
    static constexpr const char* names[] = {"Off", "1x2"};
    if (auto binning = U32(kAttrBinningMode))
        Named(out, level, "BinningMode", NameAt(names, *binning));
}

void InterfaceInfo::Printer::PrintLightingData(std::string& out) const
{
    // The block is read without a Mode too.
    bool any = false;
    // Any type counts here, while the lines below print only a value of the type they expect.
    for (uint32_t id : lightingSettings)
        any = any || m_info.HasSetting(id);
    if (!any)
        return;
    const uint32_t in = m_level + 1;
    std::string inner;
    // A mode without a name gives no Mode line, but the rest of the block is still written.
    if (auto mode = U32(kAttrLightingMode))
        PrintLightingMode(inner, in, *mode);
    PrintDouble(inner, in, "OutputCurrent", kAttrLightingUserSetCurrent);
    PrintDouble(inner, in, "DesiredOutputCurrent", kAttrLightingDesiredCurrent);
    // The two external outputs are written as the edge they follow: 0 is Off, 1 is Rising and 2 is
    // Falling.
    PrintEdge(inner, in, "ExternalLightingTTL", kAttrLightingExternalOutput0);
    PrintEdge(inner, in, "ExternalLighting24V", kAttrLightingExternalOutput1);
    PrintDouble(inner, in, "LightingRampUpDelay", kAttrLightingRampUpDelay);
    // "Other" is how an empty name is written, and names the same limits when it is read.
    auto head = Get<KPString>(kAttrLightingHead);
    // A missing head counts as Other too, and the comparison ignores case, so a stored "OTHER"
    // also lands here.
    if (!head || head->empty() || QVVEXAShared::CompareNoCase(TextOf(*head), kOtherLightHead) == 0) {
        Line(inner, in, "LightHead (Other)\n");
        // The four limits are written for this head only. A named head is written by its name
        // alone, and limits held beside it do not reach the file.
        PrintDouble(inner, in, "CurrentLimitContinuous", kAttrLightingCurrentLimitContinuous);
        PrintDouble(inner, in, "CurrentLimitStrobed", kAttrLightingCurrentLimitStrobed);
        PrintDouble(inner, in, "MaxStrobeDutyCycle", kAttrLightingMaxStrobeDutyCycle);
        PrintDouble(inner, in, "MaxStrobeDuration", kAttrLightingMaxStrobeDuration);
    } else {
        PrintString(inner, in, "LightHead", kAttrLightingHead);
    }
    // One of the two branches always writes a LightHead line, so the block cannot be empty and
    // needs no test.
    Block(out, m_level, "LightingData", inner);
}

void InterfaceInfo::Printer::PrintLightingMode(std::string& out, uint32_t level, uint32_t mode) const
{
    static constexpr const char* names[] = {"Off", "Continuous", "Strobed"};
    Named(out, level, "Mode", NameAt(names, mode));
}

void InterfaceInfo::Printer::PrintEdge(std::string& out, uint32_t level, const char* name, uint32_t id) const
{
    static constexpr const char* names[] = {"Off", "Rising", "Falling"};
    // An edge code of 3 or more has no name and gives no line.
    if (auto edge = U32(id))
        Named(out, level, name, NameAt(names, *edge));
}

void InterfaceInfo::Printer::PrintAcquisitionTriggers(std::string& out) const
{
    // Indexed by the trigger type. The nulls at 2 and 5 are codes without a name, and triggers of
    // those types are left out.
    static constexpr const char* types[] = {"External", "QLNK", nullptr, "IsoIn", "IsoOut", nullptr, "Software"};
    // Action 0 has no name, so a trigger without an action is not written; 1 to 4 are.
    static constexpr const char* actions[] = {nullptr, "StartOfAcquisition", "BufferList", "Buffer",
                                              "EndOfAcquisition"};
    const uint32_t in = m_level + 1;
    std::string inner;
    for (const InterfaceTriggerRecord& t : m_info.GetTriggers()) {
        const char* type = NameAt(types, t.type);
        const char* action = NameAt(actions, t.action);
        // With an unknown unit only a zero delay can be written faithfully, and it takes
        // Milliseconds as its unit. A delay other than zero would change its meaning, so null
        // makes the loop skip that trigger.
        const char* units = t.delayUnits == kTriggerUnitsEncoder        ? "ScaledEncoder"
                            : t.delayUnits == kTriggerUnitsMilliseconds ? "Milliseconds"
                            : t.delay == 0.0                            ? "Milliseconds"
                                                                        : nullptr;
        // One missing name drops the whole trigger, as a statement with a gap could not be read
        // back; the others are still written.
        if (type == nullptr || action == nullptr || units == nullptr)
            continue;
        // The reader takes a whole delay in 32 signed bits, so a larger one is written as the largest it reads.
        const std::string delay =
            t.delayUnits == kTriggerUnitsEncoder
                ? Format("%u", util::SaturatingCast<uint32_t>(std::min(t.delay, double{INT32_MAX}))) + ", "
                : CameraFileReal(t.delay) + ", ";
        // The delay text already ends with a comma and a blank, so the format has none before the
        // unit. Type 0, number 1, polarity 1, action 3 and an encoder delay of 100 give "Trigger
        // (External, 1, High, Buffer, 100, ScaledEncoder)".
        Line(inner, in,
             Format("Trigger (%s, %u, %s, %s, %s%s)\n", type, t.number, t.polarity == 1 ? "High" : "Low", action,
                    delay.c_str(), units));
    }
    // Triggers may all have been skipped, in which case there is no block.
    BlockIfAny(out, m_level, "AcquisitionTriggers", inner);
}

void InterfaceInfo::Printer::PrintTaps(std::string& out) const
{
    // Goes through the whole table and not just GetNumTaps entries, because a used tap may stand
    // behind an unused one.
    for (uint32_t n = 0; n < kTapTableSize; ++n)
        PrintTap(out, n);
}

void InterfaceInfo::Printer::PrintTap(std::string& out, uint32_t n) const
{
    const uint32_t position = m_info.GetTapPosition(n);
    auto direction = U32(TapDemystify::TapDirAttrKey(n));
    // A tap needs both a position and a direction held as a 32-bit value, since its block always
    // has a Position and a Start statement.
    if (position == TapPosition::Unused || !direction)
        return;
    // The one position outside the table is tested first, as NameAt would return null for it and
    // lose the tap.
    const char* positionName =
        position == kQuadSplitAdjacentPosition ? "QuadSplitAdjacent" : NameAt(positionNames, position);
    const char* start = NameAt(startLocNames, *direction);
    // Checked before the first line is written, so that a tap without a name does not leave a
    // half-finished block.
    if (positionName == nullptr || start == nullptr)
        return;
    // Bands take their place from the position, the others from their first data lane.
    const std::optional<uint32_t> lane = U32(tapFirstDatalaneAttr[n]);
    // Covers the quarter and eighth bands, codes 11 to 26. The codes below them and the split
    // adjacent position use the data lane.
    const bool byPosition = position >= TapPosition::QuadHorizontal1 && position <= TapPosition::OctHorizontal8;
    // At index 1, a HalfRight tap with lane 2 is written as "Tap (2)", while a QuadHorizontal2 tap
    // is "Tap (1)" whatever its lane. A tap marked as having no lane also takes its index, but one
    // whose lane setting is missing takes 0.
    const uint32_t number = (lane && *lane == kNoDatalane) || byPosition ? n : lane.value_or(0);
    Line(out, m_level, Format("Tap (%d) {\n", Signed(number)));
    Line(out, m_level + 1, Format("Position (%s)\n", positionName));
    Line(out, m_level + 1, Format("Start (%s)\n", start));
    Line(out, m_level, "}\n");
}

void InterfaceInfo::Print(std::FILE* file, bool header, uint32_t level) const
{
    // With the header at level 1 the body stands at level 2; a bare body stays at the level given.
    const uint32_t body = header ? level + 1 : level;
    std::string text;
    // The header names the board kind through InterfaceTypeText, which is given the whole type
    // with its mask and not the type word alone.
    if (header)
        text += Indent(level) + "InterfaceInfo (" + InterfaceTypeText(m_type) + ") {\n";
    // The body is built completely before anything reaches the file, which is what allows the test
    // for an empty section below.
    std::string settings = Printer(*this, body).Body();
    // The reader takes no section without a setting; this one is read and not kept, so the section reads back empty.
    if (header && settings.empty())
        settings = Indent(body) + "AcquisitionBitstreamCompressed (No)\n";
    text += settings;
    if (header)
        text += Indent(level) + "}\n";
    // The text is passed as data and not as a format, so percent signs in it stay as they are. The
    // stream is neither flushed nor closed here; that is left to the caller.
    std::fputs(text.c_str(), file);
}
