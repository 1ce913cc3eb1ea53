// A core in a process of its own, for tests that need a peer beyond their own process: it serves "echo/test" on
// the port of its argument until SIGTERM, and says "listening" once it does.
#include "CoreFixture.h"

#include "tests/support/Environment.h"

#include <csignal>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    // Blocked before the core's threads exist, so that they inherit the mask and the signal is waited for here.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    const test::TemporaryRoot root;
    int received = 0;
    {
        fixture::Core core(fixture::CoreOptions{.portBase = uint16_t(std::stoi(argv[1]))});
        if (!core.manager().listening())
            return 1;
        std::printf("listening\n");
        std::fflush(stdout);
        sigwait(&signals, &received);
    }
    return 0;
}
