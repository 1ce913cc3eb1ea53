// One connection of a monad in the store: two item addresses, kept as text, and the monad that owns it.
#pragma once

#include "qv/bxl/SarvoURL.h"
#include "qv/rovova/plugin/tqs/model/Object.h"

namespace qv::tagger::config::tqs {

class Monad;

class Connection : public Object
{
public:
    explicit Connection(ItqsObject* object) : Object(object) {}
    explicit Connection(const ItqsObjectPtr& object) : Object(object) {}
    explicit Connection(Configuration& configuration);
    Connection(const Connection& other) = default;
    explicit Connection(const Object& object) : Object(object) {}
    Connection& operator=(const Connection& other) = default;

    /// A stored text that is no address raises `SyntaxError`.
    bxl::SarvoURL getURL06() const;
    /// Stores the address's text form.
    void setURL06(const bxl::SarvoURL& url);
    bxl::SarvoURL getURL07() const;
    void setURL07(const bxl::SarvoURL& url);
    /// Raises `NotFound` when no monad is referenced.
    Monad getMonad() const;
    void setMonad(const Monad& monad);

    /// Both addresses; the owning monad's copy sets the monad reference.
    static void copy(const Connection& source, Configuration& configuration, Connection& destination);
};

} // namespace qv::tagger::config::tqs
