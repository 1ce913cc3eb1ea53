/* A host whose call reaches the driver after the driver's teardown, as a thread of a program that still runs while the
 * program ends does. Usage: late-call-host PATH-OF-VEXA.OUT CALL
 *   CALL: names (lists the interface files), open (opens an interface by name), close (closes an id),
 *         buffer (makes a buffer of no session), list (makes a buffer list)
 * The host uses the driver, then returns from main with the driver loaded. The driver's teardown runs at exit, and
 * after it a handler that the host registered before it loaded the driver makes the call twice, printing the status
 * of each. It prints "in use" once the driver is in use. */
#include "tests/vexa/teardown/HostSupport.h"
#include "vexa/vexa.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum
{
    kNameSize = 256,
};

static const char* lateCall = NULL;
static uint32_t interfaceId = 0;
/* The exports, bound while the driver is in use. */
static __typeof__(&imgInterfaceQueryNames) lateQueryNames = NULL;
static __typeof__(&imgInterfaceOpen) lateOpen = NULL;
static __typeof__(&imgClose) lateClose = NULL;
static __typeof__(&imgCreateBuffer) lateCreateBuffer = NULL;
static __typeof__(&imgCreateBufList) lateCreateBufList = NULL;

static int32_t CallOnce(void)
{
    if (strcmp(lateCall, "names") == 0) {
        char name[kNameSize] = {0};
        return lateQueryNames(0, name);
    }
    if (strcmp(lateCall, "open") == 0) {
        uint32_t id = 0;
        return lateOpen("img0", &id);
    }
    if (strcmp(lateCall, "buffer") == 0) {
        void* buffer = NULL;
        return lateCreateBuffer(0, 0, 64, &buffer);
    }
    if (strcmp(lateCall, "list") == 0) {
        uint32_t id = 0;
        return lateCreateBufList(1, &id);
    }
    return lateClose(interfaceId, 1);
}

/* Runs at exit, after the driver's own teardown: it was registered before the driver was loaded. */
static void CallLate(void)
{
    for (int call = 1; call <= 2; ++call) {
        const int32_t status = CallOnce();
        printf("late call %d: 0x%08X\n", call, (unsigned)status);
        fflush(stdout);
    }
}

int main(int argc, char** argv)
{
    if (argc != 3)
        return Fail("usage", "late-call-host PATH CALL");
    lateCall = argv[2];
    const char* const calls[] = {"names", "open", "close", "buffer", "list"};
    int known = 0;
    for (size_t i = 0; i < sizeof calls / sizeof calls[0]; ++i)
        known |= strcmp(lateCall, calls[i]) == 0;
    if (!known)
        return Fail(lateCall, "no such call");
    if (atexit(CallLate) != 0)
        return Fail("atexit", "refused");
    void* driver = dlopen(argv[1], RTLD_NOW);
    if (driver == NULL)
        return Fail(argv[1], dlerror());
    BIND(imgInterfaceOpen);
    BIND(imgInterfaceQueryNames);
    BIND(imgClose);
    lateQueryNames = imgInterfaceQueryNames;
    lateOpen = imgInterfaceOpen;
    lateClose = imgClose;
    BIND(imgCreateBuffer);
    BIND(imgCreateBufList);
    lateCreateBuffer = imgCreateBuffer;
    lateCreateBufList = imgCreateBufList;
    char name[kNameSize] = {0};
    CHECK(imgInterfaceOpen("img0", &interfaceId));
    CHECK(imgInterfaceQueryNames(0, name));
    printf("in use\n");
    fflush(stdout);
    return 0;
}
