/* Opens the first board, snaps one image and runs a short ring of four buffers, examining eight images as they
 * arrive. The driver module is bound by name, as any program that loads it does. Whatever fails, what was opened is
 * closed again before the program ends. Usage: snap [path of vexa.out] */
#include "vexa/vexa.h"

#include <dlfcn.h>
#include <stdio.h>

/* A local of the export's own type, bound to the loaded driver's export of the same name. */
#define BIND(name)                                                                                                     \
    typedef __typeof__(&name) name##Function;                                                                          \
    name##Function name = (name##Function)dlsym(driver, #name);                                                        \
    if (name == NULL) {                                                                                                \
        dlclose(driver);                                                                                               \
        return Fail(#name, dlerror());                                                                                 \
    }

/* Leaves through `label` when the call fails. */
#define CHECK(call, label)                                                                                             \
    do {                                                                                                               \
        int32_t status_ = (call);                                                                                      \
        if (status_ < 0) {                                                                                             \
            fprintf(stderr, "%s failed: 0x%08X\n", #call, (unsigned)status_);                                          \
            goto label;                                                                                                \
        }                                                                                                              \
    } while (0)

enum
{
    kRingBuffers = 4,
    kImagesExamined = 8,
};

static int Fail(const char* what, const char* why)
{
    fprintf(stderr, "%s: %s\n", what, why != NULL ? why : "not found");
    return 1;
}

int main(int argc, char** argv)
{
    void* driver = dlopen(argc > 1 ? argv[1] : "modules/vexa.out", RTLD_NOW);
    if (driver == NULL)
        return Fail("vexa.out", dlerror());
    BIND(imgInterfaceOpen);
    BIND(imgSessionOpen);
    BIND(imgSessionGetBufferSize);
    BIND(imgSnap);
    BIND(imgRingSetup);
    BIND(imgSessionExamineBuffer2);
    BIND(imgSessionReleaseBuffer);
    BIND(imgSessionStopAcquisition);
    BIND(imgClose);

    int result = 1;
    uint32_t interfaceId = 0;
    uint32_t sessionId = 0;
    uint32_t size = 0;
    CHECK(imgInterfaceOpen("boardIndex:0", &interfaceId), done);
    CHECK(imgSessionOpen(interfaceId, &sessionId), close_interface);
    CHECK(imgSessionGetBufferSize(sessionId, &size), close_session);

    void* image = NULL;
    CHECK(imgSnap(sessionId, &image), close_session);
    printf("snapped %u bytes, first pixel %u\n", (unsigned)size, (unsigned)*(const uint8_t*)image);

    void* ring[kRingBuffers] = {NULL};
    CHECK(imgRingSetup(sessionId, kRingBuffers, ring, 0, 1), close_session);
    uint32_t wanted = 0;
    for (int examined = 0; examined < kImagesExamined; ++examined) {
        uint32_t number = 0;
        void* address = NULL;
        CHECK(imgSessionExamineBuffer2(sessionId, wanted, &number, &address), stop);
        printf("image %u in buffer %p, first pixel %u\n", (unsigned)number, address, (unsigned)*(uint8_t*)address);
        CHECK(imgSessionReleaseBuffer(sessionId), stop);
        /* A slow reader gets a later image, never an earlier one. */
        if (number < wanted) {
            Fail("examine", "an image arrived out of order");
            goto stop;
        }
        wanted = number + 1;
    }
    result = 0;

stop:
    if (imgSessionStopAcquisition(sessionId) < 0)
        result = 1;
close_session:
    if (imgClose(sessionId, 0) < 0)
        result = 1;
close_interface:
    if (imgClose(interfaceId, 1) < 0)
        result = 1;
done:
    /* The module stays loaded until the process ends, as it does in a controller. */
    return result;
}
