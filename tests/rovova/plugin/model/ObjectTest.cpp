// The store object handle: wrapping, creating, comparing, classifying, copying and removing, on the real store.
#include "ModelFixture.h"

#include "qv/bxl/OperationExceptions.h"
#include "qv/rovova/plugin/tqs/model/ClassIds.h"
#include "qv/rovova/plugin/tqs/model/Rovova.h"
#include "tests/rovova/config/tqs/FakeObject.h"

using namespace qv::tagger::config::tqs;
using qv::bxl::Guid;

namespace {

using ObjectTest = test::ModelTest;

} // namespace

// The type comes from the class id that the store object reports, not from the C++ class wrapped
// around it, so a class id unknown to the model gives k_Error even for an object that was created
// successfully.
TEST_F(ObjectTest, EachModelClassCreatesObjectsOfItsOwnType)
{
    EXPECT_EQ(Node(configuration, TgrNodeID).getType(), Object::k_Node);
    EXPECT_EQ(Process(configuration).getType(), Object::k_Process);
    EXPECT_EQ(Connection(configuration).getType(), Object::k_Connection);
    EXPECT_EQ(Rovova(configuration).getType(), Object::k_Rovova);
    EXPECT_EQ(Class(configuration).getType(), Object::k_Class);
    EXPECT_EQ(Monad(configuration).getType(), Object::k_Monad);
    EXPECT_EQ(SerialPort(configuration).getType(), Object::k_SerialPort);
    EXPECT_EQ(ClassConfiguration(configuration).getType(), Object::k_ClassConfiguration);
    EXPECT_EQ(Project(configuration).getType(), Object::k_Project);
    EXPECT_EQ(Folder(configuration).getType(), Object::k_Folder);
    // A class of the store that is none of the model's.
    EXPECT_EQ(Object(configuration, TgrRovovaBaseID).getType(), Object::k_Error);
}

TEST_F(ObjectTest, HandlesCompareByIdentifierAndEmptyOnesAreEqual)
{
    Folder made = folder(u"F");
    const Object fetched(GetObject(configuration.getStorage(), made.getID()));
    EXPECT_NE(made.getInterface().get(), nullptr);
    EXPECT_TRUE(fetched == made) << "obtained separately, the same store object";
    // Two handles of the same object are equivalent in the ordering too, so an ordered container
    // treats them as one key.
    EXPECT_FALSE(fetched < made || made < fetched);

    Object other = Object(Folder(configuration));
    EXPECT_TRUE(other != made);
    // The identifiers are new on each run, so the test compares the two orderings and does not
    // expect a fixed result.
    EXPECT_EQ(other < made, other.getID() < made.getID());

    Object removed(made);
    // Only the handle it is called on is emptied. The handles made and fetched keep their
    // reference and identifier, which is why fetched can be assigned from further down.
    removed.removeFromStorage();
    EXPECT_TRUE(removed.getID().isNull());
    EXPECT_EQ(removed.getInterface().get(), nullptr);
    EXPECT_TRUE(removed != other);
    EXPECT_EQ(removed.getType(), Object::k_Error) << "an empty handle has no store object to ask";
    other.remove();
    EXPECT_TRUE(removed == other) << "two empty handles";

    // Assignment and swap give an empty handle a store object again.
    removed = fetched;
    EXPECT_TRUE(removed == fetched);
    // The empty handle takes over the object and the full one becomes empty, so swapping accepts
    // an empty side.
    other.swap(removed);
    EXPECT_TRUE(other == fetched);
    EXPECT_TRUE(removed.getID().isNull());
}

TEST_F(ObjectTest, WrappingCountsItsOwnReferenceAndRefusesNull)
{
    // Wrapping null is refused, so it is no way to get an empty handle; those in the test above
    // come from removal and swapping.
    EXPECT_THROW(Object(static_cast<ItqsObject*>(nullptr)), qv::bxl::exception::InvalidArgument);

    test::FakeObject fake;
    {
        Object wrapped(&fake);
        // One reference is the fake's own, the other the wrapper's.
        EXPECT_EQ(fake.references, 2u);
        Object copied(wrapped);
        EXPECT_EQ(fake.references, 3u) << "every copy holds its own reference";
        // Self-assignment must leave the count alone; releasing the old reference before taking
        // the new one could destroy the object in between.
        copied = copied;
        EXPECT_EQ(fake.references, 3u);
        EXPECT_EQ(wrapped.getType(), Object::k_Error) << "the fake's class id is the null GUID";
        // A class id that cannot be read gives k_StoreFailure, as distinct from k_Error for one
        // that is read but not known.
        fake.failure = result::kFail;
        EXPECT_EQ(wrapped.getType(), Object::k_StoreFailure);
    }
    EXPECT_EQ(fake.references, 1u);
}

