// The module's one options object.
#include "qv/sarvoXT/qvsxtcor/protocol/Options.h"

#include <ace/Null_Mutex.h>
#include <ace/Singleton.h>

namespace qv::sarvoXT::XTCore {

Options::Options()
{
    loadFile();
}

Options* Options::instance()
{
    return ACE_Singleton<Options, ACE_Null_Mutex>::instance();
}

} // namespace qv::sarvoXT::XTCore
