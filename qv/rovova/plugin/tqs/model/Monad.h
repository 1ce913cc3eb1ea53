// A monad of the tag engine's tree: a node that the engine registers with a text, a value, its saved state and its
// connections. Tags and I/O servers are monads.
#pragma once

#include "qv/bxl/VarData.h"
#include "qv/rovova/plugin/tqs/model/Connection.h"
#include "qv/rovova/plugin/tqs/model/Node.h"

#include <vector>

namespace qv::tagger::config::tqs {

class Monad : public Node
{
public:
    explicit Monad(ItqsObject* object) : Node(object) {}
    explicit Monad(const ItqsObjectPtr& object) : Node(object) {}
    explicit Monad(Configuration& configuration);
    Monad(const Monad& other) = default;
    explicit Monad(const Object& object) : Node(object) {}
    Monad& operator=(const Monad& other) = default;

    /// "tag" for a tag.
    bxl::WideString getString0B() const;
    void setString0B(const bxl::WideString& text);
    VarData getVarData0D() const;
    void setVarData0D(const VarData& value);
    /// The state the engine saved.
    VarData getState() const;
    void setState(const VarData& state);
    std::vector<Connection> getConnections() const;
    void setConnections(const std::vector<Connection>& connections);

    /// Every connection, then the node with its children.
    void removeTree();
    /// The node, the text, new connections pointing at `destination`, the value and the state.
    static void copy(const Monad& source, Configuration& configuration, Monad& destination);
};

} // namespace qv::tagger::config::tqs