TEST_F(ObjectTest, ARefusedRemovalIsReportedAndStillEmptiesTheHandle)
{
    test::FakeObject fake;
    Object wrapped(&fake);
    fake.failure = result::kFail;
    // The handle gives up its reference even though the store refused, taking the count from 2 to
    // 1, so the removal cannot be tried again through this handle.
    EXPECT_NO_THROW(wrapped.removeFromStorage());
    EXPECT_TRUE(wrapped.getID().isNull());
    EXPECT_EQ(wrapped.getInterface().get(), nullptr);
    EXPECT_EQ(fake.references, 1u);
}

TEST_F(ObjectTest, TypesWithoutACopyOrRemovalRaiseTypeErrorAndKeepTheHandle)
{
    Node plain(configuration, TgrNodeID);
    try {
        Object::copy(plain, configuration);
        FAIL() << "a plain node has no copy";
    } catch (const Object::TypeError& e) {
        EXPECT_STREQ(e.what(), "type error");
        EXPECT_STREQ(e.file, "qv/rovova/config/tqs/Object");
    }
    Object unknown(configuration, TgrRovovaBaseID);
    // Saved first to show that a type error, unlike a removal the store refuses, leaves the handle
    // as it was.
    const Guid id = unknown.getID();
    EXPECT_THROW(unknown.remove(), Object::TypeError);
    EXPECT_EQ(unknown.getID(), id);
    EXPECT_TRUE(exists(id));

    // A plain node can be removed with its children.
    Folder child = folder(u"child");
    plain.addChild(child);
    // Removal accepts a plain node although copying one raises TypeError, so the two operations do
    // not cover the same types.
    plain.remove();
    EXPECT_FALSE(exists(child.getID()));
}

TEST_F(ObjectTest, RemovingAContainerRemovesWhatItOwnsAndNothingElse)
{
    Project project(configuration);
    SerialPort port(configuration);
    ClassConfiguration setting(configuration);
    Process process(configuration);
    project.setSerialPorts({port});
    project.setClassConfigurations({setting});
    project.setProcesses({process});
    // The removal empties a temporary handle, so project itself still has the identifier that the
    // next check looks up.
    Object(project).remove();
    EXPECT_FALSE(exists(project.getID()));
    EXPECT_FALSE(exists(port.getID()));
    EXPECT_FALSE(exists(setting.getID()));
    EXPECT_TRUE(exists(process.getID())) << "a project lists its processes without owning them";

    Monad owner = monad(u"M");
    Connection connection = connect(owner, u"\\\\.\\a", u"\\\\.\\b");
    Folder top = folder(u"top");
    top.addChild(owner);
    // This completes the chain process, top, owner, connection; removal has to follow children and
    // then a monad's connections to reach the last one.
    process.addChild(top);
    Object handle(process);
    handle.remove();
    EXPECT_TRUE(handle.getID().isNull());
    // The original handles were not emptied, so their identifiers can still be looked up in the
    // store.
    for (const Object& gone : {Object(process), Object(top), Object(owner), Object(connection)})
        EXPECT_FALSE(exists(gone.getID()));
}

TEST_F(ObjectTest, CopiesAreNewObjectsOfTheSourcesType)
{
    Class source(configuration);
    source.setString06(u"name");
    source.setStringList07({u"a", u"b"});
    source.setString08(u"key");
    source.setNumber09(7);
    source.setString0A(u"description");
    const Object copied = Object::copy(source, configuration);
    EXPECT_EQ(copied.getType(), Object::k_Class);
    // A new identifier with equal fields shows a real copy; a second handle to the source would
    // have equal fields as well.
    EXPECT_NE(copied.getID(), source.getID());
    const Class copy(copied);
    EXPECT_EQ(copy.getString06(), u"name");
    EXPECT_EQ(copy.getStringList07(), (std::vector<qv::bxl::WideString>{u"a", u"b"}));
    EXPECT_EQ(copy.getString08(), u"key");
    EXPECT_EQ(copy.getNumber09(), 7u);
    EXPECT_EQ(copy.getString0A(), u"description");

    ClassConfiguration setting(configuration);
    setting.setName(u"Limits");
    setting.setValue(VarData(u"ten"));
    const ClassConfiguration settingCopy(Object::copy(setting, configuration));
    EXPECT_NE(settingCopy.getID(), setting.getID());
    EXPECT_EQ(settingCopy.getName(), u"Limits");
    EXPECT_EQ(settingCopy.getValue().unicodeString(), u"ten");
    // The source is read again because the copy must not take the value away from it.
    EXPECT_EQ(setting.getValue().unicodeString(), u"ten");
}
