// The signals that end a program: SIGINT and SIGTERM, waited for instead of handled.
#pragma once

namespace os {

/// Holds SIGINT and SIGTERM back from the calling thread and from every thread it starts afterwards, so that Wait
/// receives them wherever they are sent. Make it before any task starts.
class TerminationSignals
{
public:
    TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    /// Blocks until one of them arrives; returns its name, "SIGINT" or "SIGTERM".
    const char* Wait();
};

} // namespace os
