#include "qv/rovova/plugin/tqs/model/TreePath.h"

#include "qv/bxl/OperationExceptions.h"

#include <algorithm>
#include <vector>

namespace qv::tagger::config::tqs {

namespace {

constexpr const char* kSource = "qv/rovova/config/tqs/TreePath";

std::vector<bxl::Guid>& CurrentPath()
{
    thread_local std::vector<bxl::Guid> path;
    return path;
}

} // namespace

void ThrowReferenceCycle(const bxl::Guid& id)
{
    bxl::WideString text;
    id.toString(text);
    throw bxl::exception::InvalidOperation2(kSource, __LINE__,
                                            bxl::NarrowString("The store's references return to the object ") +
                                                bxl::NarrowString(text.c_str()));
}

TreePathStep::TreePathStep(const bxl::Guid& id)
{
    std::vector<bxl::Guid>& path = CurrentPath();
    if (std::find(path.begin(), path.end(), id) != path.end())
        ThrowReferenceCycle(id);
    path.push_back(id);
}

TreePathStep::~TreePathStep()
{
    // Steps end in the reverse order of their start, so this one is last.
    CurrentPath().pop_back();
}

} // namespace qv::tagger::config::tqs
