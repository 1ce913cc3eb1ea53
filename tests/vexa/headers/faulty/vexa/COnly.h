/* A public header that a C++ program cannot read: a parameter takes the name of a C++ keyword. */
#ifndef VEXA_C_ONLY_H
#define VEXA_C_ONLY_H

#include <stdint.h>

int32_t vexaFaultyRename(const char* old, const char* new);

#endif
