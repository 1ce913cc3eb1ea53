#include "qv/rovova/plugin/tqs/model/TreePath.h"

#include "qv/bxl/OperationExceptions.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace qv::tagger::config::tqs {

namespace {

constexpr const char* kSource = "qv/rovova/config/tqs/TreePath";

/// The paths of the walks under way, one per thread. They live in the module's own data, not in thread-local
/// storage, so nothing of the module stays in a thread once the module is unloaded; a path leaves with its last step.
struct Paths
{
    std::mutex lock;
    std::map<std::thread::id, std::vector<bxl::Guid>> byThread;
};

Paths& WalksUnderWay()
{
    static Paths paths;
    return paths;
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
    Paths& paths = WalksUnderWay();
    std::unique_lock guard(paths.lock);
    std::vector<bxl::Guid>& path = paths.byThread[std::this_thread::get_id()];
    if (std::find(path.begin(), path.end(), id) != path.end()) {
        guard.unlock();
        ThrowReferenceCycle(id);
    }
    path.push_back(id);
}

TreePathStep::~TreePathStep()
{
    Paths& paths = WalksUnderWay();
    std::lock_guard guard(paths.lock);
    const auto path = paths.byThread.find(std::this_thread::get_id());
    // Steps end in the reverse order of their start, so this one is last.
    path->second.pop_back();
    if (path->second.empty())
        paths.byThread.erase(path);
}

} // namespace qv::tagger::config::tqs
