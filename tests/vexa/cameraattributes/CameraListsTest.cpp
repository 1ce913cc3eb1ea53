#include "vexa/source/User/Attributes/AcqUnitAttributeOwner.h"
#include "vexa/source/User/Attributes/AttributeMap.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeList.h"

#include "platform/ksl/Status.h"
#include "vexa/VexaStatus.h"

#include "tests/support/OwnProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <string>
#include <vector>

namespace {

/// A unit with a state and the steps it is asked for.
class Unit final : public AcqUnitAttributeOwner
{
public:
    uint32_t GetExecutionState() const override { return state; }
    // The status parameter is left alone, so a state change on this unit cannot fail and any error
    // a test sees comes from the lists.
    void ChangeExecutionState(uint32_t next, int32_t&) override
    {
        // Every request is recorded, even one for the state the unit is already in, so a test
        // comparing the whole vector also catches surplus steps.
        steps.push_back(next);
        state = next;
    }
    AttributeMap& GetAttributeMap() override { return map; }
    uint32_t GetUnitNumber() const override { return 0; }
    uint32_t GetInterfaceId() const override { return 1; }

    uint32_t state = ExecutionState::Initialized;
    std::vector<uint32_t> steps;
    AttributeMap map;
};

/// An action that records its steps in a shared log under its tag.
class LoggingAction final : public CameraAction
{
public:
    // The log is held by reference and handed on to clones, so it must outlive the action and each
    // copy made of it. A failure of 0 makes every step succeed.
    LoggingAction(AcqUnitAttributeOwner* unit, std::string tag, std::vector<std::string>& log, int32_t failure = 0)
        : CameraAction(unit), m_tag(std::move(tag)), m_log(log), m_failure(failure)
    {}
    // The copy shares the log and keeps the tag and step failure, so its entries read like the
    // source's. The clone failure is not passed on: a copy can itself be cloned.
    CameraAction* Clone(AcqUnitAttributeOwner* unit, int32_t& status) const override
    {
        if (cloneFailure != 0) {
            vexa::SetError(status, cloneFailure);
            return nullptr;
        }
        return new LoggingAction(unit, m_tag, m_log, m_failure);
    }
    void Print(FILE* file, uint32_t level) const override
    {
        PrintIndent(file, level);
        std::fprintf(file, "Action (%s) {\n", m_tag.c_str());
        PrintIndent(file, level);
        std::fprintf(file, "}\n");
    }
    void Initialize(int32_t& status) override { Step("init", status); }
    void ConfigureBoard(int32_t& status) override { Step("configure", status); }
    // Unlike the other two steps this one bypasses Step and ignores the status, so it is logged
    // even when an earlier error is passed in.
    void UnconfigureBoard(int32_t&) override { m_log.push_back("unconfigure " + m_tag); }

