// The driver loaded as the controller loads it, with its exports bound by name from the system symbol table.
#pragma once

#include "vexa/vexa.h"

#include "platform/os/Loader.h"
#include "platform/os/SymbolTable.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace loaded {

/// The driver module as the controller names it.
inline constexpr const char* kModulePath = "/c/qv-rt/system/vexa.out";

/// The sensor of the board model and the byte it writes at column x, line y of frame n.
inline constexpr uint32_t kColumns = 640;
inline constexpr uint32_t kLines = 480;
inline constexpr uint32_t kFrameBytes = kColumns * kLines;
constexpr uint8_t ModelPixel(uint32_t x, uint32_t y, uint32_t frame)
{
    return static_cast<uint8_t>(x + 3 * y + 7 * frame);
}

/// The export of that name in the loaded module, of the type of the declaration in the public header.
template <typename Function>
Function* Bind(const char* name)
{
    char* value = nullptr;
    if (symFindByName(sysSymTbl, name, &value, nullptr) != OK)
        return nullptr;
    return reinterpret_cast<Function*>(value);
}

#define LOADED_EXPORT(name) decltype(&::name) name = loaded::Bind<decltype(::name)>(#name)

/// The module, loaded once for the test program as the controller loads it once, with every export a test uses as a
/// member. Each test closes what it opens.
class Driver
{
    // Loaded before the members below bind the exports.
    MODULE_HANDLE m_module;

public:
    Driver() : m_module(Module()) {}
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    static MODULE_HANDLE Module()
    {
        static const MODULE_HANDLE module = VxLoadLibraryFromPath(kModulePath, 0);
        return module;
    }

    bool Loaded() const { return m_module != 0; }

    LOADED_EXPORT(imgInterfaceOpen);
    LOADED_EXPORT(imgSessionOpen);
    LOADED_EXPORT(imgClose);
    LOADED_EXPORT(imgSnap);
    LOADED_EXPORT(imgCreateBuffer);
    LOADED_EXPORT(imgDisposeBuffer);
    LOADED_EXPORT(imgSessionSaveBufferEx);
    LOADED_EXPORT(imgSnapArea);
    LOADED_EXPORT(imgRingSetup);
    LOADED_EXPORT(imgSequenceSetup);
    LOADED_EXPORT(imgSessionGetBufferSize);
    LOADED_EXPORT(imgSessionExamineBuffer2);
    LOADED_EXPORT(imgSessionReleaseBuffer);
    LOADED_EXPORT(imgSessionStartAcquisition);
    LOADED_EXPORT(imgSessionStopAcquisition);
    LOADED_EXPORT(imgSessionWaitSignal);
    LOADED_EXPORT(imgSessionCopyBufferByNumber);
    LOADED_EXPORT(imgSessionWaitBuffer);
    LOADED_EXPORT(imgSessionGetLostFramesList);
    LOADED_EXPORT(imgGetAttribute);
    LOADED_EXPORT(imgSetAttribute);
    LOADED_EXPORT(imgSetAttribute2);
    LOADED_EXPORT(qvvexauWriteAttributes);
    LOADED_EXPORT(qvvexauReadAttributes);
    LOADED_EXPORT(qvvexauChangeExecutionState);
    LOADED_EXPORT(qvvexauValidate);
    LOADED_EXPORT(imgCreateBufList);
    LOADED_EXPORT(imgDisposeBufList);
    LOADED_EXPORT(imgSessionConfigure);
    LOADED_EXPORT(imgSessionAcquire);
    LOADED_EXPORT(imgSessionTriggerConfigure2);
    LOADED_EXPORT(imgSessionTriggerClear);
    LOADED_EXPORT(imgSessionWaitSignal2);
    LOADED_EXPORT(imgSessionWaitSignalAsync);
    LOADED_EXPORT(imgSetBufferElement2);
    LOADED_EXPORT(imgSessionTriggerDrive2);
    LOADED_EXPORT(imgSessionFitROI);
};

#undef LOADED_EXPORT

} // namespace loaded
