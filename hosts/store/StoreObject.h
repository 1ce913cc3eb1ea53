// The interfaces that a session hands out for its objects, their blobs, queries and enumerations. Each keeps its
// session alive and reads through it, so an object seen by two sessions shows each of them its own changes.
#pragma once

#include "hosts/store/StoreConfiguration.h"

namespace store {

/// A new object interface with one reference, for an object that exists in the session.
ItqsObject* NewObject(Configuration& session, const qv::bxl::Guid& id);

/// A query of the objects of a class, classes derived from it included.
IUnknown* NewQuery(const qv::bxl::Guid& classId);
/// The class of a query made by `NewQuery`; false for any other interface.
bool ClassOfQuery(IUnknown* query, qv::bxl::Guid& classId);

/// `failing`: every `Next` answers kFail and hands out nothing.
ItqsEnumID* NewEnumeration(std::vector<qv::bxl::Guid> ids, bool failing);

} // namespace store