    int32_t cloneFailure = 0;

private:
    // An incoming error skips the step without a log entry. Otherwise the entry is written before
    // the action's own failure is set, so a failing action still shows up in the log, while those
    // called after it with the same status do not.
    void Step(const char* what, int32_t& status)
    {
        if (vexa::Failed(status))
            return;
        m_log.push_back(std::string(what) + " " + m_tag);
        if (m_failure != 0)
            vexa::SetError(status, m_failure);
    }
    std::string m_tag;
    std::vector<std::string>& m_log;
    int32_t m_failure;
};

/// A list-valued attribute: its own actions, then its current value's.
class ListAttribute final : public CameraAttribute
{
public:
    // Each value name becomes an action list holding one logging action, tagged with attribute and
    // value: "Mode" with "High" logs as "Mode.High". The first value starts as the current one.
    ListAttribute(AcqUnitAttributeOwner* unit, const char* name, std::vector<std::string> valueNames,
                  std::vector<std::string>& log, int32_t& status)
        : CameraAttribute(unit, name, status), m_log(log)
    {
        for (const std::string& value : valueNames) {
            m_values.push_back(std::make_unique<CameraActionList>(unit, value.c_str(), status));
            m_values.back()->AppendAction(new LoggingAction(unit, name + ("." + value), log), status);
        }
        m_current = valueNames.empty() ? "" : valueNames.front();
    }
    // Rebuilds the attribute from its value names through the constructor, so the copy's value
    // lists and actions are new objects with ids of their own. Actions appended to a value after
    // construction would not be carried over.
    CameraAttribute* Clone(AcqUnitAttributeOwner* unit, int32_t& status) const override
    {
        std::vector<std::string> names;
        for (const auto& value : m_values)
            names.push_back(value->GetName());
        auto* copy = new ListAttribute(unit, GetName(), names, m_log, status);
        // The constructor has just selected the first value, so the source's selection has to be
        // put back afterwards.
        copy->m_current = m_current;
        return copy;
    }
    bool IsListValued() const override { return true; }
    const char* GetCurrentValueName() const override { return m_current.c_str(); }
    // Any name is accepted. One that matches no value leaves Initialize logging the attribute
    // alone, with no value's actions after it.
    void SetCurrentValueName(const char* name, int32_t&) override { m_current = name; }
    uint32_t GetNumValues() const override { return static_cast<uint32_t>(m_values.size()); }
    // The index is not checked and must be below GetNumValues.
    const CameraActionList* GetValue(uint32_t index) const override { return m_values[index].get(); }
    CameraActionList* FindActionListFromId(uint32_t id) const override
    {
        for (const auto& value : m_values)
            if (value->GetId() == id)
                return value.get();
        return nullptr;
    }
    // The attribute's own entry comes first and is written whatever the status; the current
    // value's actions follow and do stop on an error.
    void Initialize(int32_t& status) override
    {
        m_log.push_back(std::string("init ") + GetName());
        for (const auto& value : m_values)
            if (SameCameraName(value->GetName(), m_current.c_str()))
                value->Initialize(status);
    }
    // ConnectAttributes takes this id to say under which value of the parent the child is to hang.
    uint32_t ValueId(uint32_t index) const { return m_values[index]->GetId(); }

private:
    std::vector<std::unique_ptr<CameraActionList>> m_values;
    std::string m_current;
    std::vector<std::string>& m_log;
};

/// A numeric attribute between 0 and 10.
class NumberAttribute final : public CameraAttribute
{
public:
    NumberAttribute(AcqUnitAttributeOwner* unit, const char* name, std::vector<std::string>& log, int32_t& status)
        : CameraAttribute(unit, name, status), m_log(log)
    {}
    CameraAttribute* Clone(AcqUnitAttributeOwner* unit, int32_t& status) const override
    {
        return new NumberAttribute(unit, GetName(), m_log, status);
    }
    bool IsNumeric() const override { return true; }
    double GetFormattedValue(int32_t&) const override { return m_value; }
    uint32_t GetRawValue(int32_t&) const override { return static_cast<uint32_t>(m_value); }
    // Both bounds are allowed, so 0 and 10 pass and 11 is refused. A refused value sets the error
    // and leaves the stored one as it was.
    void SetCurrentFromDisplay(double value, int32_t& status) override
    {
        if (value < 0 || value > 10)
            return vexa::SetError(status, kErrCameraAttributeRange);
        m_value = value;
    }
    void Initialize(int32_t&) override { m_log.push_back(std::string("init ") + GetName()); }

private:
    // The tests read this 2 back from attributes they have never set.
    double m_value = 2;
    std::vector<std::string>& m_log;
};

// Collects what the list prints in a memory stream. The text pointer and size are only dependable
// once the stream is flushed or closed, so the file is closed before the string is built; the
// buffer is the caller's to free.
std::string Printed(const CameraAttributeList& list, uint32_t level)
{
    char* text = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&text, &size);
    list.Print(file, level);
    std::fclose(file);
    std::string printed(text, size);
    std::free(text);
    return printed;
}

