/*
 * Drives the loader through starts, stops, missing modules and failing stores, and judges whether
 * modules are loaded by looking up their entry points in the system symbol table. The loader's
 * start count is shared by the whole process, so each test leaves it at zero, also after starts
 * that failed, because those count too. The one test that cannot bring the count back runs in a
 * process of its own.
 */
#include "platform/os/SymbolTable.h"
#include "qv/rovova/config/tqs/QexLoader.h"
#include "tests/support/Environment.h"
#include "tests/support/ModulesFolder.h"
#include "tests/support/OwnProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

using namespace qv::tagger::config::tqs;
namespace fs = std::filesystem;

namespace {

constexpr int32_t kFail = int32_t(0x80004005);
constexpr int32_t kPointer = int32_t(0x80004003);

// The symbol's type is not asked for; a name that is found means something has registered that
// entry point.
bool Bound(const char* entryPoint)
{
    char* value = nullptr;
    return symFindByName(sysSymTbl, entryPoint, &value, nullptr) == OK;
}

/// A modules folder holding only the named modules of the build, and nothing that an earlier test put there.
std::string ModulesFolderWith(std::initializer_list<const char*> modules)
{
    // The path is the same for each call, so the folder is emptied first; otherwise modules linked
    // by an earlier call would still be found.
    const fs::path folder = test::RootPath("modules");
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* module : modules)
        fs::create_symlink(test::BuildPath(std::string("modules/") + module), folder / module);
    return folder.string();
}

/// The store's start and stop entry points, replaced by ones that count their calls; the start fails.
struct FailingStart
{
    // Static, because the symbol table takes the address of a plain function, which has no object
    // to go with it.
    static int32_t Initialize(int32_t)
    {
        ++initializeCalls;
        return kFail;
    }
    static int32_t Finalize()
    {
        ++finalizeCalls;
        return 0;
    }

    // Nothing sets the counters back, so a second test using this struct would start from the
    // numbers the first one left.
    static inline int initializeCalls = 0;
    static inline int finalizeCalls = 0;
    const os::SymbolRegistration initialize{"tqsInitialize", os::SymbolAddress(&Initialize)};
    const os::SymbolRegistration finalize{"tqsFinalize", os::SymbolAddress(&Finalize)};
};

// Sets only the size and the flags, the least a local open needs here; the other words stay as the
// block's constructor leaves them.
QexParameterBlock LocalBlock()
{
    QexParameterBlock block;
    block.words[block::kSizeWord] = block::kSize;
    block.words[block::kFlagsWord] = block::kBaseFlags;
    return block;
}

} // namespace

TEST(QexLoader, CountsStartsAndUnloadsBothModulesAtTheLastFinalize)
{
    EXPECT_EQ(QexFinalize(), kFail) << "not started";
    EXPECT_FALSE(Bound("tqsInitialize"));

    EXPECT_EQ(QexInitialize(), 0);
    EXPECT_EQ(QexInitialize(), 0);
    EXPECT_TRUE(Bound("tqsInitialize"));
    EXPECT_TRUE(Bound("tqsFree"));
    // Two starts were counted, so this stop only lowers the count to one and the modules stay.
    EXPECT_EQ(QexFinalize(), 0);
    EXPECT_TRUE(QexModulesLoaded());
    EXPECT_EQ(QexFinalize(), 0);
    EXPECT_FALSE(Bound("tqsInitialize"));
    EXPECT_FALSE(Bound("tqsFree"));
    // The count does not fall below zero: a stop too many is refused, and the next start begins
    // from a clean zero.
    EXPECT_EQ(QexFinalize(), kFail);
}

// A count at its ceiling keeps the library started, and its modules loaded, for the rest of the process.
TEST(QexLoader, AStartCountAtItsCeilingNeverFallsAgain)
{
    // A count stuck at its ceiling would leave the library started for the tests that follow in
    // the same process.
    if (test::HandedToAProcessOfItsOwn())
        return;
    for (int i = 0; i < 1000001; ++i)
        QexInitialize();
    // Four stops more than there were starts. A plain count would unload at stop 1000001 and
    // refuse the last four; here each one succeeds.
    for (int i = 0; i < 1000005; ++i)
        EXPECT_EQ(QexFinalize(), 0);
    EXPECT_TRUE(Bound("tqsGetConfigurationEx"));
}

