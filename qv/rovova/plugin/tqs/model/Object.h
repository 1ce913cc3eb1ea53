// A handle on one object of the configuration store: a counted reference to its interface and its identifier. Every
// class of the configuration model is such a handle with typed accessors; this one also knows an object's type, and
// copies and removes objects together with what they own.
#pragma once

#include "qv/rovova/config/tqs/ObjectType.h"
#include "qv/rovova/config/tqs/StoreInterfaces.h"
#include "qv/rovova/config/tqs/TQSException.h"

#include <cstdint>
#include <memory>

namespace qv::tagger::config::tqs {

class Configuration;

class Object
{
public:
    using TypeError = ObjectTypeError;

    using Type = ObjectType;
    using enum ObjectType;

    /// Takes a reference of its own and reads the identifier. A null object raises `InvalidArgument`, a store failure
    /// `TQSException`.
    explicit Object(ItqsObject* object);
    explicit Object(const ItqsObjectPtr& object) : Object(object.get()) {}
    /// Creates a store object of `classId` in the configuration, uncommitted.
    Object(Configuration& configuration, const bxl::Guid& classId);
    /// Refers to the same store object through a holder of its own.
    Object(const Object& other);
    ~Object();
    Object& operator=(const Object& other);
    void swap(Object& other) noexcept;

    /// By identifier only.
    friend bool operator==(const Object& a, const Object& b) { return a.m_id == b.m_id; }
    friend bool operator!=(const Object& a, const Object& b) { return !(a == b); }
    friend bool operator<(const Object& a, const Object& b) { return a.m_id < b.m_id; }

    /// What the typed property access takes; empty after `remove` or `removeFromStorage`.
    const ItqsObjectPtr& getInterface() const { return *m_interface; }
    /// The null GUID for an empty handle.
    const bxl::Guid& getID() const { return m_id; }

    /// Never raises a store failure: that reads as `k_StoreFailure`.
    Type getType() const;

    /// Reads `target`'s identifier again from its store object; the first step of every copy.
    static void readID(const Object& source, Configuration& configuration, Object& target);
    /// A new object of the source's type in the configuration, filled from the source with everything it owns.
    /// Raises `TypeError` for a type that has no copy, a plain node among them.
    static Object copy(const Object& source, Configuration& configuration);

    /// Removes the object and what it owns from the store, then empties the handle. Raises `TypeError`, and leaves
    /// the handle as it was, for a type that has no removal.
    void remove();
    /// Removes exactly this store object and empties the handle. A store that refuses is reported, not raised.
    void removeFromStorage();

private:
    void clear();

    std::unique_ptr<ItqsObjectPtr> m_interface;
    bxl::Guid m_id;
};

} // namespace qv::tagger::config::tqs