class CameraLists : public ::testing::Test
{
protected:
    // "High" is value 0 and therefore current in a new attribute, "Low" is value 1. The raw
    // pointer is meant to be handed straight to a list's AddAttribute.
    ListAttribute* Mode() { return new ListAttribute(&unit, "Mode", {"High", "Low"}, log, status); }

    // The unit and log are fixture members, so they outlive the lists and actions declared in a
    // test body, which keep pointers and references to them.
    Unit unit;
    std::vector<std::string> log;
    int32_t status = 0;
};

TEST_F(CameraLists, TicketsDrawFromOneCounterWhateverTheirKind)
{
    CameraActionList first(&unit, "A", status);
    LoggingAction action(&unit, "x", log);
    CameraActionList second(&unit, "B", status);
    // An action made between two lists takes the ticket between theirs, so lists and actions
    // cannot share an id.
    EXPECT_EQ(action.GetId(), first.GetId() + CameraAttributeTicket::kIdStep);
    EXPECT_EQ(second.GetId(), action.GetId() + CameraAttributeTicket::kIdStep);
    EXPECT_NE(first.GetId() & CameraAttributeTicket::kIdMark, 0u);
}

TEST(CameraTickets, TheFirstTicketOfAProcessFollowsTheCountersStart)
{
    // The ticket counter is module-wide and counts for the life of the process.
    if (test::HandedToAProcessOfItsOwn())
        return;
    Unit owner;
    int32_t own = 0;
    CameraActionList first(&owner, "A", own);
    CameraActionList second(&owner, "B", own);
    // Absolute ids hold only while nothing else in the process has drawn a ticket. The two differ
    // by 0x1C8, a single step, so making a list takes exactly one ticket.
    EXPECT_EQ(first.GetId(), 0x800C3FC9u);
    EXPECT_EQ(second.GetId(), 0x800C4191u);
}

TEST(CameraLocks, TheHolderGoesOnWithoutALockItCannotTake)
{
    int32_t status = 0;
    PlatformLock lock;
    lock.Open(status);
    ASSERT_EQ(status, 0);
    // Tries the lock from another thread, because the holding thread would simply get a recursive
    // lock again. The launch policy forces a real thread, and get waits for it, so whatever it
    // took is released before the result is compared.
    const auto takeElsewhere = [&](uint32_t timeoutMs) {
        return std::async(std::launch::async,
                          [&, timeoutMs] {
                              tStatus own = 0;
                              SyncLock other(lock.Get(), &own, timeoutMs);
                              return std::make_pair(other.Held(), own);
                          })
            .get();
    };
    {
        SyncLock hold(lock);
        EXPECT_TRUE(hold.Held());
        SyncLock again(lock);
        EXPECT_TRUE(again.Held()) << "the lists' locks are recursive";
        // A timeout of 0 gives up at once, so the attempt ends with a timeout status while this
        // thread holds the lock.
        EXPECT_EQ(takeElsewhere(0), std::make_pair(false, kKslStatusTimeout));
    }
    // The lock was taken twice above. Had only one of the holders released it, this attempt would
    // time out again.
    EXPECT_EQ(takeElsewhere(0), std::make_pair(true, 0)) << "leaving the scope released both takes";

    // A holder given a status that already carries an error does not take the lock and leaves the
    // code unchanged.
    tStatus failed = kKslStatusBadValue;
    SyncLock refused(lock.Get(), &failed);
    EXPECT_FALSE(refused.Held());
    EXPECT_EQ(failed, kKslStatusBadValue);
    // A null lock gives a holder that holds nothing, and leaving its scope must be harmless too.
    SyncLock absent(nullptr);
    EXPECT_FALSE(absent.Held());
}

