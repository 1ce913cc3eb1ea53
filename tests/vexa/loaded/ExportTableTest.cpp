// What the loaded driver shows: its dynamic symbol table against the declarations of the public header, and one
// table of the host, utility, register, serial and region exports called with an id that names nothing and with the
// null pointers they refuse.
#include "tests/vexa/loaded/Host.h"

#include "platform/util/ByteOrder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace loaded {
namespace {

/// The defined global symbols of an ELF file's dynamic symbol table, of either word size and byte order.
std::set<std::string> DynamicSymbols(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    std::set<std::string> names;
    if (bytes.size() < 64 || bytes[0] != 0x7F || bytes[1] != 'E')
        return names;
    const bool wide = bytes[4] == 2;
    const auto order = bytes[5] == 2 ? util::ByteOrder::big : util::ByteOrder::little;
    const auto word = [&](uint64_t at, bool full) -> uint64_t {
        if (at + (full ? 8 : 4) > bytes.size())
            return 0;
        return full ? util::Load<uint64_t>(&bytes[at], order) : util::Load<uint32_t>(&bytes[at], order);
    };
    const auto half = [&](uint64_t at) { return at + 2 > bytes.size() ? 0 : util::Load<uint16_t>(&bytes[at], order); };
    const uint64_t sections = word(wide ? 0x28 : 0x20, wide);
    const uint32_t sectionSize = half(wide ? 0x3A : 0x2E), sectionCount = half(wide ? 0x3C : 0x30);
    struct Section
    {
        uint32_t type, link;
        uint64_t offset, size, entry;
    };
    std::vector<Section> table;
    for (uint32_t i = 0; i < sectionCount; ++i) {
        const uint64_t at = sections + uint64_t{i} * sectionSize;
        table.push_back({static_cast<uint32_t>(word(at + 4, false)),
                         static_cast<uint32_t>(word(at + (wide ? 40 : 24), false)), word(at + (wide ? 24 : 16), wide),
                         word(at + (wide ? 32 : 20), wide), word(at + (wide ? 56 : 36), wide)});
    }
    constexpr uint32_t kDynamicSymbols = 11;
    for (const Section& symbols : table) {
        if (symbols.type != kDynamicSymbols || symbols.entry == 0 || symbols.link >= table.size())
            continue;
        const Section& strings = table[symbols.link];
        for (uint64_t at = symbols.offset; at + symbols.entry <= symbols.offset + symbols.size; at += symbols.entry) {
            const auto name = static_cast<uint32_t>(word(at, false));
            const uint8_t info = bytes[at + (wide ? 4 : 12)];
            const uint16_t sectionIndex = half(at + (wide ? 6 : 14));
            const bool global = (info >> 4) == 1 || (info >> 4) == 2;
            if (name == 0 || sectionIndex == 0 || !global || strings.offset + name >= bytes.size())
                continue;
            names.insert(reinterpret_cast<const char*>(&bytes[strings.offset + name]));
        }
    }
    return names;
}

/// The functions the public headers declare as exports.
std::set<std::string> DeclaredExports()
{
    std::set<std::string> names;
    const std::regex declaration(R"(VEXA_API\s[^;(]*?\b((img|qvvexau)\w*)\s*\()");
    for (const char* header : {"VexaAcquisition.h", "VexaBoardAccess.h", "VexaCameraModel.h", "VexaHost.h"}) {
        std::ifstream file(std::string(VEXA_PUBLIC_HEADERS) + "/" + header);
        const std::string text{std::istreambuf_iterator<char>(file), {}};
        EXPECT_FALSE(text.empty()) << header;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), declaration); it != std::sregex_iterator(); ++it)
            names.insert((*it)[1]);
    }
    return names;
}

TEST(ExportTable, TheModuleShowsItsDeclaredFunctionsAndNothingElse)
{
    const auto path = os::ModuleHostPath(kModulePath);
    ASSERT_TRUE(path.has_value());
    std::set<std::string> shown = DynamicSymbols(path->string());
    ASSERT_FALSE(shown.empty());
    // The kernel gate's dispatcher, which the platform calls. The module's entry is not shown: the package
    // framework has it from the module's own start-up.
    for (const char* entry : {"_Z18SingleModeDispatchPvmRi", "_Z18SingleModeDispatchPvjRi"})
        shown.erase(entry);
    const std::set<std::string> declared = DeclaredExports();
    ASSERT_GT(declared.size(), 250u);

    std::vector<std::string> undeclared, missing;
    for (const std::string& name : shown)
        if (declared.count(name) == 0)
            undeclared.push_back(name);
    for (const std::string& name : declared)
        if (shown.count(name) == 0)
            missing.push_back(name);
    EXPECT_EQ(undeclared, std::vector<std::string>{}) << "shown but not declared";
    EXPECT_EQ(missing, std::vector<std::string>{}) << "declared but not shown";
}

