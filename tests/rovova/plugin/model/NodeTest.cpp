// The node tree: paths, look-ups by name, children and parents, deep copies, and cycles in stored references.
#include "ModelFixture.h"

#include "qv/bxl/OperationExceptions.h"
#include "qv/rovova/plugin/tqs/model/ClassIds.h"

using namespace qv::tagger::config::tqs;
using qv::bxl::WideString;

namespace {

using NodeTest = test::ModelTest;

// Keeps the order of the nodes, so comparing the result checks their order as well as their names.
std::vector<WideString> Names(const std::vector<Node>& nodes)
{
    std::vector<WideString> names;
    for (const Node& node : nodes)
        names.push_back(node.getName());
    return names;
}

} // namespace

// The path is found by climbing from the leaf through its parents, so it depends on addChild
// setting the child's parent and not just the list of children.
TEST_F(NodeTest, URLsRunFromTheRootDownListingEachNodeOnce)
{
    Process process(configuration);
    process.setName(u"Line1");
    Folder area = folder(u"Area");
    Monad tag = monad(u"Speed");
    process.addChild(area);
    area.addChild(tag);

    const qv::bxl::SarvoURL url = tag.getURL();
    EXPECT_EQ(url.type(), qv::bxl::SarvoURL::k_localMachine);
    // The leading machine part is held as the type and not counted as an element: Line1 is at 0,
    // Area at 1 and Speed at 2.
    ASSERT_EQ(url.size(), 3u);
    EXPECT_EQ(url.at(0).text(), u"Line1");
    EXPECT_EQ(url.at(2).text(), u"Speed");
    EXPECT_EQ(url.toString(), u"\\\\.\\Line1\\Area\\Speed");
    EXPECT_EQ(process.getURL().toString(), u"\\\\.\\Line1");
    // The name is simply appended to the folder's own path; no child called Next exists.
    EXPECT_EQ(area.getChildURL(u"Next").toString(), u"\\\\.\\Line1\\Area\\Next");
}

TEST_F(NodeTest, ChildrenAreFoundByWholeNameWithoutCaseFirstInStoredOrder)
{
    Folder parent = folder(u"P");
    Folder first = folder(u"Pump");
    Folder second = folder(u"pump");
    Folder longer = folder(u"Pumps");
    // The longer name is stored first, so a look-up that matched on the beginning of a name would
    // return Pumps instead of Pump.
    parent.addChildren({longer, first, second});
    EXPECT_EQ(Names(parent.getChildren()), (std::vector<WideString>{u"Pumps", u"Pump", u"pump"}));
    for (const Node& child : parent.getChildren())
        EXPECT_EQ(child.getParent(), parent);

    // Pump and pump both match when case is ignored, and the one stored earlier wins.
    EXPECT_EQ(parent.findChild(u"PUMP"), first);
    EXPECT_TRUE(parent.hasChild(u"pumps"));
    EXPECT_FALSE(parent.hasChild(u"Pum"));
    try {
        // A missing child makes hasChild answer false but findChild raise, so callers that expect
        // a miss should ask hasChild first.
        parent.findChild(u"Valve");
        FAIL() << "no such child";
    } catch (const qv::bxl::exception::NonexistentException2& e) {
        EXPECT_STREQ(e.what(), "The object does not exist: Child node");
    }
    // A node without a parent raises NotFound and does not return an empty node.
    EXPECT_THROW(parent.getParent(), qv::bxl::exception::NotFound);
}

TEST_F(NodeTest, RemovingANodeThatIsNotAChildLeavesItsRealParent)
{
    Folder owner = folder(u"Owner");
    Folder other = folder(u"Other");
    Folder child = folder(u"Child");
    Folder orphan = folder(u"Orphan");
    owner.addChild(child);
    other.addChild(folder(u"Kept"));

    // Removal may clear the child's parent only if it is the node being asked. Clearing it
    // regardless would leave the child listed by Owner but pointing at nothing.
    other.removeChild(child);
    EXPECT_EQ(child.getParent(), owner) << "the child still belongs to its owner";
    EXPECT_EQ(Names(other.getChildren()), (std::vector<WideString>{u"Kept"}));
    // Neither listed by Other nor pointing at it, the orphan passes through without an error or a
    // change.
    other.removeChild(orphan);
    EXPECT_THROW(orphan.getParent(), qv::bxl::exception::NotFound);

    owner.removeChild(child);
    EXPECT_TRUE(owner.getChildren().empty());
    EXPECT_THROW(child.getParent(), qv::bxl::exception::NotFound);

    // A node that points at this parent without being listed is let go as well.
    child.setParent(owner);
    // The list of children and the parent reference are stored separately, so the parent has to be
    // checked even when the list holds no match.
    owner.removeChild(child);
    EXPECT_THROW(child.getParent(), qv::bxl::exception::NotFound);
    EXPECT_TRUE(exists(child.getID())) << "removing a child never removes the object";
}