TEST_F(CameraLists, AnActionListRunsCopiesMovesAndPrintsItsActions)
{
    CameraActionList list(&unit, "Fast", status);
    for (const char* tag : {"A", "B", "C", "D"})
        list.AppendAction(new LoggingAction(&unit, tag, log), status);
    // The ids are noted before any move, so ids[0] to ids[3] stand for the original A to D
    // throughout the test.
    std::vector<uint32_t> ids(4);
    list.GetActionIds(ids.data());

    // Runs the list and returns the tags in the order they were logged. The log is cleared first,
    // and a status of its own keeps an error left in the fixture from skipping the actions.
    auto order = [&] {
        std::string tags;
        log.clear();
        int32_t own = 0;
        list.Initialize(own);
        // Dropping five characters removes "init ", so "init A" leaves "A".
        for (const std::string& entry : log)
            tags += entry.substr(5);
        return tags;
    };
    EXPECT_EQ(order(), "ABCD");
    // The target index counts places before the move: A goes in ahead of the D at index 3 and then
    // leaves index 0, which gives BCAD rather than BCDA.
    list.MoveAction(ids[0], 3, status);
    EXPECT_EQ(order(), "BCAD");
    EXPECT_EQ(list.FindActionFromId(ids[0]), nullptr); // the moved action is a copy with an id of its own
    list.MoveAction(ids[3], 0, status);
    EXPECT_EQ(order(), "DBCA");
    // Moving an unknown id is an error, whereas deleting one, a few lines below, passes quietly
    // and changes nothing.
    list.MoveAction(0x1234, 0, status);
    EXPECT_EQ(status, int32_t{kErrInvalidArgument});
    status = 0;
    list.DeleteAction(0x1234, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(order(), "DBCA");
    // B was never moved, so it still has its first id and is found at index 1 of DBCA. An unknown
    // id answers -1 without setting an error, as the status check at the end of the test confirms.
    EXPECT_EQ(list.GetActionIndex(ids[1], status), 1);
    EXPECT_EQ(list.GetActionIndex(0x1234, status), -1);

    CameraActionList* copy = list.Clone(&unit, status);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetName(), "Fast");
    EXPECT_EQ(copy->GetNumActions(), 4u);
    EXPECT_NE(copy->GetId(), list.GetId());
    // The copied actions must point to the copy as their owner; still pointing to the source, they
    // would dangle once it is gone.
    EXPECT_EQ(copy->GetAction(0)->m_owner, copy);
    delete copy;

    char* text = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&text, &size);
    CameraActionList empty(&unit, "Slow", status);
    uint32_t level = 3;
    // The header is indented by the level passed in and then raises it for the contents. The
    // footer steps back again: called with 4, it is indented like level 3, nine spaces at three
    // per level.
    empty.PrintHeader(file, level);
    EXPECT_EQ(level, 4u);
    empty.PrintFooter(file, level);
    std::fclose(file);
    EXPECT_EQ(std::string(text, size), "         Name (Slow) {\n         }\n");
    std::free(text);
    EXPECT_EQ(status, 0);
}

TEST_F(CameraLists, TheFirstErrorStopsTheStepsButUnconfiguringVisitsEveryAction)
{
    CameraActionList list(&unit, "L", status);
    list.AppendAction(new LoggingAction(&unit, "A", log, kErrSerialResponse), status);
    list.AppendAction(new LoggingAction(&unit, "B", log), status);
    int32_t own = 0;
    list.ConfigureBoard(own);
    EXPECT_EQ(own, kErrSerialResponse);
    // The status still carries A's error here. Unconfiguring has to reach B nevertheless, although
    // B was never configured.
    list.UnconfigureBoard(own);
    EXPECT_EQ(log, (std::vector<std::string>{"configure A", "unconfigure A", "unconfigure B"}));

    // A copy that cannot clone every action keeps none.
    static_cast<LoggingAction*>(list.GetAction(1))->cloneFailure = kErrOutOfMemory;
    own = 0;
    // A clones and B does not, so the half-made copy is dropped and the caller gets null with B's
    // error.
    EXPECT_EQ(list.Clone(&unit, own), nullptr);
    EXPECT_EQ(own, kErrOutOfMemory);
}

