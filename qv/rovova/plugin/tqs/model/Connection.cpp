/*
 * Keeps a connection's two addresses as text in the store, with a reference to the monad at its
 * head. Addresses are turned into text on writing and parsed again on each read, so a bad stored
 * text shows up at the getter.
 */
#include "qv/rovova/plugin/tqs/model/Connection.h"

#include "qv/rovova/config/tqs/PropertyAccess.h"
#include "qv/rovova/config/tqs/_GetReference.h"
#include "qv/rovova/plugin/tqs/model/ClassIds.h"
#include "qv/rovova/plugin/tqs/model/DirectAccess.h"
#include "qv/rovova/plugin/tqs/model/Monad.h"

namespace qv::tagger::config::tqs {

namespace {

constexpr const char* kSource = "qv/rovova/config/tqs/Connection";

namespace property {
constexpr uint32_t kURL06 = 0xB8C00006;
constexpr uint32_t kURL07 = 0xB8C00007;
constexpr uint32_t kMonad = 0x20C00008;
} // namespace property

} // namespace

Connection::Connection(Configuration& configuration) : Object(configuration, TgrConnectionID) {}

bxl::SarvoURL Connection::getURL06() const
{
    return bxl::SarvoURL(GetString(getInterface(), property::kURL06));
}

void Connection::setURL06(const bxl::SarvoURL& url)
{
    direct::SetString(*this, property::kURL06, url.toString(), {kSource, __LINE__});
}

bxl::SarvoURL Connection::getURL07() const
{
    return bxl::SarvoURL(GetString(getInterface(), property::kURL07));
}

void Connection::setURL07(const bxl::SarvoURL& url)
{
    direct::SetString(*this, property::kURL07, url.toString(), {kSource, __LINE__});
}

Monad Connection::getMonad() const
{
    return GetReference<Monad>(getInterface(), property::kMonad);
}

void Connection::setMonad(const Monad& monad)
{
    // Only this side of the link is written. The monad's own connection list is set apart, through
    // `Monad::setConnections`, and the two must be kept in step.
    direct::SetReference(*this, property::kMonad, &monad, {kSource, __LINE__});
}

void Connection::copy(const Connection& source, Configuration& configuration, Connection& destination)
{
    readID(source, configuration, destination);
    // Each address is parsed before it is written. If URL07 does not parse, neither address is
    // written; if only URL06 fails, the destination already has its URL07.
    destination.setURL07(source.getURL07());
    destination.setURL06(source.getURL06());
}

} // namespace qv::tagger::config::tqs
