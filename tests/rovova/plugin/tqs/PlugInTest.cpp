// The plug-in as the tag engine meets it: loaded as a module, reached through its one export, and fed from the store
// stand-in, which a second client of the store (the test) fills and changes.
#include "hosts/tags/TagEngine.h"
#include "platform/os/Loader.h"
#include "platform/os/SymbolTable.h"
#include "qv/bxl/OperationExceptions.h"
#include "qv/rovova/config/tqs/SharedLock.h"
#include "qv/rovova/plugin/tqs/model/Class.h"
#include "qv/rovova/plugin/tqs/model/ClassIds.h"
#include "qv/rovova/plugin/tqs/model/Project.h"
#include "tests/rovova/plugin/tqs/StoreTree.h"
#include "tests/support/Environment.h"
#include "tests/support/ModulesFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

using namespace qv::tagger;
using namespace qv::tagger::config::tqs;
using qv::tagger::host::TagEngine;
using Calls = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

constexpr const char* kModule = "/c/qv-rt/system/qv_rovova_plugin_tqs.out";
constexpr const char* kExport = "qv_rovova_plugin_tqs_GetPlugInInterface";
using GetPlugInInterface = plugin::IPlugIn* (*)(plugin::IPlugInRx*);

// The description is derived from the name, "Analog" giving "about Analog", and the two properties
// are the same for each record; the first test below compares them with what the plug-in stored.
plugin::ClassRecord Record(const char16_t* name, const char16_t* key, uint32_t version)
{
    plugin::ClassRecord record;
    record.name = name;
    record.description = u"about " + qv::bxl::WideString(name);
    record.key = key;
    record.properties.push_back(u"Value");
    record.properties.push_back(u"Quality");
    record.version = version;
    return record;
}

/// The objects of a class that the store holds, committed.
size_t CountOf(Configuration& c, const qv::bxl::Guid& classId)
{
    // The query and the enumerator both come back as references that the caller owns, hence the
    // Adopt after each call.
    IUnknown* made = nullptr;
    EXPECT_EQ(c.getStorage()->CreateObjectQuery(classId, 1, 0, &made), 0);
    const IUnknownPtr query = Adopt(made);
    ItqsEnumID* listed = nullptr;
    EXPECT_EQ(c.getStorage()->EnumObjects(query.get(), &listed), 0);
    const ItqsEnumIDPtr ids = Adopt(listed);
    size_t count = 0;
    qv::bxl::Guid id;
    uint32_t fetched = 0;
    // A COM enumerator ends with a code that is not negative, so the result alone does not show
    // the end; fetched does. A failing call ends the loop as well, and the count then covers what
    // came before it.
    while (ids->Next(1, &id, &fetched) >= 0 && fetched == 1)
        ++count;
    return count;
}

class PlugIn : public ::testing::Test
{
protected:
    /// Each test starts from an empty store that fails no call: the store's file, and the settings that make one of
    /// its calls fail, stay in the root folder after a test.
    void SetUp() override
    {
        fs::remove_all(test::RootPath("store"));
        fs::remove(test::RootPath("platform.ini"));
        m_module = VxLoadLibraryFromPath(kModule, 0);
        // A fatal check, because the export can be looked up only once the module's symbols are
        // loaded.
        ASSERT_NE(m_module, 0u) << os::LoadError();
        char* found = nullptr;
        ASSERT_EQ(symFindByName(sysSymTbl, kExport, &found, nullptr), OK);
        // The symbol table gives a plain address; the cast supplies the signature, which nothing
        // checks against the module.
        m_export = reinterpret_cast<GetPlugInInterface>(found);
    }

    void TearDown() override
    {
        // The plug-in's code lies in the module, so it must be released before the module is
        // unloaded.
        Stop();
        VxFreeLibrary(m_module, 0);
    }

    /// The plug-in's configuration face, as the engine asks for it; null when the export gave nothing.
    plugin::IConfigurationPlugIn* Start(TagEngine& engine)
    {
        // The plug-in is kept in m_plugIn even when the interface look-up fails, so that Stop can
        // release it. A null result of the export needs no branch of its own: dynamic_cast of null
        // is null.
        m_plugIn = m_export(&engine);
        auto* lookup = dynamic_cast<IGetInterface*>(m_plugIn);
        return lookup ? dynamic_cast<plugin::IConfigurationPlugIn*>(lookup->getInterface(110)) : nullptr;
    }

