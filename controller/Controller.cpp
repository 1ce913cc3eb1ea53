#include "controller/Controller.h"

#include "hosts/timesync/ConfigUtil.h"
#include "platform/ksl/Package.h"
#include "platform/os/Kernel.h"
#include "platform/os/Loader.h"
#include "platform/os/Network.h"
#include "platform/os/PlatformSettings.h"
#include "platform/util/Text.h"
#include "qv/bxl/osdep/INIFileManager.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace controller {
namespace {

constexpr int kExitFailure = 1;
constexpr const char* kSystemFolder = "/c/qv-rt/system/";
constexpr const char* kModuleExtension = ".out";

/// The status of a module that the loader refused.
constexpr int32_t kLoadFailed = ERROR;

/// A status in decimal, and in hexadecimal too where it is one of the 32-bit codes of the modules.
std::string StatusText(int32_t status)
{
    constexpr int32_t kSmallestPlatformCode = -100000;
    std::string text = std::to_string(status);
    if (status < kSmallestPlatformCode) {
        char hexadecimal[16];
        std::snprintf(hexadecimal, sizeof hexadecimal, " (0x%08X)", static_cast<uint32_t>(status));
        text += hexadecimal;
    }
    return text;
}

bool InModulesFolder(std::string_view name)
{
    const auto file = os::ModuleHostPath(kSystemFolder + std::string(name) + kModuleExtension);
    std::error_code error;
    return file && std::filesystem::exists(*file, error);
}

/// The modules that the row's module needs, or those that they need in turn, that are not in the modules folder. A
/// module that is a row of its own loads what it needs in turn: the configuration server loads the driver, which
/// loads the image services.
std::vector<std::string_view> MissingNeeds(std::span<const ModuleRow> rows, const ModuleRow& row)
{
    std::vector<std::string_view> missing;
    const auto lookFor = [&](const auto& self, const ModuleRow& needing) -> void {
        for (const std::string_view needed : needing.needs) {
            if (needed.empty() || std::find(missing.begin(), missing.end(), needed) != missing.end())
                continue;
            if (!InModulesFolder(needed)) {
                missing.push_back(needed);
                continue;
            }
            for (const ModuleRow& other : rows)
                if (other.name == needed)
                    self(self, other);
        }
    };
    lookFor(lookFor, row);
    return missing;
}

/// What keeps platform.ini from being read, naming its line. The stand-ins would each take a broken file their own way
/// (the boards keep their defaults, the RPC service does not listen, the network calls fail), so the controller does
/// not start on one.
std::optional<std::string> UnreadableSettings()
{
    try {
        os::PlatformSettings();
        os::CheckNetworkSettings();
    } catch (const os::SettingsError& error) {
        return error.what();
    }
    return std::nullopt;
}

} // namespace

Controller::Controller(std::span<const ModuleRow> modules, std::ostream& out) : m_rows(modules), m_out(out) {}

Controller::~Controller()
{
    Stop();
}

bool Controller::Start()
{
    m_notWhole.clear();
    m_served = 0;
    for (auto row = m_rows.begin(); row != m_rows.end(); ++row) {
        std::string reason;
        if (StartOne(*row, reason))
            continue;
        std::vector<std::string_view> unloaded;
        for (auto running = m_running.rbegin(); running != m_running.rend(); ++running)
            unloaded.push_back(running->module.name);
        NoteUnloadedAgain(*row);
        std::vector<std::string_view> notStarted;
        for (auto later = std::next(row); later != m_rows.end(); ++later) {
            notStarted.push_back(later->name);
            m_notWhole.push_back(std::string(later->name) + " (not started, as " + std::string(row->name) + " failed)");
        }
        Stop();
        m_out << "controller: " << row->name << " failed (" << reason << "), so the controller does not start";
        if (!unloaded.empty())
            m_out << ": " << util::Listed(unloaded) << (unloaded.size() == 1 ? " was" : " were") << " unloaded again";
        if (!notStarted.empty())
            m_out << (unloaded.empty() ? ": " : ", and ") << util::Listed(notStarted)
                  << (notStarted.size() == 1 ? " was" : " were") << " not started";
        m_out << std::endl;
        return false;
    }
    m_served = m_running.size();
    return true;
}

