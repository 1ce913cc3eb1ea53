// A module with its own copy of the support library, whose one export throws the library's exceptions.
#include "platform/util/Export.h"
#include "qv/bxl/Exception.h"

extern "C" QV_EXPORT void qv_bxl_test_Throw(int which)
{
    if (which == 0)
        throw qv::bxl::exception::DeserializationError("qv/bxl/little_endian", 128);
    throw qv::bxl::osdep::PosixError("gone", 2);
}
