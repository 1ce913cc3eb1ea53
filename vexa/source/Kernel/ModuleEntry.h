// The driver module's entry: load and unload in order, the detach of the client, and the teardown predicates.
#pragma once

#include <cstdint>

/// Events of the module entry.
enum VexaModuleEvent
{
    kModuleEventLoad = 0,
    kModuleEventUnload = 1,
    kModuleEventAttached = 2,
    kModuleEventDetach = 3,
};

/// The module entry, called by the module's own start-up and teardown with one of VexaModuleEvent; the status of the
/// event: 0, or the first error of a failed load. It is not exported: the package framework's record of the events
/// holds the only way in from outside.
int32_t kpMain(int32_t event);

/// True from the detach event on; never cleared.
bool IsDllUnloading();
/// Always false on this target: the controller's process never ends under the driver.
bool IsProcessTerminating();

/// The steps that the user side adds to load, unload and detach. The load runs the buffer manager's and then the
/// buffer-list container's start, the unload stops them in reverse order, and the detach closes every board before the
/// process's memory is released. The module's start-up gives every step and refuses to load when one is missing
/// (`MissingUserSideStep`); only a program that drives the kernel side alone leaves them out, and then they are
/// skipped.
struct UserSideSteps
{
    void (*startBufferManager)(int32_t& status) = nullptr;
    void (*startBufferListContainer)(int32_t& status) = nullptr;
    void (*stopBufferListContainer)() = nullptr;
    void (*stopBufferManager)() = nullptr;
    void (*closeAllBoards)() = nullptr;
};

/// The user side's steps, filled before the first event.
extern UserSideSteps userSideSteps;

/// The name of the first step of `userSideSteps` that is not given, or null when every one is.
const char* MissingUserSideStep();
