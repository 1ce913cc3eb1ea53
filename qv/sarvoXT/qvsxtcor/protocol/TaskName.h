// Names the calling thread for the controller's task list; each thread of the core does so first.
#pragma once

namespace qv::sarvoXT::XTCore {

inline constexpr const char k_TraceLoggingThreadName[] = "QVSXTCOR TraceLogging Thread";
inline constexpr const char k_TracePruningThreadName[] = "QVSXTCOR Trace Logger Pruning Thread";
inline constexpr const char k_ReactorThreadName[] = "QVSXTCOR Reactor Thread";
inline constexpr const char k_AuthenticationThreadName[] = "QVSXTCOR User Authentication Thread";

/// A refusal by the system leaves the old name; nothing is reported.
void nameCurrentTask(const char* name);

} // namespace qv::sarvoXT::XTCore