std::vector<os::SettingsReader> Controller::AbsentSettingsReaders() const
{
    std::vector<os::SettingsReader> absent;
    for (const os::SettingsReader reader : os::kSettingsReaders)
        if (std::ranges::none_of(m_rows, [&](const ModuleRow& row) {
                return row.reads == reader && InModulesFolder(row.name) && MissingNeeds(m_rows, row).empty();
            }))
            absent.push_back(reader);
    return absent;
}

bool Controller::AllThere(const ModuleRow& row)
{
    const auto folder = [] {
        const std::filesystem::path modules = os::ModuleFolder();
        std::error_code error;
        if (std::filesystem::is_directory(modules, error))
            return modules.string();
        return modules.string() +
               (std::filesystem::exists(modules, error) ? ", which is not a folder" : ", which does not exist");
    };
    if (!InModulesFolder(row.name)) {
        m_notWhole.push_back(std::string(row.name) + " (not in the modules folder)");
        m_out << row.name << ": not in the modules folder " << folder() << ", skipped" << std::endl;
        return false;
    }
    const std::vector<std::string_view> missing = MissingNeeds(m_rows, row);
    std::vector<std::string> files;
    for (const std::string_view needed : missing)
        files.push_back(std::string(needed) + kModuleExtension);
    const std::string lacking = util::Listed(std::vector<std::string_view>(files.begin(), files.end()));
    const size_t lacks = missing.size();
    if (lacks == 0)
        return true;
    m_notWhole.push_back(std::string(row.name) + " (needs " + lacking + ")");
    m_out << row.name << ": needs " << lacking << (lacks == 1 ? ", which is" : ", which are")
          << " not in the modules folder " << folder() << ", skipped" << std::endl;
    return false;
}

void Controller::NoteUnloadedAgain(const ModuleRow& failed)
{
    // m_notWhole holds the rows before the failed one in table order, and the failed one last; a row that started is
    // added where it stands unless it is named already (its exercise failed).
    const auto isAbout = [](const std::string& entry, std::string_view name) {
        return entry.starts_with(name) && entry.compare(name.size(), 2, " (") == 0;
    };
    std::vector<std::string> notWhole;
    auto noted = m_notWhole.begin();
    for (const ModuleRow& row : m_rows) {
        if (&row == &failed)
            break;
        if (noted != m_notWhole.end() && isAbout(*noted, row.name))
            notWhole.push_back(std::move(*noted++));
        else if (std::ranges::any_of(m_running, [&](const Running& running) { return running.row == &row; }))
            notWhole.push_back(std::string(row.name) + " (unloaded again, as " + std::string(failed.name) + " failed)");
    }
    notWhole.insert(notWhole.end(), std::make_move_iterator(noted), std::make_move_iterator(m_notWhole.end()));
    m_notWhole = std::move(notWhole);
}

