/*
 * Throws `OutOfRange` for `Vector::at`, from one function shared by all element types.
 */
#include "qv/bxl/Vector.h"

#include "qv/bxl/Exception.h"

namespace qv::bxl::detail {

void ThrowVectorOutOfRange()
{
    throw exception::OutOfRange("qv/bxl/Vector", 0);
}

} // namespace qv::bxl::detail
