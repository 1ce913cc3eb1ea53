// The core's own hold of a service socket, counted apart from the holds of hosts.
#pragma once

#include "qv/sarvoXT/qvsxtcor/CoreHold.h"

namespace qv::sarvoXT::XTCore {

class SarvoXTSocket;

/// A core hold keeps the socket alive, but not its owner: once the last host hold has gone, the owner is let go of
/// whatever the core still holds (see `SarvoXTSocket::release`).
using SocketPtr = CoreHeld<SarvoXTSocket>;

} // namespace qv::sarvoXT::XTCore