    /// Starts the plug-in on a new engine and loads the stored configuration; the calls so far are forgotten.
    struct Running
    {
        TagEngine& engine;
        plugin::IConfigurationPlugIn* plugIn;
    };
    Running Loaded()
    {
        TagEngine& engine = NewEngine();
        plugin::IConfigurationPlugIn* plugIn = Start(engine);
        if (plugIn)
            plugIn->loadInitialConfig();
        // The calls are cleared but the reports are not, so the "Loaded process." report of the
        // initial load still counts in the tests that look at reports.
        engine.clearCalls();
        return {engine, plugIn};
    }

    // m_plugIn is set to null before release() runs, so Stop can be called again: TearDown does so
    // after tests that stopped the plug-in themselves.
    void Stop()
    {
        if (m_plugIn)
            std::exchange(m_plugIn, nullptr)->release();
    }

    /// The engine lives on until the plug-in is released, as the engine's own program would.
    TagEngine& NewEngine(TagEngine::Offer offer = {})
    {
        // Each engine has its own allocation, so the reference returned stays valid when a later
        // engine makes the vector grow.
        return *m_engines.emplace_back(std::make_unique<TagEngine>(offer));
    }

    GetPlugInInterface m_export = nullptr;
    plugin::IPlugIn* m_plugIn = nullptr;

private:
    // Emptied with the fixture, after TearDown has released the plug-in, so no plug-in outlives
    // the engine it was given.
    std::vector<std::unique_ptr<TagEngine>> m_engines;
    MODULE_HANDLE m_module = 0;
};

TEST_F(PlugIn, AnEmptyStoreGainsOneRootAndTheDefaultProjectAndARestartReplacesOnlyTheClasses)
{
    TagEngine& engine = NewEngine();
    engine.classRecords().push_back(Record(u"Analog", u"analog.key", 3));
    engine.classRecords().push_back(Record(u"Digital", u"digital.key", 4));
    ASSERT_NE(Start(engine), nullptr) << (engine.reports().empty() ? "" : engine.reports().front());
    // The first run ends before the test opens its own client, so what follows reads what the
    // plug-in left in the store and not a state it still holds.
    Stop();

    Configuration c;
    ASSERT_EQ(CountOf(c, TgrRovovaID), 1u);
    const Rovova root = c.findRovova();
    const std::vector<Project> projects = root.getProjects();
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects[0].getName(), qv::bxl::WideString(u"Default"));
    EXPECT_TRUE(projects[0].isEnabled());
    // One class is stored per record, in the order of the engine's records.
    const std::vector<Class> classes = root.getClasses();
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0].getString06(), qv::bxl::WideString(u"Analog"));
    EXPECT_EQ(classes[0].getString0A(), qv::bxl::WideString(u"about Analog"));
    EXPECT_EQ(classes[0].getString08(), qv::bxl::WideString(u"analog.key"));
    EXPECT_EQ(classes[0].getNumber09(), 3u);
    EXPECT_EQ(classes[0].getStringList07(), (std::vector<qv::bxl::WideString>{u"Value", u"Quality"}));
    EXPECT_EQ(classes[1].getString06(), qv::bxl::WideString(u"Digital"));

    // The second start offers a single class. Analog and Digital must go, while the root and the
    // Default project are found again and kept, as the comparisons with root and projects show.
    engine.classRecords().clear();
    engine.classRecords().push_back(Record(u"Counter", u"counter.key", 1));
    ASSERT_NE(Start(engine), nullptr);
    Stop();

    EXPECT_EQ(CountOf(c, TgrRovovaID), 1u);
    EXPECT_EQ(CountOf(c, TgrProjectID), 1u);
    EXPECT_EQ(CountOf(c, TgrClassID), 1u) << "the classes of the first start are deleted";
    const Rovova again = c.findRovova();
    EXPECT_EQ(again, root);
    EXPECT_EQ(again.getProjects(), projects);
    ASSERT_EQ(again.getClasses().size(), 1u);
    EXPECT_EQ(again.getClasses()[0].getString06(), qv::bxl::WideString(u"Counter"));
}

