/*
 * Reads and writes camera files made of sections and text keys, through a table with one row per
 * key and one prototype binder per board type in each row. A load brings the text in m_ini up to
 * the current version, then clones the board's column of prototypes into m_bindings and fills each
 * clone from its key or, where the key is missing, from the unit. LoadConfiguration pushes these
 * bindings into the unit, StoreConfiguration refreshes them from it, and SaveToDisk turns them
 * back into text in m_ini before that is saved. The key table is shared by all objects and must be
 * built before any call that looks up or binds keys. Entry i of m_bindings belongs to row i of the
 * table, and saving and the model name rely on that.
 */
#include "vexa/source/User/CameraFile/OldStyleCameraFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "platform/os/Files.h"

#include "vexa/VexaAttributes.h"
#include "vexa/shared/ModuleWide.h"
#include "vexa/source/User/CameraFile/CameraFileText.h"
#include "vexa/source/User/CameraFile/LocaleManager.h"

using vexa::Failed;
using vexa::SetError;

namespace {

using Rect = QVVEXAShared::Rect;

// The same column number indexes possibleInterfaceTypes and Key::prototypes. A new entry in
// possibleInterfaceTypes therefore needs one more binder in each row of MakeKeys, since BindKeys
// dereferences the prototype of whichever column the board selects.
constexpr uint32_t kNumColumns = std::size(OldStyleCameraFile::possibleInterfaceTypes);
/// Values are formatted into a buffer of this size, terminator included.
constexpr uint32_t kValueBufferSize = 255;

// Binds an unsigned key with no conversion between file and attribute. Rows pass kFileOnlyKey as
// the id where the key has no attribute for that board.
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

// Binds an unsigned key whose file number and attribute differ by a fixed offset, which the
// adaptor applies. The binder starts at 0.
std::unique_ptr<AttributeBinderBase> AddU32(uint32_t id, uint32_t offset)
{
    return std::make_unique<AttributeBinder<uint32_t, AttributeAdaptors::Add<uint32_t>>>(
        id, 0, AttributeAdaptors::Add<uint32_t>{offset});
}

// Millivolts in the file, volts in the attribute.
constexpr double kMillivolt = 0.001;

// With the factor 0.001, a file value of 700 stands for 0.7 in the attribute.
std::unique_ptr<AttributeBinderBase> Millivolts(uint32_t id)
{
    return std::make_unique<AttributeBinder<double, AttributeAdaptors::Multiply<double>>>(
        id, 0.0, AttributeAdaptors::Multiply<double>{kMillivolt});
}

// Uses the same factor as Millivolts but a separate adaptor type, so the two are not
// interchangeable. The rows for the 8316E levels use it, in the middle column.
std::unique_ptr<AttributeBinderBase> LevelMillivolts(uint32_t id)
{
    return std::make_unique<AttributeBinder<double, AttributeAdaptors::WhiteBlackLevel_8316E_mV>>(
        id, 0.0, AttributeAdaptors::WhiteBlackLevel_8316E_mV{kMillivolt});
}

/// The number that the C library's atoi reads, taken as unsigned.
uint32_t ToNumber(const std::string& text)
{
    // As with atoi, text without a leading number gives 0, so a 0 does not prove that the key held
    // one. The cast wraps negative numbers: "-1" becomes 4294967295.
    return static_cast<uint32_t>(ReadDecimal32(text.c_str()));
}

/// The largest image of each group of camera types; the rest have no limit.
struct MaxImage
{
    // Both groups fill all seven places. A shorter list would be padded with zeros, and these do
    // no harm only as long as type 0 is already matched in the same or an earlier group.
    uint32_t types[7];
    uint32_t width;
    uint32_t height;
};
// Types 4, 5, 6, 9 and those above 17 are in neither group and so get no limit. The groups share
// no type, so their order does not affect the result.
constexpr MaxImage kMaxImages[] = {
    {{0, 1, 8, 10, 11, 12, 13}, 780, 525},
    {{2, 3, 7, 14, 15, 16, 17}, 944, 625},
};
constexpr uint32_t kUnlimited = 0xFFFFFFFF;

// Finds the group that lists the camera type and returns its size as a rectangle at the origin.
// Type 8 gives 780 by 525, type 14 gives 944 by 625, and type 9 falls through to the unlimited
// rectangle.
Rect MaxImageRectOf(uint32_t cameraType)
{
    for (const MaxImage& group : kMaxImages)
        for (uint32_t type : group.types)
            if (type == cameraType)
                return Rect(0, 0, static_cast<int32_t>(group.width), static_cast<int32_t>(group.height));
    // The casts turn 0xFFFFFFFF into -1, so the rectangle carries a width and height of -1. Code
    // that reads it cannot compare these with a size as if they were large positive limits.
    return Rect(0, 0, static_cast<int32_t>(kUnlimited), static_cast<int32_t>(kUnlimited));
}

/// The camera types whose older files also serve the 0x8312 board.
constexpr uint32_t kLastSharedCameraType = 3;
// The value of the "Mode" key at which promotion copies StartField into AcquireField.
constexpr uint32_t kFrameMode = 1;

} // namespace

// One row of the table: where the key stands in the file and how it is bound for each board. The
// unique_ptr members make a row movable but not copyable.
struct OldStyleCameraFile::Key
{
    // Neither pointer is owned, so both must outlive the table. The rows pass string literals for
    // the name and class constants for the section.
    const char* name;
    const char* section;
    // Indexed by the column from GetBinderColumn. These binders serve as patterns: BindKeys clones
    // them, so values of one camera file do not end up in the shared table.
    std::unique_ptr<AttributeBinderBase> prototypes[kNumColumns];
};

