// The module loader. Modules are read from the modules folder, never from the disk: "/c/qv-rt/system/<name>.out" is
// <name>.out in $QV_MODULES, or else in the build's modules/ folder beside the platform library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

/// A module's handle: an id, never 0, that stays with the module while it is loaded.
using MODULE_HANDLE = uint32_t;

/// Loads the module, or counts one more load of a module that is loaded already, and runs its static constructors
/// on the first load. 0 when it cannot be loaded; os::LoadError says why. `options` must be 0.
MODULE_HANDLE VxLoadLibraryFromPath(const char* path, int options);

/// Counts one load less; the last one unloads the module, which runs its static destructors. ERROR for a handle
/// that is not loaded.
int VxFreeLibrary(MODULE_HANDLE handle, int options);

/// The forms in which callers find the two by name in the system symbol table.
using VxLoadLibraryFromPathFunction = MODULE_HANDLE (*)(const char*, int);
using VxFreeLibraryFunction = int (*)(MODULE_HANDLE, int);

namespace os {

std::filesystem::path ModuleFolder();

/// The host file of a module path; nothing for a path outside "/c/qv-rt/system" or below it.
std::optional<std::filesystem::path> ModuleHostPath(std::string_view controllerPath);

/// Why the last load on this thread failed.
std::string LoadError();

} // namespace os
