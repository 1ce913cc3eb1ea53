// All that a time source module sees of its host: the framework's source and engine, its settings and its sockets.
#pragma once

#include "hosts/timesync/ConfigUtil.h"
#include "hosts/timesync/DatagramSocket.h"
#include "hosts/timesync/TimeSource.h"
#include "hosts/timesync/TimingEngine.h"
