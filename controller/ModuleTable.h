// The modules that the controller loads, in load order, and how it starts and exercises each one. A module that a
// later step builds gets its row here.
#pragma once

#include "platform/ksl/Package.h"
#include "platform/os/Loader.h"
#include "platform/os/SettingsFile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace controller {

/// A module as its row sees it once it is loaded.
struct LoadedModule
{
    std::string_view name;
    MODULE_HANDLE handle;
    /// The entry point that the module's own start-up handed to the package framework, or null. A module entered
    /// through its static constructors does not export its entry.
    tKPMainEntryPoint entryPoint = nullptr;

    /// An export of the module (or any name of the system table), or null.
    void* Find(const char* symbol) const;
};

/// Which step of a module's start a status belongs to.
enum class Step
{
    /// The module's host starting it: a module that fails here does not serve, and the controller does not start.
    Start,
    /// The module's host starting it, stopped by what the state folder holds (a full disk, a store that cannot be
    /// read): that module does not serve, and the others do, so that what stopped it can be mended through them.
    StartOnTheState,
    /// The exercise of a module that has started: a report, so the module serves even when it failed.
    Exercise,
};

/// What starting a module came to: a status (0 for success; otherwise an error, in the module's own codes, which are
/// negative for most modules and positive for the network variables), the line that says what it did and which port
/// it serves, and the step that the status belongs to.
struct Outcome
{
    int32_t status;
    std::string line;
    Step step = Step::Start;
};

struct ModuleRow
{
    std::string_view name; ///< the module is "/c/qv-rt/system/<name>.out"
    /// Starts the module's host and exercises the module once through its export.
    Outcome (*start)(const LoadedModule& module);
    /// Stops what start started; runs before the module is unloaded. May be null.
    void (*stop)(const LoadedModule& module);
    /// The modules that this one reaches at run time (their names without ".out"): without any of them in the modules
    /// folder this row is skipped too, naming what it lacks.
    std::array<std::string_view, 2> needs = {};
    /// The settings that this module alone reads, where a controller may be without it.
    std::optional<os::SettingsReader> reads = std::nullopt;
};

std::span<const ModuleRow> ModuleTable();

/// The entry point of the first load event that the package framework logged after its first `eventsBefore` events:
/// what a module loaded since then handed over, or null.
tKPMainEntryPoint EntryPointLoggedSince(size_t eventsBefore);

} // namespace controller