TEST_F(PlugIn, LoadsEachParentBeforeItsChildrenWithTheirAccessListsAndLeavesDisabledProcessesOut)
{
    {
        // The block ends the test's client after its commit, before the plug-in opens the store.
        Configuration c;
        test::StoreTree tree(c);
        // Of two enabled projects only the first is given, its configurations by name, the later of a name winning.
        Project first = tree.root.getProjects().at(0);
        std::vector<ClassConfiguration> configurations;
        for (const auto& [name, value] :
             {std::pair{u"Analog", u"old"}, std::pair{u"Digital", u"on"}, std::pair{u"Analog", u"new"}}) {
            // The reference holds until the next emplace_back, which may move the elements, so it
            // is used within this turn of the loop only.
            ClassConfiguration& configuration = configurations.emplace_back(c);
            configuration.setName(name);
            configuration.setValue(VarData(value));
        }
        first.setClassConfigurations(configurations);
        Project second(c);
        second.setName(u"Second");
        second.setEnabled(true);
        // Both projects are enabled, so the position in the list decides which one the engine
        // gets.
        tree.root.setProjects({first, second});
        c.commit();
    }
    TagEngine& engine = NewEngine();
    plugin::IConfigurationPlugIn* plugIn = Start(engine);
    ASSERT_NE(plugIn, nullptr);
    // Drops what the engine was asked during the start, so the list below is the initial load
    // alone.
    engine.clearCalls();
    plugIn->loadInitialConfig();

    // The number after each arrow is the id that the engine gave, and later calls use it: Cell
    // names 1 as its parent, Speed names 2. That is why a parent has to be loaded before its
    // children, and the connection, which names monad 3, after its monad.
    EXPECT_EQ(engine.calls(), (Calls{
                                  "applyCredentials0F ",
                                  "applyCredentials12 ",
                                  "setProjectConfiguration",
                                  "addProcess Line 20000 7 -> 1",
                                  "setItemACL 1",
                                  "addFolder 1 Cell -> 2",
                                  "setItemACL 2",
                                  "addMonad 2 Speed tag -> 3",
                                  "setItemACL 3",
                                  "addConnection \\\\plc\\in 3 \\\\plc\\out -> 4",
                              }));
    ASSERT_EQ(engine.reports().size(), 1u);
    EXPECT_EQ(engine.reports()[0], "0: \\\\.\\Line: Loaded process.");
    // The tree's other process is disabled. itemNamed answers 0 for a name the engine has no item
    // for.
    EXPECT_EQ(engine.itemNamed(u"Idle"), 0u);
    ASSERT_EQ(engine.projectConfigurations().size(), 1u);
    const VarData& given = engine.projectConfigurations()[0];
    // Three configurations went in and two came out: the second Analog took the place of the
    // first.
    EXPECT_EQ(given.count(), 2u);
    ASSERT_NE(given.lookup(VarData(u"Analog")), nullptr);
    EXPECT_EQ(given.lookup(VarData(u"Analog"))->toUnicodeString(), qv::bxl::WideString(u"new"));
    ASSERT_NE(given.lookup(VarData(u"Digital")), nullptr);
    EXPECT_EQ(given.lookup(VarData(u"Digital"))->toUnicodeString(), qv::bxl::WideString(u"on"));
}

