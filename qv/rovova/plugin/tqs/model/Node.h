// A node of the tag engine's tree in the store: folders, processes and monads are nodes. A node has a name, an access
// list, a parent and children, and knows its path.
#pragma once

#include "qv/bxl/SarvoURL.h"
#include "qv/rovova/plugin/tqs/model/Object.h"
#include "qv/security/ACL.h"

#include <vector>

namespace qv::tagger::config::tqs {

class Node : public Object
{
public:
    explicit Node(ItqsObject* object) : Object(object) {}
    explicit Node(const ItqsObjectPtr& object) : Object(object) {}
    /// Creates a store object of `classId`, which the derived classes choose.
    Node(Configuration& configuration, const bxl::Guid& classId) : Object(configuration, classId) {}
    Node(const Node& other) = default;
    /// No type check: callers that need one ask `getType` first.
    explicit Node(const Object& object) : Object(object) {}
    Node& operator=(const Node& other) = default;

    bxl::WideString getName() const;
    void setName(const bxl::WideString& name);
    bxl::WideString getString06() const;
    void setString06(const bxl::WideString& text);
    security::ACL getACL() const;
    void setACL(const security::ACL& acl);
    /// In stored order.
    std::vector<Node> getChildren() const;
    void setChildren(const std::vector<Node>& children);
    /// Raises `NotFound` for a node without a parent.
    Node getParent() const;
    void setParent(const Node& parent);
    void clearParent();

    /// The first child of that name, letters compared without case; `NonexistentException2` when there is none.
    Node findChild(const bxl::WideString& name) const;
    bool hasChild(const bxl::WideString& name) const;
    /// The array is written before the child's parent reference.
    void addChild(const Node& child);
    void addChildren(const std::vector<Node>& children);
    /// Takes the child out of the array. Its parent reference is emptied only when it pointed to this node, so a node
    /// that is not a child keeps its real parent.
    void removeChild(const Node& child);
    /// Every child through `Object::remove`, then this node.
    void removeTree();

    /// The local-machine path from the root down to this node, each node once. A parent chain that returns to a node
    /// on it raises `InvalidOperation2`.
    bxl::SarvoURL getURL() const;
    /// `getURL` with `name` as one more element.
    bxl::SarvoURL getChildURL(const bxl::WideString& name) const;

    /// Name, second text, a new copy of every child re-parented to `destination`, then the access list. Also the copy
    /// of a folder.
    static void copy(const Node& source, Configuration& configuration, Node& destination);
};

/// A node that only groups other nodes.
class Folder : public Node
{
public:
    explicit Folder(ItqsObject* object) : Node(object) {}
    explicit Folder(const ItqsObjectPtr& object) : Node(object) {}
    explicit Folder(Configuration& configuration);
    Folder(const Folder& other) = default;
    explicit Folder(const Object& object) : Node(object) {}
    Folder& operator=(const Folder& other) = default;
};

} // namespace qv::tagger::config::tqs
