// The controller's boot: loads the modules of the table, starts each one, and unloads them in reverse order.
#pragma once

#include "controller/ModuleTable.h"

#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace controller {

class Controller
{
public:
    /// Reports to `out`, one line per event.
    Controller(std::span<const ModuleRow> modules, std::ostream& out);
    /// Unloads what is still loaded.
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    /// Loads and starts every module that is in the modules folder, in table order. False when one fails to load or
    /// start: that module is named with its status, the modules started before it are unloaded again, and a last
    /// line names it, why it failed and every module that this start unloaded again or did not start. A module that
    /// what the state folder holds kept from starting is named with its status and unloaded, and the others serve;
    /// one whose start-up exercise alone failed is named with that status and serves.
    bool Start();

    /// The rows of the last start that did not start whole or do not serve, in table order, each with its reason: the
    /// one that failed, those that do not serve, those whose start-up exercise failed, those skipped, which are named
    /// with what they lack, and those not started after a failure: "vexa (not in the modules folder)", "velnor (needs
    /// qvdhvxts.out)", "vexacfgs (failed: port 7750 is in use)", "qvsxtcor (not started, as vexacfgs failed)", and,
    /// before it, those that started and were unloaded again for it: "vexa (unloaded again, as vexacfgs failed)".
    std::span<const std::string> NotWhole() const { return m_notWhole; }

    /// The readers of the settings files that no row of the table that is all there reads: those of a module that
    /// the build is without, and of one that is not in the modules folder or lacks what it needs.
    std::vector<os::SettingsReader> AbsentSettingsReaders() const;

    /// How many modules the last start left serving.
    size_t Served() const { return m_served; }

    /// Stops and unloads the modules in reverse order.
    void Stop();

private:
    /// False when the row failed so that the controller does not start; `reason` then says why.
    bool StartOne(const ModuleRow& row, std::string& reason);
    /// Names, where their rows stand, the modules that started before `failed` and are unloaded again for it.
    void NoteUnloadedAgain(const ModuleRow& failed);
    /// Whether the row's module and those it needs are in the modules folder; if not, says so and notes it.
    bool AllThere(const ModuleRow& row);

    struct Running
    {
        const ModuleRow* row;
        LoadedModule module;
    };

    std::span<const ModuleRow> m_rows;
    std::ostream& m_out;
    std::vector<Running> m_running;
    std::vector<std::string> m_notWhole;
    size_t m_served = 0;
};

/// The program: `controller [--check]` after its options are read. Returns the exit code: 1 when a module fails to
/// start, and with `check` also when one did not start whole or is not there; the check then closes on a line that
/// names them, each with its reason, and a check that passes on a line that says how many modules served.
int Run(bool check, const std::function<const char*()>& awaitStop, std::ostream& out);

} // namespace controller
