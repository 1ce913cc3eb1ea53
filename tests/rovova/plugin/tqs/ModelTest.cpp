// The store session and the tagger root through the store stand-in: the transaction lock between two clients, and
// the look-ups of processes, nodes and tags.
#include "qv/bxl/OperationExceptions.h"
#include "qv/rovova/config/tqs/SharedLock.h"
#include "tests/rovova/plugin/tqs/StoreTree.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

using namespace qv::tagger::config::tqs;
using qv::bxl::SarvoURL;
using qv::bxl::WideString;

namespace {

// Two Configuration objects in one process act as two clients here. The first may wait up to 10 s
// for the lock and gets it; the second gives up after 200 ms with Timeout. The inner block's end
// lets the first hold go, so the last line can take the lock.
TEST(Configuration, WhileOneClientHoldsTheLockAnothersShortWaitTimesOut)
{
    Configuration first;
    Configuration second;
    {
        const SharedLock held(first.getSync(), 10000);
        const auto start = std::chrono::steady_clock::now();
        try {
            const SharedLock waiting(second.getSync(), 200);
            ADD_FAILURE() << "the second client got the lock";
        } catch (const qv::bxl::exception::Timeout& e) {
            EXPECT_EQ(uint32_t(e.getErrorCode()), 0x8ABC7003u);
        }
        // The clock starts before the attempt, so this covers the entire wait: a lock that refused
        // at once would fail here.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    }
    EXPECT_NO_THROW(SharedLock(second.getSync(), 200)) << "free again once the first is done";
}

TEST(Configuration, GetsTheNullIdAsAMissingKeyAndFindsTheRootThatItMade)
{
    // The store's file keeps the roots that earlier tests made.
    std::filesystem::remove(test::RootPath("store"));
    Configuration c;
    EXPECT_THROW(c.findRovova(), TQSRovovaObjNotFound);
    try {
        c.get(qv::bxl::Guid());
        ADD_FAILURE();
    } catch (const qv::bxl::exception::NotFound& e) {
        EXPECT_STREQ(e.what(), "Not found: Storage Key");
    }
    // getRovova makes the root where findRovova would throw; from then on both give the same
    // object.
    const Rovova made = c.getRovova();
    EXPECT_EQ(c.findRovova(), made);
    EXPECT_EQ(c.getRovova(), made);
    EXPECT_EQ(c.get(made.getID()), made);
}

class Root : public ::testing::Test
{
protected:
    Configuration c;
    // The tree is built on c, so c has to be declared first: members are made in order and
    // destroyed in reverse.
    test::StoreTree tree{c};
};

TEST_F(Root, FindsProcessesAndNodesByNameWithoutRegardToCase)
{
    EXPECT_EQ(tree.root.getProcess(u"LINE"), tree.line);
    EXPECT_EQ(tree.root.getNode(SarvoURL(u"line")), tree.line);
    EXPECT_EQ(tree.root.getNode(SarvoURL(u"Line\\cell\\SPEED")), tree.speed);
    EXPECT_TRUE(tree.root.hasNode(SarvoURL(u"Line\\Cell")));
    EXPECT_FALSE(tree.root.hasNode(SarvoURL(u"Line\\Nothing")));
    EXPECT_FALSE(tree.root.hasNode(SarvoURL(u"Nothing")));
    try {
        tree.root.getProcess(u"Nothing");
        ADD_FAILURE();
    } catch (const qv::bxl::exception::NonexistentException& e) {
        EXPECT_STREQ(e.what(), "The object does not exist: Process \"Nothing\"");
    }
    // An empty URL counts as misuse and not as a miss: even hasNode throws for it instead of
    // answering false.
    EXPECT_THROW(tree.root.getNode(SarvoURL()), qv::bxl::exception::OutOfRange);
    EXPECT_THROW(tree.root.hasNode(SarvoURL()), qv::bxl::exception::OutOfRange);
    EXPECT_TRUE(tree.root.hasProject(u"default"));
    EXPECT_FALSE(tree.root.hasProject(u"Other"));

    // "line" equals "Line" without regard to case. twin stands last in the list, so both look-ups
    // must stop at tree.line; a search that kept the last match would give twin, which has no
    // Cell.
    Process twin(c);
    twin.setName(u"line");
    tree.root.setProcesses({tree.line, tree.spare, twin});
    EXPECT_EQ(tree.root.getProcess(u"Line"), tree.line) << "the first of two of a name";
    EXPECT_EQ(tree.root.getNode(SarvoURL(u"LINE\\Cell")), tree.cell);
}

TEST_F(Root, FindsATagBelowTheScopeOnlyAndNotANodeThatMerelySharesItsName)
{
    // A folder and a monad that is no tag carry the name above the real tag.
    Folder decoy(c);
    decoy.setName(u"Level");
    Monad server(c);
    server.setName(u"Level");
    server.setString0B(u"server");
    Monad level(c);
    level.setName(u"Level");
    level.setString0B(u"tag");
    tree.line.addChild(decoy);
    decoy.addChild(server);
    server.addChild(level);
    Monad hidden(c);
    hidden.setName(u"Hidden");
    hidden.setString0B(u"tag");
    tree.spare.addChild(hidden);

    // Three nodes named Level lie under one another: folder, server monad, tag monad. The expected
    // path ends at the third, so the search has to pass the first two by and still go on below
    // them.
    EXPECT_EQ(tree.root.findTag(u"level", SarvoURL(), false).toString(),
              tree.root.getNode(SarvoURL(u"Line\\Level\\Level\\Level")).getURL().toString());
    EXPECT_EQ(tree.root.findTag(u"Speed", SarvoURL(u"Line"), false).toString(), tree.speed.getURL().toString());
    EXPECT_THROW(tree.root.findTag(u"Speed", SarvoURL(u"Line\\Cell\\Speed"), false),
                 qv::bxl::exception::NonexistentException)
        << "the scope node itself is not matched";
    // hidden lies below tree.spare. The third argument decides whether the search goes there:
    // false misses the tag, true finds it.
    EXPECT_THROW(tree.root.findTag(u"Hidden", SarvoURL(), false), qv::bxl::exception::NonexistentException);
    EXPECT_EQ(tree.root.findTag(u"Hidden", SarvoURL(), true).toString(), hidden.getURL().toString());
    EXPECT_EQ(Rovova::findTagIn({tree.line}, u"Line").size(), 0u);
}

TEST_F(Root, AStoredChildCycleEndsATagSearchWithAnError)
{
    // cell leads to speed and speed now leads back to cell. No node carries the name sought, so
    // the search cannot end early with a hit and must meet the cycle.
    tree.speed.setChildren({tree.cell});
    EXPECT_THROW(tree.root.findTag(u"Missing", SarvoURL(), false), qv::bxl::exception::InvalidOperation);
}

TEST_F(Root, RemovesOnlyListedProcessesAndLeavesThemInTheStore)
{
    Process stray(c);
    tree.root.removeProcess(stray);
    EXPECT_EQ(tree.root.getProcesses(), (std::vector<Process>{tree.line, tree.spare}));
    tree.root.removeProcess(tree.line);
    EXPECT_EQ(tree.root.getProcesses(), (std::vector<Process>{tree.spare}));
    // Taking a process off the root's list does not delete it, so its id still resolves.
    EXPECT_EQ(c.get(tree.line.getID()), tree.line);
}

} // namespace