TEST_F(CameraLists, TheWalksFollowTheCurrentValuesOnly)
{
    CameraAttributeList list(&unit, status);
    // An added attribute is a root until it is connected below another one. Fine goes under High
    // and Coarse under Low, which leaves Gain and Mode as the two roots.
    const uint32_t gain = list.AddAttribute(new NumberAttribute(&unit, "Gain", log, status), status);
    ListAttribute* mode = Mode();
    const uint32_t modeId = list.AddAttribute(mode, status);
    const uint32_t fine = list.AddAttribute(new NumberAttribute(&unit, "Fine", log, status), status);
    const uint32_t coarse = list.AddAttribute(new NumberAttribute(&unit, "Coarse", log, status), status);
    list.ConnectAttributes(modeId, fine, mode->ValueId(0), status);
    list.ConnectAttributes(modeId, coarse, mode->ValueId(1), status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(list.GetNumRoots(), 2u);
    // Value names are matched without regard to case. An unknown parent id answers -1, which keeps
    // it apart from a value that has no children.
    EXPECT_EQ(list.GetNumChildren(modeId, "HIGH", status), 1);
    EXPECT_EQ(list.GetNumChildren(0x42, "High", status), -1);
    status = 0;

    list.Initialize(status);
    // Roots run in the order they were added. Mode logs itself, then its current value's action,
    // then the child under that value; Coarse hangs under Low and is passed over.
    EXPECT_EQ(log, (std::vector<std::string>{"init Gain", "init Mode", "init Mode.High", "init Fine"}));

    // A name under a value that is not current is still found; the numbers go through the attribute's rules.
    EXPECT_EQ(list.GetAttributeNumeric("coarse", status), 2.0);
    list.SetAttributeNumeric("gain", status, 7);
    EXPECT_EQ(list.GetAttributeNumericRaw("GAIN", status), 7u);
    // One set takes the unit down to Preinitialized and back up. As these are the only steps so
    // far, neither the walk nor the reads moved the unit.
    EXPECT_EQ(unit.steps, (std::vector<uint32_t>{ExecutionState::Preinitialized, ExecutionState::Initialized}));
    list.SetAttributeNumeric("gain", status, 11);
    EXPECT_EQ(status, kErrCameraAttributeRange);
    status = 0;

    // Room for two characters and the terminator, so "High" is cut to "Hi" and still ends
    // properly.
    char current[3];
    list.GetAttributeString("Mode", current, sizeof(current), status);
    EXPECT_STREQ(current, "Hi");
    list.SetAttributeString("Mode", "Low", status);
    // Without this the entries of the earlier walk would still stand ahead of the new ones.
    log.clear();
    list.Initialize(status);
    EXPECT_EQ(log, (std::vector<std::string>{"init Gain", "init Mode", "init Mode.Low", "init Coarse"}));
    // Asking a numeric attribute for its string is answered like a name that does not exist.
    list.GetAttributeString("Gain", current, sizeof(current), status);
    EXPECT_EQ(status, kErrCameraAttributeNotFound);

    status = 0;
    // Set directly on the member, so no step is recorded. A running unit refuses the change with
    // an error of its own.
    unit.state = ExecutionState::Running;
    list.SetAttributeString("Mode", "High", status);
    EXPECT_EQ(status, kErrAcquisitionInProgress);
    (void)gain;
}

TEST_F(CameraLists, ConnectingRefusesWhatWouldNotBeAForest)
{
    CameraAttributeList list(&unit, status);
    ListAttribute* outer = Mode();
    const uint32_t outerId = list.AddAttribute(outer, status);
    ListAttribute* inner = new ListAttribute(&unit, "Inner", {"On"}, log, status);
    const uint32_t innerId = list.AddAttribute(inner, status);
    list.ConnectAttributes(outerId, innerId, outer->ValueId(0), status);
    ASSERT_EQ(status, 0);
    // Already connected, and a connection that would put an attribute below itself.
    list.ConnectAttributes(outerId, innerId, outer->ValueId(1), status);
    EXPECT_EQ(status, kErrCameraAttributeNotFound);
    status = 0;
    // Outer already holds inner, so this connection would close a loop that no walk could leave.
    list.ConnectAttributes(innerId, outerId, inner->ValueId(0), status);
    EXPECT_EQ(status, kErrCameraAttributeNotFound);
    // Neither refused call may have changed the tree: outer is still the root and inner still
    // hangs below it.
    EXPECT_EQ(list.GetNumRoots(), 1u);
}

TEST_F(CameraLists, CopyingAndDeletingTakeWholeSubtrees)
{
    CameraAttributeList list(&unit, status);
    ListAttribute* mode = Mode();
    const uint32_t modeId = list.AddAttribute(mode, status);
    const uint32_t high = list.AddAttribute(new NumberAttribute(&unit, "A", log, status), status);
    const uint32_t low = list.AddAttribute(new NumberAttribute(&unit, "B", log, status), status);
    list.ConnectAttributes(modeId, high, mode->ValueId(0), status);
    list.ConnectAttributes(modeId, low, mode->ValueId(1), status);

    const uint32_t copyId = list.CopyAttribute(modeId, status);
    ASSERT_NE(copyId, 0u);
    EXPECT_NE(copyId, modeId);
    EXPECT_EQ(list.GetNumRoots(), 2u);
    uint32_t children[1];
    // The call is given no array size, so the array must have room for all children of the value;
    // Low has exactly one.
    list.GetChildrenIds(copyId, "Low", children, status);
    EXPECT_NE(children[0], low);

    CameraAttributeList other(&unit, status);
    other.CopyFrom(list, status);
    EXPECT_EQ(Printed(other, 1), Printed(list, 1));

    list.DeleteAttribute(modeId, status);
    EXPECT_EQ(list.GetNumRoots(), 1u);
    // The lookup also answers to an attribute's own id, so null shows that the child went with its
    // parent. The copied child below must survive, as it belongs to the other subtree.
    EXPECT_EQ(list.FindActionListFromId(high), nullptr);
    EXPECT_EQ(list.FindActionListFromId(low), nullptr);
    EXPECT_NE(list.FindActionListFromId(children[0]), nullptr);
    EXPECT_EQ(status, 0);
}

TEST_F(CameraLists, RenamingAValueRelabelsItsConnections)
{
    CameraAttributeList list(&unit, status);
    ListAttribute* mode = Mode();
    const uint32_t modeId = list.AddAttribute(mode, status);
    const uint32_t child = list.AddAttribute(new NumberAttribute(&unit, "A", log, status), status);
    list.ConnectAttributes(modeId, child, mode->ValueId(0), status);
    list.SetValueName(modeId, mode->ValueId(0), "Fast", status);
    // Children are looked up by value name, so the rename has to reach the connection as well. The
    // old name then counts 0 children and is no error.
    EXPECT_EQ(list.GetNumChildren(modeId, "Fast", status), 1);
    EXPECT_EQ(list.GetNumChildren(modeId, "High", status), 0);
    EXPECT_EQ(status, 0);
}

TEST_F(CameraLists, AnEmptyListDoesNothing)
{
    CameraAttributeList list(&unit, status);
    EXPECT_EQ(Printed(list, 1), "");
    list.Initialize(status);
    list.ConfigureBoard(status);
    EXPECT_EQ(list.GetNumRoots(), 0u);
    EXPECT_EQ(status, 0);
    // An error passed in must come out unchanged, neither cleared nor replaced, even when there is
    // nothing to unconfigure.
    int32_t failed = kErrTimeout;
    list.UnconfigureBoard(failed);
    EXPECT_EQ(failed, kErrTimeout);
}

} // namespace
