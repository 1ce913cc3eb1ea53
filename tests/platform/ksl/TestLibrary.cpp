// A module that the library tests load by address and look into.
#include "platform/util/Export.h"

extern "C" QV_EXPORT int ksl_test_answer()
{
    return 42;
}
