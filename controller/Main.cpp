// controller [--root DIR] [--check]: stands in for the controller's boot.
#include "controller/Controller.h"
#include "controller/StateFolder.h"
#include "platform/os/Signals.h"
#include "platform/util/ReplaceFile.h"
#include "platform/util/StateRoot.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

/// Says what the start's sweep of the side-file folders removed, and what it had to leave.
void ReportSweep(const util::SideFileSweep& sweep, std::ostream& out)
{
    if (sweep.removed != 0)
        out << "controller: removed " << sweep.removed << (sweep.removed == 1 ? " side file" : " side files")
            << " of writes that did not finish" << std::endl;
    for (const std::filesystem::path& folder : sweep.foreignFolders)
        out << "controller: warning: " << folder.string()
            << " was not made by the controller: nothing in it is removed, and side files are made beside their "
               "targets, where no start removes one; move it away and the controller makes its own"
            << std::endl;
    for (const util::SideFileSweep::Beside& beside : sweep.besideTargets) {
        out << "controller: warning: files named as side files lie beside their targets on the file system of "
            << beside.fileSystem.string()
            << ", which has no side-file folder of the controller's own, and are not removed, as they cannot be told "
               "from the user's files: "
            << (beside.cut ? "at least " : "") << beside.count << ", in ";
        for (size_t i = 0; i < beside.folders.size(); ++i)
            out << (i == 0 ? "" : ", ") << beside.folders[i].string();
        out << (beside.folders.size() < beside.folderCount ? ", …" : "") << std::endl;
    }
    if (sweep.lockError)
        out << "controller: warning: the side files in " << sweep.lockRefusedIn.string() << " cannot be locked ("
            << sweep.lockError.message()
            << "), so none is removed: a write under way cannot be told from one that was cut off" << std::endl;
}

} // namespace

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
    ReportSweep(sweep, std::cout);

    return controller::Run(
        check, [&] { return signals.Wait(); }, std::cout);
} catch (const std::exception& error) {
    std::cerr << "controller: stopped by an unexpected error: " << error.what() << std::endl;
    return EXIT_FAILURE;
}
