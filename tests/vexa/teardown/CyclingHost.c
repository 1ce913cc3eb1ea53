/* A host that loads and unloads the driver again and again in one process, as a program that restarts it does. Each
 * time it opens an interface through its interface file, a session and a running ring, stores and lists interface
 * files, and unloads the driver with all of it still open. Usage: cycling-host PATH-OF-VEXA.OUT CYCLES
 * After each unload it counts the process's descriptors and threads and looks for the module in its address space.
 * The first unload sets the counts (the platform beneath the driver stays loaded, with what it opened); every later
 * one must end with the same counts (no more threads, once those that ended have left the list) and the module gone. It
 * prints "cycled N times" and exits 0 when all held, otherwise it names the first cycle that broke a rule and exits 1.
 */
#include "tests/support/ProcessCounts.h"
#include "tests/vexa/teardown/HostSupport.h"
#include "vexa/vexa.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum
{
    kRingBuffers = 3,
    kNameSize = 256,
};

/* Whether a mapping of the process names the module's file. */
static int IsMapped(const char* path)
{
    const char* name = strrchr(path, '/') != NULL ? strrchr(path, '/') + 1 : path;
    FILE* maps = fopen("/proc/self/maps", "r");
    if (maps == NULL)
        return -1;
    char line[4096];
    int found = 0;
    while (!found && fgets(line, sizeof line, maps) != NULL)
        found = strstr(line, name) != NULL;
    fclose(maps);
    return found;
}

/* One load, use and unload, everything left open. */
static int Cycle(const char* path)
{
    void* driver = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (driver == NULL)
        return Fail(path, dlerror());
    BIND(imgInterfaceOpen);
    BIND(imgSessionOpen);
    BIND(imgRingSetup);
    BIND(imgInterfaceQueryNames);
    BIND(qvvexauStoreInterfaceConfig);

    /* "img0" is found through its interface file, which the first open deploys. */
    uint32_t interfaceId = 0;
    CHECK(imgInterfaceOpen("img0", &interfaceId));
    CHECK(qvvexauStoreInterfaceConfig(interfaceId, "cycled.vif"));
    char name[kNameSize] = {0};
    CHECK(imgInterfaceQueryNames(0, name));
    uint32_t sessionId = 0;
    CHECK(imgSessionOpen(interfaceId, &sessionId));
    void* ring[kRingBuffers] = {NULL};
    CHECK(imgRingSetup(sessionId, kRingBuffers, ring, 0, 1));
    /* The look for the module after the unload has to be able to find it. */
    if (IsMapped(path) != 1)
        return Fail(path, "not found among the mappings while it is loaded");
    if (dlclose(driver) != 0)
        return Fail("dlclose", dlerror());
    return 0;
}

int main(int argc, char** argv)
{
    if (argc != 3)
        return Fail("usage", "cycling-host PATH CYCLES");
    const int cycles = atoi(argv[2]);
    int descriptors = -1, threads = -1;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        if (Cycle(argv[1]) != 0) {
            fprintf(stderr, "cycle %d failed\n", cycle);
            return 1;
        }
        const int nowDescriptors = CountEntries("/proc/self/fd");
        const int nowThreads = CountThreadsSettled(cycle == 1 ? INT_MAX : threads);
        if (nowDescriptors < 1 || nowThreads < 1)
            return Fail("/proc/self", "cannot be read");
        if (IsMapped(argv[1]) != 0) {
            fprintf(stderr, "cycle %d: the module is still mapped after it was unloaded\n", cycle);
            return 1;
        }
        if (cycle == 1) {
            descriptors = nowDescriptors;
            threads = nowThreads;
            printf("after the first unload: %d descriptors, %d threads\n", descriptors, threads);
        } else if (nowDescriptors != descriptors || nowThreads > threads) {
            fprintf(stderr, "cycle %d: %d descriptors and %d threads, %d and %d after the first\n", cycle,
                    nowDescriptors, nowThreads, descriptors, threads);
            return 1;
        } else if (nowThreads < threads) {
            /* One that was still leaving after the first unload. */
            threads = nowThreads;
        }
    }
    printf("cycled %d times\n", cycles);
    return 0;
}
