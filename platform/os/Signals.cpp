/*
 * Blocks SIGINT and SIGTERM in the constructing thread, whose mask later threads inherit, then
 * collects them with sigwait.
 */
#include "platform/os/Signals.h"

#include <pthread.h>
#include <signal.h>

namespace os {
namespace {

sigset_t TerminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

TerminationSignals::TerminationSignals()
{
    const sigset_t set = TerminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

const char* TerminationSignals::Wait()
{
    const sigset_t set = TerminationSet();
    int received = 0;
    while (sigwait(&set, &received) != 0)
        continue;
    // The set holds two signals, so whatever is not SIGINT is SIGTERM.
    return received == SIGINT ? "SIGINT" : "SIGTERM";
}

} // namespace os