TEST(QexLoader, OpensAConfigurationAndChecksTheBlockAndTheStatus)
{
    // A value that is neither success nor one of the expected codes, so a status that was not
    // written would show.
    int32_t status = 7;
    EXPECT_EQ(QexGetConfigurationEx(nullptr, &status), nullptr);
    EXPECT_EQ(status, kPointer);
    EXPECT_FALSE(Bound("tqsInitialize")) << "a null block loads nothing";
    // The status is optional; without it the null result is the only sign of failure.
    EXPECT_EQ(QexGetConfigurationEx(nullptr, nullptr), nullptr);

    ASSERT_EQ(QexInitialize(), 0);
    const QexParameterBlock block = LocalBlock();
    status = 7;
    ItqsConfiguration3* configuration = QexGetConfigurationEx(&block, &status);
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(status, 0);
    void* synchronized = nullptr;
    ASSERT_EQ(configuration->QueryInterface(IID_ItqsSynchronizedConfiguration, &synchronized), 0);
    ASSERT_NE(synchronized, nullptr);
    // Has to come before the release below, which expects to give back the last reference and get
    // 0.
    static_cast<ItqsSynchronizedConfiguration*>(synchronized)->Release();
    EXPECT_EQ(configuration->Release(), 0u);

    QexParameterBlock wrongSize = LocalBlock();
    // The size must match exactly; one more than the 60 of a good block is refused with the
    // general failure, not the pointer one.
    wrongSize.words[block::kSizeWord] = 61;
    status = 7;
    EXPECT_EQ(QexGetConfigurationEx(&wrongSize, &status), nullptr);
    EXPECT_EQ(status, kFail);
    EXPECT_EQ(QexFinalize(), 0);
}

TEST(QexLoader, UtilitiesRoundTripThroughTheStoreAndItsFreeFunction)
{
    ASSERT_EQ(QexInitialize(), 0);
    // The largest 32-bit value; treated as signed it would come out as -1.
    char16_t* number = QexU32ToString(4294967295u);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(std::u16string(number), u"4294967295");
    // The text came from the store's module, so it goes back through the loader, and before the
    // last stop unloads that module.
    QexFree(number);

    const qv::bxl::Guid id = QexGuidFromString(u"{D6DE0D39-16A8-47DA-848C-DD2DDA76D823}");
    EXPECT_EQ(id, IID_ItqsSynchronizedConfiguration);
    char16_t* text = QexGuidToString(&id);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"{D6DE0D39-16A8-47DA-848C-DD2DDA76D823}");
    QexFree(text);
    // A text that cannot be read gives the null id, so callers cannot tell it from the text of the
    // null id itself.
    EXPECT_EQ(QexGuidFromString(u"not an id"), GUID_NULL);
    QexFinalize();
}

TEST(QexLoader, MissingModulesFailAndTheNextStartLoadsThemAfterAll)
{
    // Held in an optional so that the folder can be given up halfway through the test.
    std::optional<test::ModulesFolder> onlyTheStore(std::in_place, ModulesFolderWith({"tqs.out"}));
    EXPECT_EQ(QexInitialize(), kFail);
    EXPECT_FALSE(Bound("tqsInitialize")) << "the half-loaded pair is unloaded";
    // The same valid block is used before and after the modules appear, so only their absence
    // explains the first failure.
    const QexParameterBlock block = LocalBlock();
    int32_t status = 0;
    EXPECT_EQ(QexGetConfigurationEx(&block, &status), nullptr);
    EXPECT_EQ(status, kFail);
    EXPECT_EQ(QexGuidFromString(u"{D6DE0D39-16A8-47DA-848C-DD2DDA76D823}"), GUID_NULL);

    // From here the build's own modules are found again.
    onlyTheStore.reset();
    EXPECT_EQ(QexInitialize(), 0) << "tried again";
    EXPECT_TRUE(Bound("tqsInitialize"));
    ItqsConfiguration3* configuration = QexGetConfigurationEx(&block, &status);
    ASSERT_NE(configuration, nullptr);
    configuration->Release();
    // The failed start was counted as well, so the count goes from 2 to 1 here and the modules
    // stay until the next stop.
    EXPECT_EQ(QexFinalize(), 0);
    EXPECT_TRUE(Bound("tqsInitialize")) << "two starts were counted";
    EXPECT_EQ(QexFinalize(), 0);
    EXPECT_FALSE(Bound("tqsInitialize"));
}

