// The module's version block: name=value texts that the target's tools read from the loaded module.
#pragma once

namespace qv::sarvoXT::XTCore {

/// Nine texts and a null pointer.
const char* const* moduleVersionStrings();

} // namespace qv::sarvoXT::XTCore
