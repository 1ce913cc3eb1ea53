/* The public header must stay valid C. */
#include "vexa/vexa.h"

#include <stddef.h>

/* The exports' own function types, as a C caller that binds them by name would spell them. */
typedef int32_t (*SetAttribute2Function)(uint32_t, uint32_t, ...);
typedef int32_t (*AcquireFunction)(uint32_t, uint32_t, VexaSignalCallback);

static uint32_t CountSignals(uint32_t sessionId, int32_t status, uint32_t signal, void* userData)
{
    (void)sessionId;
    (void)status;
    (void)signal;
    return userData != NULL;
}

int32_t vexaPublicHeaderCheck(void)
{
    ConfigurationInfo info = {sizeof(ConfigurationInfo)};
    VexaRect area = {0, 640, 0, 480, 640, 480};
    VexaAttributeKey key = {kImgTypeRect, kAttrAcqWindowRect};
    WB_GRImage image = {NULL, NULL};
    VexaPGStartArguments block = {{0}};
    /* Not evaluated: no export is referenced. */
    int32_t typesMatch =
        _Generic(&imgSetAttribute2, SetAttribute2Function : 1) + _Generic(&imgSessionAcquire, AcquireFunction : 1);
    VexaSignalCallback callback = &CountSignals;
    const VexaLightingRecord* record = NULL;
    VexaWideChar wide = 0;
    (void)callback;
    (void)record;
    return (int32_t)info.structSize + kErrOutOfMemory + kAttrBoardType + area.right + (int32_t)key.id +
           (int32_t)(image.name == NULL) + (int32_t)block.words[0] + (int32_t)wide + kImgSignalStatus +
           kImgStateRunning + (int32_t)sizeof(uintptr_t) + typesMatch;
}