/// The host's exports and the board, serial and region exports, bound by name.
#define TABLE_EXPORT(name) decltype(&::name) name = loaded::Bind<decltype(::name)>(#name)

struct TableDriver : HostDriver
{
    TABLE_EXPORT(imgRead);
    TABLE_EXPORT(imgWrite);
    TABLE_EXPORT(qvvexauReadBlock);
    TABLE_EXPORT(qvvexauWriteBlock);
    TABLE_EXPORT(qvvexauIsChipPresent);
    TABLE_EXPORT(qvvexauReadPCIBridge);
    TABLE_EXPORT(qvvexauGetSerialNumber);
    TABLE_EXPORT(qvvexauGetConfigurationInfo);
    TABLE_EXPORT(imgSessionSerialWrite);
    TABLE_EXPORT(imgSessionSerialRead);
    TABLE_EXPORT(imgSessionSerialReadBytes);
    TABLE_EXPORT(imgSessionSerialFlush);
    TABLE_EXPORT(qvvexauSerialConnectionOpen);
    TABLE_EXPORT(qvvexauSerialConnectionClose);
    TABLE_EXPORT(qvvexauSerialConnectionGetNumBytesReceived);
    TABLE_EXPORT(qvvexauSerialConnectionFlush);
    TABLE_EXPORT(qvvexauSerialConnectionWrite);
    TABLE_EXPORT(qvvexauSerialConnectionRead);
    TABLE_EXPORT(imgSessionStatus_v2);
    TABLE_EXPORT(imgSessionStatus);
    TABLE_EXPORT(imgSessionSetROI_WB);
    TABLE_EXPORT(imgSessionSetROI);
    TABLE_EXPORT(imgSessionConfigureROI);
    TABLE_EXPORT(imgSessionGetROI);
    TABLE_EXPORT(imgSessionFitROI);
    TABLE_EXPORT(qvvexauSessionGetROIInternal);
    TABLE_EXPORT(qvvexauSessionConfigureROIInternal);
    TABLE_EXPORT(qvvexauSessionFitAcqWindow);
};

#undef TABLE_EXPORT

/// One export called with an id (or serial number, or connection handle) that names nothing, and with each null
/// pointer it refuses.
struct Call
{
    const char* name;
    std::function<int32_t(TableDriver&, uint32_t id)> call;
    int32_t unknownId;
};

