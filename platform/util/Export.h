// Marks what may be seen from outside a module; everything else in it is hidden.
#pragma once

#define QV_EXPORT __attribute__((visibility("default")))
