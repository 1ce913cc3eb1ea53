// The operations of board families that this driver does not drive. They keep their codes and argument lists so
// that the table stays complete; each answers 0 (false), reads none of its arguments and leaves the status as it was.
#include "vexa/source/Kernel/Interface/KernelOperations.h"

namespace Kernel::Imp {

#define VEXA_DEFINE_NOTHING(code, name, R, ...)                                                                        \
    R name(__VA_ARGS__ __VA_OPT__(, ) int32_t&)                                                                        \
    {                                                                                                                  \
        return R{};                                                                                                    \
    }
VEXA_OTHER_FAMILY_OPERATIONS(VEXA_DEFINE_NOTHING)
#undef VEXA_DEFINE_NOTHING

} // namespace Kernel::Imp