// Builds the rows in the order in which bindings are later made, applied to the unit and written
// back. The three binders of a row follow the order of possibleInterfaceTypes, so swapping two of
// them ties a key to the wrong board. Moving a row changes when its attribute is set relative to
// the others.
std::vector<OldStyleCameraFile::Key> OldStyleCameraFile::MakeKeys()
{
    std::vector<Key> table;
    // Room for the expected number of rows up front, so that the table need not be moved while it
    // grows.
    table.reserve(kNumKeys);
    // Takes the binders by value and moves them on, because unique_ptr cannot be copied into the
    // row.
    auto add = [&](const char* name, const char* section, std::unique_ptr<AttributeBinderBase> a,
                   std::unique_ptr<AttributeBinderBase> b, std::unique_ptr<AttributeBinderBase> c) {
        table.push_back(Key{name, section, {std::move(a), std::move(b), std::move(c)}});
    };
    // A row with kFileOnlyKey in all columns still gets a binding, so its value is carried from
    // load to save even though the table names no attribute for it.
    add("Type", HeaderSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    // The binding takes its text from m_ini after the current version has been written there, both
    // on load and for a new file. SaveToDisk writes the binding over the key, so binding before
    // that step would bring the old version number back.
    add("Version", HeaderSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    // The one text row of the table, and so the one that AllValuesStorable examines. GetModel and
    // SetModel exchange a KPString with this binding through void pointers, so its type must stay
    // KPString in each column.
    add("CameraName", CameraSection, PlainText(kFileOnlyKey), PlainText(kFileOnlyKey), PlainText(kFileOnlyKey));
    add("InterfaceTypeEx", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    // ApplyDerivedAttributes reads this attribute back from the unit to choose the largest image,
    // so it has to be bound for each board.
    add("CameraType", CameraSection, PlainU32(kAttrCameraType), PlainU32(kAttrCameraType), PlainU32(kAttrCameraType));
    // The four window keys use the same attributes in all columns. For an older file, promotion
    // has already replaced their text with the fitted window by the time they are bound.
    add("ACQWinXoff", CameraSection, PlainU32(kAttrAcqWindowLeft), PlainU32(kAttrAcqWindowLeft),
        PlainU32(kAttrAcqWindowLeft));
    add("ACQWinYoff", CameraSection, PlainU32(kAttrAcqWindowTop), PlainU32(kAttrAcqWindowTop),
        PlainU32(kAttrAcqWindowTop));
    add("ACQWinWidth", CameraSection, PlainU32(kAttrAcqWindowWidth), PlainU32(kAttrAcqWindowWidth),
        PlainU32(kAttrAcqWindowWidth));
    add("ACQWinHeight", CameraSection, PlainU32(kAttrAcqWindowHeight), PlainU32(kAttrAcqWindowHeight),
        PlainU32(kAttrAcqWindowHeight));
    add("BytesPerPixel", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("BitsPerPixel", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("Color", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("Mode", CameraSection, PlainU32(kAttrFrameMode), PlainU32(kAttrFrameMode), PlainU32(kAttrFrameMode));
    add("ColorFilter", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    // Bound in the middle column alone. For the other two boards the number is kept for the file
    // but not tied to kAttrAnalogGain.
    add("Gain", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrAnalogGain), PlainU32(kFileOnlyKey));
    add("WhiteReference", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrWhiteReference), PlainU32(kFileOnlyKey));
    add("BlackReference", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrBlackReference), PlainU32(kFileOnlyKey));
    add("HSYNCStart", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("HSYNCStop", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("ClampStart", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrClampStart), PlainU32(kFileOnlyKey));
    add("ClampStop", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrClampStop), PlainU32(kFileOnlyKey));
    add("ZeroStart", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("ZeroStop", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("NoiseGateStart", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("NoiseGateStop", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("FieldGateStart", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("FieldGateStop", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("HCOUNTStart", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("VSYNCSample", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("SYNCDetect", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("InterlaceSelect", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("HSYNCStartRef", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("HSYNCStopRef", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("ClampStartRef", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("ClampStopRef", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("ZeroStartRef", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("ZeroStopRef", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("NoiseGateStartRef", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("NoiseGateStopRef", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("FieldGateStartRef", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("FieldGateStopRef", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    // In the middle column the file number and kAttrLinePixelsRef differ by 1, which the Add
    // adaptor makes up for. ML6431_LinePixels, by contrast, maps to kAttrLinePixels unchanged.
    add("HCOUNTStartRef", CameraSection, PlainU32(kFileOnlyKey), AddU32(kAttrLinePixelsRef, 1), PlainU32(kFileOnlyKey));
    add("VSYNCSampleRef", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("ACQWinXoffRef", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrAcqWindowLeftRef),
        PlainU32(kFileOnlyKey));
    add("ACQWinYoffRef", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrAcqWindowTopRef), PlainU32(kFileOnlyKey));
    add("ACQWinWidthRef", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrAcqWindowWidthRef),
        PlainU32(kFileOnlyKey));
    add("ACQWinHeightRef", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrAcqWindowHeightRef),
        PlainU32(kFileOnlyKey));
    add("STCGain", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("STCWhiteRef", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("STCBlackRef", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("STCClampStart", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("STCClampStop", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("STCZeroStart", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("STCZeroStop", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("STCColorBurstStart", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("STCColorBurstStop", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("STCBlankStart", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("STCBlankStop", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("STCImageXStart", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("STCClampStartRef", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("STCClampStopRef", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("STCZeroStartRef", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("STCZeroStopRef", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("STCColorBurstStartRef", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("STCColorBurstStopRef", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("STCBlankStartRef", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("STCBlankStopRef", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("STCImageXStartRef", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    // Here the pattern turns round: the outer two columns have the attribute and the middle one
    // just keeps the value for the file.
    add("STCOutputFunction", CameraSection, PlainU32(kAttrStcOutputFunction), PlainU32(kFileOnlyKey),
        PlainU32(kAttrStcOutputFunction));
    add("STCFrameCount", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("STCSoftChromaFilter", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("STCNTSCIREEnable", CameraSection, PlainU32(kAttrStcNtscIreEnable), PlainU32(kFileOnlyKey),
        PlainU32(kAttrStcNtscIreEnable));
    add("STCNTSCIREValue", CameraSection, PlainDouble(kFileOnlyKey), PlainDouble(kFileOnlyKey),
        PlainDouble(kFileOnlyKey));
    add("STCBrightness", CameraSection, PlainDouble(kAttrStcBrightness), PlainDouble(kFileOnlyKey),
        PlainDouble(kAttrStcBrightness));
    add("STCContrast", CameraSection, PlainDouble(kAttrStcContrast), PlainDouble(kFileOnlyKey),
        PlainDouble(kAttrStcContrast));
    add("STCSaturation", CameraSection, PlainDouble(kAttrStcSaturation), PlainDouble(kFileOnlyKey),
        PlainDouble(kAttrStcSaturation));
    add("STCChromaPhase", CameraSection, PlainDouble(kAttrStcChromaPhase), PlainDouble(kFileOnlyKey),
        PlainDouble(kAttrStcChromaPhase));
    add("STCPostProcessGain", CameraSection, PlainDouble(kFileOnlyKey), PlainDouble(kFileOnlyKey),
        PlainDouble(kFileOnlyKey));
    // Tied to its attribute in the third column alone, as are STCHSLCoringLevel and
    // STCHueCoringReplaceValue further down.
    add("STCHueStartAngle", CameraSection, PlainDouble(kFileOnlyKey), PlainDouble(kFileOnlyKey),
        PlainDouble(kAttrStcHueStartAngle));
    // The ML6431 keys are bound in the middle column and are kept for the file alone in the outer
    // two.
    add("ML6431_CsyncPolar", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrCSyncPolarity),
        PlainU32(kFileOnlyKey));
    add("ML6431_BlankPolar", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrBlankPolarity),
        PlainU32(kFileOnlyKey));
    add("ML6431_ClampPolar", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrClampPolarity),
        PlainU32(kFileOnlyKey));
    add("ML6431_ClockSelect", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrClockSelect),
        PlainU32(kFileOnlyKey));
    add("ML6431_LinePixels", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrLinePixels), PlainU32(kFileOnlyKey));
    add("ML6431_BurstVal", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrBurstValue), PlainU32(kFileOnlyKey));
    add("ML6431_CsyncRaw", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrCSyncRaw), PlainU32(kFileOnlyKey));
    add("ML6431_RawClamp", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrRawClamp), PlainU32(kFileOnlyKey));
    add("ML6431_TTLSync", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrTtlSync), PlainU32(kFileOnlyKey));
    add("ML6431_Hdelay", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrHDelay), PlainU32(kFileOnlyKey));
    add("ML6431_NoiseGate", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrNoiseGate), PlainU32(kFileOnlyKey));
    add("ML6431_VCRmode", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrVcrMode), PlainU32(kFileOnlyKey));
    add("ML6431_Sleepmode", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrSleepMode), PlainU32(kFileOnlyKey));
    // Key and attribute go by different names here. The key text is what is looked up in files, so
    // renaming it to match the attribute would make the value of existing files go unread.
    add("ML6431_Threshold", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrLockSpeed), PlainU32(kFileOnlyKey));
    add("ML6431_VGAmode", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrVgaMode), PlainU32(kFileOnlyKey));
    add("ML6431_ClockDiv4", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrClockDiv4), PlainU32(kFileOnlyKey));
    add("ML6431_VideoMode", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrVideoMode), PlainU32(kFileOnlyKey));
    add("ML6431_ConfigPin3", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrConfigPin3), PlainU32(kFileOnlyKey));
    add("ML6431_BlankWidth", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrBlankWidth), PlainU32(kFileOnlyKey));
    // The outer columns reach kAttrWhiteLevel through this key and the middle one through
    // WhiteLevel_8316E_mV. Each board thus has one row for the attribute; with two, the later row
    // would overwrite the earlier one in LoadConfiguration.
    add("WhiteLevel_mV", CameraSection, Millivolts(kAttrWhiteLevel), PlainDouble(kFileOnlyKey),
        Millivolts(kAttrWhiteLevel));
    add("STCInputSelect", CameraSection, PlainU32(kAttrStcInputSelect), PlainU32(kFileOnlyKey),
        PlainU32(kAttrStcInputSelect));
    add("STCLumaBandwidth", CameraSection, PlainU32(kAttrStcLumaBandwidth), PlainU32(kFileOnlyKey),
        PlainU32(kAttrStcLumaBandwidth));
    add("STCChromaTrap", CameraSection, PlainU32(kAttrStcChromaTrap), PlainU32(kFileOnlyKey),
        PlainU32(kAttrStcChromaTrap));
    add("STCLumaComb", CameraSection, PlainU32(kAttrStcLumaComb), PlainU32(kFileOnlyKey), PlainU32(kAttrStcLumaComb));
    add("STCLumaCombClass", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("STCPeakingEnable", CameraSection, PlainU32(kAttrStcPeakingEnable), PlainU32(kFileOnlyKey),
        PlainU32(kAttrStcPeakingEnable));
    add("STCPeakingLevel", CameraSection, PlainDouble(kFileOnlyKey), PlainDouble(kFileOnlyKey),
        PlainDouble(kFileOnlyKey));
    add("STCPeakingFrequency", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("STCChromaProcess", CameraSection, PlainU32(kAttrStcChromaProcess), PlainU32(kFileOnlyKey),
        PlainU32(kAttrStcChromaProcess));
    add("STCChromaBandwidth", CameraSection, PlainU32(kAttrStcChromaBandwidth), PlainU32(kFileOnlyKey),
        PlainU32(kAttrStcChromaBandwidth));
    add("STCChromaComb", CameraSection, PlainU32(kAttrStcChromaComb), PlainU32(kFileOnlyKey),
        PlainU32(kAttrStcChromaComb));
    add("STCChromaCombClass", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("STCVideoTrackingSpeed", CameraSection, PlainU32(kAttrStcVideoTrackingSpeed), PlainU32(kFileOnlyKey),
        PlainU32(kAttrStcVideoTrackingSpeed));
    add("STCChromaFrequencyTrackingSpeed", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey),
        PlainU32(kFileOnlyKey));
    add("STCChromaGainTrackingSpeed", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey),
        PlainU32(kFileOnlyKey));
    add("STCRGBCoringLevel", CameraSection, PlainU32(kAttrStcRgbCoringLevel), PlainU32(kFileOnlyKey),
        PlainU32(kAttrStcRgbCoringLevel));
    add("STCHSLCoringLevel", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey),
        PlainU32(kAttrStcHslCoringLevel));
    add("STCHueCoringReplaceValue", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey),
        PlainU32(kAttrStcHueCoringReplaceValue));
    add("STCRedGain", CameraSection, PlainDouble(kAttrStcRedGain), PlainDouble(kFileOnlyKey),
        PlainDouble(kAttrStcRedGain));
    add("STCGreenGain", CameraSection, PlainDouble(kAttrStcGreenGain), PlainDouble(kFileOnlyKey),
        PlainDouble(kAttrStcGreenGain));
    add("STCBlueGain", CameraSection, PlainDouble(kAttrStcBlueGain), PlainDouble(kFileOnlyKey),
        PlainDouble(kAttrStcBlueGain));
    // The kS127 keys are bound in the outer columns, except kS127_tstcgn, which has no attribute
    // in any column.
    add("kS127_pixsel", CameraSection, PlainU32(kAttrS127PixSel), PlainU32(kFileOnlyKey), PlainU32(kAttrS127PixSel));
    add("kS127_fsec", CameraSection, PlainU32(kAttrS127Fsec), PlainU32(kFileOnlyKey), PlainU32(kAttrS127Fsec));
    add("kS127_cifmp", CameraSection, PlainU32(kAttrS127Cifmp), PlainU32(kFileOnlyKey), PlainU32(kAttrS127Cifmp));
    add("kS127_unit", CameraSection, PlainU32(kAttrS127Unit), PlainU32(kFileOnlyKey), PlainU32(kAttrS127Unit));
    add("kS127_rgbh", CameraSection, PlainU32(kAttrS127Rgbh), PlainU32(kFileOnlyKey), PlainU32(kAttrS127Rgbh));
    add("kS127_accfrz", CameraSection, PlainU32(kAttrS127AccFrz), PlainU32(kFileOnlyKey), PlainU32(kAttrS127AccFrz));
    add("kS127_palm", CameraSection, PlainU32(kAttrS127PalM), PlainU32(kFileOnlyKey), PlainU32(kAttrS127PalM));
    add("kS127_paln", CameraSection, PlainU32(kAttrS127PalN), PlainU32(kFileOnlyKey), PlainU32(kAttrS127PalN));
    add("kS127_schcmp", CameraSection, PlainU32(kAttrS127SchCmp), PlainU32(kFileOnlyKey), PlainU32(kAttrS127SchCmp));
    add("kS127_ctrack", CameraSection, PlainU32(kAttrS127CTrack), PlainU32(kFileOnlyKey), PlainU32(kAttrS127CTrack));
    add("kS127_mnfsc", CameraSection, PlainU32(kAttrS127MnFsc), PlainU32(kFileOnlyKey), PlainU32(kAttrS127MnFsc));
    add("kS127_mnsecam", CameraSection, PlainU32(kAttrS127MnSecam), PlainU32(kFileOnlyKey), PlainU32(kAttrS127MnSecam));
    add("kS127_mnycmb", CameraSection, PlainU32(kAttrS127MnYcmb), PlainU32(kFileOnlyKey), PlainU32(kAttrS127MnYcmb));
    add("kS127_mnccmb", CameraSection, PlainU32(kAttrS127MnCcmb), PlainU32(kFileOnlyKey), PlainU32(kAttrS127MnCcmb));
    add("kS127_tstcgn", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("kS127_cgtc", CameraSection, PlainU32(kAttrS127Cgtc), PlainU32(kFileOnlyKey), PlainU32(kAttrS127Cgtc));
    add("kS127_cftc", CameraSection, PlainU32(kAttrS127Cftc), PlainU32(kFileOnlyKey), PlainU32(kAttrS127Cftc));
    add("kS127_odfst", CameraSection, PlainU32(kAttrS127OdFst), PlainU32(kFileOnlyKey), PlainU32(kAttrS127OdFst));
    add("kS127_vsalg", CameraSection, PlainU32(kAttrS127VsAlg), PlainU32(kFileOnlyKey), PlainU32(kAttrS127VsAlg));
    add("kS127_cdly", CameraSection, PlainU32(kAttrS127Cdly), PlainU32(kFileOnlyKey), PlainU32(kAttrS127Cdly));
    add("kS127_vse", CameraSection, PlainU32(kAttrS127Vse), PlainU32(kFileOnlyKey), PlainU32(kAttrS127Vse));
    add("kS127_valign", CameraSection, PlainU32(kAttrS127VAlign), PlainU32(kFileOnlyKey), PlainU32(kAttrS127VAlign));
    add("kS127_havb", CameraSection, PlainU32(kAttrS127Havb), PlainU32(kFileOnlyKey), PlainU32(kAttrS127Havb));
    add("kS127_have", CameraSection, PlainU32(kAttrS127Have), PlainU32(kFileOnlyKey), PlainU32(kAttrS127Have));
    add("kS127_hs1b", CameraSection, PlainU32(kAttrS127Hs1b), PlainU32(kFileOnlyKey), PlainU32(kAttrS127Hs1b));
    add("kS127_hs1e", CameraSection, PlainU32(kAttrS127Hs1e), PlainU32(kFileOnlyKey), PlainU32(kAttrS127Hs1e));
    add("kS127_hs2b", CameraSection, PlainU32(kAttrS127Hs2b), PlainU32(kFileOnlyKey), PlainU32(kAttrS127Hs2b));
    add("kS127_hs2e", CameraSection, PlainU32(kAttrS127Hs2e), PlainU32(kFileOnlyKey), PlainU32(kAttrS127Hs2e));
    // Promotion may copy the text of this key into AcquireField, which is a row of its own with
    // its own attribute.
    add("StartField", CameraSection, PlainU32(kAttrFirstFieldOdd), PlainU32(kAttrFirstFieldOdd),
        PlainU32(kAttrFirstFieldOdd));
    add("AnalogBandwidth", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("ProgressiveScan", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kAttrProgressiveScan),
        PlainU32(kFileOnlyKey));
    add("AcquireField", CameraSection, PlainU32(kAttrAcquireField), PlainU32(kAttrAcquireField),
        PlainU32(kAttrAcquireField));
    add("ContinuousPG", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("ExtVsyncPolarity", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("ExtHsyncPolarity", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("ExtCsyncPolarity", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("SyncOutChoose", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("SyncInChoose", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("SyncOutEnable", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("UsePatGen", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("PGOutput", CameraSection, PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey), PlainU32(kFileOnlyKey));
    add("InternalClock", CameraSection, PlainDouble(kFileOnlyKey), PlainDouble(kFileOnlyKey),
        PlainDouble(kFileOnlyKey));
    // Takes the place of WhiteLevel_mV for the middle column, with the level adaptor in place of
    // the plain factor. The black level below has no counterpart for the outer columns.
    add("WhiteLevel_8316E_mV", CameraSection, PlainDouble(kFileOnlyKey), LevelMillivolts(kAttrWhiteLevel),
        PlainDouble(kFileOnlyKey));
    add("BlackLevel_8316E_mV", CameraSection, PlainDouble(kFileOnlyKey), LevelMillivolts(kAttrBlackLevel),
        PlainDouble(kFileOnlyKey));
    return table;
}

/// The key table, which the module builds before its first event and destroys after its last.
struct OldStyleCameraFile::KeyTable
{
    // Filled when a KeyTable is constructed and const from then on, so row numbers stay valid for
    // the table's whole life.
    const std::vector<Key> keys = MakeKeys();
};

// With constinit the wrapper needs no start-up code, so it does not depend on the order in which
// static objects are initialised. The rows themselves are made later, in BuildKeys.
constinit ModuleWide<OldStyleCameraFile::KeyTable> OldStyleCameraFile::keyTable{"old-style camera-file key table"};

// Valid between BuildKeys and DestroyKeys. The reference must not be held beyond DestroyKeys.
const std::vector<OldStyleCameraFile::Key>& OldStyleCameraFile::Keys()
{
    return keyTable->keys;
}

// Must come before the first load, store, save or model name access, as these all go through
// Keys().
void OldStyleCameraFile::BuildKeys()
{
    keyTable.Build();
}

// No camera file may bind, save or look up a key after this, because the rows and their prototypes
// are gone.
void OldStyleCameraFile::DestroyKeys()
{
    keyTable.Destroy();
}

// Searches row by row without regard to case and returns the first match, or -1 if there is none.
// The result also serves as an index into m_bindings, but an object without bindings has no such
// entry, so callers that may run before a load compare it with the size.
int32_t OldStyleCameraFile::FindKey(const char* section, const char* key)
{
    const std::vector<Key>& keys = Keys();
    for (size_t row = 0; row < keys.size(); ++row)
        if (QVVEXAShared::CompareNoCase(keys[row].section, section) == 0 &&
            QVVEXAShared::CompareNoCase(keys[row].name, key) == 0)
            return static_cast<int32_t>(row);
    return -1;
}

// No key is bound here: m_bindings stays empty until BindKeys runs, and SaveToDisk and
// StoreConfiguration use that emptiness to tell an object that has no values yet.
OldStyleCameraFile::OldStyleCameraFile(const char* path, int32_t& status)
    : CameraFile(path, status), m_ini(path, status)
{}

OldStyleCameraFile::~OldStyleCameraFile() = default;

// A failed lookup leaves its error in status and still ends in a number, so the result counts only
// while status is good.
uint32_t OldStyleCameraFile::ReadNumber(const char* section, const char* key, int32_t& status) const
{
    std::string text;
    m_ini.GetValue(section, key, text, status);
    return ToNumber(text);
}

// Writes plain unsigned decimal into m_ini. A negative number that the caller has cast appears in
// wrapped form: -8 is stored as 4294967288.
void OldStyleCameraFile::WriteNumber(const char* section, const char* key, uint32_t value, int32_t& status)
{
    m_ini.SetValue(section, key, std::to_string(value).c_str(), status);
}

// Looks up the unit's board type among the possible interface types. A failed board query and an
// unknown board end alike, with -1 and kErrInvalidInterfaceOrSession, which is assigned directly
// and so replaces whatever status held. Callers must test status before they use the result as an
// index.
int32_t OldStyleCameraFile::GetBinderColumn(CameraFileUnit& unit, int32_t& status)
{
    int32_t own = 0;
    const uint32_t boardType = unit.GetBoardValue(kAttrBoardType, own);
    for (uint32_t column = 0; column < kNumColumns; ++column)
        if (!Failed(own) && possibleInterfaceTypes[column].boardType == boardType)
            return static_cast<int32_t>(column);
    status = kErrInvalidInterfaceOrSession;
    return -1;
}

// The header-only flag is ignored, so each load reads and binds all keys. UnitBinding presents the
// unit through the CameraFileUnit interface that the working overloads take, and lasts for this
// call.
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

// Runs in a fixed order: text into m_ini, promotion, choice of column, binding, and then the check
// that the file serves this board. The values wait in m_bindings until LoadConfiguration applies
// them.
void OldStyleCameraFile::LoadFromDisk(CameraFileUnit& unit, int32_t& status)
{
    if (Failed(status))
        return;
    m_ini.Load(status);
    // Must precede BindKeys, which copies the text out of m_ini: a promotion made later would not
    // reach the bindings.
    PromoteToLatestVersion(unit, status);
    // The column is -1 on failure, so the status test has to stand between this call and the cast
    // to unsigned below.
    const int32_t column = GetBinderColumn(unit, status);
    if (Failed(status))
        return;

    // Stays in force until the function returns, so that the conversions from text to numbers in
    // BindKeys run under it. It can fail itself, hence the second test.
    const LocaleManager numbers(status);
    if (Failed(status))
        return;
    BindKeys(unit, static_cast<uint32_t>(column), status);
    // The check comes after binding, so a file that lacks this board's bit gives an error but
    // leaves the bindings filled.
    if (!Failed(status) && !IsInterfaceSupported(unit))
        SetError(status, kErrNoInterfaceSection);
}

// Edits the text in m_ini step by step until it reads like a file of the current version. The unit
// is needed just to fit the acquisition window.
void OldStyleCameraFile::PromoteToLatestVersion(CameraFileUnit& unit, int32_t& status)
{
    const uint32_t version = ReadNumber(HeaderSection, "Version", status);
    // A version that cannot be read and one above kCurrentVersion leave by the same exit, before
    // any key is changed.
    if (Failed(status) || version > kCurrentVersion)
        return SetError(status, kErrCameraFileTooNew);
    if (version < kCurrentVersion) {
        // Older files with camera type 0 to 3 gain the interface bit of the first column. It is
        // or-ed in, so boards already named in the mask remain; without it IsInterfaceSupported
        // would turn the file down for that board.
        if (ReadNumber(CameraSection, "CameraType", status) <= kLastSharedCameraType) {
            const uint32_t mask = ReadNumber(CameraSection, InterfaceTypeKey, status);
            WriteNumber(CameraSection, InterfaceTypeKey, mask | possibleInterfaceTypes[0].interfaceBit, status);
        }
        // In frame mode the acquired field takes over the text of StartField; in other modes
        // AcquireField stays as the file has it.
        if (ReadNumber(CameraSection, "Mode", status) == kFrameMode) {
            // A separate status lets StartField be missing without failing the load. AcquireField
            // is then left alone.
            int32_t own = 0;
            std::string startField;
            m_ini.GetValue(CameraSection, "StartField", startField, own);
            if (!Failed(own))
                m_ini.SetValue(CameraSection, "AcquireField", startField.c_str(), status);
        }
        const uint32_t left = ReadNumber(CameraSection, "ACQWinXoff", status);
        const uint32_t top = ReadNumber(CameraSection, "ACQWinYoff", status);
        const uint32_t width = ReadNumber(CameraSection, "ACQWinWidth", status);
        const uint32_t height = ReadNumber(CameraSection, "ACQWinHeight", status);
        // Asks for exactly 0, where other steps ask Failed: any other code from the reads above
        // also skips the fitting.
        if (status == 0) {
            // Older files gave windows that the board may not take as they are.
            const Rect fitted = unit.FitAcqWindow(Rect(static_cast<int32_t>(left), static_cast<int32_t>(top),
                                                       static_cast<int32_t>(width), static_cast<int32_t>(height)),
                                                  status);
            // The result goes back under the keys it was read from, so BindKeys later finds the
            // fitted window as if the file had held it.
            WriteNumber(CameraSection, "ACQWinXoff", static_cast<uint32_t>(fitted.left), status);
            WriteNumber(CameraSection, "ACQWinYoff", static_cast<uint32_t>(fitted.top), status);
            WriteNumber(CameraSection, "ACQWinWidth", static_cast<uint32_t>(fitted.width), status);
            WriteNumber(CameraSection, "ACQWinHeight", static_cast<uint32_t>(fitted.height), status);
        }
    }
    // Also written when the version was already current, which changes nothing. It follows the
    // steps above because they are chosen by the old number.
    WriteNumber(HeaderSection, "Version", kCurrentVersion, status);
}

// Makes one binding per table row, in table order, for the given column. Existing bindings are
// dropped first, so a second load starts afresh. If memory runs out part way, the list stays
// shorter than the table, which is why the users of row numbers compare them with its size.
void OldStyleCameraFile::BindKeys(CameraFileUnit& unit, uint32_t column, int32_t& status)
{
    try {
        m_bindings.clear();
        m_bindings.reserve(kNumKeys);
        for (const Key& key : Keys()) {
            // Each camera file gets its own copy to hold values, while the prototype stays as the
            // table made it.
            std::unique_ptr<AttributeBinderBase> bound(key.prototypes[column]->Clone());
            // A null clone is treated like an allocation that throws, so both end in
            // kErrOutOfMemory.
            if (!bound)
                return SetError(status, kErrOutOfMemory);
            // A lookup that fails is no error here, so its status is kept apart from the caller's.
            int32_t lookup = 0;
            std::string text;
            m_ini.GetValue(key.section, key.name, text, lookup);
            // A key in the file wins; otherwise the binder is filled from the unit. With the
            // middle column and no "Gain" key, for example, the binding takes the unit's present
            // kAttrAnalogGain, and a later LoadConfiguration hands that same value back.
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

// True if a column both matches the unit's board type and has its bit set in the file's mask. It
// reads the mask from m_ini, not from the bindings. There is no status to report through, so any
// failure comes out as false: a missing mask counts as 0, which supports no board.
bool OldStyleCameraFile::IsInterfaceSupported(CameraFileUnit& unit) const
{
    int32_t own = 0;
    std::string text;
    m_ini.GetValue(CameraSection, InterfaceTypeKey, text, own);
    const uint32_t mask = Failed(own) ? 0 : ToNumber(text);
    // Cleared because a missing mask key may have left an error here, which would otherwise pass
    // for a failure of the board query.
    own = 0;
    const uint32_t boardType = unit.GetBoardValue(kAttrBoardType, own);
    if (Failed(own))
        return false;
    // A column whose board type matches but whose bit is not set does not end the search; a later
    // column may still satisfy both conditions.
    for (uint32_t column = 0; column < kNumColumns; ++column)
        if (possibleInterfaceTypes[column].boardType == boardType &&
            (mask & possibleInterfaceTypes[column].interfaceBit) != 0)
            return true;
    return false;
}

// Applies the bindings in table order without stopping between them; status is handed through each
// call. Derived attributes come last because they depend on the camera type that the bindings have
// just set. With no bindings they are still set, from the camera type already in the unit.
void OldStyleCameraFile::LoadConfiguration(CameraFileUnit& unit, int32_t& status)
{
    for (const std::unique_ptr<AttributeBinderBase>& bound : m_bindings)
        bound->Update(&unit, AttributeBinderBase::UpdateAttribute, status);
    ApplyDerivedAttributes(unit, status);
}

// Sets what the file has no key for, working from the unit's camera type. Type 1, for example,
// gives a largest image of 0, 0, 780, 525.
void OldStyleCameraFile::ApplyDerivedAttributes(CameraFileUnit& unit, int32_t& status)
{
    const uint32_t cameraType = unit.Get<uint32_t>(kAttrCameraType, status);
    unit.Set<uint32_t>(kAttrTapDemystifyType, 0, status);
    unit.Set<Rect>(kAttrMaxImageRect, MaxImageRectOf(cameraType), status);
    // This is another attribute than the one written above. Reading it after that write matters if
    // the unit derives one from the other, so keep the order.
    const Rect cameraMax = unit.Get<Rect>(kAttrCameraMaxImageRect, status);
    unit.Set<Rect>(kAttrTapValidRect0, cameraMax, status);
}

// Refreshes the bindings from the unit and leaves the file alone; SaveToDisk has to follow. If the
// file exists but was not loaded, there are no bindings and the call changes nothing.
void OldStyleCameraFile::StoreConfiguration(CameraFileUnit& unit, int32_t& status)
{
    // A file that does not exist yet is made whole from the unit, in the current version, for the unit's board.
    os::FileStatus existing;
    if (m_bindings.empty() && os::stat(GetName(), &existing) != 0 && !Failed(status)) {
        const int32_t column = GetBinderColumn(unit, status);
        if (Failed(status))
            return;
        // Put into m_ini ahead of BindKeys so that the Version binding finds its text there,
        // whereas keys absent from m_ini take their values from the unit.
        m_ini.SetValue(HeaderSection, "Version", std::to_string(kCurrentVersion).c_str(), status);
        BindKeys(unit, static_cast<uint32_t>(column), status);
        // The new file names just this unit's board. The mask goes into the binding because
        // SaveToDisk writes the bindings over m_ini, so IsInterfaceSupported, which reads m_ini,
        // sees it after a save.
        const uint32_t mask = possibleInterfaceTypes[column].interfaceBit;
        m_bindings[static_cast<size_t>(FindKey(CameraSection, InterfaceTypeKey))]->SetFromVoidPtr(&mask);
    }
    for (const std::unique_ptr<AttributeBinderBase>& bound : m_bindings)
        bound->Update(&unit, AttributeBinderBase::UpdateBinder, status);
}

// Checks the text values before SaveToDisk changes any key, so a value that cannot be stored
// leaves m_ini as it was. Sets kErrFileFormat when it returns false.
bool OldStyleCameraFile::AllValuesStorable(int32_t& status) const
{
    // Text values are written between double quotes.
    constexpr size_t kQuotes = 2;
    for (const std::unique_ptr<AttributeBinderBase>& bound : m_bindings) {
        // The cast yields null for number binders, which need no check.
        const auto* text = dynamic_cast<const AttributeBinderType<KPString>*>(bound.get());
        if (text == nullptr)
            continue;
        const KPString& value = text->GetValue();
        const char* characters = value.c_str() ? value.c_str() : "";
        // The longest text allowed is 252 characters: with two quotes and the terminator it fills
        // the 255 bytes exactly. Comparing strlen with the stored length finds a zero character
        // inside the text, which would cut it short, and a delimiter inside the value would be
        // taken for syntax on the next load.
        if (value.length() + kQuotes >= kValueBufferSize || std::strlen(characters) != value.length() ||
            std::strpbrk(characters, QVVEXAShared::KeyDelimiters) != nullptr) {
            SetError(status, kErrFileFormat);
            return false;
        }
    }
    return true;
}

// Formats the bindings into m_ini and then saves it. Checks come first and the disk is reached
// last, so a failure reported on the way leaves the file unwritten.
void OldStyleCameraFile::SaveToDisk(int32_t& status)
{
    if (Failed(status))
        return;
    // An object that could not load its file has no keys: writing it would empty a file that is still there.
    os::FileStatus existing;
    if (m_bindings.empty() && os::stat(GetName(), &existing) == 0)
        return SetError(status, kErrFileFormat);
    // Covers the formatting of numbers below, as its counterpart in LoadFromDisk covers the
    // reading.
    const LocaleManager numbers(status);
    if (Failed(status) || !AllValuesStorable(status))
        return;
    const std::vector<Key>& keys = Keys();
    // Pairs binding and key by row number, so the two lists must come from the same table order.
    // The loop runs over the bindings, which may be fewer than the rows.
    for (size_t row = 0; row < m_bindings.size(); ++row) {
        char buffer[kValueBufferSize] = {};
        m_bindings[row]->GetAsString(buffer, sizeof buffer);
        m_ini.SetValue(keys[row].section, keys[row].name, buffer, status);
    }
    // If any key could not be set, m_ini is incomplete and must not reach the disk.
    if (Failed(status))
        return;
    m_ini.Save(status);
}

// The key table has no row for a manufacturer, so the text is emptied and status is left as it is.
void OldStyleCameraFile::GetManufacturer(std::string& text, int32_t&) const
{
    text.clear();
}

// Returns the CameraName binding, including a name set since the last load. Without a binding for
// it the text is empty and no error is given.
void OldStyleCameraFile::GetModel(std::string& text, int32_t& status) const
{
    text.clear();
    const int32_t row = FindKey(CameraSection, "CameraName");
    if (row < 0 || static_cast<size_t>(row) >= m_bindings.size())
        return;
    KPString name;
    m_bindings[row]->GetAsVoidPtr(&name);
    // Copying the name can run out of memory without throwing, so the string is asked before its
    // text is used.
    if (name.failed())
        return SetError(status, kErrOutOfMemory);
    // The assignment to std::string reports lack of memory by throwing; it is turned into the same
    // status as above.
    try {
        text = name.c_str() ? name.c_str() : "";
    } catch (const std::bad_alloc&) {
        SetError(status, kErrOutOfMemory);
    }
}

// With no key to hold it, the text is dropped and no error is given.
void OldStyleCameraFile::SetManufacturer(const std::string&, int32_t&) {}

// Changes the binding alone; SaveToDisk carries the name into m_ini. Length and characters are not
// checked here, so a name that cannot be stored is reported at the save. Before any keys are bound
// the call does nothing.
void OldStyleCameraFile::SetModel(const std::string& text, int32_t& status)
{
    const int32_t row = FindKey(CameraSection, "CameraName");
    if (row < 0 || static_cast<size_t>(row) >= m_bindings.size())
        return;
    KPString name(text.c_str());
    if (name.failed())
        return SetError(status, kErrOutOfMemory);
    m_bindings[row]->SetFromVoidPtr(&name);
}

// Judges the text in m_ini, not the binding. Promotion writes the current version there, so this
// is true after a successful load even when the file on disk is older. A missing key counts as
// version 0.
bool OldStyleCameraFile::IsCurrentVersion() const
{
    int32_t own = 0;
    std::string text;
    m_ini.GetValue(HeaderSection, "Version", text, own);
    return (Failed(own) ? 0 : ToNumber(text)) == kCurrentVersion;
}
