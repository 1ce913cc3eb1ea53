// The controller's boot: loads the modules of the table, starts each one, and unloads them in reverse order.
#pragma once

#include "controller/ModuleTable.h"

#include <functional>
#include <ostream>
#include <span>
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
    /// start: that module is named with its status, and the modules started before it are unloaded again. A module
    /// that what the state folder holds kept from starting is named with its status and unloaded, and the others
    /// serve; one whose start-up exercise alone failed is named with that status and serves.
    bool Start();

    /// Stops and unloads the modules in reverse order.
    void Stop();

private:
    bool StartOne(const ModuleRow& row);

    struct Running
    {
        const ModuleRow* row;
        LoadedModule module;
    };

    std::span<const ModuleRow> m_rows;
    std::ostream& m_out;
    std::vector<Running> m_running;
};

/// The program: `controller [--check]` after its options are read. Returns the exit code.
int Run(bool check, const std::function<const char*()>& awaitStop, std::ostream& out);

} // namespace controller