TEST_F(NodeTest, FolderCopiesDuplicateTheSubtreeAndRepointIt)
{
    Folder source = folder(u"Source");
    source.setString06(u"second text");
    source.setACL(qv::security::ACL(true, false));
    Folder inner = folder(u"Inner");
    Monad tag = monad(u"Tag");
    tag.setString0B(u"tag");
    tag.setVarData0D(VarData(u"value"));
    tag.setState(VarData(u"state"));
    Connection connection = connect(tag, u"\\\\.\\server\\a", u"\\\\.\\server\\b");
    source.addChild(inner);
    inner.addChild(tag);

    // The generic copy returns a plain Object; wrapping it in a Folder gives access to the
    // folder's own fields.
    const Folder copy(Object::copy(source, configuration));
    EXPECT_EQ(copy.getType(), Object::k_Folder);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy.getName(), u"Source");
    EXPECT_EQ(copy.getString06(), u"second text");
    EXPECT_TRUE(copy.getACL().getDenyOnUnresolvedHost());

    const std::vector<Node> children = copy.getChildren();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_NE(children[0], inner);
    // Each copied child must point at the copied parent. Otherwise climbing from the copy, as
    // getURL does, would lead into the source tree.
    EXPECT_EQ(children[0].getParent(), copy);
    const std::vector<Node> grandchildren = children[0].getChildren();
    ASSERT_EQ(grandchildren.size(), 1u);
    const Monad tagCopy(grandchildren[0]);
    EXPECT_NE(tagCopy, tag);
    EXPECT_EQ(tagCopy.getType(), Object::k_Monad);
    EXPECT_EQ(tagCopy.getParent(), children[0]);
    EXPECT_EQ(tagCopy.getString0B(), u"tag");
    EXPECT_EQ(tagCopy.getVarData0D().unicodeString(), u"value");
    EXPECT_EQ(tagCopy.getState().unicodeString(), u"state");
    const std::vector<Connection> connections = tagCopy.getConnections();
    // A connection is linked both ways, listed by its monad and pointing back at it, so the copy
    // has to renew both links.
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_NE(connections[0], connection);
    EXPECT_EQ(connections[0].getMonad(), tagCopy) << "the new connection belongs to the new monad";
    EXPECT_EQ(connections[0].getURL06().toString(), u"\\\\.\\server\\a");
    EXPECT_EQ(connections[0].getURL07().toString(), u"\\\\.\\server\\b");

    // The source is as it was.
    EXPECT_EQ(Names(source.getChildren()), (std::vector<WideString>{u"Inner"}));
    EXPECT_EQ(inner.getChildren().front(), tag);
    EXPECT_EQ(tag.getConnections().front(), connection);
    EXPECT_EQ(connection.getMonad(), tag);
}

TEST_F(NodeTest, StoredCyclesEndEveryWalkWithAnError)
{
    // A parent chain that comes back: A's parent is B and B's parent is A.
    Folder a = folder(u"A");
    Folder b = folder(u"B");
    // setParent and setChildren each write one side of the relation, which is what lets a test
    // build a cycle. The parent side is walked by getURL, the child side by copying and removal.
    a.setParent(b);
    b.setParent(a);
    // The climb goes from A to B and back to A; without a check it would never reach a root.
    EXPECT_THROW(a.getURL(), qv::bxl::exception::InvalidOperation2);

    // A child chain that comes back: C lists D and D lists C.
    Folder c = folder(u"C");
    Folder d = folder(u"D");
    c.setChildren({d});
    d.setChildren({c});
    EXPECT_THROW(Object::copy(c, configuration), qv::bxl::exception::InvalidOperation2);
    try {
        Object(c).remove();
        FAIL() << "the removal of a cycle ends";
    } catch (const qv::bxl::exception::InvalidOperation2& e) {
        // Position 0 means that the message starts with this text; what follows it is left open.
        EXPECT_EQ(qv::bxl::NarrowString(e.what()).find("Invalid operation: "), 0u);
    }

    // The same node under two parents is no cycle.
    Folder top = folder(u"Top");
    Folder left = folder(u"Left");
    Folder right = folder(u"Right");
    Folder shared = folder(u"Shared");
    // Shared is reached as top, left, shared and again as top, right, shared. A check that refused
    // every node it had met before would wrongly report a cycle here, so only a node that comes
    // back on its own path may count.
    top.setChildren({left, right});
    left.setChildren({shared});
    right.setChildren({shared});
    const Folder copy(Object::copy(top, configuration));
    ASSERT_EQ(copy.getChildren().size(), 2u);
    EXPECT_EQ(Names(copy.getChildren()[1].getChildren()), (std::vector<WideString>{u"Shared"}));
    // Removal comes to Shared through both folders, and the second arrival must not raise.
    EXPECT_NO_THROW(Object(top).remove());
    EXPECT_FALSE(exists(shared.getID()));
}
