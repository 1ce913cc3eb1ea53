// The objects on the path of a walk through the store's object graph, so that a reference chain that comes back to
// an object already on the path ends the walk with an error instead of running forever. One path per thread: a walk
// runs on the thread that uses its configuration.
#pragma once

#include "qv/bxl/Guid.h"

namespace qv::tagger::config::tqs {

/// Raises the `InvalidOperation2` of a reference chain that came back to `id`.
[[noreturn]] void ThrowReferenceCycle(const bxl::Guid& id);

/// Puts one object on the current path for its scope. An object that is on the path already raises
/// `InvalidOperation2`, and nothing is added. A shared sub-tree reached twice from different parents is no cycle.
class TreePathStep
{
public:
    explicit TreePathStep(const bxl::Guid& id);
    ~TreePathStep();
    TreePathStep(const TreePathStep&) = delete;
    TreePathStep& operator=(const TreePathStep&) = delete;
};

} // namespace qv::tagger::config::tqs
