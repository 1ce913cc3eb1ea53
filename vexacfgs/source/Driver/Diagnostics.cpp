// Board self-tests: the diagnostics module of the board's type hands over two tables of tests, which run in order.
#include "vexacfgs/source/Driver/LocalVEXAConfigSession.h"

#include "vexa/vexa.h"

#include <cstring>

namespace {

/// One entry of a test table; a null test ends the table.
struct DiagnosticTest
{
    const char* name;
    uint32_t reserved;
    int32_t (*test)(uint32_t serialNumber, char** message);
};

using TestInitialize = int32_t (*)(void** firstTable, void** secondTable, uint32_t reserved);

constexpr const char* kTestInitializeName = "_TestInitialize@12";
constexpr size_t kMessageSize = 1024;
constexpr size_t kPathSize = 512;

enum Verdict : int32_t
{
    kVerdictPassed = 1,
    kVerdictFailed = 2,
    kVerdictFailedCritical = 3,
    kVerdictSkipped = 4,
};

constexpr uint32_t kType8312 = 0x8312;
constexpr uint32_t kType8316 = 0x8316;
constexpr uint32_t kType8324 = 0x8324;
constexpr uint32_t kType8328 = 0x8328;
constexpr uint32_t kType8332 = 0x8332;
constexpr uint32_t kType8340 = 0x8340;
constexpr uint32_t kType8344 = 0x8344;
constexpr uint32_t kType8348 = 0x8348;
constexpr uint32_t kType8356 = 0x8356;

const char* ModuleOfType(uint32_t type)
{
    switch (type) {
    case kType8312:
    case kType8332: return "\\Test8332.dll";
    case kType8316: return "\\Test8316.dll";
    case kType8324:
    case kType8328: return "\\Test8324.dll";
    case kType8340:
    case kType8344:
    case kType8348:
    case kType8356: return "\\Test8344.dll";
    default: return nullptr;
    }
}

const char* VerdictText(int32_t verdict)
{
    switch (verdict) {
    case kVerdictPassed: return ": Passed";
    case kVerdictFailed: return ": Failed";
    case kVerdictFailedCritical: return ": Failed Critical";
    case kVerdictSkipped: return ": Skipped";
    default: return "";
    }
}

bool Named(const DiagnosticTest* entry, const char* name)
{
    return entry->name && std::strcmp(entry->name, name) == 0;
}

} // namespace

ConfigStatus LocalVEXAConfigSession::InitializeDiagnostics(uint32_t* first, uint32_t* second)
{
    return Guarded([&] {
        firstTestTable = nullptr;
        secondTestTable = nullptr;
        char path[kPathSize] = {};
        uint32_t interfaceType = 0;
        ConfigStatus status = VEXA_CALL(qvvexauGetDiagnosticsPathA, path);
        path[sizeof path - 1] = '\0';
        if (status == kCfgOk)
            status = VEXA_CALL(imgGetAttribute, sessionId.load(), uint32_t{kAttrBoardType},
                               static_cast<void*>(&interfaceType));
        std::string modulePath = path;
        if (const char* module = ModuleOfType(interfaceType))
            modulePath += module;
        else if (status == kCfgOk)
            status = kCfgErrLibraryNotFound;
        try {
            diagnosticsLibrary = std::make_unique<DynamicLibrary>(modulePath.c_str());
        } catch (const std::bad_alloc&) {
            return kCfgErrOutOfMemory;
        }
        if (void* entry = diagnosticsLibrary->GetFunction(kTestInitializeName))
            reinterpret_cast<TestInitialize>(entry)(&firstTestTable, &secondTestTable, 0);
        if (!firstTestTable || !secondTestTable)
            return kCfgErrLibraryNotFound;
        if (status != kCfgOk)
            return status;
        *first = static_cast<const DiagnosticTest*>(firstTestTable)->test ? 1 : 0;
        *second = static_cast<const DiagnosticTest*>(secondTestTable)->test ? 1 : 0;
        return kCfgOk;
    });
}

ConfigStatus LocalVEXAConfigSession::RunDiagnosticsTests(uint32_t selector, StringList& results, StringList& messages)
{
    return Guarded([&] {
        results.clear();
        messages.clear();
        const uint32_t session = sessionId.load();
        uint32_t serial = 0;
        uint32_t interfaceType = 0;
        ConfigStatus status =
            VEXA_CALL(imgGetAttribute, session, uint32_t{kAttrSerialNumber}, static_cast<void*>(&serial));
        if (status == kCfgOk)
            status = VEXA_CALL(imgGetAttribute, session, uint32_t{kAttrBoardType}, static_cast<void*>(&interfaceType));
        std::vector<char> message(kMessageSize, '\0');
        const auto* entry = static_cast<const DiagnosticTest*>(selector == 0 ? firstTestTable : secondTestTable);
        while (entry && entry->test) {
            // Each test starts with an empty message, so one that writes none shows none.
            std::fill(message.begin(), message.end(), '\0');
            char* buffer = message.data();
            const int32_t verdict = entry->test(serial, &buffer);
            message.back() = '\0';
            results.emplace_back((std::string(entry->name ? entry->name : "") + VerdictText(verdict)).c_str());
            messages.emplace_back(message.data());
            if (verdict == kVerdictFailedCritical)
                break;
            ++entry;
            if (Named(entry, "Data FPGA present test") && interfaceType != kType8356 && interfaceType != kType8348)
                ++entry;
            if (Named(entry, "Advanced Look-Up Table architecture test") && interfaceType == kType8348)
                ++entry;
        }
        return status;
    });
}
