/* The exports that every loaded host of the driver binds, those of a session that acquires into a list of buffers it
 * made, and the declaration of a host's bindings, in a form that the C and the C++ hosts both compile. A host names
 * the exports it binds as
 *     #define EXPORTS(X) LIST_SESSION_EXPORTS(X) X(imgSnap) ...
 * declares them with EXPORTS(DECLARE_EXPORT) before it includes HostChecks.h, and binds them with
 * EXPORTS(BIND_EXPORT). */
#pragma once

#include "vexa/vexa.h"

#define LIST_SESSION_EXPORTS(X)                                                                                        \
    X(imgInterfaceOpen)                                                                                                \
    X(imgSessionOpen)                                                                                                  \
    X(imgClose)                                                                                                        \
    X(imgCreateBuffer)                                                                                                 \
    X(imgDisposeBuffer)                                                                                                \
    X(imgCreateBufList)                                                                                                \
    X(imgDisposeBufList)                                                                                               \
    X(imgSetBufferElement2)                                                                                            \
    X(imgGetBufferElement)                                                                                             \
    X(imgSessionConfigure)                                                                                             \
    X(imgSessionStartAcquisition)                                                                                      \
    X(imgSessionStopAcquisition)                                                                                       \
    X(imgSessionExamineBuffer2)                                                                                        \
    X(imgSessionReleaseBuffer)

/* Declares p_name, the host's binding of the export, null until the host binds it. */
#define DECLARE_EXPORT(name) static __typeof__(&name) p_##name;