bool Controller::StartOne(const ModuleRow& row, std::string& reason)
{
    // A plain start serves with the others; a check fails on the row.
    if (!AllThere(row))
        return true;
    const std::string path = kSystemFolder + std::string(row.name) + kModuleExtension;

    const size_t failuresBefore = ksl::GetPackageLoadFailures().size();
    const size_t eventsBefore = ksl::GetPackageEvents().size();
    const MODULE_HANDLE handle = VxLoadLibraryFromPath(path.c_str(), 0);
    if (handle == 0) {
        reason = "could not be loaded: " + os::LoadError();
        m_notWhole.push_back(std::string(row.name) + " (failed: " + reason + ")");
        m_out << row.name << ": failed with status " << StatusText(kLoadFailed) << ": " << os::LoadError() << std::endl;
        return false;
    }
    // A module that starts itself from its static constructors reports a failed start to the package framework.
    const auto failures = ksl::GetPackageLoadFailures();
    if (failures.size() > failuresBefore) {
        reason = "its start was reported as failed";
        m_notWhole.push_back(std::string(row.name) + " (failed: " + reason + ")");
        m_out << row.name << ": failed with status " << StatusText(failures[failuresBefore].status)
              << ": its start was reported as failed" << std::endl;
        VxFreeLibrary(handle, 0);
        return false;
    }
    const LoadedModule module{row.name, handle, EntryPointLoggedSince(eventsBefore)};
    const Outcome outcome = row.start(module);
    if (outcome.status != 0 && outcome.step != Step::Exercise) {
        const bool othersServe = outcome.step == Step::StartOnTheState;
        reason = outcome.line;
        m_notWhole.push_back(std::string(row.name) + (othersServe ? " (does not serve: " : " (failed: ") + reason +
                             ")");
        m_out << row.name << ": failed with status " << StatusText(outcome.status)
              << (othersServe ? " and does not serve, the other modules do: " : ": ") << outcome.line << std::endl;
        VxFreeLibrary(handle, 0);
        return othersServe;
    }
    m_running.push_back({&row, module});
    // What a failed exercise met (a setting, a full disk) is mended remotely, through the modules that serve.
    if (outcome.status != 0) {
        m_notWhole.push_back(std::string(row.name) + " (start-up exercise failed: " + outcome.line + ")");
        m_out << row.name << ": started, but its start-up exercise failed with status " << StatusText(outcome.status)
              << ": " << outcome.line << std::endl;
        return true;
    }
    m_out << row.name << ": " << outcome.line << std::endl;
    return true;
}

void Controller::Stop()
{
    while (!m_running.empty()) {
        const Running running = m_running.back();
        m_running.pop_back();
        if (running.row->stop)
            running.row->stop(running.module);
        VxFreeLibrary(running.module.handle, 0);
        m_out << running.module.name << ": unloaded" << std::endl;
    }
}

int Run(bool check, const std::function<const char*()>& awaitStop, std::ostream& out)
{
    Controller controller(ModuleTable(), out);
    // Before anything reads a settings file, platform.ini among them: the lines that only a module that will not
    // start would read are said as ignored, rather than kept for a reader that never comes.
    const std::vector<os::SettingsReader> absent = controller.AbsentSettingsReaders();
    os::SetAbsentSettingsReaders(absent);
    if (const auto problem = UnreadableSettings()) {
        out << "controller: " << *problem << "; the controller does not start until the file is mended" << std::endl;
        return kExitFailure;
    }
    // Every module reads the release-assertion switch at its first failed assertion; judged here, what is said of its
    // file's lines is said at the start, in every build.
    qv::bxl::osdep::GetShowAssertDialog();
    // Without the time source, the card's file may have no reader that starts (the network variables are not in every
    // build); read here, its lines and a file that cannot be read are said at the start all the same.
    if (std::ranges::find(absent, os::SettingsReader::timeSource) != absent.end())
        if (const std::optional<std::string> text = os::ReadSettingsFile(nQVTimeSync::nConfigUtil::kSettingsFile))
            os::ReadSettingsLines(nQVTimeSync::nConfigUtil::kSettingsFile, *text);
    const bool started = controller.Start();
    if (started && !check) {
        out << "controller: serving until SIGINT or SIGTERM" << std::endl;
        out << "controller: " << awaitStop() << " received, stopping" << std::endl;
    }
    controller.Stop();
    // A plain start serves with what started; a check tells a start that is not whole from one that is.
    if (check && !controller.NotWhole().empty()) {
        out << "controller: check failed; not started whole:";
        const char* separator = " ";
        for (const std::string& name : controller.NotWhole())
            out << std::exchange(separator, ", ") << name;
        out << std::endl;
        return kExitFailure;
    }
    if (check)
        out << "controller: check passed; " << controller.Served()
            << (controller.Served() == 1 ? " module started whole and served" : " modules started whole and served")
            << std::endl;
    return started ? 0 : kExitFailure;
}

} // namespace controller
