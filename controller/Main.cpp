// controller [--root DIR] [--check]: stands in for the controller's boot.
#include "controller/Controller.h"
#include "controller/StateFolder.h"
#include "platform/os/Signals.h"
#include "platform/util/ReplaceFile.h"
#include "platform/util/StateRoot.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

int main(int argc, char** argv)
try {
    CLI::App app("Loads the controller's modules, starts their hosts and serves until SIGINT or SIGTERM.");
    std::string root;
    bool check = false;
    app.add_option("--root", root, "the state folder, in place of $QV_ROOT");
    app.add_flag("--check", check, "unload again at once after starting; exit 1 unless every module started whole");
    CLI11_PARSE(app, argc, argv);

    // Before anything reads the state root, and before any task starts.
    if (!root.empty())
        util::SetStateRoot(root);
    os::TerminationSignals signals;
    const auto stateFolder = controller::TakeStateFolder(std::cerr);
    if (!stateFolder)
        return EXIT_FAILURE;
    std::cout << "controller: state in " << util::StateRoot().string() << std::endl;
    util::DiskRoot();
    // A write that was cut off between writing its side file and renaming it leaves the side file; one that another
    // process of this state folder is writing now stays.
    const util::SideFileSweep sweep = util::RemoveAbandonedSideFiles(util::StateRoot());
    if (sweep.removed != 0)
        std::cout << "controller: removed " << sweep.removed << " side files of writes that did not finish"
                  << std::endl;
    if (sweep.foreignFolder)
        std::cout << "controller: warning: " << (util::StateRoot() / util::kSideFileFolder).string()
                  << " was not made by the controller: nothing in it is removed, and side files are made beside their "
                     "targets, where no start removes one; move it away and the controller makes its own"
                  << std::endl;
    if (sweep.lockError)
        std::cout << "controller: warning: the side files in " << (util::StateRoot() / util::kSideFileFolder).string()
                  << " cannot be locked (" << sweep.lockError.message()
                  << "), so none is removed: a write under way cannot be told from one that was cut off" << std::endl;

    return controller::Run(
        check, [&] { return signals.Wait(); }, std::cout);
} catch (const std::exception& error) {
    std::cerr << "controller: stopped by an unexpected error: " << error.what() << std::endl;
    return EXIT_FAILURE;
}
