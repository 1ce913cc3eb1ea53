// A module that opens a socket itself instead of through the platform.
#include "platform/util/Export.h"

#include <sys/socket.h>

extern "C" QV_EXPORT int boundary_entry()
{
    return ::socket(AF_INET, SOCK_STREAM, 0);
}