TEST(ExportTable, UnknownIdsAndNullPointersAreRefused)
{
    TableDriver d;
    ASSERT_TRUE(d.Loaded());
    // These calls are refused before they reach the kernel side; one open waits for its start-up to finish, so
    // that the program does not end while the start-up thread still runs.
    uint32_t interfaceId = 0;
    ASSERT_EQ(d.imgInterfaceOpen("boardIndex:0", &interfaceId), 0);
    ASSERT_EQ(d.imgClose(interfaceId, 1), 0);
    constexpr uint32_t kUnknown = 0x7FFF0001;
    uint32_t word = 0;
    double real = 0;
    WB_GRImage image{};
    VexaHostHandle handle = nullptr;
    // A whole-image rectangle descriptor, so that the copy's other arguments are what is refused.
    const UHandle rectangle = DSNewHandle(5 * sizeof(uint32_t));
    const uint32_t occurrence = 1;
    const Call calls[] = {
        {"imgGrabAcquire_WB", [&](TableDriver& x, uint32_t id) { return x.imgGrabAcquire_WB(id, 0, &image, &word); },
         kErrInvalidInterfaceOrSession},
        {"imgGrabAcquire_WB null image",
         [&](TableDriver& x, uint32_t id) { return x.imgGrabAcquire_WB(id, 0, nullptr, &word); }, kErrInvalidArgument},
        {"imgGrabAcquire_WB null number",
         [&](TableDriver& x, uint32_t id) { return x.imgGrabAcquire_WB(id, 0, &image, nullptr); }, kErrInvalidArgument},
        {"imgCopyAcquiredBuffer_WB",
         [&](TableDriver& x, uint32_t id) {
             return x.imgCopyAcquiredBuffer_WB(id, 0, 0, rectangle, &image, &word, &word);
         },
         kErrInvalidInterfaceOrSession},
        {"imgCopyAcquiredBuffer_WB rectangle without a block",
         [&](TableDriver& x, uint32_t id) {
             return x.imgCopyAcquiredBuffer_WB(id, 0, 0, &handle, &image, &word, &word);
         },
         kErrInvalidArgument},
        {"imgCopyAcquiredBuffer_WB null rectangle",
         [&](TableDriver& x, uint32_t id) {
             return x.imgCopyAcquiredBuffer_WB(id, 0, 0, nullptr, &image, &word, &word);
         },
         kErrInvalidArgument},
        {"imgExtractBuffer_WB",
         [&](TableDriver& x, uint32_t id) { return x.imgExtractBuffer_WB(id, 0, 0, &image, &word, &word, &word); },
         kErrInvalidInterfaceOrSession},
        {"imgExtractBuffer_WB null height",
         [&](TableDriver& x, uint32_t id) { return x.imgExtractBuffer_WB(id, 0, 0, &image, &word, &word, nullptr); },
         kErrInvalidArgument},
        {"imgGetBufList_WB null", [&](TableDriver& x, uint32_t id) { return x.imgGetBufList_WB(id, nullptr); },
         kErrInvalidArgument},
        {"imgCreateBufList_WB untracked",
         [&](TableDriver& x, uint32_t id) { return x.imgCreateBufList_WB(id, 1, &word); },
         kErrInvalidInterfaceOrSession},
        {"imgEnsureEqualBorders_WB untracked",
         [&](TableDriver& x, uint32_t id) { return x.imgEnsureEqualBorders_WB(id); }, kErrInvalidInterfaceOrSession},
        {"imgGetImageFromBufList_WB",
         [&](TableDriver& x, uint32_t id) { return x.imgGetImageFromBufList_WB(id, 0, &image); },
         kErrBufferListNotFound},
        {"imgStoreCameraConfigToString_WB null",
         [&](TableDriver& x, uint32_t id) { return x.imgStoreCameraConfigToString_WB(id, nullptr); },
         kErrInvalidArgument},
        {"imgPulseStart_WB null",
         [&](TableDriver& x, uint32_t id) {
             return x.imgPulseStart_WB(id, 2, 10, 10, kImgSignalStatus, 16, 0, kImgSignalIsoOut, 0, 0, 2, nullptr);
         },
         kErrInvalidArgument},
        {"imgSessionCopyAreaWithOccur null occurrence",
         [&](TableDriver& x, uint32_t id) {
             return x.imgSessionCopyAreaWithOccur(id, 0, 0, 0, 1, 1, &word, 1, 0, nullptr);
         },
         kErrInvalidArgument},
        {"imgSessionWaitBufferWithOccur null occurrence",
         [&](TableDriver& x, uint32_t id) { return x.imgSessionWaitBufferWithOccur(id, 0, 0, nullptr); },
         kErrInvalidArgument},
        {"imgSessionExamineBufferWithOccur null occurrence",
         [&](TableDriver& x, uint32_t id) { return x.imgSessionExamineBufferWithOccur(id, 0, 0, nullptr); },
         kErrInvalidArgument},
        {"imgSessionWaitSignalWithOccur signal 17",
         [&](TableDriver& x, uint32_t id) { return x.imgSessionWaitSignalWithOccur(id, 17, 0, 0, 1, 1, &occurrence); },
         kErrBadSignalType},
        {"imgGetOccurData unknown",
         [&](TableDriver& x, uint32_t) { return x.imgGetOccurData(&occurrence, &word, &word, &image, &word); },
         kErrOccurrenceNotFired},
        {"imgGetOccurData null flag",
         [&](TableDriver& x, uint32_t) { return x.imgGetOccurData(&occurrence, &word, &word, &image, nullptr); },
         kErrInvalidArgument},
        {"qvvexauGetFilteredIDs_WB null ids",
         [&](TableDriver& x, uint32_t) { return x.qvvexauGetFilteredIDs_WB(&word, nullptr, nullptr); },
         kErrInvalidArgument},
        {"imgSessionCopyAreaWbHelper null",
         [&](TableDriver& x, uint32_t id) { return x.imgSessionCopyAreaWbHelper(id, 0, 0, 0, 1, 1, nullptr, 1, 0); },
         kErrInvalidArgument},
        {"qvvexauAutoExposureNonSamsung null",
         [&](TableDriver& x, uint32_t id) { return x.qvvexauAutoExposureNonSamsung(id, &real, nullptr); },
         kErrInvalidArgument},
        {"qvvexauAutoExposureNonSamsung",
         [&](TableDriver& x, uint32_t id) { return x.qvvexauAutoExposureNonSamsung(id, &real, &real); },
         kErrInvalidInterfaceOrSession},
        {"qvvexauLoadLightingLimits null",
         [&](TableDriver& x, uint32_t id) { return x.qvvexauLoadLightingLimits(id, nullptr); }, kErrInvalidArgument},
        {"qvvexauLoadLightingLimits",
         [&](TableDriver& x, uint32_t id) {
             // The record is not read for an id that names nothing.
             return x.qvvexauLoadLightingLimits(id, reinterpret_cast<const VexaLightingRecord*>(&word));
         },
         kErrNotSupported},
        {"imgSessionCopyAreaWithOccur2 null occurrence",
         [&](TableDriver& x, uint32_t id) {
             return x.imgSessionCopyAreaWithOccur2(id, 0, 0, 0, 1, 1, &image, &word, 1, 0, nullptr);
         },
         kErrInvalidArgument},
        {"imgSessionWaitSignalWithOccur2 null occurrence",
         [&](TableDriver& x, uint32_t id) {
             return x.imgSessionWaitSignalWithOccur2(id, kImgSignalStatus, kImgFrameDone, 0, 0, 1, 1, nullptr);
         },
         kErrInvalidArgument},
        {"imgSessionWaitSignalWithOccur null occurrence",
         [&](TableDriver& x, uint32_t id) { return x.imgSessionWaitSignalWithOccur(id, 8, 0, 0, 1, 1, nullptr); },
         kErrInvalidArgument},
        {"imgGetOccurData null occurrence",
         [&](TableDriver& x, uint32_t) { return x.imgGetOccurData(nullptr, &word, &word, &image, &word); },
         kErrInvalidArgument},
        {"qvvexauGetFilteredIDs_WB null enabled",
         [&](TableDriver& x, uint32_t) { return x.qvvexauGetFilteredIDs_WB(nullptr, &handle, nullptr); },
         kErrInvalidArgument},
        {"qvvexauConfigureFilter_WB set null",
         [&](TableDriver& x, uint32_t) { return x.qvvexauConfigureFilter_WB(1, nullptr); }, kErrInvalidArgument},
        {"imgCopyAcquiredBuffer_WB null image",
         [&](TableDriver& x, uint32_t id) {
             return x.imgCopyAcquiredBuffer_WB(id, 0, 0, rectangle, nullptr, &word, &word);
         },
         kErrInvalidArgument},
        {"imgCopyAcquiredBuffer_WB null index",
         [&](TableDriver& x, uint32_t id) {
             return x.imgCopyAcquiredBuffer_WB(id, 0, 0, rectangle, &image, &word, nullptr);
         },
         kErrInvalidArgument},
        {"imgCopyAcquiredBuffer_WB overwrite mode 4",
         [&](TableDriver& x, uint32_t id) {
             return x.imgCopyAcquiredBuffer_WB(id, 0, 4, rectangle, &image, &word, &word);
         },
         kErrInvalidArgument},
        {"imgExtractBuffer_WB overwrite mode 4",
         [&](TableDriver& x, uint32_t id) { return x.imgExtractBuffer_WB(id, 0, 4, &image, &word, &word, &word); },
         kErrInvalidArgument},
        {"imgExtractBuffer_WB null image",
         [&](TableDriver& x, uint32_t id) { return x.imgExtractBuffer_WB(id, 0, 0, nullptr, &word, &word, &word); },
         kErrInvalidArgument},

        // Board registers by serial number.
        {"imgRead", [&](TableDriver& x, uint32_t id) { return x.imgRead(id, 0, 0, 4, &word); },
         kErrInvalidInterfaceOrSession},
        {"imgRead null", [&](TableDriver& x, uint32_t id) { return x.imgRead(id, 0, 0, 4, nullptr); },
         kErrInvalidArgument},
        {"imgWrite", [&](TableDriver& x, uint32_t id) { return x.imgWrite(id, 0, 0, 4, &word); },
         kErrInvalidInterfaceOrSession},
        {"imgWrite null", [&](TableDriver& x, uint32_t id) { return x.imgWrite(id, 0, 0, 4, nullptr); },
         kErrInvalidArgument},
        {"qvvexauReadBlock", [&](TableDriver& x, uint32_t id) { return x.qvvexauReadBlock(id, 0, 0, 4, 1, &word); },
         kErrInvalidInterfaceOrSession},
        {"qvvexauReadBlock null",
         [&](TableDriver& x, uint32_t id) { return x.qvvexauReadBlock(id, 0, 0, 4, 1, nullptr); }, kErrInvalidArgument},
        {"qvvexauWriteBlock", [&](TableDriver& x, uint32_t id) { return x.qvvexauWriteBlock(id, 0, 0, 4, 1, &word); },
         kErrInvalidInterfaceOrSession},
        {"qvvexauWriteBlock null",
         [&](TableDriver& x, uint32_t id) { return x.qvvexauWriteBlock(id, 0, 0, 4, 1, nullptr); },
         kErrInvalidArgument},
        {"qvvexauIsChipPresent", [&](TableDriver& x, uint32_t id) { return x.qvvexauIsChipPresent(id, 0, &word); },
         kErrInvalidInterfaceOrSession},
        {"qvvexauIsChipPresent null",
         [&](TableDriver& x, uint32_t id) { return x.qvvexauIsChipPresent(id, 0, nullptr); }, kErrInvalidArgument},
        {"qvvexauReadPCIBridge",
         [&](TableDriver& x, uint32_t id) { return x.qvvexauReadPCIBridge(id, 0, 0, 0, 0, &word); }, kErrNotSupported},
        {"qvvexauReadPCIBridge null",
         [&](TableDriver& x, uint32_t id) { return x.qvvexauReadPCIBridge(id, 0, 0, 0, 0, nullptr); },
         kErrInvalidArgument},
        {"qvvexauGetSerialNumber null count",
         [&](TableDriver& x, uint32_t) { return x.qvvexauGetSerialNumber(&word, nullptr); }, kErrInvalidArgument},
        {"qvvexauGetConfigurationInfo",
         [&](TableDriver& x, uint32_t id) {
             ConfigurationInfo info{};
             return x.qvvexauGetConfigurationInfo(id, &info);
         },
         kErrDeviceGone},
        {"qvvexauGetConfigurationInfo null",
         [&](TableDriver& x, uint32_t id) { return x.qvvexauGetConfigurationInfo(id, nullptr); }, kErrInvalidArgument},

        // Serial links: the session's pointers are checked after the lookup; a connection is named by its handle.
        {"imgSessionSerialWrite null size",
         [&](TableDriver& x, uint32_t id) { return x.imgSessionSerialWrite(id, &word, nullptr, 10); },
         kErrInvalidInterfaceOrSession},
        {"imgSessionSerialRead null buffer",
         [&](TableDriver& x, uint32_t id) { return x.imgSessionSerialRead(id, nullptr, &word, 10); },
         kErrInvalidInterfaceOrSession},
        {"imgSessionSerialReadBytes",
         [&](TableDriver& x, uint32_t id) {
             uint32_t size = sizeof word;
             return x.imgSessionSerialReadBytes(id, &word, &size, 10);
         },
         kErrInvalidInterfaceOrSession},
        {"imgSessionSerialFlush", [&](TableDriver& x, uint32_t id) { return x.imgSessionSerialFlush(id); },
         kErrInvalidInterfaceOrSession},
        {"qvvexauSerialConnectionOpen",
         [&](TableDriver& x, uint32_t id) { return x.qvvexauSerialConnectionOpen(id, 0, 9600, 8, 1, 0, 0, 0, &word); },
         kErrSerialResponse},
        {"qvvexauSerialConnectionOpen null",
         [&](TableDriver& x, uint32_t id) {
             return x.qvvexauSerialConnectionOpen(id, 0, 9600, 8, 1, 0, 0, 0, nullptr);
         },
         kErrInvalidArgument},
        {"qvvexauSerialConnectionClose",
         [&](TableDriver& x, uint32_t id) { return x.qvvexauSerialConnectionClose(id); }, kErrSerialResponse},
        {"qvvexauSerialConnectionFlush",
         [&](TableDriver& x, uint32_t id) { return x.qvvexauSerialConnectionFlush(id); }, kErrSerialResponse},
        {"qvvexauSerialConnectionGetNumBytesReceived",
         [&](TableDriver& x, uint32_t id) { return x.qvvexauSerialConnectionGetNumBytesReceived(id, &word); },
         kErrSerialResponse},
        {"qvvexauSerialConnectionGetNumBytesReceived null",
         [&](TableDriver& x, uint32_t id) { return x.qvvexauSerialConnectionGetNumBytesReceived(id, nullptr); },
         kErrInvalidArgument},
        {"qvvexauSerialConnectionWrite null size",
         [&](TableDriver& x, uint32_t id) { return x.qvvexauSerialConnectionWrite(id, &word, nullptr, 10); },
         kErrInvalidArgument},
        {"qvvexauSerialConnectionRead null buffer",
         [&](TableDriver& x, uint32_t id) { return x.qvvexauSerialConnectionRead(id, nullptr, &word, 10); },
         kErrInvalidArgument},

        // Status and regions.
        {"imgSessionStatus_v2",
         [&](TableDriver& x, uint32_t id) { return x.imgSessionStatus_v2(id, &word, &word, &word); },
         kErrInvalidInterfaceOrSession},
        {"imgSessionStatus_v2 null number",
         [&](TableDriver& x, uint32_t id) { return x.imgSessionStatus_v2(id, &word, nullptr, &word); },
         kErrInvalidArgument},
        {"imgSessionStatus", [&](TableDriver& x, uint32_t id) { return x.imgSessionStatus(id, &word, &word); },
         kErrInvalidInterfaceOrSession},
        {"imgSessionStatus null", [&](TableDriver& x, uint32_t id) { return x.imgSessionStatus(id, nullptr, &word); },
         kErrInvalidArgument},
        {"imgSessionSetROI_WB", [&](TableDriver& x, uint32_t id) { return x.imgSessionSetROI_WB(id, 0, 0, 10, 10); },
         kErrInvalidInterfaceOrSession},
        {"imgSessionSetROI", [&](TableDriver& x, uint32_t id) { return x.imgSessionSetROI(id, 0, 0, 10, 10); },
         kErrInvalidInterfaceOrSession},
        {"imgSessionConfigureROI",
         [&](TableDriver& x, uint32_t id) { return x.imgSessionConfigureROI(id, 0, 0, 10, 10); },
         kErrInvalidInterfaceOrSession},
        {"imgSessionGetROI",
         [&](TableDriver& x, uint32_t id) { return x.imgSessionGetROI(id, nullptr, nullptr, nullptr, nullptr); },
         kErrInvalidInterfaceOrSession},
        {"imgSessionGetBufferSize", [&](TableDriver& x, uint32_t id) { return x.imgSessionGetBufferSize(id, &word); },
         kErrInvalidInterfaceOrSession},
        {"imgSessionGetBufferSize null",
         [&](TableDriver& x, uint32_t id) { return x.imgSessionGetBufferSize(id, nullptr); }, kErrInvalidArgument},
        {"imgSessionFitROI",
         [&](TableDriver& x,
             uint32_t id) { return x.imgSessionFitROI(id, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr); },
         kErrInvalidInterfaceOrSession},
        {"qvvexauSessionGetROIInternal",
         [&](TableDriver& x,
             uint32_t id) { return x.qvvexauSessionGetROIInternal(id, nullptr, nullptr, nullptr, nullptr); },
         kErrInvalidInterfaceOrSession},
        {"qvvexauSessionConfigureROIInternal",
         [&](TableDriver& x, uint32_t id) { return x.qvvexauSessionConfigureROIInternal(id, 0, 0, 10, 10); },
         kErrInvalidInterfaceOrSession},
        {"qvvexauSessionFitAcqWindow",
         [&](TableDriver& x,
             uint32_t
                 id) { return x.qvvexauSessionFitAcqWindow(id, 0, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr); },
         kErrInvalidInterfaceOrSession},
    };
    for (const Call& c : calls)
        EXPECT_EQ(c.call(d, kUnknown), c.unknownId) << c.name;
    EXPECT_EQ(handle, nullptr);
    DSDisposeHandle(rectangle);
}

} // namespace
} // namespace loaded
