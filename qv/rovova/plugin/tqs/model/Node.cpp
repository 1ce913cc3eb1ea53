/*
 * Stores the tag tree as two-way links: a node lists its children and each child refers to its
 * parent. The methods that add, remove and copy children update both sides, while `setChildren`,
 * `setParent` and `clearParent` write one side only. Paths are built by following parent
 * references upwards, and removal and copying work downwards through the child lists. Since stored
 * references can form a loop, the walk upwards records the ids it has met.
 */
#include "qv/rovova/plugin/tqs/model/Node.h"

#include "qv/bxl/OperationExceptions.h"
#include "qv/rovova/config/tqs/GetReferenceArray.h"
#include "qv/rovova/config/tqs/PropertyAccess.h"
#include "qv/rovova/config/tqs/_GetReference.h"
#include "qv/rovova/config/tqs/_SetReferenceArray.h"
#include "qv/rovova/plugin/tqs/model/ClassIds.h"
#include "qv/rovova/plugin/tqs/model/CopyEach.h"
#include "qv/rovova/plugin/tqs/model/DirectAccess.h"
#include "qv/rovova/plugin/tqs/model/TreePath.h"

#include <algorithm>
#include <optional>
#include <set>

namespace qv::tagger::config::tqs {

namespace {

constexpr const char* kSource = "qv/rovova/config/tqs/Node";
constexpr char16_t kSeparator = u'\\';

namespace property {
constexpr uint32_t kString06 = 0xB8C00006;
constexpr uint32_t kParent = 0x20C00007;
constexpr uint32_t kChildren = 0xEEC00008;
constexpr uint32_t kName = 0xB8C00009;
constexpr uint32_t kACL = 0xE2C0000A;
} // namespace property

} // namespace

bxl::WideString Node::getName() const
{
    return GetString(getInterface(), property::kName);
}

void Node::setName(const bxl::WideString& name)
{
    direct::SetString(*this, property::kName, name, {kSource, __LINE__});
}

bxl::WideString Node::getString06() const
{
    return GetString(getInterface(), property::kString06);
}

void Node::setString06(const bxl::WideString& text)
{
    direct::SetString(*this, property::kString06, text, {kSource, __LINE__});
}

security::ACL Node::getACL() const
{
    return GetACL(getInterface(), property::kACL);
}

void Node::setACL(const security::ACL& acl)
{
    SetACL(getInterface(), property::kACL, acl);
}

std::vector<Node> Node::getChildren() const
{
    return ReadReferenceArray<Node>(getInterface(), TgrNodeID, property::kChildren);
}

void Node::setChildren(const std::vector<Node>& children)
{
    SetReferenceArray(getInterface(), property::kChildren, children);
}

Node Node::getParent() const
{
    return GetReference<Node>(getInterface(), property::kParent);
}

void Node::setParent(const Node& parent)
{
    direct::SetReference(*this, property::kParent, &parent, {kSource, __LINE__});
}

void Node::clearParent()
{
    direct::SetReference(*this, property::kParent, nullptr, {kSource, __LINE__});
}

Node Node::findChild(const bxl::WideString& name) const
{
    for (const Node& child : getChildren()) {
        // Names are read from the store child by child, and the first match in stored order wins.
        if (child.getName() == name)
            return child;
    }
    throw bxl::exception::NonexistentException2(kSource, __LINE__, "Child node");
}

bool Node::hasChild(const bxl::WideString& name) const
{
    try {
        findChild(name);
        return true;
    } catch (const bxl::exception::NonexistentException&) {
        // Only the "no such child" answer becomes false; other failures, such as a store error,
        // pass on to the caller.
        return false;
    }
}

void Node::addChild(const Node& child)
{
    addChildren({child});
}

void Node::addChildren(const std::vector<Node>& added)
{
    std::vector<Node> children = getChildren();
    children.reserve(children.size() + added.size());
    // New children go to the end, so the existing order is kept. A node moved from another parent
    // must be taken out of that parent's list by the caller, as only this list and the child's own
    // reference change here.
    children.insert(children.end(), added.begin(), added.end());
    setChildren(children);
    for (Node child : added)
        child.setParent(*this);
}

void Node::removeChild(const Node& child)
{
    std::vector<Node> children = getChildren();
    const auto found = std::find(children.begin(), children.end(), child);
    const bool listed = found != children.end();
    if (listed)
        children.erase(found);
    setChildren(children);

    // A node that was not listed here may have a parent of its own, which must keep it.
    Node removed(child);
    if (!listed) {
        try {
            // Example: X is not in this list. If its parent is Y, it keeps Y; if its parent is
            // this node, the one-sided link is cleared below.
            if (removed.getParent() != *this)
                return;
        } catch (const bxl::exception::NotFound&) {
            // No parent is set, so there is nothing to clear.
            return;
        }
    }
    removed.clearParent();
}

void Node::removeTree()
{
    // Held until the function returns, so the step covers the removal of the children too.
    const TreePathStep step(getID());
    // The children are read and removed while this object still exists, since their list is stored
    // in it. The parent's list is not touched here.
    for (Node child : getChildren())
        child.remove();
    removeFromStorage();
}

bxl::SarvoURL Node::getURL() const
{
    // This node first, then each parent up to the root, each once.
    std::vector<Node> path{*this};
    // Starts with this node's own id, so a loop leading back to it is caught. With A under B and B
    // under A, the walk from A adds B, then meets A again and raises; without the set it would
    // never end.
    std::set<bxl::Guid> seen{getID()};
    for (;;) {
        std::optional<Node> parent;
        try {
            parent.emplace(path.back().getParent());
        } catch (const bxl::exception::NotFound&) {
            // A missing parent is the normal end of the walk: the last node in `path` is the root.
            break;
        }
        if (!seen.insert(parent->getID()).second)
            ThrowReferenceCycle(parent->getID());
        path.push_back(*parent);
    }

    bxl::SarvoURL url;
    url.setType(bxl::SarvoURL::k_localMachine);
    // The path was collected from the leaf up and is read backwards. For C under B under root A it
    // holds C, B, A, and the address gets the elements A, B, C.
    for (auto node = path.rbegin(); node != path.rend(); ++node)
        url.append(bxl::SarvoURL::Element(kSeparator, node->getName()));
    return url;
}

bxl::SarvoURL Node::getChildURL(const bxl::WideString& name) const
{
    // The child is not looked up, so this also gives the address for a name that no child has yet.
    bxl::SarvoURL url = getURL();
    url.append(bxl::SarvoURL::Element(kSeparator, name));
    return url;
}

void Node::copy(const Node& source, Configuration& configuration, Node& destination)
{
    const TreePathStep step(source.getID());
    readID(source, configuration, destination);
    destination.setName(source.getName());
    destination.setString06(source.getString06());
    // Each copied child is pointed at `destination` as it is made, and the list is written once
    // all of them exist. The parent of `destination` itself is not set here; whoever asked for the
    // copy links it, as this lambda does for the children.
    const std::vector<Node> children =
        CopyEach(source.getChildren(), configuration, [&](Node& child) { child.setParent(destination); });
    destination.setChildren(children);
    destination.setACL(source.getACL());
}

Folder::Folder(Configuration& configuration) : Node(configuration, TgrFolderID) {}

} // namespace qv::tagger::config::tqs
