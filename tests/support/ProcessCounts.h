/* The process's descriptors and threads, as the hosts of the load and unload cycles count them after each unload.
 * Plain C, for the C hosts and the C++ ones alike. */
#ifndef TESTS_SUPPORT_PROCESS_COUNTS_H
#define TESTS_SUPPORT_PROCESS_COUNTS_H

#include <dirent.h>
#include <limits.h>
#include <string.h>
#include <time.h>

enum
{
    /* How long a thread that has ended may still be listed: a task's thread leaves after the unload has returned,
     * and the kernel drops its entry after a join has returned, which under load can take a while. */
    kThreadGoneMs = 2000,
};

/* The entries of a /proc folder, without "." and ".." and the listing's own descriptor; -1 when it cannot be read. */
static inline int CountEntries(const char* folder)
{
    DIR* dir = opendir(folder);
    if (dir == NULL)
        return -1;
    int count = 0;
    for (struct dirent* entry = readdir(dir); entry != NULL; entry = readdir(dir))
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            ++count;
    closedir(dir);
    return strcmp(folder, "/proc/self/fd") == 0 ? count - 1 : count;
}

/* The process's threads, once there are at most `expected` or `kThreadGoneMs` have passed; INT_MAX waits for none. */
static inline int CountThreadsSettled(int expected)
{
    const struct timespec step = {0, 1000000};
    int threads = CountEntries("/proc/self/task");
    for (int waited = 0; threads > expected && waited < kThreadGoneMs; ++waited) {
        nanosleep(&step, NULL);
        threads = CountEntries("/proc/self/task");
    }
    return threads;
}

#endif
