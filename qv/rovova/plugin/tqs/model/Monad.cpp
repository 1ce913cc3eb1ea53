/*
 * Adds a monad's text, value, saved state and connections to what a node already stores. The base
 * `Node` calls handle the tree part, and the methods here wrap them for copying and removal. A
 * connection is linked from both sides, by the monad's list and by its own monad reference, and
 * the copy sets both.
 */
#include "qv/rovova/plugin/tqs/model/Monad.h"

#include "qv/rovova/config/tqs/GetReferenceArray.h"
#include "qv/rovova/config/tqs/PropertyAccess.h"
#include "qv/rovova/config/tqs/_SetReferenceArray.h"
#include "qv/rovova/plugin/tqs/model/ClassIds.h"
#include "qv/rovova/plugin/tqs/model/CopyEach.h"
#include "qv/rovova/plugin/tqs/model/DirectAccess.h"

namespace qv::tagger::config::tqs {

namespace {

constexpr const char* kSource = "qv/rovova/config/tqs/Monad";

namespace property {
// These ids apply to the same store object as those in Node.cpp, so they must differ from the
// node's, which run up to 0xE2C0000A.
constexpr uint32_t kString0B = 0xB8C0000B;
constexpr uint32_t kConnections = 0xEEC0000C;
constexpr uint32_t kVarData0D = 0xE2C0000D;
constexpr uint32_t kState = 0xE2C0000E;
} // namespace property

} // namespace

Monad::Monad(Configuration& configuration) : Node(configuration, TgrMonadID) {}

bxl::WideString Monad::getString0B() const
{
    return GetString(getInterface(), property::kString0B);
}

void Monad::setString0B(const bxl::WideString& text)
{
    direct::SetString(*this, property::kString0B, text, {kSource, __LINE__});
}

VarData Monad::getVarData0D() const
{
    return GetVarData(getInterface(), property::kVarData0D);
}

void Monad::setVarData0D(const VarData& value)
{
    SetVarData(getInterface(), property::kVarData0D, value);
}

VarData Monad::getState() const
{
    return GetVarData(getInterface(), property::kState);
}

void Monad::setState(const VarData& state)
{
    SetVarData(getInterface(), property::kState, state);
}

std::vector<Connection> Monad::getConnections() const
{
    return ReadReferenceArray<Connection>(getInterface(), TgrConnectionID, property::kConnections);
}

void Monad::setConnections(const std::vector<Connection>& connections)
{
    // Writes the list only. The connections' references to this monad are the caller's task, as in
    // `copy` below.
    SetReferenceArray(getInterface(), property::kConnections, connections);
}

void Monad::removeTree()
{
    // Connections go first because their list is read from this monad's store object, which
    // `Node::removeTree` removes.
    for (Connection connection : getConnections())
        connection.remove();
    Node::removeTree();
}

void Monad::copy(const Monad& source, Configuration& configuration, Monad& destination)
{
    Node::copy(source, configuration, destination);
    destination.setString0B(source.getString0B());
    // With two source connections, two new ones are made, each pointed at `destination` as it is
    // made, and the list is then set in the same order. The source's connections are not shared.
    const std::vector<Connection> connections = CopyEach(
        source.getConnections(), configuration, [&](Connection& connection) { connection.setMonad(destination); });
    destination.setConnections(connections);
    destination.setVarData0D(source.getVarData0D());
    destination.setState(source.getState());
}

} // namespace qv::tagger::config::tqs
