// The driver module loaded as the controller loads it, with the exports a benchmark uses bound by name.
#pragma once

#include "vexa/vexa.h"

#include "platform/os/Loader.h"
#include "platform/os/SymbolTable.h"

namespace bench {

template <typename Function>
Function* Bind(const char* name)
{
    char* value = nullptr;
    return symFindByName(sysSymTbl, name, &value, nullptr) == OK ? reinterpret_cast<Function*>(value) : nullptr;
}

#define BOUND(name) decltype(&::name) name = Bind<decltype(::name)>(#name)

/// Loaded for the whole run, as in a controller.
struct Driver
{
    MODULE_HANDLE module = VxLoadLibraryFromPath("/c/qv-rt/system/vexa.out", 0);
    BOUND(imgInterfaceOpen);
    BOUND(imgSessionOpen);
    BOUND(imgSetAttribute);
    BOUND(imgGetAttribute);
    BOUND(imgSessionGetBufferSize);
    BOUND(imgRingSetup);
    BOUND(imgSessionExamineBuffer2);
    BOUND(imgSessionReleaseBuffer);
    BOUND(imgSessionStopAcquisition);
    BOUND(imgClose);

    bool Usable() const { return module != 0 && imgClose != nullptr; }
};

#undef BOUND

} // namespace bench
