#include "qv/sarvoXT/qvsxtcor/protocol/TaskName.h"

#include "platform/os/Task.h"

namespace qv::sarvoXT::XTCore {

void nameCurrentTask(const char* name)
{
    objNameSet(taskIdSelf(), name);
}

} // namespace qv::sarvoXT::XTCore
