/*
 * Loads, upgrades and saves new-style camera files around a ParseContext, which holds the parsed
 * sections and the file's version. A full load parses the text and then takes an older version
 * through a fixed chain of promotion steps, each of which edits sections and raises the version; a
 * header-only load stops after the version check. The step to 5.0 also leaves a pending window
 * refit, which LoadConfiguration completes because it needs a unit. Saving prints to a scratch
 * file, parses the result back and only then replaces the real file. Errors travel through the
 * status argument, and where a missing setting is acceptable a local status absorbs it.
 */
#include "vexa/source/User/CameraFile/NewStyleCameraFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "platform/os/Files.h"
#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeTicket.h"
#include "vexa/source/User/CameraFile/CameraFilePath.h"
#include "vexa/source/User/CameraFile/LocaleManager.h"
#include "vexa/source/User/CameraFile/SyntaxCheckModel.h"
#include "vexa/source/User/CameraFile/UnitBinding.h"

#include "vexa/VexaAttributes.h"

using vexa::Failed;
using vexa::MergeStatus;
using vexa::SetError;

namespace {

using namespace CameraFileBoard;
using Rect = QVVEXAShared::Rect;

constexpr size_t kStreamBufferSize = 8192;

// The versions at which the format changed, in the order a file is brought through them.
constexpr double kVersion410 = 4.1;
constexpr double kVersion500 = 5.0;
constexpr double kVersion510 = 5.1;
constexpr double kVersion512 = 5.12;
constexpr double kVersion550 = 5.5;
constexpr double kVersion560 = 5.6;
constexpr double kVersion570 = 5.7;
constexpr double kVersion571 = 5.71;

constexpr uint32_t polarityAttributes[] = {kAttrEnableAPolarity, kAttrEnableBPolarity, kAttrEnableCPolarity,
                                           kAttrEnableDPolarity, kAttrPixelClockPolarity};
constexpr uint32_t signalLevelAttributes[] = {kAttrPixelClockLevel, kAttrEnableABLevel, kAttrEnableCDLevel,
                                              kAttrDataLinesLevel, kAttrPgOutputLevel};

// Colour: three components in a 32-bit pixel, one of them unused.
constexpr uint32_t kColourBitDepth = 24;
constexpr uint32_t kColourPixelBitDepth = 32;
constexpr uint32_t kColourComponents = 3;
constexpr uint32_t kColourPhantomComponents = 1;
constexpr uint32_t kBitsPerByte = 8;
constexpr uint32_t kWordBits = 32;
/// The data-lane table has entries for this many bits.
constexpr uint32_t kLaneTableBits = 16;
/// The camera type of a progressive-scan camera in files before 5.0.
constexpr uint32_t kProgressiveCameraType = 5;

/// The camera whose data lanes the 5.0 layout moved.
constexpr const char* kLaneCameraManufacturer = "Cohu";
constexpr const char* kLaneCameraModel = "DSPX-2000";
// Each pair is a first bit and the bit after the last, so the runs cover bits 8 to 15 and 24 to
// 31.
constexpr uint32_t kLaneCameraRuns[][2] = {{8, 16}, {24, 32}};

struct FileCloser
{
    // unique_ptr does not call its deleter for a null pointer, so a failed open never reaches
    // fclose.
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

/// The n lowest bits.
uint32_t LowBits(uint32_t n)
{
    // Shifting a 32-bit value by 32 or more is undefined, hence the separate case. LowBits(8) is
    // 255.
    return n >= kWordBits ? UINT32_MAX : (uint32_t{1} << n) - 1;
}

bool SameText(const std::string& a, const char* b)
{
    return SameCameraName(a.c_str(), b);
}

} // namespace

NewStyleCameraFile::NewStyleCameraFile(const char* path, int32_t& status)
    : CameraFile(path, status), m_context(status, kCurrentVersion, CreateCameraModel(status))
{}

void NewStyleCameraFile::AddInterface(VEXAAcqUnit& unit, int32_t& status)
{
    m_context.ReadInterfaceInfoFromAcqUnit(unit, status);
}

void NewStyleCameraFile::RemoveInterface(VEXAAcqUnit& unit, int32_t& status)
{
    m_context.RemoveInterfaceInfo(unit, status);
}

void NewStyleCameraFile::LoadFromDisk(bool headerOnly, int32_t& status)
{
    LoadFile(headerOnly, status);
}

void NewStyleCameraFile::LoadFromDisk(VEXAAcqUnit& unit, bool headerOnly, int32_t& status)
{
    LoadFile(headerOnly, status);
    // The check comes after the load because promotion can add sections for boards that the file
    // itself does not name. If the load has failed already, SetError keeps that first error.
    if (!IsInterfaceSupported(unit))
        SetError(status, kErrNoInterfaceSection);
}

bool NewStyleCameraFile::IsInterfaceSupported(VEXAAcqUnit& unit) const
{
    return m_context.IsInterfaceSupported(unit);
}

void NewStyleCameraFile::LoadFile(bool headerOnly, int32_t& status)
{
    if (Failed(status))
        return;
    const std::string path = GetName();
    // A path of exactly the capacity is refused as well; the longest accepted one is a character
    // shorter.
    if (path.size() >= kCameraFilePathCapacity)
        return SetError(status, kErrInvalidArgument);
    // The promotion below reads numbers of the file too.
    const LocaleManager numbers(status);
    if (Failed(status))
        return;
    // The buffer is declared outside the block that owns the file, because the stream uses it
    // until fclose. Moving it inside, after the file, would free it before the stream is closed.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kStreamBufferSize]);
    if (!buffer)
        return SetError(status, kErrOutOfMemory);
    {
        const File file(os::fopen(path.c_str(), "r"));
        if (!file)
            return SetError(status, kErrFileOpen);
        // setvbuf has to come before the first read of the stream.
        std::setvbuf(file.get(), buffer.get(), _IOFBF, kStreamBufferSize);
        // The flag must be set before parsing. It also outlives the parse: WriteSetting and
        // LoadConfiguration consult it later.
        m_context.SetHeaderOnly(headerOnly);
        if (m_context.Parse(file.get(), false) != 0)
            SetError(status, kErrFileFormat);
    }
    if (Failed(status))
        return;
    // A newer file is refused, an equal one needs nothing, and an older one is promoted. After a
    // header-only load the old version stays, so IsCurrentVersion then answers false.
    const double version = m_context.GetVersion();
    if (version > kCurrentVersion)
        SetError(status, kErrCameraFileTooNew);
    else if (version < kCurrentVersion && !headerOnly)
        PromoteToCurrentVersion(status);
}

void NewStyleCameraFile::PromoteToCurrentVersion(int32_t& status)
{
    using Step = void (NewStyleCameraFile::*)(int32_t&);
    struct Promotion
    {
        double threshold;
        Step step; // none: only the version changes
    };
    // The rows must stay in ascending order, since later steps build on sections that earlier ones
    // made. Versions compare as plain decimals: 5.12 lies between 5.1 and 5.5, so a file at 5.12
    // starts with the 5.5 row.
    static constexpr Promotion kPromotions[] = {
        {kVersion410, &NewStyleCameraFile::PromoteToVersion410},
        {kVersion500, &NewStyleCameraFile::PromoteToVersion500},
        {kVersion510, &NewStyleCameraFile::PromoteToVersion510},
        {kVersion512, nullptr},
        {kVersion550, &NewStyleCameraFile::PromoteToVersion550},
        {kVersion560, nullptr},
        {kVersion570, &NewStyleCameraFile::PromoteToVersion570},
        {kVersion571, nullptr},
        {kCurrentVersion, nullptr},
    };
    for (const Promotion& promotion : kPromotions) {
        // The version is read afresh for each row because each step raises it to its own
        // threshold.
        if (m_context.GetVersion() >= promotion.threshold)
            continue;
        if (promotion.step == nullptr)
            m_context.SetVersion(promotion.threshold);
        else if (!Failed(status))
            (this->*promotion.step)(status);
    }
}

// A missing setting reads as zero with an error, so zero alone does not tell whether it was there.
// Callers that can do without the setting pass a local status and test that.
uint32_t NewStyleCameraFile::ReadSetting(uint32_t section, uint32_t key, int32_t& status) const
{
    const std::optional<uint32_t> value =
        m_context.Model().FindUnsignedSetting({InterfaceInfoRef::Kind::Section, section}, key);
    if (!value) {
        SetError(status, kErrAttributeNotSupported);
        return 0;
    }
    return *value;
}

void NewStyleCameraFile::WriteSetting(uint32_t section, uint32_t key, uint32_t value, int32_t& status)
{
    // After a header-only parse, writes are dropped without an error.
    if (m_context.IsHeaderOnly())
        return;
    m_context.Model().SetBinderValue({InterfaceInfoRef::Kind::Section, section}, key, value, status);
}

void NewStyleCameraFile::PromoteToVersion410(int32_t& status)
{
    // A description of the 0x8344 board also serves the 0x8340 board where the data fits the latter's lanes.
    const int32_t source = m_context.FindInterfaceInfoIndex(Exactly(k8344));
    // An 0x8340 section that the file already has is left alone.
    if (source >= 0 && m_context.FindInterfaceInfoIndex(Exactly(k8340)) < 0) {
        const uint32_t section = static_cast<uint32_t>(source);
        const uint32_t taps = m_context.GetNumTaps(section);
        // Bits are rounded up to whole bytes: 10 bits give (10 + 7) / 8 = 2.
        const uint32_t bytes = (ReadSetting(section, kAttrBitDepth, status) + kBitsPerByte - 1) / kBitsPerByte;
        // What qualifies is one tap of at most two bytes or two taps of one byte.
        if ((taps == 1 && bytes < 3) || (taps == 2 && bytes == 1)) {
            const uint32_t a = ReadSetting(section, kAttrTapFirstDatalane0, status);
            const uint32_t b = taps == 2 ? ReadSetting(section, kAttrTapFirstDatalane1, status) : 0;
            // One lane may go up to 2 while the other stays at 0 or 1: lanes 2 and 1 pass, 2 and 2
            // do not. With a single tap b is 0, so lanes 0 to 2 pass.
            if ((a < 3 && b < 2) || (b < 3 && a < 2))
                m_context.CopyInterfaceInfo(Exactly(k8344), Exactly(k8340), status);
        }
    }
    // The version moves on whether or not a section was copied.
    m_context.SetVersion(kVersion410);
}

void NewStyleCameraFile::PromoteToVersion500(int32_t& status)
{
    for (uint32_t section = 0; section < m_context.GetNumInterfaceInfos(); ++section)
        PromoteSectionTo500(section, status);
    m_context.SetVersion(kVersion500);
}

void NewStyleCameraFile::PromoteSectionTo500(uint32_t section, int32_t& status)
{
    CameraModel& model = m_context.Model();
    const InterfaceInfoRef ref{InterfaceInfoRef::Kind::Section, section};

    const uint32_t bitDepth = ReadSetting(section, kAttrBitDepth, status);
    uint32_t components = 1;
    uint32_t phantoms = 0;
    uint32_t bitsPerComponent = bitDepth;
    // Both 24 and 32 bits become a 32-bit pixel of three 8-bit components plus one unused. Other
    // depths stay a single component as wide as the pixel.
    if (bitDepth == kColourBitDepth || bitDepth == kColourPixelBitDepth) {
        components = kColourComponents;
        phantoms = kColourPhantomComponents;
        bitsPerComponent = kBitsPerByte;
        WriteSetting(section, kAttrBitDepth, kColourPixelBitDepth, status);
        WriteSetting(section, kAttrSwapRgb, 1, status);
    }
    WriteSetting(section, kAttrNumComponents, components, status);
    WriteSetting(section, kAttrNumPhantomComponents, phantoms, status);

    // Thresholds beyond what a component can hold keep their low bits.
    const uint32_t mask = LowBits(bitsPerComponent);
    for (const uint32_t key : {kAttrBinaryThresholdHigh, kAttrBinaryThresholdLow}) {
        // A fresh status for each key lets a section without thresholds pass with no error.
        int32_t own = 0;
        const uint32_t threshold = ReadSetting(section, key, own);
        if (!Failed(own) && threshold > mask) {
            WriteSetting(section, key, threshold & mask, own);
        }
    }

    int32_t own = 0;
    std::string manufacturer;
    std::string cameraModel;
    m_context.GetManufacturer(manufacturer, own);
    m_context.GetModel(cameraModel, own);
    if (!Failed(own) && SameText(manufacturer, kLaneCameraManufacturer) && SameText(cameraModel, kLaneCameraModel)) {
        std::optional<SettingTable> table = model.FindTableSetting(section, kAttrLineMap);
        if (!table) {
            // For this camera a missing lane table is an error and reaches the caller's status,
            // unlike in the repair below.
            SetError(own, kErrAttributeNotSupported);
        } else {
            for (const auto& run : kLaneCameraRuns)
                for (uint32_t j = run[0]; j < run[1]; ++j)
                    (*table)[j] = j;
            model.SetBinderValue(ref, kAttrLineMap, *table, own);
        }
        MergeStatus(status, own);
    }

    // Lanes above the bit depth that repeat an earlier lane get lanes of their own. A section without a lane table
    // has nothing to repair; that is no fault of the file.
    own = 0;
    // The table is fetched again so that it includes the camera-specific lanes written just above.
    std::optional<SettingTable> table = model.FindTableSetting(section, kAttrLineMap);
    // This reads the depth as rewritten above, so a colour section now has 32 and skips the
    // repair.
    const uint32_t depth = ReadSetting(section, kAttrBitDepth, own);
    if (table && !Failed(own) && depth < kLaneTableBits) {
        for (uint32_t j = depth; j < kLaneTableBits; ++j) {
            const uint32_t lane = (*table)[j];
            bool repeated = false;
            for (uint32_t k = 0; k < j && !repeated; ++k)
                repeated = (*table)[k] == lane;
            // At a depth of 8, an entry 8 that repeats lane 0 becomes 0 + 8 = 8. At a depth of 10,
            // an entry 12 that repeats lane 3 becomes 12, its own index. Entries whose lane is not
            // below the depth, or not repeated, stay.
            if (lane < depth && repeated)
                (*table)[j] = depth <= kBitsPerByte ? lane + depth : j;
        }
        model.SetBinderValue(ref, kAttrLineMap, *table, own);
        MergeStatus(status, own);
    }

    if (m_context.GetNumTaps(section) == 0)
        m_context.SetInterfaceTapPosition(section, 0, 1);

    own = 0;
    const uint32_t cameraType = ReadSetting(section, kAttrCameraType, own);
    // Camera type 5 gives scan type 1 and any other type 0. Without a camera type, no scan type is
    // written.
    if (!Failed(own))
        WriteSetting(section, kAttrScanType, cameraType == kProgressiveCameraType ? 1 : 0, status);

    // Fitting the window takes a unit, which promotion does not have, so LoadConfiguration does
    // it.
    m_windowRefitPending = true;

    if (m_context.GetInterfaceType(section).type == k8356) {
        for (const auto* keys : {&polarityAttributes, &signalLevelAttributes})
            for (const uint32_t key : *keys) {
                int32_t local = 0;
                // Only a zero that is really present turns into 1. The status test matters because
                // a missing setting also reads as zero.
                if (ReadSetting(section, key, local) == 0 && !Failed(local))
                    WriteSetting(section, key, 1, local);
            }
    }
}

void NewStyleCameraFile::PromoteToVersion510(int32_t& status)
{
    // The 0x8348 description made here is the source for the steps to 5.5 and 5.7, so this step
    // has to run before them.
    m_context.BuildInterfaceInfo(Exactly(k8356), Exactly(k8348), status);
    m_context.SetVersion(kVersion510);
}

void NewStyleCameraFile::PromoteToVersion550(int32_t& status)
{
    // The 0x8348 actions are built first, because the next two calls use that board's description
    // as their source.
    m_context.Build8348ActionsFrom8356(status);
    m_context.BuildInterfaceInfo(Exactly(k8348), Exactly(k8360), status);
    m_context.BuildInterfaceInfo(Exactly(k8348), Exactly(k8364), status);
    m_context.SetVersion(kVersion550);
}

void NewStyleCameraFile::PromoteToVersion570(int32_t& status)
{
    m_context.BuildInterfaceInfo(Exactly(k8348), Exactly(k8352), status);
    m_context.SetVersion(kVersion570);
}

void NewStyleCameraFile::LoadConfiguration(VEXAAcqUnit& unit, int32_t& status)
{
    if (Failed(status))
        return;
    m_context.LoadConfiguration(unit, status);
    // The refit concerns only files that went through the 5.0 step; for others the window stays as
    // the configuration set it.
    if (!m_windowRefitPending)
        return;
    // Files before 5.0 gave windows that the unit may not take as they are.
    const Rect window = unit.GetAttributeValue<Rect>(kAttrAcqWindowRect, status);
    // The window is read back after the configuration has been applied, so the fit works on what
    // the unit now holds.
    const Rect fitted = unit.GetFittedAcqWindow(window, status);
    unit.SetAttributeValue<Rect>(kAttrAcqWindowRect, fitted, status);
    if (!m_context.IsHeaderOnly()) {
        int32_t own = 0;
        // The fitted window also goes into the model, since the flag is cleared below and later
        // calls do not fit again. The lookup takes only a section for exactly this board type; if
        // there is none, just the unit receives the window.
        const int32_t section = m_context.FindInterfaceInfoIndex(Exactly(BoardValue(unit, kAttrBoardType, own)));
        if (section >= 0)
            m_context.Model().SetBinderValue({InterfaceInfoRef::Kind::Section, static_cast<uint32_t>(section)},
                                             kAttrAcqWindowRect,
                                             SettingRect{fitted.left, fitted.top, fitted.width, fitted.height}, status);
    }
    m_windowRefitPending = false;
}

void NewStyleCameraFile::StoreConfiguration(VEXAAcqUnit& unit, int32_t& status)
{
    m_context.StoreConfiguration(unit, status);
}

void NewStyleCameraFile::SaveToDisk(int32_t& status)
{
    if (Failed(status))
        return;
    // The "C" number form must hold for both the printing and the check parse below, so it lasts
    // to the end of the function.
    const LocaleManager numbers(status);
    if (Failed(status))
        return;
    // The text is made and checked away from the file, so that nothing reaches the file unless all of it does.
    const File scratch(os::tmpfile());
    if (!scratch)
        return SetError(status, kErrFileFormat);
    m_context.Print(scratch.get());
    // Output can sit in the stream's buffer until the flush, so a write error such as a full disk
    // may show only here.
    if (std::fflush(scratch.get()) != 0 || std::ferror(scratch.get()))
        return SetError(status, kErrFileFormat);

    std::string text;
    try {
        // Switching a stream from writing to reading requires a flush or a repositioning; the
        // rewind also goes back to the first byte.
        std::rewind(scratch.get());
        char block[kStreamBufferSize];
        size_t count;
        while ((count = std::fread(block, 1, sizeof block, scratch.get())) > 0)
            text.append(block, count);
        // fread returns 0 at the end of the file and on an error alike, so the error flag has to
        // be asked separately.
        if (std::ferror(scratch.get()))
            return SetError(status, kErrFileFormat);

        // What the printers wrote must read back: some contents print text that the grammar refuses.
        int32_t checkStatus = 0;
        // The check has a context, model and status of its own, so parsing the text back does not
        // touch the sections held in m_context. Whatever goes wrong in it is reported as a format
        // error.
        ParseContext check(checkStatus, kCurrentVersion, CreateSyntaxCheckModel(checkStatus));
        // The read loop left the stream at its end; without this rewind the parser would see empty
        // input.
        std::rewind(scratch.get());
        if (Failed(checkStatus) || check.Parse(scratch.get(), false) != 0)
            return SetError(status, kErrFileFormat);
    } catch (const std::bad_alloc&) {
        // This covers the growing text as well as allocations made by the check parse; the target
        // file has not been touched at this point.
        return SetError(status, kErrOutOfMemory);
    }
    if (os::ReplaceFile(GetName(), text))
        SetError(status, kErrFileFormat);
}

void NewStyleCameraFile::GetManufacturer(std::string& text, int32_t& status) const
{
    m_context.GetManufacturer(text, status);
}

void NewStyleCameraFile::GetModel(std::string& text, int32_t& status) const
{
    m_context.GetModel(text, status);
}

void NewStyleCameraFile::SetManufacturer(const std::string& text, int32_t& status)
{
    if (!m_context.SetManufacturer(text))
        SetError(status, kErrOutOfMemory);
}

void NewStyleCameraFile::SetModel(const std::string& text, int32_t& status)
{
    if (!m_context.SetModel(text))
        SetError(status, kErrOutOfMemory);
}

bool NewStyleCameraFile::IsCurrentVersion() const
{
    // Exact comparison of the doubles works after a promotion because the last row of the table
    // stores kCurrentVersion itself.
    return m_context.GetVersion() == kCurrentVersion;
}