TEST_F(PlugIn, SwitchingAProcessOffAndOnReloadsItsSubtreeUnderNewIds)
{
    Configuration c;
    test::StoreTree tree(c);
    // The initial load gives out ids 1 to 4: process, folder, monad, connection.
    auto [engine, plugIn] = Loaded();
    ASSERT_NE(plugIn, nullptr);

    // One dropItem for the process takes its entire subtree off the engine; no calls follow for
    // ids 2 to 4. The plug-in has to forget those ids too, as the next step shows.
    tree.line.setEnabled(false);
    c.commit();
    engine.serve();
    EXPECT_EQ(engine.calls(), (Calls{"beginObservation", "dropItem 1 1", "endObservation"}));

    // While the process is off, its connection goes from the store: the engine has no item of it any more.
    engine.clearCalls();
    // The connection is removed and also taken off the monad's list, so the later reload does not
    // meet it there.
    tree.wire.remove();
    tree.speed.setConnections({});
    c.commit();
    engine.serve();
    EXPECT_EQ(engine.calls(), (Calls{"beginObservation", "endObservation"}));

    engine.clearCalls();
    Connection wire(c);
    wire.setURL06(qv::bxl::SarvoURL(u"\\\\plc\\a"));
    wire.setURL07(qv::bxl::SarvoURL(u"\\\\plc\\b"));
    wire.setMonad(tree.speed);
    tree.speed.setConnections({wire});
    tree.line.setEnabled(true);
    c.commit();
    engine.serve();
    // The engine goes on counting after 4, so the same objects come back as 5 to 7 and the new
    // connection as 8.
    const Calls reloaded{"beginObservation", "addProcess Line 20000 7 -> 5",
                         "setItemACL 5",     "addFolder 5 Cell -> 6",
                         "setItemACL 6",     "addMonad 6 Speed tag -> 7",
                         "setItemACL 7",     "addConnection \\\\plc\\a 7 \\\\plc\\b -> 8"};
    // The list must be at least this long for the range below to be valid. Only its head is
    // compared, so further calls in the same batch are allowed.
    ASSERT_GE(engine.calls().size(), reloaded.size());
    EXPECT_EQ(Calls(engine.calls().begin(), engine.calls().begin() + reloaded.size()), reloaded);

    // Changes reach the new items, and a changed connection is given afresh, its URLs the other way round.
    engine.clearCalls();
    tree.cell.setName(u"Cell 2");
    wire.setURL07(qv::bxl::SarvoURL(u"\\\\plc\\c"));
    c.commit();
    engine.serve();
    // The rename goes to 6, not to the old 2. A connection cannot be changed in place: 8 is
    // removed and the new one becomes 9.
    EXPECT_EQ(engine.calls(), (Calls{"beginObservation", "renameItem 6 Cell 2", "removeItem 8",
                                     "addConnection \\\\plc\\c 7 \\\\plc\\a -> 9", "endObservation"}));
}