TEST(QexLoader, AFailedStoreStartIsReportedOnceAndTriedAgainOnlyInTheNextStartStopCycle)
{
    // Lives for the whole test, so both cycles reach the counting functions instead of the store's
    // own.
    const FailingStart store;
    EXPECT_EQ(QexInitialize(), kFail) << "the store's own answer";
    EXPECT_EQ(FailingStart::initializeCalls, 1);
    EXPECT_TRUE(Bound("tqsFree")) << "the modules stay loaded";

    // The library counts as started: further starts are counted, and the store is not started twice in one cycle.
    EXPECT_EQ(QexInitialize(), 0);
    EXPECT_EQ(FailingStart::initializeCalls, 1);
    EXPECT_EQ(QexFinalize(), 0);
    // The count only went from 2 to 1, and the store is stopped when it reaches zero.
    EXPECT_EQ(FailingStart::finalizeCalls, 0);
    EXPECT_EQ(QexFinalize(), 0);
    // The store is stopped even though its start had failed.
    EXPECT_EQ(FailingStart::finalizeCalls, 1) << "the cycle ends with one stop";
    EXPECT_FALSE(Bound("tqsFree"));

    EXPECT_EQ(QexInitialize(), kFail);
    EXPECT_EQ(FailingStart::initializeCalls, 2) << "a new cycle starts the store again";
    EXPECT_EQ(QexFinalize(), 0);
    EXPECT_EQ(FailingStart::finalizeCalls, 2);
}

TEST(QexLoader, NoModulesAtAllLeaveEveryWrapperAtItsFallback)
{
    // An empty list gives a folder that exists but holds nothing, so the loading fails and not the
    // search for the folder.
    const test::ModulesFolder empty(ModulesFolderWith({}));
    EXPECT_EQ(QexInitialize(), kFail);
    EXPECT_FALSE(QexModulesLoaded());
    EXPECT_EQ(QexU32ToString(1), nullptr);
    int32_t status = 0;
    EXPECT_EQ(QexGetConfiguration(1, 2, &status), nullptr);
    EXPECT_EQ(status, kFail);
    // The failed start counted once, so one stop succeeds and the next is refused.
    EXPECT_EQ(QexFinalize(), 0);
    EXPECT_EQ(QexFinalize(), kFail);
}

TEST(QexLoader, GettersGiveTheSystemFolderAndNullForWhatIsUnknown)
{
    // None of these getters needs a start.
    EXPECT_STREQ(QexGetCurrentPath(), "/c/qv-rt/system");
    EXPECT_STREQ(QexGetTqsCurrentPath(), "/c/qv-rt/system");
    // The version is known but empty, which differs from the null that the getters below give; the
    // check also keeps the text comparison from running on null.
    ASSERT_NE(QexGetCurrentVersion(), nullptr);
    EXPECT_STREQ(QexGetCurrentVersion(), "");
    for (const char* text :
         {QexGetCurrentCommand(), QexGetInstallCommand(), QexGetInstallPath(), QexGetInstallVersion(),
          QexGetTqsCurrentVersion(), QexGetTqsInstallPath(), QexGetTqsInstallVersion()})
        EXPECT_EQ(text, nullptr);
}
