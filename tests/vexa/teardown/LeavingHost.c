/* A host that loads the driver, leaves something open and ends without closing it, as a program that crashes out or
 * forgets imgClose does. Usage: leaving-host PATH-OF-VEXA.OUT WHAT HOW
 *   WHAT: interface, session, closed-session (a session closed, its interface left open), ring (a running ring),
 *         pulse (a pulse started on a session), buffer-list (a list that no session holds), copy (a copy of a camera
 *         attribute's value that was never added), all (everything but the closed session)
 *   HOW:  return (from main, the module still loaded) or unload (dlclose first)
 * It prints "left open" once everything is in place; the exit code is 0 unless a call fails. */
#include "tests/vexa/teardown/HostSupport.h"
#include "vexa/vexa.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

enum
{
    kRingBuffers = 3,
};

static int Wants(const char* what, const char* part)
{
    return strcmp(what, part) == 0 || (strcmp(what, "all") == 0 && strcmp(part, "closed-session") != 0);
}

int main(int argc, char** argv)
{
    if (argc != 4)
        return Fail("usage", "leaving-host PATH WHAT HOW");
    const char* what = argv[2];
    const int unload = strcmp(argv[3], "unload") == 0;
    void* driver = dlopen(argv[1], RTLD_NOW);
    if (driver == NULL)
        return Fail(argv[1], dlerror());
    BIND(imgInterfaceOpen);
    BIND(imgSessionOpen);
    BIND(imgClose);
    BIND(imgRingSetup);
    BIND(imgPulseCreate2);
    BIND(imgPulseStart);
    BIND(imgCreateBufList);
    BIND(qvvexauChangeExecutionState);
    BIND(qvvexauCameraAttributeStringCreate);
    BIND(qvvexauCameraAttributeStringCreateValue);
    BIND(qvvexauCameraAttributeStringCopyValue);

    uint32_t interfaceId = 0;
    CHECK(imgInterfaceOpen("boardIndex:0", &interfaceId));
    uint32_t sessionId = 0;
    if (strcmp(what, "interface") != 0)
        CHECK(imgSessionOpen(interfaceId, &sessionId));
    if (Wants(what, "closed-session"))
        CHECK(imgClose(sessionId, 1));
    if (Wants(what, "copy")) {
        /* The camera model is edited only while the unit is preinitialized, before the ring runs. */
        uint32_t attributeId = 0, valueId = 0, copyHandle = 0;
        CHECK(qvvexauChangeExecutionState(sessionId, kImgStatePreinitialized));
        CHECK(qvvexauCameraAttributeStringCreate(sessionId, "Mode", &attributeId));
        CHECK(qvvexauCameraAttributeStringCreateValue(sessionId, attributeId, "High", &valueId));
        CHECK(qvvexauCameraAttributeStringCopyValue(sessionId, valueId, &copyHandle));
    }
    if (Wants(what, "ring")) {
        void* ring[kRingBuffers] = {NULL};
        CHECK(imgRingSetup(sessionId, kRingBuffers, ring, 0, 1));
    }
    if (Wants(what, "pulse")) {
        uint32_t pulseId = 0;
        CHECK(imgPulseCreate2(kImgTimebase50MHz, 10, 10, kImgSignalStatus, 16, 0, kImgSignalIsoOut, 0, 0, 2, &pulseId));
        CHECK(imgPulseStart(pulseId, sessionId));
    }
    if (Wants(what, "buffer-list")) {
        uint32_t listId = 0;
        CHECK(imgCreateBufList(2, &listId));
    }
    printf("left open\n");
    fflush(stdout);
    if (unload && dlclose(driver) != 0)
        return Fail("dlclose", dlerror());
    return 0;
}
