// How the core cancels the timers it has on its reactor.
#pragma once

namespace qv::sarvoXT::XTCore {

/// The `dont_call_handle_close` argument of the reactor's `cancel_timer`: a cancelled timer's handler is not closed,
/// since it lives on for its other timers and its input.
inline constexpr int k_DontCallHandleClose = 1;

} // namespace qv::sarvoXT::XTCore
