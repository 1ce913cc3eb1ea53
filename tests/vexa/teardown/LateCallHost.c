/* A host whose call reaches the driver after the driver's teardown, as a thread of a program that still runs while the
 * program ends does. Usage: late-call-host PATH-OF-VEXA.OUT CALL
 *   CALL: query-names (lists the interface files), open (opens an interface by name), close (closes an id)
 * The host uses the driver, then returns from main with the driver loaded. The driver's teardown runs at exit, and
 * after it a handler that the host registered before it loaded the driver makes the call twice, printing the status
 * of each. It prints "in use" once the driver is in use. */
#include "vexa/vexa.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum
{
    kNameSize = 256,
};

static void* driver = NULL;
static const char* lateCall = NULL;
static uint32_t interfaceId = 0;

static int Fail(const char* what, const char* why)
{
    fprintf(stderr, "%s: %s\n", what, why != NULL ? why : "not found");
    return 1;
}

static int32_t CallOnce(void)
{
    if (strcmp(lateCall, "query-names") == 0) {
        char name[kNameSize] = {0};
        return ((__typeof__(&imgInterfaceQueryNames))dlsym(driver, "imgInterfaceQueryNames"))(0, name);
    }
    if (strcmp(lateCall, "open") == 0) {
        uint32_t id = 0;
        return ((__typeof__(&imgInterfaceOpen))dlsym(driver, "imgInterfaceOpen"))("img0", &id);
    }
    return ((__typeof__(&imgClose))dlsym(driver, "imgClose"))(interfaceId, 1);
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
    if (strcmp(lateCall, "query-names") != 0 && strcmp(lateCall, "open") != 0 && strcmp(lateCall, "close") != 0)
        return Fail(lateCall, "no such call");
    if (atexit(CallLate) != 0)
        return Fail("atexit", "refused");
    driver = dlopen(argv[1], RTLD_NOW);
    if (driver == NULL)
        return Fail(argv[1], dlerror());
    typedef __typeof__(&imgInterfaceOpen) OpenFunction;
    typedef __typeof__(&imgInterfaceQueryNames) QueryNamesFunction;
    const OpenFunction open = (OpenFunction)dlsym(driver, "imgInterfaceOpen");
    const QueryNamesFunction queryNames = (QueryNamesFunction)dlsym(driver, "imgInterfaceQueryNames");
    if (open == NULL || queryNames == NULL || dlsym(driver, "imgClose") == NULL)
        return Fail("the driver's exports", dlerror());
    char name[kNameSize] = {0};
    if (open("img0", &interfaceId) != 0 || queryNames(0, name) != 0)
        return Fail("img0", "does not open or list");
    printf("in use\n");
    fflush(stdout);
    return 0;
}
