/* A public header that reaches into the build's own folders, which an outside program does not have. */
#ifndef VEXA_NEEDS_THE_BUILD_H
#define VEXA_NEEDS_THE_BUILD_H

#include "platform/ksl/Status.h"

#endif
