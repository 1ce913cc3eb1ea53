// The system log. Each line goes to standard error and to $QV_ROOT/system.log.
#pragma once

/// Formats at once, so the arguments need to live only for the call, unlike a logger that formats later. Returns the
/// number of bytes logged, or -1 when the format fails.
[[gnu::format(printf, 1, 2)]] int logMsg(const char* format, ...);