TEST_F(PlugIn, EachStoreChangeReachesTheEngineAsTheCallsOfWhatChangedOnly)
{
    Configuration c;
    test::StoreTree tree(c);
    auto [engine, plugIn] = Loaded();
    ASSERT_NE(plugIn, nullptr);
    // Taken after the initial load and compared at the end, so one failure report from any step
    // fails the test.
    const std::vector<std::string> reports = engine.reports();
    // One step makes this folder and a later one moves the monad into it. It is declared outside
    // the table because the steps capture it by reference.
    std::optional<Folder> bay;
    struct Step
    {
        const char* change;
        std::function<void()> make;
        Calls calls;
    };
    // The steps run in order on one store and build on each other. Ids 1 to 4 are taken by the
    // load, so the monad returns as 5 with connection 6, Bay becomes 7, and the last step
    // therefore expects "moveItem 5 7". A step put in between that adds items shifts the later
    // numbers.
    const Step steps[] = {
        {"an access list", [&] { tree.cell.setACL(qv::security::ACL(true, false)); }, {"setItemACL 2"}},
        {"the saved state alone", [&] { tree.speed.setState(VarData(u"idle")); }, {}},
        {"a monad's text", [&] { tree.speed.setString0B(u"io"); }, {"modifyMonad 3 io"}},
        {"a process's number", [&] { tree.line.setNumber0D(8); }, {"modifyProcess 1 20000 8"}},
        {"a move below a process that the engine does not have",
         [&] {
             tree.cell.removeChild(tree.speed);
             tree.spare.addChild(tree.speed);
         },
         {"dropItem 3 1"}},
        {"a monad added there",
         [&] {
             Monad ghost(c);
             ghost.setName(u"Ghost");
             tree.spare.addChild(ghost);
         },
         {}},
        {"the move back, which loads the monad afresh with its connection",
         [&] {
             tree.spare.removeChild(tree.speed);
             tree.cell.addChild(tree.speed);
         },
         {"addMonad 2 Speed io -> 5", "setItemACL 5", "addConnection \\\\plc\\in 5 \\\\plc\\out -> 6"}},
        {"a folder added to the process",
         [&] {
             bay.emplace(c);
             bay->setName(u"Bay");
             tree.line.addChild(*bay);
         },
         {"addFolder 1 Bay -> 7", "setItemACL 7"}},
        {"a move between folders that the engine has",
         [&] {
             tree.cell.removeChild(tree.speed);
             bay->addChild(tree.speed);
         },
         {"moveItem 5 7"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        engine.clearCalls();
        // The order matters: the commit makes the store call the listener, which posts to the
        // queue, and serve() then turns the messages into engine calls.
        step.make();
        c.commit();
        engine.serve();
        // Each batch is framed by these two calls, even when its change means nothing to the
        // engine, as with the saved state alone.
        Calls expected{"beginObservation"};
        expected.insert(expected.end(), step.calls.begin(), step.calls.end());
        expected.push_back("endObservation");
        EXPECT_EQ(engine.calls(), expected);
    }
    EXPECT_EQ(engine.reports(), reports) << "nothing failed";
}

TEST_F(PlugIn, AStoreThatCannotTellObjectClassesIsReportedOncePerBatch)
{
    Configuration c;
    Rovova root = c.getRovova();
    Process line(c);
    line.setName(u"Line");
    line.setEnabled(true);
    root.setProcesses({line});
    c.commit();
    // Written after the test has stored its process and before the plug-in loads, so the load
    // itself already runs with the failing call.
    test::WriteRootFile("platform.ini", "[store]\nfail_call = GetGuid\n");
    auto [engine, plugIn] = Loaded();
    ASSERT_NE(plugIn, nullptr);
    ASSERT_EQ(engine.reports().size(), 1u) << "only the process is reported loaded";

    for (int batch = 1; batch <= 2; ++batch) {
        SCOPED_TRACE(batch);
        // Two folders per batch tell one report per batch from one per object: after the second
        // batch there must be 3 reports, where one per folder would give 5.
        for (const char16_t* name : {u"Cell", u"Bay"}) {
            Folder folder(c);
            folder.setName(name);
            line.addChild(folder);
        }
        c.commit();
        engine.serve();
        // A fatal check, so that back() below reads the report of this batch and not an earlier
        // one.
        ASSERT_EQ(engine.reports().size(), 1u + batch);
        EXPECT_EQ(engine.reports().back(), "2: Object in TQS is either not valid, or the TQS service has stopped "
                                           "responding. Please verify TQS is installed and running.");
    }
    EXPECT_EQ(engine.itemNamed(u"Cell"), 0u);
}

TEST_F(PlugIn, AnotherSessionsRenameArrivesOnTheEngineThreadAndItsOwnCommitPostsNothing)
{
    Configuration c;
    test::StoreTree tree(c);
    auto [engine, plugIn] = Loaded();
    ASSERT_NE(plugIn, nullptr);

    std::thread other([&] {
        tree.speed.setName(u"Rate");
        c.commit();
    });
    // The other thread is done before the engine is looked at, so the checks need no locking. Its
    // commit has also called the listener by then, and the change waits in the queue.
    other.join();
    EXPECT_TRUE(engine.calls().empty()) << "nothing reaches the engine before it serves its queue";
    engine.serve();
    ASSERT_EQ(engine.calls(), (Calls{"beginObservation", "renameItem 3 Rate", "endObservation"}));
    // The change was committed on another thread, yet each engine call must come from the thread
    // that served the queue, which is this one.
    for (const std::thread::id thread : engine.callThreads())
        EXPECT_EQ(thread, std::this_thread::get_id());

    engine.clearCalls();
    // 3 is the id of Speed from the initial load. The plug-in commits under its own session, so
    // its listener skips the batch and serve() finds no message at all, not even a begin and end.
    plugIn->saveState(3, VarData(u"running"));
    plugIn->commit();
    EXPECT_EQ(engine.serve(), 0u);
    EXPECT_TRUE(engine.calls().empty());
    c.commit(); // the test's session sees the plug-in's write once it is committed
    EXPECT_EQ(tree.speed.getState().toUnicodeString(), qv::bxl::WideString(u"running"));
}

TEST_F(PlugIn, AnswersTheEngineAsThePlugInNamedTQS)
{
    EXPECT_EQ(m_export(nullptr), nullptr);
    // An engine that lacks this interface gets no plug-in and also no report, unlike the store
    // failures tested further down, which are reported.
    TagEngine& bare = NewEngine({.plugInRx2 = false});
    EXPECT_EQ(Start(bare), nullptr);
    EXPECT_TRUE(bare.reports().empty());

    TagEngine& engine = NewEngine({.plugInRx2 = true, .security = false});
    plugin::IConfigurationPlugIn* plugIn = Start(engine);
    ASSERT_NE(plugIn, nullptr);
    auto* lookup = dynamic_cast<IGetInterface*>(m_plugIn);
    // 100 and 110 lead to the same object, 101 to none.
    EXPECT_EQ(lookup->getInterface(100), lookup->getInterface(110));
    EXPECT_EQ(lookup->getInterface(101), nullptr);
    EXPECT_EQ(m_plugIn->getName(), qv::bxl::WideString(u"TQS"));
    EXPECT_EQ(m_plugIn->getType(), 3u);
    EXPECT_EQ(plugIn->getID(), 400u);
    const plugin::PlugInConfigInfo* info = plugIn->getConfigInfo();
    EXPECT_EQ(info->id, 400u);
    EXPECT_EQ(info->type, 3u);
    EXPECT_EQ(info->owner, 400u);
    qv::bxl::Vector<plugin::PlugInType> types;
    plugIn->getTypes(types);
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types[0], 3u);

    // Without security the project's credentials are skipped, and the rest loads.
    {
        // The tree is stored after the plug-in has started, so it is loadInitialConfig that must
        // find it.
        Configuration c;
        test::StoreTree tree(c);
    }
    plugIn->loadInitialConfig();
    EXPECT_TRUE(engine.appliedCredentials().empty());
    EXPECT_NE(engine.itemNamed(u"Speed"), 0u);

    // Two kinds of misuse are told apart: Cell is an item the engine has, but a folder, and gives
    // InvalidOperation, while 999 is an id no item has and gives NotFound.
    EXPECT_THROW(plugIn->saveState(engine.itemNamed(u"Cell"), VarData(u"x")), qv::bxl::exception::InvalidOperation);
    EXPECT_THROW(plugIn->saveState(999, VarData(u"x")), qv::bxl::exception::NotFound);
    EXPECT_NO_THROW(plugIn->preformOperation(5, VarData()));
}

TEST_F(PlugIn, WithoutTheStoreModulesTheExportReportsAndGivesNothing)
{
    const fs::path folder = test::RootPath("modules");
    fs::create_directories(folder);
    // SetUp has loaded the plug-in's module already, by its full path. Pointing the modules folder
    // at an empty one therefore affects what the plug-in loads from then on.
    const test::ModulesFolder empty(folder.string());
    TagEngine& engine = NewEngine();
    EXPECT_EQ(Start(engine), nullptr);
    ASSERT_EQ(engine.reports().size(), 1u);
    EXPECT_EQ(engine.reports()[0],
              "2: Unable to load the TQS configuration plugIn: Failed to get QEX Configuration interface: 0x80004005");
}

TEST_F(PlugIn, ADamagedStoreIsReportedAndNotReplacedByANewRoot)
{
    const std::string damaged = "this is no store";
    // Written after SetUp has cleared the store and before the plug-in opens it.
    test::WriteRootFile("store", damaged);
    TagEngine& engine = NewEngine();
    EXPECT_EQ(Start(engine), nullptr);
    ASSERT_EQ(engine.reports().size(), 1u);
    EXPECT_EQ(engine.reports()[0],
              "2: Unable to load the TQS configuration plugIn: Failed to get QEX Configuration interface: 0x80070570: "
              "the stored configuration is damaged");
    // The bytes must be as they were: starting afresh over a file that cannot be read would
    // destroy what might still be recovered from it.
    EXPECT_EQ(test::ReadRootFile("store"), damaged);
}

TEST_F(PlugIn, AStoreCallThatFailsWhileTheRootIsSoughtIsReportedAndMakesNoNewRoot)
{
    // These are the calls that a search for the root is made of. If a failure in one of them were
    // taken for "no root", the plug-in would make a second root beside the stored one.
    for (const char* call : {"CreateObjectQuery", "EnumObjects", "Next"}) {
        SCOPED_TRACE(call);
        test::WriteRootFile("platform.ini", std::string("[store]\nfail_call = ") + call + "\n");
        TagEngine& engine = NewEngine();
        EXPECT_EQ(Start(engine), nullptr);
        ASSERT_EQ(engine.reports().size(), 1u);
        EXPECT_EQ(engine.reports()[0],
                  "2: Unable to load the TQS configuration plugIn: A CtqsException was encountered (0x80004005)");

        // The setting has to go before the count, because CountOf goes through the same three
        // calls and would fail too.
        fs::remove(test::RootPath("platform.ini"));
        Configuration c;
        EXPECT_EQ(CountOf(c, TgrRovovaID), 0u) << "a store that failed gets no new root";
        EXPECT_EQ(CountOf(c, TgrProjectID), 0u);
    }
}

TEST_F(PlugIn, StoredChildAndParentCyclesEndTheLoadOfTheirProcessWithAReport)
{
    Configuration c;
    test::StoreTree tree(c);
    // The folder lists its own process as a child, and the process names the folder as its parent.
    tree.cell.setChildren({tree.speed, tree.line});
    // The cycle now runs both ways: down the child lists from Line to Cell to Line, and up the
    // parents from Line to Cell to Line. A walk in either direction has to notice it. Speed stands
    // before Line in the list, so it is loaded before the cycle is met.
    tree.line.setParent(tree.cell);
    c.commit();
    TagEngine& engine = NewEngine();
    plugin::IConfigurationPlugIn* plugIn = Start(engine);
    ASSERT_NE(plugIn, nullptr);
    plugIn->loadInitialConfig();
    EXPECT_NE(engine.itemNamed(u"Speed"), 0u) << "what lies before the cycle is loaded";
    size_t processes = 0;
    // Counts by kind and not by name, so a process given twice would show as 2.
    for (const auto& [id, item] : engine.items())
        processes += item.kind == host::EngineItem::Kind::Process;
    EXPECT_EQ(processes, 1u) << "the process met again below itself is not given twice";
    ASSERT_FALSE(engine.reports().empty());
    EXPECT_TRUE(engine.reports().back().starts_with("2: Failed to load Process: ")) << engine.reports().back();

    // Switched off, the process is dropped, and forgetting its subtree ends at the cycle as well.
    engine.clearCalls();
    // The load has reported the cycle already. Switching the process off must add exactly one
    // report, and the drop must reach the engine all the same.
    const size_t reports = engine.reports().size();
    tree.line.setEnabled(false);
    c.commit();
    engine.serve();
    EXPECT_EQ(engine.calls(), (Calls{"beginObservation", "dropItem 1 1", "endObservation"}));
    ASSERT_EQ(engine.reports().size(), reports + 1);
    EXPECT_TRUE(engine.reports().back().starts_with("2: Failed to load Process: Invalid operation: "))
        << engine.reports().back();
}

TEST_F(PlugIn, ReleaseStillEndsThePlugInWhenItsCommitFails)
{
    auto [engine, plugIn] = Loaded();
    ASSERT_NE(plugIn, nullptr);
    Configuration other;
    // The other client holds the lock until the test ends, so the commit within release() cannot
    // get it. The pointer is set to null first, and TearDown will not release the plug-in a second
    // time.
    const SharedLock held(other.getSync(), 10000);
    // The commit waits out its 10 s for the lock; the failure is reported, not raised, and the plug-in goes.
    EXPECT_NO_THROW(std::exchange(m_plugIn, nullptr)->release());
    // The engine is still alive here and can be asked; a queue left behind would show as 1.
    EXPECT_EQ(engine.queues().queueCount(), 0u) << "its listener's queue went with it";
}

} // namespace
