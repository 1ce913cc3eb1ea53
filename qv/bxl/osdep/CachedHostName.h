// The local host's name, fetched on first use and kept while the module is loaded.
#pragma once

#include "qv/bxl/StringBase.h"

namespace qv::bxl::osdep {

/// Empty when network interface 2 has no address.
const WideString& GetCachedHostName();

} // namespace qv::bxl::osdep
