/*
 * Checks the controller at two levels: a few tests run `controller::Controller` in this process on
 * hand-written module rows, the others start the controller program as a child and compare its
 * exit status, its output and the files it leaves. A program test empties a state folder, gives
 * the controllers ports there, writes the settings or the damage under test, and then starts the
 * child, since the child reads these at its start. Helper objects hold a port, a file lock, a file
 * size limit or a mounted file system while their scope lasts, so the scope in which a child is
 * started decides what it meets. Two tables of settings-file cases run by index, one test per row.
 * Where a build lacks a module that a case needs, the case is skipped.
 */
#include "controller/Controller.h"
#include "controller/DriverRow.h"
#include "platform/os/Log.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"
#include "tests/support/ModulesFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

namespace fs = std::filesystem;

namespace {

/// Well under the 5 s that the controller gives the configuration server to listen: what the controller knows at
/// once, it says within this time.
constexpr auto kAtOnce = std::chrono::seconds(3);

/// What the controller gives the configuration server to listen before it says that the server stalled.
constexpr auto kListenWait = std::chrono::seconds(5);

// The three bytes are U+FEFF in UTF-8. They are kept as text to be put before a file's first
// character; the table of SettingsShapes writes the same bytes out in its literals, as there they
// also stand at the start of later lines.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The host path of the program under test. It shares its name with the class
// `controller::Controller`, so an unqualified `Controller()` in a test is this path and the
// qualified name is the class that runs in this process.
std::string Controller()
{
    // The path is put together anew on each call and not checked here; when the program is not
    // there, the fault shows in the test that starts it.
    return test::BuildPath("bin/controller");
}

/// An empty folder below the root, named after the running test, for the state of the controllers it starts: so they
/// find no settings, registry or store that an earlier test's controller left.
std::string OwnFolder()
{
    // `current_test_info()` is null while no test runs, so this may be called from a test body but
    // not from a function that gtest calls to list its parameters. The name is the test's without
    // its suite, and for a parameterised test it ends in a slash and the parameter's name, so the
    // folder then lies one level deeper.
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    // `remove_all` on a path that is not there removes nothing and reports no error, so a first
    // call works too. A second call in the same test empties the folder again: the loops that call
    // OwnFolder once per case rely on this to begin each case with nothing left of the last.
    fs::remove_all(test::RootPath(name));
    // The plural form is needed because a parameterised test's name holds a slash, as in
    // `AreTakenAsWrittenOrNamedWithWhatIsUsedInstead/...`, and so names two levels of folders.
    fs::create_directories(test::RootPath(name));
    return name;
}

// The start function of a row whose module is to start whole: it finds the test module's export,
// calls it with 2 and 3 and returns status 0 with the line "2 + 3 = 5". A module without the
// export gives status -2, so a row that loaded the wrong file is seen as failed and not as
// started.
controller::Outcome AddThroughTheExport(const controller::LoadedModule& module)
{
    // The cast must match the export's real signature, two ints in and one out, as neither the
    // compiler nor the loader checks it. The pointer is valid only while the module stays loaded;
    // it is used within this call and not kept.
    const auto add = reinterpret_cast<int (*)(int, int)>(module.Find("os_test_add"));
    if (!add)
        return {-2, "no os_test_add"};
    // The sum is computed by the loaded module, so the 5 in the expected output shows that its
    // code ran, and not just that the file could be opened.
    return {0, "2 + 3 = " + std::to_string(add(2, 3))};
}

// The stop function of a row, the third member. It writes to the system log, where the test module
// also writes when it is destroyed, so the order of the two lines in the log shows that the
// controller calls this before it unloads the module.
void LogStop(const controller::LoadedModule& module)
{
    // `name` is printed with a precision because a view need not end in a NUL: "%s" alone could
    // read on past its end. The precision argument of "%.*s" has to be an int, hence the cast from
    // size_t.
    logMsg("stopping %.*s\n", static_cast<int>(module.name.size()), module.name.data());
}

/// The controller's modules, in the order it starts them; a build without the messaging core has no rows for it and
/// the two that run on it.
std::vector<std::string> ControllerModules()
{
    // The core's file alone decides between the two lists. The order matters to callers: some loop
    // from index 1 for what comes after `vexa`, or from 2 for what comes after `vexacfgs`, and
    // build the expected sentence from the names in turn; others use the size as the number of
    // modules that a passed check reports.
    if (fs::exists(test::BuildPath("modules/qvsxtcor.out")))
        return {"vexa", "vexacfgs", "qvsxtcor", "qvdhvxts", "velnor", "qv_rovova_plugin_tqs", "sntpsource"};
    return {"vexa", "vexacfgs", "qv_rovova_plugin_tqs", "sntpsource"};
}

/// A listening TCP socket on a loopback port, as another program serving it would hold it.
class HeldPort
{
public:
    // SOCK_CLOEXEC keeps the listening socket out of the programs that a test starts while it
    // holds the port. Without it a controller would carry a copy of the socket, and the port would
    // stay taken after this object has closed its own.
    explicit HeldPort(uint16_t port) : m_socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port)};
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // `listen` is called only when `bind` worked. A port that is already taken therefore ends
        // in `m_held` false and not in an exception, which lets a test use a short-lived object as
        // a probe for a free port. No code here accepts a connection: the system completes a
        // client's connect, and the client then waits for an answer that does not come.
        m_held = bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 listen(m_socket, 1) == 0;
    }
    // Closing gives the port back at the end of the scope. A test that needs the port held while a
    // child runs has to keep the object alive until the child has ended.
    ~HeldPort() { close(m_socket); }
    // A copy would close the same descriptor a second time, and by then its number may belong to
    // another file.
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;

    // To be asserted before a test relies on the port: when it is false, another program has the
    // port, or none could be opened, and the outcome of the test would say nothing.
    bool held() const { return m_held; }

private:
    int m_socket;
    bool m_held = false;
};

/// While it lives, the processes that this one starts find their disk full: no file of theirs grows by a byte, and a
/// write fails with an error as on a full disk, in place of the signal that would end the writer.
class FullDisk
{
public:
    // Sets the limit and the signal's handling on this process, from which a started program
    // inherits both: resource limits pass through fork and exec, and an ignored signal stays
    // ignored after exec. A child started in this object's scope so keeps its full disk after the
    // object is gone.
    FullDisk()
    {
        // The old limit is read first, as both the new value and the destructor need it.
        getrlimit(RLIMIT_FSIZE, &m_limit);
        // SIGXFSZ is ignored before the limit drops, so there is no moment in which a write of
        // this process could end it. With the signal ignored, a write past the limit fails with
        // EFBIG, whose text is the "File too large" that the full-disk test looks for.
        m_handler = signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit becomes 0; the hard limit stays. An unprivileged process may raise
        // its soft limit again up to the hard one, but could not raise a hard limit that it had
        // lowered, so the destructor would fail to restore it.
        const rlimit full{0, m_limit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &full);
    }
    // Restores in the reverse order: the limit goes up while the signal is still ignored, and the
    // signal's handling comes back last.
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &m_limit);
        signal(SIGXFSZ, m_handler);
    }
    // Two copies would each restore what they had saved, and the later one could put back a limit
    // that no longer applies.
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    // The soft and hard limit as they were before, written by `getrlimit` in the constructor.
    rlimit m_limit{};
    sighandler_t m_handler = SIG_DFL;
};

/// The settings that make the file calls of a started program fail as `settings` say (see
/// tests/support/FailingFileCalls.cpp).
std::vector<std::string> FailingFileCalls(const std::vector<std::string>& settings)
{
    // The preload setting comes first and the case's settings follow, each as "NAME=value". The
    // library reads its instructions from the environment, so a started program needs both:
    // preloaded without settings it has nothing to act on.
    std::vector<std::string> environment = test::Preloading(test::BuildPath("lib/libqv_test_failing_file_calls.so"));
    environment.insert(environment.end(), settings.begin(), settings.end());
    return environment;
}

/// The settings that preload the steps of tests/support/SideFileSteps.cpp into a started program.
std::vector<std::string> SideFileSteps(const std::vector<std::string>& settings)
{
    // Built like FailingFileCalls, but with the library whose steps act at chosen points of a
    // write through a side file or of the sweep, such as ending the program once the side file
    // exists.
    std::vector<std::string> environment = test::Preloading(test::BuildPath("lib/libqv_test_side_file_steps.so"));
    environment.insert(environment.end(), settings.begin(), settings.end());
    return environment;
}

/// A file system of its own mounted on a folder, as a card or a second disk is, in a mount namespace of its own that
/// only the programs started through `Inside` share; it goes with the namespace when this ends.
class OwnFileSystem
{
public:
    explicit OwnFileSystem(const std::string& folder)
        : m_holder({"unshare", "--mount", "--propagation", "private", "sh", "-c",
                    "mount -t tmpfs -o size=16m qv-test \"$0\" && echo mounted && exec sleep 600", folder})
    {
        // The shell prints "mounted" only when the mount has worked, as the commands are joined by
        // `&&`. `unshare`, the shell and `sleep` replace one another in one process, so the pid of
        // `m_holder` stays that of the process which keeps the namespace. It sleeps 600 seconds,
        // which bounds how long the file system can be used. The folder reaches the script as `$0`
        // and needs no quoting of its own.
        m_mounted = m_holder.AwaitOutput("mounted\n");
    }

    /// Why there is none, when there is none.
    std::string Fault() const { return m_mounted ? std::string() : m_holder.Output(); }

    /// `command` as it runs in the namespace: a program of the build sees the file system mounted.
    std::vector<std::string> Inside(std::vector<std::string> command) const
    {
        // `Emulated` is applied to the bare command first, and `nsenter` is put before the result.
        // The namespace is entered by the outermost program, and whatever the command has become
        // then runs in it.
        command = test::Emulated(std::move(command));
        // `nsenter` takes the namespace from the holder's entry in /proc, so the holder must still
        // live when the command starts. The "--" ends the options of `nsenter`, and options of the
        // command, such as --root, reach the command itself.
        command.insert(command.begin(),
                       {"nsenter", "--mount=/proc/" + std::to_string(m_holder.Pid()) + "/ns/mnt", "--"});
        // The finished command goes to a ChildProcess like any other. For `{controller, --root,
        // r}` it reads: nsenter, its mount option, "--", then the command.
        return command;
    }

    /// Where this process finds what the namespace's programs find at `path`.
    std::string Seen(const std::string& path) const
    {
        // /proc/PID/root leads to the root folder as that process sees it, with its own mounts.
        // `path` is simply appended, so it has to be absolute: "/t/disk" of holder 42 becomes
        // "/proc/42/root/t/disk". Looking at "/t/disk" itself would show this process the folder
        // beneath the mount, without the files of the mounted file system.
        return "/proc/" + std::to_string(m_holder.Pid()) + "/root" + path;
    }

    /// The files below `folder` as the namespace's programs find them, named relative to it.
    std::set<std::string> FilesBelow(const std::string& folder) const
    {
        // The walk starts at the path that shows the mount, and names are made relative to it by
        // text alone, so "/proc/42/root/t/disk/c/a" becomes "c/a". The recursive iterator does not
        // enter links to folders by default, so a file that can also be reached through such a
        // link is listed once, where it lies.
        const fs::path seen = Seen(folder);
        std::set<std::string> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(seen))
            if (entry.is_regular_file())
                files.insert(entry.path().lexically_relative(seen).string());
        return files;
    }

    /// Those of them named as side files.
    std::set<std::string> SideFilesBelow(const std::string& folder) const
    {
        // Looks for ".replacing-" anywhere in the relative path. A user's file with that text in
        // its name is listed as well, and a test that puts one there has to take it out before it
        // counts.
        std::set<std::string> files;
        for (const std::string& file : FilesBelow(folder))
            if (file.find(".replacing-") != std::string::npos)
                files.insert(file);
        return files;
    }

private:
    // The process that keeps the mount namespace in being. `Seen` and `Inside` both go by its pid,
    // so neither is of use once it has ended.
    test::ChildProcess m_holder;
    // Stays false when `unshare` or `mount` failed, for instance for want of privileges. `Fault`
    // then returns what these printed, and the tests skip with that text instead of failing.
    bool m_mounted = false;
};

/// The errors with which a file system that keeps no locks refuses one, by the names that FailingFileCalls takes.
constexpr std::pair<const char*, std::errc> kNoLocks[] = {
    {"ENOLCK", std::errc::no_lock_available},
    {"EOPNOTSUPP", std::errc::operation_not_supported},
    {"ENOSYS", std::errc::function_not_supported},
};

// A start that fails outright. The outcome names no step, and with the default one the controller
// gives up the whole start: it unloads what it had started and does not try the rows that follow.
controller::Outcome Refuse(const controller::LoadedModule&)
{
    return {-50352, "out of memory"};
}

// A failure of the start-up exercise alone: the module is up and stays loaded, so it counts as
// serving and is unloaded at the stop, but it is reported as not whole. The status -1074396851 is
// 0xBFF6014D read as a signed 32-bit number, which is how the expected line shows it in brackets.
controller::Outcome FailTheExercise(const controller::LoadedModule&)
{
    return {-1074396851, "the snap failed", controller::Step::Exercise};
}

/// A module whose error codes are positive, as the network variables' are.
controller::Outcome FailTheExerciseWithAPositiveCode(const controller::LoadedModule&)
{
    // Status 42 is expected in the output without a hexadecimal form. A positive status must still
    // count as a failure: a test for "less than 0" would take this module for a whole one.
    return {42, "the write variable could not be subscribed", controller::Step::Exercise};
}

// The third way to fail: this module does not serve, yet the others do. Unlike Refuse it does not
// end the start, and unlike FailTheExercise it leaves the module out of the count of those served,
// with no stop call and no "unloaded" line later.
controller::Outcome FailOnTheState(const controller::LoadedModule&)
{
    return {-3, "the configuration could not be loaded: the store is unreadable", controller::Step::StartOnTheState};
}

} // namespace

// One start that meets every ending which lets the controller go on: two modules start whole, one
// is not in the folder, two fail their exercise and one does not serve. The test then follows the
// stop through the printed lines and through the system log.
TEST(Controller, StartsEachModuleThroughItsExportServesOneWhoseExerciseFailedAndUnloadsInReverseOrder)
{
    // `copy_file` throws when its target exists. This folder is also used by
    // AFailingModuleIsNamedWithItsStatusAndTheOthersAreUnloaded, so the names copied here must
    // differ from the ones copied there.
    fs::create_directories(test::RootPath("modules"));
    for (const char* name : {"first", "second", "reporting", "positive", "stopped"})
        fs::copy_file(test::BuildPath("modules/os_test_module.out"),
                      test::RootPath("modules/" + std::string(name) + ".out"));
    // Has to outlive `Start` and `Stop` of the controller below, which look for modules in the
    // folder that it sets; the expected "absent" line names this same path.
    const test::ModulesFolder modules(test::RootPath("modules"));

    // `absent` has no file and `second` stands last. A row after each kind of trouble is needed to
    // show that the start goes on, and the unloading order can only be told from rows that started
    // on both sides of it. The start function of `absent` would succeed if it were called, so its
    // line can only come from the missing file.
    const controller::ModuleRow rows[] = {
        {"first", &AddThroughTheExport, &LogStop}, {"absent", &AddThroughTheExport, &LogStop},
        {"reporting", &FailTheExercise, &LogStop}, {"positive", &FailTheExerciseWithAPositiveCode, &LogStop},
        {"stopped", &FailOnTheState, &LogStop},    {"second", &AddThroughTheExport, &LogStop},
    };
    std::ostringstream out;
    {
        // The inner scope ends the controller before `out` is compared. As `Stop` has been called
        // by then, the full text compared below also shows that the destructor does not unload or
        // report anything a second time.
        controller::Controller controller(rows, out);
        // True although four of the six rows are not whole: none of them failed in the way that
        // ends a start.
        ASSERT_TRUE(controller.Start());
        // Copied into a vector for the comparison, so that gtest can print both lists when they
        // differ. The entries stand in the order of the rows and leave out the two that started
        // whole.
        EXPECT_EQ(std::vector<std::string>(controller.NotWhole().begin(), controller.NotWhole().end()),
                  (std::vector<std::string>{
                      "absent (not in the modules folder)", "reporting (start-up exercise failed: the snap failed)",
                      "positive (start-up exercise failed: the write variable could not be subscribed)",
                      "stopped (does not serve: the configuration could not be loaded: the store is unreadable)"}));
        // Of the six rows `first`, `reporting`, `positive` and `second` serve, which makes 4.
        // `absent` was not there and `stopped` gave up; the two whose exercise failed count all
        // the same.
        EXPECT_EQ(controller.Served(), 4u);
        controller.Stop();
    }
    // The whole output is compared, so an extra line fails the test as well. The "unloaded" lines
    // run backwards through the rows that served: second, positive, reporting, first. Status
    // -1074396851 has its hexadecimal form beside it, while 42 and -3 stand alone.
    EXPECT_EQ(out.str(),
              "first: 2 + 3 = 5\n"
              "absent: not in the modules folder " +
                  test::RootPath("modules") +
                  ", skipped\n"
                  "reporting: started, but its start-up exercise failed with status -1074396851 (0xBFF6014D): "
                  "the snap failed\n"
                  "positive: started, but its start-up exercise failed with status 42: the write variable could "
                  "not be subscribed\n"
                  "stopped: failed with status -3 and does not serve, the other modules do: the configuration "
                  "could not be loaded: the store is unreadable\n"
                  "second: 2 + 3 = 5\n"
                  "second: unloaded\n"
                  "positive: unloaded\n"
                  "reporting: unloaded\n"
                  "first: unloaded\n");
    // `find` gives npos when the text is not there, so "less than npos" means that it was found.
    // The text is searched as one run of lines: each module logs "destroyed" right after its own
    // "stopping" line, before the next module is stopped.
    const std::string log = test::ReadRootFile("system.log");
    EXPECT_LT(log.find("stopping second\nos_test_module: destroyed\nstopping positive\nos_test_module: destroyed\n"
                       "stopping reporting\nos_test_module: destroyed\nstopping first\n"),
              std::string::npos);
    // A stop function may only be called for a module that is up. Neither the row without a file
    // nor the one that gave up at its start may reach it.
    for (const char* notStarted : {"stopping absent", "stopping stopped"})
        EXPECT_EQ(log.find(notStarted), std::string::npos) << notStarted;
}

// Each case puts one failing row between a good one and a later one. The start must then undo the
// first, not try the last, and say so in its list and in its closing sentence.
TEST(Controller, AFailingModuleIsNamedWithItsStatusAndTheOthersAreUnloaded)
{
    fs::create_directories(test::RootPath("modules"));
    fs::copy_file(test::BuildPath("modules/os_test_module.out"), test::RootPath("modules/good.out"));
    fs::copy_file(test::BuildPath("modules/os_test_module.out"), test::RootPath("modules/refusing.out"));
    // Text in place of a module, so the loader refuses it before any start function runs. The
    // reason after "could not be loaded: " comes from the loader, which is why the case compares
    // only the beginning.
    test::WriteRootFile("modules/broken.out", "not a module");
    fs::copy_file(test::BuildPath("modules/controller_failing_module.out"), test::RootPath("modules/failing.out"));
    const test::ModulesFolder modules(test::RootPath("modules"));

    const struct
    {
        // The row under test, with the start function that makes it fail or, for `broken` and
        // `failing`, one that is not the cause of the failure. No row here has a stop function: a
        // null third member is allowed, and the module is unloaded without it.
        controller::ModuleRow failing;
        // What the output says right after the line of `good`, up to where the loader's own text
        // may begin.
        std::string message;
        /// Why it failed, as the last line says.
        std::string reason;
    } cases[] = {
        {{"refusing", &Refuse, nullptr}, "refusing: failed with status -50352: out of memory\n", "out of memory"},
        {{"broken", &AddThroughTheExport, nullptr}, "broken: failed with status -1: ", "could not be loaded: "},
        {{"failing", &AddThroughTheExport, nullptr},
         "failing: failed with status -1074397149 (0xBFF60023): its start was reported as failed\n",
         "its start was reported as failed"},
    };
    // Each pass has its own controller, stream and rows, while the files stay. `good` is therefore
    // loaded and unloaded three times in this process, and must start afresh each time.
    for (const auto& [failing, message, reason] : cases) {
        const controller::ModuleRow rows[] = {
            {"good", &AddThroughTheExport, nullptr}, failing, {"later", &AddThroughTheExport, nullptr}};
        std::ostringstream out;
        controller::Controller controller(rows, out);
        // False is what makes the program exit with a failure; the modules started before are
        // already unloaded when it returns, as the output read below shows.
        EXPECT_FALSE(controller.Start());
        // Asserted, as the next lines index the list: with fewer entries they would read past its
        // end.
        ASSERT_EQ(controller.NotWhole().size(), 3u);
        EXPECT_EQ(controller.NotWhole()[0], "good (unloaded again, as " + std::string(failing.name) + " failed)");
        // Only the beginning is compared, since the text of a loading error is the system's. The
        // reasons of the other two cases are complete in themselves.
        EXPECT_TRUE(controller.NotWhole()[1].starts_with(std::string(failing.name) + " (failed: " + reason))
            << controller.NotWhole()[1];
        EXPECT_EQ(controller.NotWhole()[2], "later (not started, as " + std::string(failing.name) + " failed)");
        EXPECT_TRUE(out.str().starts_with("good: 2 + 3 = 5\n" + message)) << out.str();
        // Ties two lines together: `good` is unloaded first and the closing sentence comes after
        // it, so whoever reads the sentence can take what it says of the unloading as done.
        const std::string unloaded = "good: unloaded\ncontroller: " + std::string(failing.name) + " failed (" + reason;
        // The leading part of the output was checked above and the end is checked below; this
        // covers the join between them, where the reason is repeated in brackets.
        EXPECT_NE(out.str().find(unloaded), std::string::npos) << out.str();
        EXPECT_TRUE(out.str().ends_with(
            "), so the controller does not start: good was unloaded again, and later was not started\n"))
            << out.str();
    }
}

// Puts a missing module, one with a failed exercise and one that does not serve before the row
// that ends the start. The list must keep each of their own reasons and not replace it with
// "unloaded again".
TEST(Controller, AFailureNamesEachModuleBeforeItWhereItsRowStandsWithWhyItDoesNotServe)
{
    // A modules folder of its own, as the other tests put modules of the same names in theirs.
    const std::string folder = OwnFolder() + "/modules";
    // The folder is new for this test, so the copies below cannot meet a file of the same name.
    fs::create_directories(test::RootPath(folder));
    for (const char* name : {"first", "reporting", "stopped", "refusing", "later"})
        fs::copy_file(test::BuildPath("modules/os_test_module.out"), test::RootPath(folder + "/" + name + ".out"));
    const test::ModulesFolder modules(test::RootPath(folder));

    // `refusing` ends the start. Of the four rows before it only `first` and `reporting` were up,
    // so only these two can be unloaded again.
    const controller::ModuleRow rows[] = {
        {"first", &AddThroughTheExport, nullptr}, {"absent", &AddThroughTheExport, nullptr},
        {"reporting", &FailTheExercise, nullptr}, {"stopped", &FailOnTheState, nullptr},
        {"refusing", &Refuse, nullptr},           {"later", &AddThroughTheExport, nullptr},
    };
    std::ostringstream out;
    controller::Controller controller(rows, out);
    EXPECT_FALSE(controller.Start());
    // `first` was whole and is now named because of the failure. `reporting` keeps its exercise as
    // the reason, although it too was unloaded, since that was wrong with it before.
    EXPECT_EQ(std::vector<std::string>(controller.NotWhole().begin(), controller.NotWhole().end()),
              (std::vector<std::string>{
                  "first (unloaded again, as refusing failed)", "absent (not in the modules folder)",
                  "reporting (start-up exercise failed: the snap failed)",
                  "stopped (does not serve: the configuration could not be loaded: the store is unreadable)",
                  "refusing (failed: out of memory)", "later (not started, as refusing failed)"}))
        << out.str();
    // The sentence names the modules in the order in which they were unloaded, `reporting` before
    // `first`, and leaves out `absent` and `stopped`, which had nothing to unload.
    EXPECT_TRUE(out.str().ends_with("reporting: unloaded\nfirst: unloaded\ncontroller: refusing failed (out of "
                                    "memory), so the controller does not start: reporting and first were unloaded "
                                    "again, and later was not started\n"))
        << out.str();
}

// Calls `controller::StartDriver` directly on a driver that opens and snaps without error but
// delivers no picture. The status codes of the calls cannot show this, so the start has to look at
// the bytes of the frame.
TEST(Controller, TheDriversStartReportsABlankFrameAndClosesWhatItOpened)
{
    // A board that delivers nothing leaves every byte of the snapped buffer as it was.
    const test::ModulesFolder modules(test::BuildPath("modules"));
    // The number of logged events before the load marks where this module's own begin. It has to
    // be taken before the load: `EntryPointLoggedSince` could otherwise pass over the entry that
    // the load adds.
    const size_t eventsBefore = ksl::GetPackageEvents().size();
    // The path is one of the controller's own and not of the host. On a failed load the handle is
    // 0 and the assertion prints the loader's reason.
    const MODULE_HANDLE handle = VxLoadLibraryFromPath("/c/qv-rt/system/controller_blank_driver.out", 0);
    ASSERT_NE(handle, 0u) << os::LoadError();
    // Built by hand as the controller would do it: the row's name, the handle, and the entry point
    // that was logged during the load.
    const controller::LoadedModule module{"vexa", handle, controller::EntryPointLoggedSince(eventsBefore)};
    // Status -2 with the step `Exercise` means that the driver itself is up and would go on
    // serving. The 165 in the line is the value that the buffer held before the snap, found
    // unchanged in every byte.
    const controller::Outcome outcome = controller::StartDriver(module);
    EXPECT_EQ(outcome.status, -2);
    EXPECT_EQ(outcome.step, controller::Step::Exercise);
    EXPECT_EQ(outcome.line, "the snapped frame is blank: every byte reads 165");
    // Asks the driver how many of its sessions and interfaces are still open. The lookup and the
    // call come before the library is freed, as the pointer leads into the module's code.
    const auto stillOpen = reinterpret_cast<int (*)()>(module.Find("controller_blank_driver_open"));
    ASSERT_NE(stillOpen, nullptr);
    EXPECT_EQ(stillOpen(), 0) << "the session and the interface are closed after the refusal";
    // Comes last: after it neither `stillOpen` nor the entry point in `module` may be used.
    VxFreeLibrary(handle, 0);
}

// The whole path of a good start with --check: every module of the build starts, does its
// exercise, is unloaded, and the program ends with 0 without having served.
TEST(ControllerProgram, ChecksTheModulesOfTheBuild)
{
    const std::string folder = OwnFolder();
    const std::string root = test::RootPath(folder);
    // Comes before the child is started, which reads its ports once at the start. Without it the
    // controllers of tests that run at the same time would meet on the default ports.
    test::GiveTheControllerItsOwnPort(folder);
    test::ChildProcess program({Controller(), "--root", root, "--check"});
    EXPECT_EQ(program.Wait(), 0) << program.Output();
    // The start-up snap took one frame of the board's size from the interface a fresh controller comes up with,
    // and kept it as a picture on the controller's disk.
    const std::string saved = fs::canonical(root).string() + "/disk/c/startup.png";
    // 640 x 480 pixels of one byte each are 307200 bytes. The path is compared in its canonical
    // form, as the controller names files on its disk with the links followed.
    EXPECT_NE(program.Output().find("vexa: started itself; entry kpMain found; snapped img0: 640 x 480, 307200 bytes, "
                                    "saved as " +
                                    saved + "\n"),
              std::string::npos)
        << program.Output();
    // An 8-bit grey PNG of the frame's size: the signature, then the header chunk with its big-endian sizes.
    std::ifstream file(saved, std::ios::binary);
    // The first 26 bytes of a PNG: 8 of signature, 4 for the length of the header chunk, 4 for its
    // type, 4 each for width and height, then the bit depth and the colour type.
    std::array<unsigned char, 26> head{};
    // `read` fails the stream when the file is shorter than 26 bytes or could not be opened, so
    // one assertion covers both.
    ASSERT_TRUE(file.read(reinterpret_cast<char*>(head.data()), head.size())) << saved;
    // The length is 13. The width is 0x0280, which is 2 x 256 + 128 = 640, and the height 0x01E0,
    // which is 256 + 224 = 480. The bit depth is 8, and colour type 0 is grey.
    const std::array<unsigned char, 26> expected{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0,    13, 'I',
                                                 'H',  'D', 'R', 0,   0,    0x02, 0x80, 0,    0, 1, 0xE0, 8,  0};
    // Compared as arrays, so on a mismatch gtest prints all the bytes of both.
    EXPECT_EQ(head, expected);
    // No file may be left under the picture's name with ".part" added: the picture stands under
    // its final name alone.
    EXPECT_FALSE(fs::exists(saved + ".part"));
    // The newline in front ties the name to the start of a line, so a longer text that happens to
    // end in a module's name does not count.
    for (const std::string& module : ControllerModules())
        EXPECT_NE(program.Output().find("\n" + module + ": unloaded\n"), std::string::npos) << module;
    // `vexa` started first and so is the last to be unloaded, directly before the verdict. The
    // count comes from ControllerModules, so the line fits a build with the messaging core and one
    // without.
    EXPECT_TRUE(program.Output().ends_with("vexa: unloaded\ncontroller: check passed; " +
                                           std::to_string(ControllerModules().size()) +
                                           " modules started whole and served\n"))
        << program.Output();
    // A check must not reach the point where the program waits for a signal, or it would not end
    // by itself.
    EXPECT_EQ(program.Output().find("serving"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(root + "/disk"));
}

// Shows that the network variables exchange a value over the messaging core during the start. The
// time that it took follows in the line and differs from run to run, so the comparison ends before
// it.
TEST(ControllerProgram, StartUpSendsOneValueRoundThroughTheNetworkVariables)
{
    // GTEST_SKIP returns from the test at once, so nothing below runs in a build without the core.
    if (!fs::exists(test::BuildPath("modules/qvsxtcor.out")))
        GTEST_SKIP() << "this build has no messaging core";
    const std::string folder = OwnFolder();
    const std::string root = test::RootPath(folder);
    test::GiveTheControllerItsOwnPort(folder);
    test::ChildProcess program({Controller(), "--root", root, "--check"});
    // A round trip that failed would count as a failed exercise and make the check end with 1, so
    // the status is compared before the line is looked for.
    EXPECT_EQ(program.Wait(), 0) << program.Output();
    EXPECT_NE(program.Output().find("velnor: one value went round through netvar_subscribe in "), std::string::npos)
        << program.Output();
}

// Runs the same settings three times, with the first port of the range taken, with none taken and
// with both taken. The core moves on, says nothing, or fails, and the network variables have to
// find it on the port that it really took.
TEST(ControllerProgram, TheRoundTripReachesTheCoreOnThePortItTookAndAPortItCouldNotTakeIsNamed)
{
    // All three are needed: the core, the module that publishes on it, and the one that makes the
    // round trip.
    for (const char* module : {"qvsxtcor", "qvdhvxts", "velnor"})
        if (!fs::exists(test::BuildPath("modules/" + std::string(module) + ".out")))
            GTEST_SKIP() << "this build has no " << module;
    const std::string folder = OwnFolder();
    const std::string root = test::RootPath(folder);
    // The configuration server's port is fixed first because the search below has to keep clear of
    // it.
    const std::optional<uint16_t> configServer = test::GiveTheConfigServerItsOwnPort(folder);
    ASSERT_TRUE(configServer);
    // Two neighbouring ports, both free: the first of the core's range and the one after it.
    uint16_t base = 0;
    // The two `HeldPort` objects are probes that live until the end of the condition, so the first
    // is still held while the second is tried, and both are free again afterwards. `port <
    // UINT16_MAX` keeps `port + 1` from running past 65535. After 100 tries without a pair `base`
    // stays 0, which the assertion after the loop reports.
    for (int tries = 0; tries < 100 && base == 0; ++tries) {
        const uint16_t port = test::FreePort();
        if (port < UINT16_MAX && port != *configServer && port + 1 != *configServer && HeldPort(port).held() &&
            HeldPort(port + 1).held())
            base = port;
    }
    ASSERT_NE(base, 0);
    // The network variables look for a server on the first port, as for another host's.
    test::WriteRootFile(folder + "/platform.ini", "[realtime]\nport = " + std::to_string(base) + "\n");
    // A base and a count of 2 make the range `base` to `base + 1`. With base 40000 the core may
    // take 40000 or 40001 and nothing else, so the test knows every port that it can name.
    test::WriteRootFile(folder + "/disk/qv-rt.ini",
                        "[sarvoXT]\nSarvoXT_PortBase=" + std::to_string(base) + "\nSarvoXT_NumPortsToCheck=2\n");
    const std::string next = std::to_string(base + 1);

    // Another program listens on the first port and never answers: the core takes the next.
    {
        // Held for the whole block, and so during the child's whole run. Freed earlier, the port
        // could still be taken by the core, and the line expected below would not come.
        const HeldPort first(base);
        ASSERT_TRUE(first.held());
        test::ChildProcess program({Controller(), "--root", root, "--check"});
        EXPECT_EQ(program.Wait(), 0) << program.Output();
        const std::string& output = program.Output();
        // One module reports the port that it publishes on and the one that it could not open, and
        // the core below names the system's reason. Both must name the same two ports.
        EXPECT_NE(output.find("qvdhvxts: publishes the real-time items as Controller/CONTROLENV_REALTIME on port " +
                              next + ": port " + std::to_string(base) + " (SarvoXT_PortBase) could not be opened\n"),
                  std::string::npos)
            << output;
        EXPECT_NE(output.find("qvsxtcor: listens on port " + next + "; not on port " + std::to_string(base) +
                              ": Address already in use\n"),
                  std::string::npos)
            << output;
        // The round trip works even though platform.ini still names the first port, where a
        // listener does not answer: the client has to go by the port that the core took.
        EXPECT_NE(output.find("velnor: one value went round through netvar_subscribe in "), std::string::npos)
            << output;
    }
    // On the first port the line says nothing of ports.
    {
        // The same state folder with both ports free again. The line ends right after the item's
        // name, and the newline in the expected text makes sure that no port is added to it.
        test::ChildProcess program({Controller(), "--root", root, "--check"});
        EXPECT_EQ(program.Wait(), 0) << program.Output();
        EXPECT_NE(program.Output().find("qvdhvxts: publishes the real-time items as Controller/CONTROLENV_REALTIME\n"),
                  std::string::npos)
            << program.Output();
    }
    // Every port of the range is held: the line names each port tried with the system's error.
    {
        // With both ports held, the core has nothing left to try. The failure belongs to
        // `qvdhvxts`, which needs a listening core in order to register.
        const HeldPort first(base);
        const HeldPort second(base + 1);
        ASSERT_TRUE(first.held() && second.held());
        test::ChildProcess program({Controller(), "--root", root, "--check"});
        // Ends the start with 1. The limit is twice `kListenWait`, 10 seconds, so that a
        // controller which went on waiting for a port fails here instead of holding up the test.
        EXPECT_EQ(program.WaitAtMost(kListenWait * 2), 1) << program.Output();
        EXPECT_NE(program.Output().find("qvdhvxts: failed with status -1967370234 (0x8ABC5006): the control "
                                        "environment could not be registered: the messaging core could not find a "
                                        "port to listen on (ports " +
                                        std::to_string(base) + " to " + next +
                                        ": Address already in use; the range is SarvoXT_PortBase and "
                                        "SarvoXT_NumPortsToCheck in /qv-rt.ini)\n"),
                  std::string::npos)
            << program.Output();
    }
}

// Both signals that the program names in its "serving" line must end it in the same orderly way,
// with every module unloaded and status 0.
TEST(ControllerProgram, ServesUntilSigtermThenUnloads)
{
    const std::string folder = OwnFolder();
    test::GiveTheControllerItsOwnPort(folder);
    // The second pass runs on the state folder that the first has used, so it also starts on an
    // existing registry and store and on a lock that an ended process once held.
    for (const int signal : {SIGTERM, SIGINT}) {
        // The state folder comes from QV_ROOT here and not from --root, which covers the other way
        // to name it.
        test::ChildProcess program({Controller()}, {"QV_ROOT=" + test::RootPath(folder)});
        // The signal is sent only once this line is out, when every module is up. Sent earlier, it
        // would reach the program in the middle of its start.
        ASSERT_TRUE(program.AwaitOutput("controller: serving until SIGINT or SIGTERM\n")) << program.Output();
        program.Signal(signal);
        EXPECT_EQ(program.Wait(), 0) << program.Output();
        const std::string name = signal == SIGTERM ? "SIGTERM" : "SIGINT";
        // The modules are unloaded after the signal, the first one last.
        const size_t stopping = program.Output().find("controller: " + name + " received, stopping\n");
        // Without this check the comparison of positions below would mean nothing: npos is larger
        // than any position.
        EXPECT_NE(stopping, std::string::npos) << program.Output();
        EXPECT_TRUE(program.Output().ends_with("vexa: unloaded\n")) << program.Output();
        // The unloading has to follow the signal's line. If the modules had been unloaded before
        // the signal came, this position would be the smaller one.
        EXPECT_GT(program.Output().find("vexa: unloaded\n"), stopping) << program.Output();
    }
}

namespace {

/// Each file below `folder`, with a digest of what it holds and when it was last written.
std::map<std::string, std::string> FilesBelow(const std::string& folder)
{
    // Serves to compare two states of a folder within one run of the tests. The time of the last
    // write is part of the value, so a file that was written again with the same bytes counts as
    // touched too.
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        // Folders are left out, so a change of a folder's own time does not show, but each file
        // that is added or removed does.
        if (!entry.is_regular_file())
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream content;
        content << file.rdbuf();
        // The key is the path below `folder`, such as "disk/c/startup.png". `std::hash` gives
        // equal values for equal text only within one run of a program, which is enough here: the
        // digests are compared and not stored.
        files[fs::relative(entry.path(), folder).string()] =
            std::to_string(content.str().size()) + " bytes, digest " +
            std::to_string(std::hash<std::string>{}(content.str())) + ", written at " +
            std::to_string(entry.last_write_time().time_since_epoch().count());
    }
    return files;
}

/// The seven modules of the controller and those they load themselves.
constexpr const char* kEveryModule[] = {
    "vexa",      "qvpixsvc", "vexacfgs", "qvsxtcor", "qvdhvxts", "velnor", "tqs", "tqsutils", "qv_rovova_plugin_tqs",
    "sntpsource"};

/// A modules folder of the test's own below `folder`, with the build's modules but those `leftOut` names, and the
/// build's libraries in the lib/ beside it; its host path.
std::string ModulesWithout(const std::string& folder, const std::set<std::string>& leftOut)
{
    // Links stand in for the modules, so nothing is copied. `create_symlink` does not look at its
    // target, so a module that the build lacks becomes a link to nothing and not an error.
    const std::string modules = test::RootPath(folder + "/build/modules");
    fs::create_directories(modules);
    for (const char* module : kEveryModule)
        if (!leftOut.contains(module))
            fs::create_symlink(test::BuildPath("modules/" + std::string(module) + ".out"),
                               modules + "/" + module + ".out");
    // Throws when the link exists already, so this function can be called once for a given
    // `folder`; callers with several cases give each a folder of its own.
    fs::create_directory_symlink(test::BuildPath("lib"), test::RootPath(folder + "/build/lib"));
    return modules;
}

/// A modules folder below the test's folder `folder` with the driver and what it loads alone, for a controller that
/// must open no port: it has none of its own.
std::string TheDriverAlone(const std::string& folder)
{
    // Begins with all ten names as left out and takes two back, so eight stay out. A check on such
    // a folder therefore ends with 1 even when the driver starts whole, and the callers have to
    // allow for that.
    std::set<std::string> others(std::begin(kEveryModule), std::end(kEveryModule));
    others.erase("vexa");
    others.erase("qvpixsvc");
    return ModulesWithout(folder, others);
}

/// The host path of the test's own folder, with ports of its own for the controllers started on it.
std::string OwnStateFolder()
{
    // OwnFolder empties the folder, so this is to be called once at the beginning of a test: a
    // second call would remove what a controller has left there.
    const std::string folder = OwnFolder();
    test::GiveTheControllerItsOwnPort(folder);
    return test::RootPath(folder);
}

} // namespace

// The second program must find the lock before it loads a module or writes to the registry, the
// log or the picture. The test compares the output in full and the files by content and time.
TEST(ControllerProgram, ASecondControllerOnTheSameStateFolderIsRefusedBeforeItTouchesAFile)
{
    const std::string root = OwnStateFolder();
    test::ChildProcess first({Controller(), "--root", root});
    // Once the first serves, it has written its files and holds the lock for as long as it lives.
    ASSERT_TRUE(first.AwaitOutput("controller: serving until SIGINT or SIGTERM\n")) << first.Output();
    // Taken after the start is complete, so that what the first controller wrote during its own
    // start is not mistaken for a change by the second.
    const auto files = FilesBelow(root);
    // Makes sure that there are files which could have been touched: two empty lists would compare
    // as equal.
    ASSERT_TRUE(files.count("disk/c/startup.png") && files.count("registry")) << first.Output();

    // Its only line names the folder and the one that holds it: it loaded nothing.
    const std::vector<std::string> starts[] = {{Controller(), "--root", root, "--check"}, {Controller()}};
    // One start names the folder by --root with --check, the other relies on QV_ROOT alone and
    // would serve. Both environments carry QV_ROOT, and each must be refused alike.
    for (const auto& command : starts) {
        test::ChildProcess second(command, {"QV_ROOT=" + root});
        EXPECT_EQ(second.Wait(), 1) << second.Output();
        // Equality and not a search: a line from any module would show that something had been
        // loaded before the refusal.
        EXPECT_EQ(second.Output(),
                  "controller: the state folder " + root + " is in use by process " + std::to_string(first.Pid()) +
                      ": stop that one first, or give this one a state folder of its own with --root\n");
    }
    EXPECT_EQ(FilesBelow(root), files) << "the first controller's files are untouched";

    // The lock goes with the process that holds it, however it ends.
    first.Signal(SIGKILL);
    // A child that a signal ended is reported as 128 plus the signal's number, the way shells do
    // it: 128 + 9 = 137.
    EXPECT_EQ(first.Wait(), 128 + SIGKILL);
    // The next start on the same folder has to succeed without any clearing up by hand, although
    // the files of the killed controller are still there.
    test::ChildProcess next({Controller(), "--root", root, "--check"});
    EXPECT_EQ(next.Wait(), 0) << next.Output();
    EXPECT_NE(next.Output().find("vexacfgs: serves the configuration tool on port "), std::string::npos)
        << next.Output();
}

// The lock is the controller's and not the driver's: a program that loads the driver itself may
// use the same state folder while a controller serves on it.
TEST(ControllerProgram, AProgramThatLoadsTheDriverRunsBesideAServingController)
{
    const std::string root = OwnStateFolder();
    test::ChildProcess controller({Controller(), "--root", root});
    ASSERT_TRUE(controller.AwaitOutput("controller: serving until SIGINT or SIGTERM\n")) << controller.Output();
    // Made by hand, as the loop passes it as the state folder of a program which is not the
    // controller.
    fs::create_directories(test::RootPath("snap"));
    // In a state folder of its own, as the example is run, and in the controller's: only the controller locks it.
    for (const std::string& state : {test::RootPath("snap"), root}) {
        test::ChildProcess snap({test::BuildPath("bin/snap"), test::BuildPath("modules/vexa.out")},
                                {"QV_ROOT=" + state});
        // The folder is printed with the output, as a failure in one pass only, its own folder or
        // the shared one, points to a different cause.
        EXPECT_EQ(snap.Wait(), 0) << state << "\n" << snap.Output();
        // 307200 bytes are again 640 x 480 pixels. The line must be the first, so no complaint
        // about a locked or missing folder may come before it.
        EXPECT_TRUE(snap.Output().starts_with("snapped 307200 bytes, first pixel 0\n")) << state << "\n"
                                                                                        << snap.Output();
    }
    // The controller must still be running and able to stop in order: a program beside it has not
    // disturbed it.
    controller.Signal(SIGTERM);
    EXPECT_EQ(controller.Wait(), 0) << controller.Output();
}

// A file system without locks is no reason to refuse the start, but the protection against a
// second controller is gone, and that has to be said.
TEST(ControllerProgram, ServesWithAWarningOnAFileSystemThatKeepsNoLocks)
{
    const std::string root = OwnStateFolder();
    for (const auto& [name, error] : kNoLocks) {
        // One setting makes each attempt to lock fail with the error named. The folder is the same
        // for all three passes, so the later ones start on the files of the first.
        test::ChildProcess program({Controller(), "--root", root, "--check"},
                                   FailingFileCalls({"QV_TEST_REFUSE_LOCKS=" + std::string(name)}));
        EXPECT_EQ(program.Wait(), 0) << program.Output();
        // The expected text takes the error's words from the same system library that the program
        // uses, so the test does not depend on how a platform words them.
        const std::string warning = "controller: warning: the state folder " + root +
                                    " cannot be locked (controller.lock: " + std::make_error_code(error).message() +
                                    "), so a second controller started on it would not be refused\n";
        // The warning comes before anything that a module prints.
        EXPECT_TRUE(program.Output().starts_with(warning)) << "said first\n" << program.Output();
        EXPECT_NE(program.Output().find("vexacfgs: serves the configuration tool on port "), std::string::npos)
            << program.Output();
        // Apart from the warning, the check passes just as it does where locks work.
        EXPECT_TRUE(program.Output().ends_with("vexa: unloaded\ncontroller: check passed; " +
                                               std::to_string(ControllerModules().size()) +
                                               " modules started whole and served\n"))
            << program.Output();
    }
}

// Names a plain file as the state folder, directly, through the environment, or as the parent of
// one. Each start must end with one line and leave the file's content and time alone.
TEST(ControllerProgram, AStateFolderThatIsNoFolderIsRefusedAndTheFileLeftAsItWas)
{
    const std::string folder = OwnFolder();
    const std::string file = test::RootPath(folder + "/notes");
    test::WriteRootFile(folder + "/notes", "my notes\n");
    // Moves the time back by 24 x 400 = 9600 hours. A write during the test would set it to now,
    // so even a rewrite with the same content would show.
    const fs::file_time_type written = fs::last_write_time(file) - std::chrono::hours(24 * 400);
    fs::last_write_time(file, written);

    const struct
    {
        // Added after "--check". Empty in the cases that name the folder by the environment.
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        // What follows "controller: " on the only line of output. Where the file is a parent, the
        // line names both the folder that was wanted and the file that is in its way.
        std::string line;
    } cases[] = {
        {{"--root", file}, {}, "the state folder " + file + " is not a folder"},
        {{}, {"QV_ROOT=" + file}, "the state folder " + file + " is not a folder"},
        {{"--root", file + "/state"},
         {},
         "the state folder " + file + "/state cannot be made: " + file + " is not a folder"},
        {{},
         {"QV_ROOT=", "XDG_STATE_HOME=" + file},
         "the state folder " + file + "/qv-controller cannot be made: " + file + " is not a folder"},
    };
    // All cases share one folder and one file, as none may change them; the checks at the end of
    // each pass would catch a case that did.
    for (const auto& each : cases) {
        std::vector<std::string> command{Controller(), "--check"};
        command.insert(command.end(), each.arguments.begin(), each.arguments.end());
        test::ChildProcess program(command, each.environment);
        EXPECT_EQ(program.Wait(), 1) << program.Output();
        EXPECT_EQ(program.Output(), "controller: " + each.line + "\n");
        EXPECT_EQ(test::ReadRootFile(folder + "/notes"), "my notes\n");
        EXPECT_EQ(fs::last_write_time(file), written) << each.line;
        // Counts the entries of the folder: the file "notes" is the one there is. A lock file or a
        // log that was made beside it would make the count 2.
        EXPECT_EQ(std::distance(fs::directory_iterator(test::RootPath(folder)), fs::directory_iterator()), 1)
            << "nothing is made beside it";
    }
}

namespace {

/// Each entry below `folder` at any depth, files, folders and links alike, by its path relative to it. A link is
/// not followed.
std::set<std::string> EntriesBelow(const std::string& folder, const std::string& prefix = {})
{
    // Lists folders and links as well as files, so the comparison of two lists also shows an empty
    // folder that was made or a link that was removed. Contents and times are not compared here;
    // FilesBelow does that.
    std::set<std::string> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = prefix + entry.path().filename().string();
        entries.insert(name);
        // `symlink_status` describes the link itself, so a link to a folder is listed and not
        // entered. This also ends the recursion where a link leads back up or to itself. The
        // prefix carries the path so far: a file "b" in "a" is listed as "a" and "a/b".
        if (fs::is_directory(entry.symlink_status()))
            entries.merge(EntriesBelow(entry.path().string(), name + "/"));
    }
    return entries;
}

// The text with which tests skip when no child can be started under another user.
constexpr const char* kNoUser = "the controller has to run as an unprivileged user, and this test may not start one";

/// An unprivileged user that may reach the folders below the test's root, which only its owner could enter before.
std::optional<test::User> UnprivilegedUserReachingTheRoot()
{
    // Empty when this process may not start a child as somebody else; the permissions are then
    // left alone.
    const std::optional<test::User> user = test::Unprivileged();
    if (user)
        fs::permissions(test::RootPath(), fs::perms::others_exec, fs::perm_options::add);
    // The right that is added is execute for others on the root folder. For a folder it allows
    // going through to a known name and not listing what is there, which is enough to reach a
    // state folder by its full path. It is not taken back afterwards.
    return user;
}

/// Starts a controller on the state folder `root` and expects it to refuse at once with `line` alone, leaving the
/// folder as it found it.
void ExpectRefusedUntouched(const std::string& root, const std::string& line,
                            const std::vector<std::string>& environment = {},
                            std::optional<test::User> user = std::nullopt)
{
    // Listed before the start, since a lock file that is made and then left behind is just what
    // this is to catch.
    const std::set<std::string> before = EntriesBelow(root);
    test::ChildProcess program({Controller(), "--root", root, "--check"}, environment, user);
    // With `user` set, the program runs as that user, while the lists are read by the test's own.
    EXPECT_EQ(program.Wait(), 1) << program.Output();
    // One line and nothing else: no module was loaded and no second complaint follows from the
    // first.
    EXPECT_EQ(program.Output(), line);
    EXPECT_EQ(EntriesBelow(root), before) << "nothing is made, changed or removed";
}

/// The refusal of a lock that cannot be taken, for `cause`: the system's error, or what else keeps the lock.
std::string LockRefusal(const std::string& root, const std::string& cause)
{
    // `cause` follows the file's name directly and so brings its own separator: ": Is a directory"
    // for an error, or " is a symbolic link, ..." for a description that goes on as a sentence.
    return "controller: the state folder " + root + " cannot be locked (" + root + "/controller.lock" + cause +
           "), so this controller does not start: move that away, or give it a state folder of its own with --root\n";
}

// Picks the words of the error from the system's own texts and puts the colon before them, then
// leaves the rest to the other overload.
std::string LockRefusal(const std::string& root, std::errc error)
{
    return LockRefusal(root, ": " + std::make_error_code(error).message());
}

// Used for two errors that mean the same to the user: a read-only file system, and a folder in
// which this user may not make a file.
std::string ReadOnlyRefusal(const std::string& root, std::errc error)
{
    return "controller: the state folder " + root + " is read-only (" + std::make_error_code(error).message() +
           "), so it cannot hold the controller's state\n";
}

} // namespace

// Where locks do work, a lock that cannot be taken ends the start; only a file system that has no
// locks at all is served with a warning. Each case puts something else in the place of
// controller.lock, or makes the folder unwritable.
TEST(ControllerProgram, RefusesAtOnceALockThatCannotBeTakenOnAFileSystemThatKeepsLocks)
{
    // A link is not followed, wherever it points: the lock would be taken on a file that other folders may share.
    const std::string link = " is a symbolic link, which the controller does not follow";
    // Returns a function that makes the link once the folder is known. The inner function captures
    // `target` by value: a reference would outlive the parameter it refers to.
    const auto linkTo = [](std::string target) {
        return [target](const std::string& root) { fs::create_symlink(target, root + "/controller.lock"); };
    };
    // The state folder is not known when the table is built, so the refusals carry "$R" in its
    // place and the loop below puts the path in.
    const struct
    {
        const char* name;
        // Called after the ports have been given, when the registry that one of the links points
        // at has been written.
        std::function<void(const std::string& root)> make;
        // At most one entry, the name of the error with which file calls below the state folder
        // are to fail.
        std::vector<std::string> environment;
        std::string refusal;
    } cases[] = {
        {"a folder",
         [](const std::string& root) { fs::create_directory(root + "/controller.lock"); },
         {},
         LockRefusal("$R", std::errc::is_a_directory)},
        {"a link that loops", linkTo("controller.lock"), {}, LockRefusal("$R", link)},
        {"a link to nothing", linkTo("gone"), {}, LockRefusal("$R", link)},
        {"a link to a file", linkTo("registry"), {}, LockRefusal("$R", link)},
        {"a state folder on a read-only file system",
         [](const std::string&) {},
         {"EROFS"},
         ReadOnlyRefusal("$R", std::errc::read_only_file_system)},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // Called in the loop, so each case finds an empty folder and nothing of the last one's
        // lock.
        const std::string folder = OwnFolder();
        // The program names the folder in its canonical form, so the expected path is made
        // canonical too; otherwise a link in the path of the test's root would make the texts
        // differ.
        const std::string root = fs::canonical(test::RootPath(folder)).string();
        test::GiveTheControllerItsOwnPort(folder);
        each.make(root);
        // A case without an error runs without the preloaded library, so its refusal comes from
        // the real file system.
        const std::vector<std::string> environment =
            each.environment.empty()
                ? std::vector<std::string>{}
                : FailingFileCalls({"QV_TEST_FAILING_FOLDER=" + root, "QV_TEST_FAILING_ERROR=" + each.environment[0]});
        std::string refusal = each.refusal;
        // Replaces each "$R"; LockRefusal puts the folder in twice, once by itself and once before
        // the lock's name. The loop ends because the path that goes in does not hold "$R" itself.
        for (size_t at; (at = refusal.find("$R")) != std::string::npos;)
            refusal.replace(at, 2, root);
        ExpectRefusedUntouched(root, refusal, environment);
    }
}

// The same two refusals, brought about by real permissions and not by a preloaded library: a lock
// file that exists but may not be opened, and a folder in which none can be made.
TEST(ControllerProgram, RefusesAtOnceAStateFolderOrLockThatTheUserMayNotWrite)
{
    // Asked for once, before the loop, as the user and the right to pass through the root serve
    // both cases.
    const std::optional<test::User> user = UnprivilegedUserReachingTheRoot();
    if (!user)
        GTEST_SKIP() << kNoUser;
    // With a lock file of another user's, opening the file fails, and the message is about the
    // lock. Without one, making it fails, and the message is that the folder is read-only. Both
    // have the same error, "Permission denied", and differ only in what it happened to.
    for (const bool lockFile : {true, false}) {
        SCOPED_TRACE(lockFile ? "a controller.lock of another user's" : "no controller.lock yet");
        const std::string folder = OwnFolder();
        const std::string root = fs::canonical(test::RootPath(folder)).string();
        test::GiveTheControllerItsOwnPort(folder);
        if (lockFile)
            test::WriteRootFile(folder + "/controller.lock", "");
        // The empty environment is passed to reach the parameter after it.
        ExpectRefusedUntouched(root,
                               lockFile ? LockRefusal(root, std::errc::permission_denied)
                                        : ReadOnlyRefusal(root, std::errc::permission_denied),
                               {}, user);
    }
}

// A link whose target is gone looks like a missing folder to a simple check for existence, and
// making folders along it could create the target somewhere the user no longer expects. The
// program has to name the link and its target and make nothing.
TEST(ControllerProgram, NamesAStateFolderThatIsALinkToNothingAsOne)
{
    const std::string folder = OwnFolder();
    const std::string base = fs::canonical(test::RootPath(folder)).string();
    const std::string link = base + "/state";
    const std::string nowhere = base + "/gone";
    fs::create_symlink(nowhere, link);
    // The part that both expected lines share. The first case names the link itself as the state
    // folder, the second a folder below it.
    const std::string dangling = link + " is a link to " + nowhere + ", which does not exist";
    for (const auto& [root, line] :
         {std::pair{link, "the state folder " + dangling},
          std::pair{link + "/below", "the state folder " + link + "/below cannot be made: " + dangling}}) {
        test::ChildProcess program({Controller(), "--root", root, "--check"});
        EXPECT_EQ(program.Wait(), 1) << program.Output();
        EXPECT_EQ(program.Output(), "controller: " + line + "\n");
        // `exists` follows the link's target path, so this fails if either case made the folder
        // that the link leads to.
        EXPECT_FALSE(fs::exists(nowhere)) << "the link's target is not made";
    }
}

// Covers how the state folder is chosen when no one names it: from TMPDIR, or from HOME when
// XDG_STATE_HOME is not absolute. Each case must end up in a folder that the first lines name in
// full.
TEST(ControllerProgram, FindsItsStateFolderInEveryEnvironmentWithoutAFault)
{
    const std::string folder = OwnFolder();
    const std::string base = fs::canonical(test::RootPath(folder)).string();
    // The state folder is not known beforehand, so no ports can be written into it. Starting the
    // driver and its image services alone avoids the default ports.
    const std::string modules = TheDriverAlone(folder);
    const struct
    {
        const char* name;
        std::vector<std::string> environment;
        // What is to be said before the line that names the folder; nothing in the cases where the
        // environment is taken as it is.
        std::string lines;
        std::string root;
    } cases[] = {
        {"a TMPDIR that names no folder yet",
         {"TMPDIR=" + base + "/no/such/folder"},
         "",
         base + "/no/such/folder/qv-controller"},
        // Taken from the folder the controller was started in, and named whole.
        {"a relative TMPDIR",
         {"TMPDIR=" + fs::relative(base + "/temporary", fs::current_path()).string()},
         "",
         base + "/temporary/qv-controller"},
        {"a relative XDG_STATE_HOME",
         {"XDG_STATE_HOME=relative/state", "HOME=" + base + "/home"},
         "state folder: warning: $XDG_STATE_HOME is not an absolute path (relative/state): ignored, as the XDG base "
         "directory rules ask\n",
         base + "/home/.local/state/qv-controller"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // As a user's shell may leave them: no state folder named, and nothing but what the case sets.
        std::vector<std::string> environment{
            "QV_ROOT=", "XDG_STATE_HOME=", "HOME=", "TMPDIR=", "QV_MODULES=" + modules};
        // The case's settings go after the empty ones. TMPDIR, for example, then appears twice,
        // and the folder expected in that case is the one from the later entry.
        environment.insert(environment.end(), each.environment.begin(), each.environment.end());
        test::ChildProcess program({Controller(), "--check"}, environment);
        // The status is not compared: modules are left out of this folder on purpose, and the
        // check reports that as a failure.
        program.Wait();
        // The folder is named with its whole path, also where the variable held a relative one, so
        // the user can find it from anywhere.
        EXPECT_TRUE(program.Output().starts_with(each.lines + "controller: state in " + each.root + "\n"))
            << program.Output();
        // Shows that the folder was not just named but used, as the picture lies on the disk below
        // it.
        EXPECT_NE(program.Output().find("saved as " + each.root + "/disk/c/startup.png\n"), std::string::npos)
            << program.Output();
        // Either verdict will do. What must not happen is an end without one, such as by an
        // exception on a path that cannot be used.
        EXPECT_TRUE(program.Output().find("controller: check passed; ") != std::string::npos ||
                    program.Output().find("controller: check failed") != std::string::npos)
            << "ends as a check does\n"
            << program.Output();
        // Looks in the working folder of the tests, which the child shares: a relative
        // XDG_STATE_HOME taken at its word would have left "relative/state" there.
        EXPECT_FALSE(fs::exists("relative")) << "nothing is made against the working folder";
    }
}

namespace {

/// Starts a controller on `root` and expects the first of its disk's folders that cannot be made to be named once,
/// by `line`, with no line that blames a missing folder after it.
void ExpectTheUnmadeFolderNamedOnce(const std::string& root, const std::string& line,
                                    const std::vector<std::string>& environment,
                                    std::optional<test::User> user = std::nullopt)
{
    // A single cause, such as a read-only folder, makes many later writes fail. This helper checks
    // that the cause is said once, that later failures refer to it, and that no message turns to a
    // missing folder, which would send the reader the wrong way.
    test::ChildProcess program({Controller(), "--root", root, "--check"}, environment, user);
    program.Wait();
    const std::string& output = program.Output();
    const size_t named = output.find(line);
    // Asserted because the searches below start from this position. It returns from this helper
    // only, and the calling test goes on.
    ASSERT_NE(named, std::string::npos) << output;
    // Searching from one character further on finds a second copy of the same line, if there is
    // one.
    EXPECT_EQ(output.find(line, named + 1), std::string::npos) << "named once\n" << output;
    // The first line of this kind must be the expected one. Together with the search from `named +
    // 1` further down, this leaves exactly one in the whole output.
    EXPECT_EQ(output.find("disk: the folder "), named) << "no other folder\n" << output;
    // "No such file or directory" would be true of each file below the folder that was not made,
    // and would hide the reason why the folder is not there.
    EXPECT_EQ(output.find(std::make_error_code(std::errc::no_such_file_or_directory).message()), std::string::npos)
        << output;
    // Cuts the folder out of the expected line: the text from the end of the prefix up to the next
    // space. From "disk: the folder /t/disk/c cannot be made: ..." it takes "/t/disk/c". This
    // needs a path without spaces.
    const std::string unmade = line.substr(std::string_view("disk: the folder ").size(),
                                           line.find(' ', std::string_view("disk: the folder ").size()) -
                                               std::string_view("disk: the folder ").size());
    // At least one write that failed for this reason has to say so and name the same folder.
    EXPECT_NE(output.find(" could not be written, as the folder " + unmade + " could not be made\n"), std::string::npos)
        << output;
    // Nor another folder for the same cause, later on, nor a write named twice.
    EXPECT_EQ(output.find("disk: the folder ", named + 1), std::string::npos) << "no other folder\n" << output;
    std::istringstream lines(output);
    // `insert` reports through `second` whether the line was new, so a failed write that is
    // reported twice in the same words is caught, while different files may each have their line.
    std::set<std::string> seen;
    for (std::string each; std::getline(lines, each);) {
        if (each.find(" could not be written") != std::string::npos) {
            EXPECT_TRUE(seen.insert(each).second) << "said once: " << each << "\n" << output;
        }
    }
}

} // namespace

// A disk that cannot be written does not stop the controller from starting, so the messages are
// what the user has to go by. The cases are a read-only disk, a read-only folder on it, and a disk
// that is a dangling link.
TEST(ControllerProgram, NamesTheFirstFolderOfTheDiskThatCannotBeMadeOnce)
{
    // A read-only c below the disk fails every folder below it for the one cause that is named.
    for (const char* readOnly : {"/disk", "/disk/c"}) {
        // Both passes expect the same line, about the folder c of the disk, whichever of the two
        // folders is read-only.
        SCOPED_TRACE(std::string("a read-only ") + readOnly);
        const std::string folder = OwnFolder();
        const std::string root = fs::canonical(test::RootPath(folder)).string();
        test::GiveTheControllerItsOwnPort(folder);
        // The folder is there, as a card mounted read-only is.
        fs::create_directories(root + readOnly);
        // The library makes calls below the given folder fail with EROFS, so no real read-only
        // mount, and no privilege for one, is needed.
        ExpectTheUnmadeFolderNamedOnce(
            root, "disk: the folder " + root + "/disk/c cannot be made: Read-only file system\n",
            FailingFileCalls({"QV_TEST_FAILING_FOLDER=" + root + readOnly, "QV_TEST_FAILING_ERROR=EROFS"}));
    }
    {
        SCOPED_TRACE("a disk that is a link to nothing");
        const std::string folder = OwnFolder();
        const std::string root = fs::canonical(test::RootPath(folder)).string();
        // The disk must not exist beforehand, so the ports are not given here: that would write a
        // settings file to the disk. Leaving out the modules that open ports takes its place.
        fs::create_symlink(root + "/gone", root + "/disk");
        ExpectTheUnmadeFolderNamedOnce(
            root, "disk: the folder " + root + "/disk is a link to " + root + "/gone, which does not exist\n",
            {"QV_MODULES=" + TheDriverAlone(folder)});
        // A write that followed the link would have made the folder at its target.
        EXPECT_FALSE(fs::exists(root + "/gone"));
    }
}

// The same rule with real permissions. The lock can be taken here, unlike in the tests that are
// refused at once, and so the start goes on until it meets the disk.
TEST(ControllerProgram, NamesTheFirstFolderOfTheDiskThatAnUnprivilegedUserCannotMakeOnce)
{
    const std::optional<test::User> user = UnprivilegedUserReachingTheRoot();
    if (!user)
        GTEST_SKIP() << kNoUser;
    // A state folder of another user's, as after a first start as root, with a lock file that anyone may lock.
    for (const bool disk : {true, false}) {
        SCOPED_TRACE(disk ? "with its disk" : "without its disk");
        const std::string folder = OwnFolder();
        const std::string root = fs::canonical(test::RootPath(folder)).string();
        std::vector<std::string> environment;
        // Giving the ports writes qv-rt.ini to the disk and thereby makes the folder "disk", owned
        // by the test's user. The first folder that the other user cannot make is then "disk/c";
        // without it, it is "disk".
        if (disk)
            test::GiveTheControllerItsOwnPort(folder);
        else
            environment.push_back("QV_MODULES=" + TheDriverAlone(folder));
        // Without a lock file to open, the program would have to make one, fail, and refuse the
        // folder as read-only before it came to the disk.
        test::WriteRootFile(folder + "/controller.lock", "");
        // All rights less the three execute bits are 0666, so the other user can open and lock the
        // file although the folder is not theirs.
        fs::permissions(root + "/controller.lock",
                        fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec & ~fs::perms::others_exec);
        ExpectTheUnmadeFolderNamedOnce(
            root, "disk: the folder " + root + (disk ? "/disk/c" : "/disk") + " cannot be made: Permission denied\n",
            environment, user);
    }
}

// The first module cannot be loaded, so nothing was started before it and every other module is
// named as not started. Checked with --check and with a plain start.
TEST(ControllerProgram, ExitsWithAFailureWhenAModuleFails)
{
    const std::string folder = OwnFolder();
    // The real `vexa` is left out first and a text file put in its place: writing to that path
    // while it was a link would have written to the module of the build.
    const std::string modules = ModulesWithout(folder, {"vexa"});
    test::WriteRootFile(folder + "/build/modules/vexa.out", "not a module");
    // No port is given, as the start ends before any module that opens one.
    test::ChildProcess program({Controller(), "--root", test::RootPath(folder), "--check"}, {"QV_MODULES=" + modules});
    EXPECT_EQ(program.Wait(), 1);
    const std::string& output = program.Output();
    EXPECT_NE(output.find("vexa: failed with status -1: "), std::string::npos) << output;
    // Every module after it is named as not started, on the start's line and on the check's.
    std::string notStarted;
    std::string notWhole;
    const std::vector<std::string> rows = ControllerModules();
    // Builds both expected texts from the same list. The sentence has no separator before its
    // first name, " and " before its last and commas between: for the four modules of a build
    // without the core it reads "vexacfgs, qv_rovova_plugin_tqs and sntpsource".
    for (size_t i = 1; i < rows.size(); ++i) {
        notStarted += (i == 1 ? "" : i + 1 == rows.size() ? " and " : ", ") + rows[i];
        notWhole += ", " + rows[i] + " (not started, as vexa failed)";
    }
    // The newline in front shows that the verdict is a line of its own; what follows the colon is
    // the loader's text.
    EXPECT_NE(output.find("\ncontroller: vexa failed (could not be loaded: "), std::string::npos) << output;
    EXPECT_NE(output.find("), so the controller does not start: " + notStarted +
                          " were not started\n"
                          "controller: check failed; not started whole: vexa (failed: could not be loaded: "),
              std::string::npos)
        << output;
    // The closing bracket belongs to the reason given for `vexa`, after which the others follow in
    // the order of the rows.
    EXPECT_TRUE(output.ends_with(")" + notWhole + "\n")) << output;
    // `vexa` did not load and the others were not tried, so there is nothing to unload.
    EXPECT_EQ(output.find(": unloaded"), std::string::npos) << output;

    // A plain start must give up in the same way instead of serving without its driver. It has no
    // line for a check, so its output ends with the sentence itself.
    test::ChildProcess plain({Controller(), "--root", test::RootPath(folder)}, {"QV_MODULES=" + modules});
    EXPECT_EQ(plain.Wait(), 1);
    EXPECT_TRUE(plain.Output().ends_with("), so the controller does not start: " + notStarted + " were not started\n"))
        << plain.Output();
}

// Leaves modules out one by one and in groups. Those that depend on a missing one must be skipped
// with the name of what they need, and the rest must start, exercise and unload as ever.
TEST(ControllerProgram, ACheckFailsNamingEachModuleThatIsNotThereOrLacksWhatItNeeds)
{
    // The expected lines name modules of a full build, so a build that lacks any of them skips the
    // whole test.
    for (const char* module : kEveryModule)
        if (!fs::exists(test::BuildPath("modules/" + std::string(module) + ".out")))
            GTEST_SKIP() << "this build has no " << module;
    const std::string own = OwnFolder();
    // The verdict when no module is there: each row is then named as missing itself, and not as
    // needing another. Used for the last case and for a folder that does not exist.
    const std::string noneThere =
        "vexa (not in the modules folder), vexacfgs (not in the modules folder), qvsxtcor (not in the modules "
        "folder), qvdhvxts (not in the modules folder), velnor (not in the modules folder), qv_rovova_plugin_tqs "
        "(not in the modules folder), sntpsource (not in the modules folder)";
    const struct
    {
        // The files not put into the modules folder. A dependency that has no row of its own, such
        // as `tqsutils` or `qvpixsvc`, can be left out as well.
        std::set<std::string> leftOut;
        /// The lines said, with $M for the modules folder.
        std::vector<std::string> lines;
        // Each module that is not whole, in the order of the rows, with its reason. It is also the
        // list from which the loop below works out what may not have been unloaded.
        std::string notWhole;
    } cases[] = {
        {{"vexa"},
         {"vexa: not in the modules folder $M, skipped\n",
          "vexacfgs: needs vexa.out, which is not in the modules folder $M, skipped\n"},
         "vexa (not in the modules folder), vexacfgs (needs vexa.out)"},
        {{"qvdhvxts"},
         {"qvdhvxts: not in the modules folder $M, skipped\n",
          "velnor: needs qvdhvxts.out, which is not in the modules folder $M, skipped\n"},
         "qvdhvxts (not in the modules folder), velnor (needs qvdhvxts.out)"},
        {{"qvsxtcor"},
         {"qvdhvxts: needs qvsxtcor.out, which is not in the modules folder $M, skipped\n",
          "velnor: needs qvsxtcor.out, which is not in the modules folder $M, skipped\n"},
         "qvsxtcor (not in the modules folder), qvdhvxts (needs qvsxtcor.out), velnor (needs qvsxtcor.out)"},
        {{"qvsxtcor", "qvdhvxts"},
         {"velnor: needs qvsxtcor.out and qvdhvxts.out, which are not in the modules folder $M, skipped\n"},
         "qvsxtcor (not in the modules folder), qvdhvxts (not in the modules folder), velnor (needs qvsxtcor.out and "
         "qvdhvxts.out)"},
        {{"tqsutils"},
         {"qv_rovova_plugin_tqs: needs tqsutils.out, which is not in the modules folder $M, skipped\n"},
         "qv_rovova_plugin_tqs (needs tqsutils.out)"},
        // The configuration server loads the driver, which loads the image services.
        {{"qvpixsvc"},
         {"vexa: needs qvpixsvc.out, which is not in the modules folder $M, skipped\n",
          "vexacfgs: needs qvpixsvc.out, which is not in the modules folder $M, skipped\n"},
         "vexa (needs qvpixsvc.out), vexacfgs (needs qvpixsvc.out)"},
        {{std::begin(kEveryModule), std::end(kEveryModule)},
         {"sntpsource: not in the modules folder $M, skipped\n"},
         noneThere},
    };
    for (const auto& c : cases) {
        // `c` is a reference into the array, so its address less the array's start is the index of
        // the case, and each case gets a folder "0", "1" and so on.
        const std::string folder = own + "/" + std::to_string(&c - cases);
        SCOPED_TRACE(folder);
        // Comes before the modules folder is made, and serves both the check and the plain start
        // below.
        test::GiveTheControllerItsOwnPort(folder);
        const std::string root = test::RootPath(folder);
        const std::string modules = ModulesWithout(folder, c.leftOut);
        // Puts the path of this case's modules folder where a line has "$M". It takes the line by
        // value, as the table is shared and constant.
        const auto said = [&](std::string line) {
            for (size_t at; (at = line.find("$M")) != std::string::npos;)
                line.replace(at, 2, modules);
            return line;
        };
        test::ChildProcess check({Controller(), "--root", root, "--check"}, {"QV_MODULES=" + modules});
        // What is not there is named at once: no module waits for one that is missing.
        EXPECT_EQ(check.WaitAtMost(kListenWait), 1) << check.Output();
        // The order of the lines is not checked, only that each is there; the verdict below fixes
        // the order of the modules.
        for (const std::string& line : c.lines)
            EXPECT_NE(check.Output().find(said(line)), std::string::npos) << said(line) << check.Output();
        // The verdict stands at the very end, after the modules that did start have been unloaded.
        EXPECT_TRUE(check.Output().ends_with("controller: check failed; not started whole: " + c.notWhole + "\n"))
            << check.Output();
        // The two sides must agree for each module: no "unloaded" line exactly when the verdict
        // names it. The " (" after the name keeps `vexa` from being found in "vexacfgs (".
        for (const char* module :
             {"vexa", "vexacfgs", "qvsxtcor", "qvdhvxts", "velnor", "qv_rovova_plugin_tqs", "sntpsource"})
            EXPECT_EQ(check.Output().find(module + std::string(": unloaded")) == std::string::npos,
                      c.notWhole.find(module + std::string(" (")) != std::string::npos)
                << module << "\n"
                << check.Output();

        // A plain start serves with the others.
        test::ChildProcess plain({Controller(), "--root", root}, {"QV_MODULES=" + modules});
        // Also holds for the case that leaves out every module: the program then serves with none,
        // since a missing module is skipped and does not end the start.
        ASSERT_TRUE(plain.AwaitOutput("controller: serving until SIGINT or SIGTERM\n")) << plain.Output();
        plain.Signal(SIGTERM);
        EXPECT_EQ(plain.Wait(), 0) << plain.Output();
        // The first line of the case has to appear in a plain start too, as without a check there
        // is no verdict that would name the module.
        EXPECT_NE(plain.Output().find(said(c.lines.front())), std::string::npos) << plain.Output();
    }
    // A folder that is not there is named as such.
    const std::string missing = test::RootPath(own + "/no-such-folder");
    // Uses the state folder of the first case, which has ports already. The modules folder named
    // here does not exist, so nothing in it can be loaded.
    test::ChildProcess check({Controller(), "--root", test::RootPath(own + "/0"), "--check"},
                             {"QV_MODULES=" + missing});
    // Nothing has to be waited for, so the shorter limit of 3 seconds applies and not the one for
    // the server.
    EXPECT_EQ(check.WaitAtMost(kAtOnce), 1) << check.Output();
    // The missing folder is named once more than a missing module would be: the line says that the
    // folder itself does not exist.
    EXPECT_NE(check.Output().find("vexa: not in the modules folder " + missing + ", which does not exist, skipped\n"),
              std::string::npos)
        << check.Output();
    EXPECT_TRUE(check.Output().ends_with("controller: check failed; not started whole: " + noneThere + "\n"))
        << check.Output();
}

/// A check of a start whose modules folder lacks `leftOut`, which fails for that: each of `said` is in its output
/// once, and none of `unsaid`.
void ExpectSaidByACheckWithout(const std::string& folder, const std::set<std::string>& leftOut,
                               const std::vector<std::string>& said, const std::vector<std::string>& unsaid)
{
    // The settings under test have been written by the caller before this is called. The ports are
    // added here, so callers need to give none.
    test::GiveTheControllerItsOwnPort(folder);
    const std::string modules = ModulesWithout(folder, leftOut);
    test::ChildProcess check({Controller(), "--root", test::RootPath(folder), "--check"}, {"QV_MODULES=" + modules});
    // The check fails because a module is left out, so 1 is the expected status and not a sign of
    // trouble with the settings.
    EXPECT_EQ(check.WaitAtMost(kListenWait), 1) << check.Output();
    const std::string& output = check.Output();
    for (const std::string& line : said) {
        // When the line is not there, `at` is npos and `at + 1` is 0. The second search then
        // covers the whole output and finds nothing either, so a line that was not said is
        // reported once and not also as said twice. The same pattern is used in many tests below.
        const size_t at = output.find(line);
        EXPECT_NE(at, std::string::npos) << line << output;
        EXPECT_EQ(output.find(line, at + 1), std::string::npos) << "said once: " << line << output;
    }
    // Parts of lines are enough here: a phrase that may not occur at all catches every line that
    // has it.
    for (const std::string& line : unsaid)
        EXPECT_EQ(output.find(line), std::string::npos) << line << output;
}

// A setting for a module that is not there would otherwise be passed over in silence. The
// controller has to say it in the module's place, including misspelt and repeated keys, and
// without claiming that one of the values is used.
TEST(ControllerProgram, NamesAsIgnoredEachLineThatOnlyAModuleThatIsNotThereWouldRead)
{
    for (const char* module : kEveryModule)
        if (!fs::exists(test::BuildPath("modules/" + std::string(module) + ".out")))
            GTEST_SKIP() << "this build has no " << module;
    const std::string own = OwnFolder();
    // The end of each such line for the core; `card` below is the same for the network variables.
    // The table puts the file, the line number and the key before it.
    const std::string core = " is for the messaging core, which this controller does not have: the line is ignored\n";
    const std::string card =
        " is for the network variables, which this controller does not have: the line is ignored\n";
    const struct
    {
        // Without `velnor` only the network variables lose their reader. Without `qvsxtcor` the
        // core and the network variables both do.
        std::set<std::string> leftOut;
        /// Each said once.
        std::vector<std::string> said;
        std::vector<std::string> unsaid;
    } cases[] = {
        // The core is there and names its own lines.
        {{"velnor"},
         {"/c/qv-rt.ini:2: [WBRT] netvar.polrate" + card, "/c/qv-rt.ini:3: [WBRT] netvar.pollrate" + card,
          "/c/qv-rt.ini:4: [WBRT] netvar.pollrate" + card,
          "/qv-rt.ini:2: [sarvoXT] SarvoXT_PortBsae is not a setting of the messaging core: the line is ignored\n"},
         {"given again", "the messaging core, which"}},
        // Without the core the network variables, which need it, do not start either.
        {{"qvsxtcor"},
         {"/qv-rt.ini:2: [sarvoXT] SarvoXT_PortBsae" + core, "/c/qv-rt.ini:2: [WBRT] netvar.polrate" + card,
          "/c/qv-rt.ini:3: [WBRT] netvar.pollrate" + card},
         {"given again", "is not a setting of"}},
    };
    // platform.ini's [realtime] is read by the network variables alone: its header says the whole section once, a
    // misspelt key in it among its lines.
    const std::string realtime =
        "platform.ini:1: section [realtime] is for the network variables, which this controller does not have: "
        "ignored\n";
    // The files are the same in both passes; only what is left out differs, and with it who is to
    // name each line.
    for (const auto& c : cases) {
        const std::string folder = own + "/" + std::to_string(&c - cases);
        SCOPED_TRACE(folder);
        // "prot" is misspelt on purpose. With nobody to read the section it must not be reported
        // as an unknown key, which `unsaid` checks.
        test::WriteRootFile(folder + "/platform.ini", "[realtime]\nprot=59110\n");
        std::vector<std::string> said = c.said;
        said.push_back(realtime);
        std::vector<std::string> unsaid = c.unsaid;
        unsaid.push_back("unknown key [realtime]");
        test::WriteRootFile(folder + "/disk/qv-rt.ini", "[sarvoXT]\nSarvoXT_PortBsae=7000\n");
        test::WriteRootFile(folder + "/disk/c/qv-rt.ini",
                            "[WBRT]\nnetvar.polrate=5\nnetvar.pollrate=1\nnetvar.pollrate=2\n");
        ExpectSaidByACheckWithout(folder, c.leftOut, said, unsaid);
    }
}

// The time source is in every build, where the network variables, the file's other reader, are not: without it,
// the card's file is read by the controller itself, so that its lines are said at the start all the same.
TEST(ControllerProgram, NamesTheTimeSourcesLinesAndItsUnreadableFileWhereTheTimeSourceIsNotThere)
{
    // The parent folder of all cases. It is emptied once here, and each pass below uses a folder
    // of its own within it.
    const std::string own = OwnFolder();
    const std::string ignored = " is for the time source, which this controller does not have: the line is ignored\n";
    const struct
    {
        const char* name;
        // The content of qv-rt.ini in the folder c of the disk; nothing here means that a folder
        // is to be made in place of the file.
        std::string text;
        /// Each said once.
        std::vector<std::string> said;
        std::vector<std::string> unsaid;
    } cases[] = {
        {"its own keys, misspelt and repeated",
         "[TimeSync]\n"
         "source.sntp.port=1\n"
         "Source.SNTP.Port=2\n"
         "source.sntp.prot=3\n"
         "source.other.port=4\n"
         "[Other]\n"
         "key=1\n",
         {"/c/qv-rt.ini:2: [TimeSync] source.sntp.port" + ignored,
          "/c/qv-rt.ini:3: [TimeSync] source.sntp.port" + ignored,
          "/c/qv-rt.ini:4: [TimeSync] source.sntp.prot" + ignored,
          "/c/qv-rt.ini:7: [Other] key is in a section that nothing reads: the line is ignored\n"},
         // Other time sources' keys are other programs'.
         {"given again", "/c/qv-rt.ini:5"}},
        {"a file that is a folder", "", {"/c/qv-rt.ini: the file cannot be read: "}, {}},
    };
    // With the network variables left out too, nothing but the controller reads the file.
    const std::set<std::string> leftOut[] = {{"sntpsource"}, {"sntpsource", "velnor"}};
    // Each file is tried twice: with `velnor` present, which reads the same file, and without it.
    // The lines have to be said once either way, so neither two readers nor none may change the
    // result.
    for (const auto& c : cases)
        for (const auto& without : leftOut) {
            // Made from the index of the case and of the set left out, as "0-1", since a modules
            // folder can be made only once in a given place.
            const std::string folder =
                own + "/" + std::to_string(&c - cases) + "-" + std::to_string(&without - leftOut);
            SCOPED_TRACE(std::string(c.name) + (without.size() == 1 ? "" : ", without the network variables"));
            // A folder opens but cannot be read as a file, which gives an unreadable file also
            // when the tests run as root.
            if (c.text.empty())
                fs::create_directories(test::RootPath(folder + "/disk/c/qv-rt.ini"));
            else
                test::WriteRootFile(folder + "/disk/c/qv-rt.ini", c.text);
            ExpectSaidByACheckWithout(folder, without, c.said, c.unsaid);
        }
}

// Each case starts once in full, then spoils one thing in the state folder and starts again. The
// module concerned is reported and the others are still started, and the check has to fail at the
// end with the reason.
TEST(ControllerProgram, ACheckFailsWhenAModuleDoesNotStartWholeAfterUnloadingTheOthers)
{
    const uint16_t silentPort = test::FreePort();
    // Held until the test ends, since the last case needs a port where a connection is taken but
    // no answer comes.
    const HeldPort silent(silentPort);
    ASSERT_TRUE(silent.held());
    struct Case
    {
        // Shown in the trace of a failure; the folder is named after the index.
        const char* name;
        /// What the state folder is given after a first, whole start on it.
        std::function<void(const std::string& folder)> spoil;
        // The beginning of the line, or all of it where the text does not depend on the machine.
        const char* line;
        // How the entry in the verdict begins. The rest of it, up to the closing bracket, may
        // vary.
        const char* notWhole;
        /// The modules without which the row is skipped.
        std::vector<std::string> needs;
    };
    const Case cases[] = {
        {"a stored camera file with a gain the board refuses",
         [](const std::string& folder) {
             // The camera file was written by the first start. The text "Gain (0)" is 8 characters
             // long, and these are replaced, so the value 600 takes the place of 0 and the rest
             // stays as the program wrote it.
             const std::string file = folder + "/disk/c/qv-vexa/data/img0.vcf";
             std::string text = test::ReadRootFile(file);
             const size_t gain = text.find("Gain (0)");
             // Returns from this function only, and the test goes on to the second start.
             ASSERT_NE(gain, std::string::npos) << text;
             test::WriteRootFile(file, text.replace(gain, 8, "Gain (600)"));
         },
         "vexa: started, but its start-up exercise failed with status -1074396851 (0xBFF6014D): the snap failed\n",
         "vexa (start-up exercise failed: the snap failed)",
         {"vexa.out"}},
        {"a configuration store whose every session fails",
         [](const std::string& folder) {
             const std::string file = folder + "/platform.ini";
             // Adds to the end of platform.ini and keeps what it held, so the settings in force
             // for the first start stay in force.
             test::WriteRootFile(file, test::ReadRootFile(file) + "\n[store]\nfail_call = EnumObjects\n");
         },
         "qv_rovova_plugin_tqs: failed with status -2 and does not serve, the other modules do: ",
         "qv_rovova_plugin_tqs (does not serve: ",
         {"qv_rovova_plugin_tqs.out", "tqs.out"}},
        // The network variables look for a service that this controller does not serve, so on the port of
        // [realtime], where a program listens that never answers, and nothing comes back.
        {"network variables that reach a server that never answers",
         [&](const std::string& folder) {
             // The service name is one that this controller does not publish, so the client cannot
             // find it on the core and turns to the port given, where `silent` listens.
             test::WriteRootFile(folder + "/platform.ini",
                                 "[realtime]\nservice = Elsewhere\nport = " + std::to_string(silentPort) + "\n");
         },
         // Whether the subscription or the value's way back gives up first depends on the machine's pace.
         "velnor: started, but its start-up exercise failed with status ",
         "velnor (start-up exercise failed: ",
         {"velnor.out", "qvsxtcor.out"}},
    };
    const std::string own = OwnFolder();
    // Cases whose modules the build lacks are passed over with `continue`: GTEST_SKIP would end
    // the test and the remaining cases with it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!std::ranges::all_of(
                c.needs, [](const std::string& module) { return fs::exists(test::BuildPath("modules/" + module)); }))
            continue;
        const std::string folder = own + "/" + std::to_string(&c - cases);
        test::GiveTheControllerItsOwnPort(folder);
        const std::string root = test::RootPath(folder);
        {
            // Makes the files that `spoil` changes, and shows that the folder was good before. The
            // assertion ends the test when it was not, as the failure after it would then prove
            // nothing.
            test::ChildProcess whole({Controller(), "--root", root, "--check"});
            ASSERT_EQ(whole.Wait(), 0) << whole.Output();
            EXPECT_EQ(whole.Output().find("check failed"), std::string::npos) << whole.Output();
        }
        // Runs between the two starts, when no controller has the files open.
        c.spoil(folder);

        test::ChildProcess program({Controller(), "--root", root, "--check"});
        EXPECT_EQ(program.Wait(), 1) << program.Output();
        const std::string& output = program.Output();
        EXPECT_NE(output.find(c.line), std::string::npos) << output;
        // Every module that started is unloaded, the driver last, before the check names what did not start whole.
        // Its line names that module with its reason.
        const std::string last =
            "vexa: unloaded\ncontroller: check failed; not started whole: " + std::string(c.notWhole);
        // Searched from the end, and as one text: the driver's "unloaded" line has to stand
        // directly before the verdict, and the verdict begins with the module that was spoilt.
        const size_t at = output.rfind(last);
        ASSERT_NE(at, std::string::npos) << output;
        // The first newline after the match must be the last character of the output, so the
        // verdict is one line and nothing comes after it.
        EXPECT_EQ(output.find('\n', at + last.size()), output.size() - 1) << output;
        // Closes the bracket around the reason; with the check above, no other text can follow it.
        EXPECT_TRUE(output.ends_with(")\n")) << output;
        EXPECT_EQ(output.find("serving"), std::string::npos) << output;
    }
}

// A taken port ends the start, in contrast to a module that merely does not start whole. The
// controller must learn of the failure from the server itself and not by waiting until its
// patience is over.
TEST(ControllerProgram, FailsWhenTheConfigurationServerCannotTakeItsPort)
{
    const std::string folder = OwnFolder();
    const std::vector<std::string> root{"QV_ROOT=" + test::RootPath(folder)};
    // The port is needed here by number, both for the expected lines and in order to take it away
    // from the server below.
    const std::optional<uint16_t> port = test::GiveTheConfigServerItsOwnPort(folder);
    ASSERT_TRUE(port);
    test::GiveTheControllerItsOwnPort(folder);
    const std::string text = std::to_string(*port);

    {
        // A start with the port free, to show that the settings reach the server: the line must
        // name this port. Without it, a server on some other port would make the second part fail
        // for the wrong reason.
        test::ChildProcess program({Controller(), "--check"}, root);
        EXPECT_EQ(program.Wait(), 0) << program.Output();
        EXPECT_NE(program.Output().find("vexacfgs: serves the configuration tool on port " + text + "\n"),
                  std::string::npos)
            << program.Output();
    }

    // Taken only after the first program has ended and given the port back.
    const HeldPort held(*port);
    ASSERT_TRUE(held.held());
    test::ChildProcess program({Controller(), "--check"}, root);
    // The server's endpoint fails as it is opened: the controller names the endpoint's own failure, never the wait
    // for a server that has stalled ("does not listen ... within"), whatever the machine's load.
    EXPECT_EQ(program.Wait(), 1) << program.Output();
    const std::string& output = program.Output();
    // The port and the reason are one text: "in use" must be said of the port that was configured.
    EXPECT_NE(output.find("vexacfgs: failed with status -2: port " + text + " is in use\n"), std::string::npos)
        << output;
    // The word belongs to the message about a server that did not begin to listen in time, so it
    // may not appear when the cause is known.
    EXPECT_EQ(output.find("within"), std::string::npos) << output;
    EXPECT_EQ(output.find("vexacfgs: serves"), std::string::npos) << output;
    // The start names the server, why it failed, and every module that does not serve: the driver, started before
    // it, unloaded again, and those after it not started.
    std::string notStarted;
    // The entries for the first two modules are written out, as each has its own reason; the loop
    // adds the others.
    std::string notWhole = "vexa (unloaded again, as vexacfgs failed), vexacfgs (failed: port " + text + " is in use)";
    const std::vector<std::string> rows = ControllerModules();
    // Begins at 2, as rows 0 and 1 are the driver and the server. Separators are set as in
    // ExitsWithAFailureWhenAModuleFails: none, then commas, then " and ".
    for (size_t i = 2; i < rows.size(); ++i) {
        notStarted += (i == 2 ? "" : i + 1 == rows.size() ? " and " : ", ") + rows[i];
        notWhole += ", " + rows[i] + " (not started, as vexacfgs failed)";
    }
    // Used for both starts. It begins with the driver's "unloaded" line, so it also shows that the
    // unloading comes before the sentence.
    const std::string verdict = "vexa: unloaded\ncontroller: vexacfgs failed (port " + text +
                                " is in use), so the controller does not start: vexa was unloaded again, and " +
                                notStarted + " were not started\n";
    // The check adds one line after the sentence; the plain start further down ends with the
    // sentence.
    EXPECT_TRUE(output.ends_with(verdict + "controller: check failed; not started whole: " + notWhole + "\n"))
        << output;
    // A line that begins with a later module's name would show that it had been started after all.
    for (size_t i = 2; i < rows.size(); ++i)
        EXPECT_EQ(output.find(rows[i] + ": "), std::string::npos) << output;
    // The server reports its failed call too, on a thread of its own, so before or after the controller's verdict.
    EXPECT_NE(output.find("[vexacfgs] RpcServerUseProtseqEp on port " + text + " failed with status = 1740\n"),
              std::string::npos)
        << output;

    // Without --check the program must not go on to serve either. The port is still held at this
    // point.
    test::ChildProcess plain({Controller()}, root);
    EXPECT_EQ(plain.Wait(), 1) << plain.Output();
    EXPECT_TRUE(plain.Output().ends_with(verdict)) << plain.Output();
    EXPECT_EQ(plain.Output().find("serving"), std::string::npos) << plain.Output();
}

// A fresh folder has no store, so the configuration loaded is an empty one, with 0 items. That
// must count as a good start and leave a store behind for the next.
TEST(ControllerProgram, LoadsTheTagEngineConfigurationAtStartUp)
{
    const std::string folder = OwnFolder();
    const std::string root = test::RootPath(folder);
    test::GiveTheControllerItsOwnPort(folder);
    test::ChildProcess program({Controller(), "--root", root, "--check"});
    EXPECT_EQ(program.Wait(), 0) << program.Output();
    EXPECT_NE(program.Output().find("qv_rovova_plugin_tqs: configuration loaded from the store: 0 items\n"),
              std::string::npos)
        << program.Output();
    // The first start leaves the store with its root and the default project.
    EXPECT_TRUE(fs::is_regular_file(root + "/store"));
}

// The first start has room and leaves whole files. The second can open them but not write a byte,
// so what it cannot replace has to stay as it was.
TEST(ControllerProgram, ServesOnAFullDiskAndKeepsTheFilesItCouldNotReplace)
{
    const std::string root = test::RootPath("full");
    test::GiveTheControllerItsOwnPort("full");
    {
        // Its files are the ones to be kept; without them there would be nothing that a failed
        // write could damage.
        test::ChildProcess first({Controller(), "--root", root, "--check"});
        ASSERT_EQ(first.Wait(), 0) << first.Output();
    }
    // Kept in memory for the comparison at the end, and checked to hold something, as two empty
    // pictures would be equal as well.
    const std::string frame = test::ReadRootFile("full/disk/c/startup.png");
    ASSERT_FALSE(frame.empty());

    // A pointer, because the child has to be started inside the scope of `full` and used after it.
    std::unique_ptr<test::ChildProcess> program;
    {
        const FullDisk full;
        // The child takes over the limit at its start. When the scope ends, this process can write
        // again, and the child still cannot.
        program = std::make_unique<test::ChildProcess>(std::vector<std::string>{Controller(), "--root", root});
    }
    // Reaching this line shows that no failed write ended the start: the modules that need their
    // files report it and the others serve.
    ASSERT_TRUE(program->AwaitOutput("controller: serving until SIGINT or SIGTERM\n")) << program->Output();
    // The image library refuses the saved frame with its file error; the write names the file and the cause.
    const std::string frameFile = fs::canonical(root).string() + "/disk/c/startup.png";
    EXPECT_NE(program->Output().find("disk: " + frameFile + " could not be written: File too large\n"),
              std::string::npos)
        << program->Output();
    // The status is 0xBFF9000B as a signed number. The exercise fails on saving the picture,
    // although the snap itself worked, and the driver goes on serving.
    EXPECT_NE(program->Output().find("vexa: started, but its start-up exercise failed with status -1074200565 "
                                     "(0xBFF9000B): saving the frame as " +
                                     frameFile + " failed\n"),
              std::string::npos)
        << program->Output();
    EXPECT_NE(program->Output().find("vexacfgs: serves the configuration tool on port "), std::string::npos)
        << program->Output();
    // The tag engine's plug-in writes the engine's item classes to the store as it is made.
    EXPECT_NE(
        program->Output().find("qv_rovova_plugin_tqs: failed with status -2 and does not serve, the other modules "
                               "do: the configuration plug-in could not be made: "),
        std::string::npos)
        << program->Output();
    // The stop has to work without room on the disk as well.
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(), 0) << program->Output();
    // A writer that emptied the file before it wrote would have left nothing here. The old picture
    // is there because the new one did not take its place.
    EXPECT_EQ(test::ReadRootFile("full/disk/c/startup.png"), frame) << "the frame of the last start is kept whole";
}

// Simulates a writer that was stopped in the middle of a line, twice. The whole lines have to
// survive, the cut one is left out, and each damaged file is kept under a name of its own.
TEST(ControllerProgram, KeepsARegistryCutShortBeforeItWritesItAnew)
{
    const std::string folder = OwnFolder();
    const std::string root = test::RootPath(folder);
    test::GiveTheControllerItsOwnPort(folder);
    // Each start finds the file cut in the middle of a line that it was writing; the second one keeps a copy of its
    // own beside the first.
    std::vector<std::string> cut;
    // One end breaks off in a key's name and the other in a number. Neither has a newline, which
    // is how the reader can tell a line that was cut.
    for (const char* end : {"key :SOFTWARE :Co", "value :RemotePort 4 77"}) {
        // On the second pass this is the registry that the first start has written anew, so the
        // damage is done to a file of the program's own making.
        const std::string whole = test::ReadRootFile(folder + "/registry");
        const auto lines = static_cast<size_t>(std::count(whole.begin(), whole.end(), '\n'));
        // Kept, as the copies have to be compared with these bytes after both passes.
        cut.push_back(whole + end);
        test::WriteRootFile(folder + "/registry", cut.back());
        test::ChildProcess program({Controller(), "--root", root, "--check"});
        // Damage at the end of the file does not keep the controller from starting.
        ASSERT_EQ(program.Wait(), 0) << program.Output();
        const std::string file = folder + "/registry";
        EXPECT_NE(
            program.Output().find(file + ":" + std::to_string(lines + 1) + ": the line is cut short and is left out\n"),
            std::string::npos)
            << program.Output();
        // The number follows from how many have been kept so far: 1 on the first pass and 2 on the
        // second, so the first copy is not written over.
        const std::string kept = file + ".damaged-" + std::to_string(cut.size());
        EXPECT_NE(program.Output().find(" is damaged (1 line left out); it is kept as "), std::string::npos)
            << program.Output();
        EXPECT_NE(program.Output().find(kept + " and written anew\n"), std::string::npos) << program.Output();
        const std::string rewritten = test::ReadRootFile(file);
        // With the newline, so that only a line which is just the fragment is found. The start
        // writes a whole value of the same name, whose text may begin in the same way.
        EXPECT_EQ(rewritten.find(std::string(end) + "\n"), std::string::npos) << rewritten;
        // Each line that was whole before has to be in the new file. The new one may have more,
        // and in another order, as the start adds keys of its own.
        std::istringstream before(whole);
        for (std::string line; std::getline(before, line);)
            EXPECT_NE(rewritten.find(line + "\n"), std::string::npos) << line << " is lost:\n" << rewritten;
    }
    // Compared after both passes, so this also shows that the second start has left the first copy
    // alone.
    EXPECT_EQ(test::ReadRootFile(folder + "/registry.damaged-1"), cut[0]);
    EXPECT_EQ(test::ReadRootFile(folder + "/registry.damaged-2"), cut[1]);
}

// Four ways to leave a registry by hand. Line ends with a CR are taken in silence; a NUL byte or a
// missing first line is reported and the file kept as a copy; an empty file is reported, with
// nothing to keep.
TEST(ControllerProgram, ReadsARegistryWithCrLfLineEndsAndReportsAndKeepsOneThatItCannotTakeWhole)
{
    using namespace std::string_literals;
    // Stands in the registry text itself, so the server's line shows whether the keys were read.
    // The default port in that line would show that they were not.
    const std::string port = std::to_string(test::FreePort());
    // Four lines. "%20" is a space and "%00" a NUL in the registry's writing; the value of
    // `CurrentVersion` names the key in which `RemotePort` is looked for.
    const std::string keys = "key :SOFTWARE :Corvane :QV-VEXA%20Configuration\n"
                             "value :CurrentVersion 1 :2.5%00\n"
                             "key :SOFTWARE :Corvane :QV-VEXA%20Configuration :2.5\n"
                             "value :RemotePort 4 " +
                             port + "\n";
    // Each newline becomes CR and LF, and the other characters stay. Built from the same keys as
    // the other cases, so that only the line ends differ.
    std::string crLf;
    for (const char c : "qv-registry 1\n" + keys)
        crLf += c == '\n' ? "\r\n"s : std::string(1, c);
    struct Case
    {
        const char* name;
        // Holds a NUL in one case, so it is built with the `s` suffix: a plain literal would end
        // at that byte.
        std::string bytes;
        /// After "ksl: " and the registry's path, or nothing when it is read in silence.
        std::string report;
        /// What the report of the kept copy says of the file.
        std::string damage;
    };
    // With the first line and the four of `keys`, the line that is added by hand is the sixth, as
    // the report says.
    const Case cases[] = {
        {"CR LF line ends", crLf, "", ""},
        {"a NUL in a key name", "qv-registry 1\n" + keys + "key :Made\0ByHand\n"s,
         ":6: the line holds the raw control byte \\x00, which the registry writes as %00, and is left out",
         "1 line left out"},
        {"no first line", keys, ":1: the file does not begin with \"qv-registry 1\", the registry's first line",
         "without its first line"},
    };
    for (const Case& registry : cases) {
        SCOPED_TRACE(registry.name);
        const std::string folder = OwnFolder();
        const std::string root = test::RootPath(folder);
        // Written before the ports are given, and the server's port expected below is the one in
        // these bytes.
        test::WriteRootFile(folder + "/registry", registry.bytes);
        test::GiveTheControllerItsOwnPort(folder);
        test::ChildProcess program({Controller(), "--root", root, "--check"});
        EXPECT_EQ(program.Wait(), 0) << program.Output();
        const std::string& output = program.Output();
        EXPECT_NE(output.find("vexacfgs: serves the configuration tool on port " + port + "\n"), std::string::npos)
            << "the port that the registry names is read\n"
            << output;
        const std::string rewritten = test::ReadRootFile(folder + "/registry");
        // The file is written in the program's own order, with its first line present whatever the
        // file looked like before.
        EXPECT_TRUE(rewritten.starts_with("qv-registry 1\nkey :qvvexak\n")) << rewritten;
        // The NUL has to be added as a character: in a plain literal it would end the set, and
        // only the CR would be searched for.
        EXPECT_EQ(rewritten.find_first_of("\r"s + '\0'), std::string::npos) << rewritten;
        // The four lines must follow one another unchanged, with plain line ends.
        EXPECT_NE(rewritten.find(keys), std::string::npos) << rewritten;
        const std::string file = root + "/registry";
        // In silence means that no line of the registry's reader appears at all, and that no copy
        // is made, as nothing was lost.
        if (registry.report.empty()) {
            EXPECT_EQ(output.find("ksl: "), std::string::npos) << output;
            EXPECT_FALSE(fs::exists(file + ".damaged-1"));
            continue;
        }
        // Two lines that follow each other directly: what is wrong and where, then what was done
        // with the file.
        const std::string reports = "ksl: " + file + registry.report + "\nksl: the registry " + file + " is damaged (" +
                                    registry.damage + "); it is kept as " + file + ".damaged-1 and written anew\n";
        EXPECT_NE(output.find(reports), std::string::npos) << output;
        EXPECT_NE(test::ReadRootFile(folder + "/system.log").find(reports), std::string::npos)
            << "in the system log too";
        // The copy must hold the very bytes that were found, NUL included, so that what was left
        // out can still be got back by hand.
        EXPECT_EQ(test::ReadRootFile(folder + "/registry.damaged-1"), registry.bytes);
    }

    // An empty registry has nothing to keep, but whatever emptied it lost its keys.
    const std::string folder = OwnFolder();
    const std::string root = test::RootPath(folder);
    test::WriteRootFile(folder + "/registry", "");
    // Without keys the server would take its default port, so the driver is started alone here.
    test::ChildProcess program({Controller(), "--root", root, "--check"}, {"QV_MODULES=" + TheDriverAlone(folder)});
    program.Wait();
    const std::string report = "ksl: the registry " + root +
                               "/registry is empty, without even its first line \"qv-registry 1\"; the registry "
                               "starts without keys\n";
    // The status is not looked at, since the check fails for the modules left out. What counts is
    // the line, in the output and in the log.
    EXPECT_NE(program.Output().find(report), std::string::npos) << program.Output();
    EXPECT_NE(test::ReadRootFile(folder + "/system.log").find(report), std::string::npos);
    // After the start the file is a proper registry again, beginning with its first line.
    EXPECT_TRUE(test::ReadRootFile(folder + "/registry").starts_with("qv-registry 1\nkey :qvvexak\n"));
}

// A registry that is there but cannot be read must not be taken for an empty one: writing it anew
// would destroy what the user has.
TEST(ControllerProgram, StartsOnARegistryItCannotReadWithoutWritingOverIt)
{
    const std::string folder = OwnFolder();
    const std::string root = test::RootPath(folder);
    // A folder in place of the file: it opens, but cannot be read.
    fs::create_directories(test::RootPath(folder + "/registry"));
    // The configuration server would take its default port, as the registry that names its own cannot be read, and
    // so would meet the controllers of other tests: the driver alone is started, which writes the registry at start.
    test::ChildProcess program({Controller(), "--root", root, "--check"}, {"QV_MODULES=" + TheDriverAlone(folder)});
    // The driver starts whole; the check fails on the modules left out alone.
    EXPECT_EQ(program.Wait(), 1) << program.Output();
    const std::string& output = program.Output();
    // The driver, the first module, is not named on the last line.
    const size_t verdict = output.rfind("controller: check failed; not started whole: vexacfgs (not in the modules "
                                        "folder), ");
    // The search text begins the list with `vexacfgs`. Had the driver failed, its name would stand
    // there first and the text would not be found.
    EXPECT_NE(verdict, std::string::npos) << output;
    // The verdict is the last line; its newline is the last character.
    EXPECT_EQ(output.find('\n', verdict), output.size() - 1) << output;
    const std::string refusal = "ksl: the registry " + root + "/registry cannot be read: " +
                                std::make_error_code(std::errc::is_a_directory).message() +
                                "; it is left as it is, and every change to the registry fails\n";
    const size_t said = output.find(refusal);
    EXPECT_NE(said, std::string::npos) << output;
    // Positions are compared: the registry's message has to come before the driver reports its
    // start, as the driver is the one that would write to it.
    EXPECT_LT(said, output.find("vexa: started itself")) << "said at once\n" << output;
    // Still the empty folder that was made above, so no side file or copy was put into it.
    EXPECT_TRUE(fs::is_empty(test::RootPath(folder + "/registry")));
    // No file with the registry's name and an ending, such as a ".damaged-1" copy, may lie beside
    // it: there was nothing that could be copied.
    for (const fs::directory_entry& entry : fs::directory_iterator(root))
        EXPECT_FALSE(entry.path().filename().string().starts_with("registry.")) << entry.path();
}

// Settings that cannot be understood end the start before any module is loaded, with the line that
// is at fault. This differs from single values that are out of range, which are replaced and
// reported.
TEST(ControllerProgram, RefusesAtOnceToStartOnAPlatformIniItCannotRead)
{
    const std::string folder = OwnFolder();
    const std::string root = test::RootPath(folder);
    // A precaution only: no case is to get as far as opening a port.
    test::GiveTheConfigServerItsOwnPort(folder);
    using namespace std::string_literals;
    // Pairs of a file's content and the message for it. Each names the line that is wrong, so a
    // repeated key or index is reported at its second place. The literal with \x7F is split
    // because the E of "ELF" would otherwise be read as one more hexadecimal digit.
    const std::pair<std::string, std::string> cases[] = {
        {"this is not ini\n", R"(platform.ini:1: expected "key = value" or "[section]", found "this is not ini")"},
        // The start of a binary file, shown escaped.
        {"\x7F"
         "ELF\x02\x01\x01\0\0\0\n"s,
         R"(platform.ini:1: expected "key = value" or "[section]", found "\x7FELF\x02\x01\x01\x00\x00\x00")"},
        {"[board]\ncount = 2\nCount = 3\n", R"(platform.ini:3: key "Count" is given twice)"},
        {"[interface.2]\nname = gei0\naddress = ten\n",
         R"(platform.ini:3: [interface.2] address "ten" is not an IPv4 address of four decimal numbers from 0 to 255)"},
        {"[interface.2]\nname = gei0\naddress = 127.2\n",
         R"(platform.ini:3: [interface.2] address "127.2" is not an IPv4 address of four decimal numbers from 0 to 255)"},
        // Two spellings of one index, in either order.
        {"[interface.2]\nname = gei0\n[interface.02]\nname = gei1\n",
         R"(platform.ini:3: [interface.02] gives the index of [interface.2] again)"},
        {"[interface.002]\nname = gei0\n[interface.2]\nname = gei1\n",
         R"(platform.ini:3: [interface.2] gives the index of [interface.002] again)"},
        // The address before the NUL is not taken for the whole value.
        {"[rpc]\nlisten = 127.0.0.1\0junk\n"s,
         R"(platform.ini:2: the line holds the control byte \x00: "listen = 127.0.0.1\x00junk")"},
    };
    // Shared by the table and by the files below that cannot be read. It captures the folder, so
    // only the file's content or kind has to be changed between calls.
    const auto expectRefusal = [&](const std::string& refusal) {
        test::ChildProcess program({Controller(), "--root", root, "--check"});
        EXPECT_EQ(program.WaitAtMost(kAtOnce), 1) << program.Output();
        // Nothing is loaded, so nothing else speaks.
        const std::string expected =
            "controller: " + refusal + "; the controller does not start until the file is mended\n";
        EXPECT_TRUE(program.Output().starts_with("controller: state in ")) << program.Output();
        EXPECT_TRUE(program.Output().ends_with("\n" + expected)) << program.Output();
        // Two lines in all: the one that names the state folder and the refusal. Any line from a
        // module would make it three.
        EXPECT_EQ(std::ranges::count(program.Output(), '\n'), 2) << program.Output();
    };
    for (const auto& [settings, refusal] : cases) {
        // Writes over the last case's file, so one folder serves the whole table.
        test::WriteRootFile(folder + "/platform.ini", settings);
        expectRefusal(refusal);
        EXPECT_EQ(test::ReadRootFile(folder + "/platform.ini"), settings) << "the file is left as it was";
    }
    // A file that is there is the user's settings even when it cannot be read: it is not taken for none.
    const std::string file = test::RootPath(folder + "/platform.ini");
    // From here on the file is replaced by other things under the same name, each of which has to
    // be removed before the next is made.
    fs::remove(file);
    fs::create_directory(file);
    expectRefusal("platform.ini: the file cannot be read: " +
                  std::make_error_code(std::errc::is_a_directory).message());
    EXPECT_TRUE(fs::is_directory(file));
    // Nor is a link to nothing, which every setting the user meant would be lost to.
    fs::remove(file);
    // The target does not exist. A check by `exists` alone would say that there is no file and let
    // the defaults in.
    const std::string nowhere = test::RootPath(folder + "/nowhere.ini");
    fs::create_symlink(nowhere, file);
    expectRefusal("platform.ini: the file cannot be read: it is a symbolic link to " + nowhere +
                  ", which does not exist");
    // The link is still there and still a link: it was neither replaced nor its target made.
    EXPECT_TRUE(fs::is_symlink(file));
    // Nor is a link out of the state folder, to settings that the folder does not hold.
    const std::string outside = fs::weakly_canonical(test::RootPath(folder)).string() + "-outside.ini";
    // The target is made beside the state folder: the name of the folder with "-outside.ini"
    // added. Its content is valid, so the refusal can only be for where it lies.
    fs::remove(file);
    std::ofstream(outside) << "[board]\ncount = 2\n";
    fs::create_symlink(outside, file);
    expectRefusal("platform.ini: the file cannot be read: it leads out of the state folder, to " + outside);
    EXPECT_TRUE(fs::is_symlink(file));
    // Removed before the last call, so the same link now leads outside and to nothing. Where it
    // leads must be the reason given, not that the target is gone.
    fs::remove(outside);
    // Out of it to nothing, the same.
    expectRefusal("platform.ini: the file cannot be read: it leads out of the state folder, to " + outside);
    EXPECT_TRUE(fs::is_symlink(file));
}

// Files as some editors write them, with the mark at the start and CR LF line ends. The mark must
// not become part of the first section's name, or all its keys would be lost.
TEST(ControllerProgram, ReadsSettingsFilesThatBeginWithAByteOrderMark)
{
    const std::string folder = OwnFolder();
    const std::string root = test::RootPath(folder);
    // The count that is cut to 8 shows that the section after the mark was read.
    test::WriteRootFile(folder + "/platform.ini", std::string(kByteOrderMark) + "[board]\r\ncount = 9\r\n");
    // A free port, so that the line of the time source can be told from one with the default.
    const uint16_t sntpPort = test::FreePort();
    // The same for the file on the card, which other code reads: both kinds of settings file are
    // tried in one start.
    test::WriteRootFile(folder + "/disk/c/qv-rt.ini", std::string(kByteOrderMark) +
                                                          "[TimeSync]\r\nsource.sntp.address = 127.0.0.1\r\n"
                                                          "source.sntp.port = " +
                                                          std::to_string(sntpPort) + "\r\n");
    test::GiveTheControllerItsOwnPort(folder);
    test::ChildProcess program({Controller(), "--root", root, "--check"});
    EXPECT_EQ(program.Wait(), 0) << program.Output();
    EXPECT_NE(program.Output().find("platform.ini:2: [board] count = \"9\" is more than 8: 8 is used instead\n"),
              std::string::npos)
        << program.Output();
    // In a build without the time source the rest of the test still holds, so only this part
    // depends on it.
    if (fs::exists(test::BuildPath("modules/sntpsource.out"))) {
        EXPECT_NE(program.Output().find("sntpsource: time source started; SNTP server 127.0.0.1 port " +
                                        std::to_string(sntpPort) + "\n"),
                  std::string::npos)
            << program.Output();
    }
}

// Puts one bad value of each kind into a single file. Every one gets its own line with what is
// used in its place, and the start is whole in the end.
TEST(ControllerProgram, NamesEachValueOfPlatformIniThatItCannotTakeAndWhatItUsesInstead)
{
    const std::string folder = OwnFolder();
    const std::string root = test::RootPath(folder);
    test::WriteRootFile(folder + "/platform.ini", "[board]\n"
                                                  "count = two\n"
                                                  "product = 0x95g0\n"
                                                  "[store]\n"
                                                  "fail_call = Bogus\n"
                                                  "lock_wait_ms = soon\n"
                                                  "[rpc]\n"
                                                  "listen = localhost\n"
                                                  "[network]\n"
                                                  "hostname =\n"
                                                  "[bored]\n"
                                                  "cuont = 2\n"
                                                  "[board]\n"
                                                  "cuont = 2\n");
    test::GiveTheControllerItsOwnPort(folder);
    test::ChildProcess program({Controller(), "--root", root, "--check"});
    // 0, as each value has a default that works and no module depends on the ones that were given.
    EXPECT_EQ(program.Wait(), 0) << program.Output();
    const std::string& output = program.Output();
    for (const char* warning : {
             R"(platform.ini:2: [board] count = "two" is not a number: 1 is used instead)",
             R"(platform.ini:3: [board] product = "0x95g0" is not a number: 0x9560 is used instead)",
             "platform.ini:5: [store] fail_call = \"Bogus\" is not one of CreateObjectQuery, EnumObjects, Next and "
             "GetGuid: no call fails",
             R"(platform.ini:6: [store] lock_wait_ms = "soon" is not a number: 10000 is used instead)",
             R"(platform.ini:8: [rpc] listen = "localhost" is not a numeric address: 127.0.0.1 is used instead)",
             R"(platform.ini:10: [network] hostname = "" is empty: qv-controller is used instead)",
             // Misspelt: neither is read.
             "platform.ini:11: unknown section [bored]: ignored",
             "platform.ini:14: unknown key [board] cuont: ignored",
         }) {
        // With the newline, so that nothing follows the expected text on its line. The second
        // search leaves it out and so also finds a copy that goes on differently.
        const size_t at = output.find(warning + std::string("\n"));
        EXPECT_NE(at, std::string::npos) << warning << "\n" << output;
        EXPECT_EQ(output.find(warning, at + 1), std::string::npos) << "given twice: " << warning << "\n" << output;
    }
    // What is used instead serves.
    EXPECT_NE(output.find("vexacfgs: serves the configuration tool on port "), std::string::npos) << output;
    // The store still works with the default waiting time and without a failing call.
    EXPECT_NE(output.find("qv_rovova_plugin_tqs: configuration loaded from the store: 0 items\n"), std::string::npos)
        << output;
}

// Two names that no host can have: one with a byte that is not UTF-8, and one whose only label is
// too long. The controller names the value and goes on under its default name.
TEST(ControllerProgram, NamesAHostNameThatIsNoneAndServesUnderItsOwn)
{
    // A label may have 63 bytes, so 64 is the shortest that is too long. The message shows the
    // first 60 characters and "...", and the single byte E9 as "\xE9", so the line stays short and
    // readable.
    const std::pair<std::string, std::string> cases[] = {
        {"caf\xE9", R"("caf\xE9" is not UTF-8)"},
        {std::string(64, 'c'), "\"" + std::string(60, 'c') + "...\" has a label of more than 63 bytes"},
    };
    for (const auto& [name, report] : cases) {
        const std::string folder = OwnFolder();
        test::WriteRootFile(folder + "/platform.ini", "[network]\nhostname = " + name + "\n");
        test::GiveTheControllerItsOwnPort(folder);
        test::ChildProcess program({Controller(), "--root", test::RootPath(folder), "--check"});
        EXPECT_EQ(program.Wait(), 0) << program.Output();
        // The same frame for both: the file, the line, the key, what is wrong, and the name that
        // is used.
        const std::string line = "platform.ini:2: [network] hostname = " + report + ": qv-controller is used instead\n";
        EXPECT_NE(program.Output().find(line), std::string::npos) << line << program.Output();
    }
}

// A count of 0 is a valid number and is not replaced, so no board is there and opening `img0`
// fails. The message then has to lead back to the setting, not just give the status.
TEST(ControllerProgram, SaysThatAPlatformIniWithoutBoardsNamesNone)
{
    const std::string folder = OwnFolder();
    test::WriteRootFile(folder + "/platform.ini", "[board]\ncount = 0\n");
    test::GiveTheControllerItsOwnPort(folder);
    test::ChildProcess program({Controller(), "--root", test::RootPath(folder), "--check"});
    // The exercise of the driver fails, which a check counts as a failure.
    EXPECT_EQ(program.Wait(), 1) << program.Output();
    // -1074397163 is 0xBFF60015 as a signed number. The text after it names the file, the line and
    // the value, as a user would look for them.
    EXPECT_NE(program.Output().find("vexa: started, but its start-up exercise failed with status -1074397163 "
                                    "(0xBFF60015): opening img0 failed: platform.ini:2: [board] count = 0 names no "
                                    "board\n"),
              std::string::npos)
        << program.Output();
}

// The path is given relative to the folder the program is started in, and its first line must give
// the absolute one. Parts such as "." and ".." are removed only where that does not change which
// folder is meant.
TEST(ControllerProgram, NamesARelativeStateFolderByItsWholePath)
{
    const std::string folder = OwnFolder();
    const std::string base = fs::canonical(test::RootPath(folder)).string();
    fs::create_directories(base + "/elsewhere");
    fs::create_directories(base + "/deep/inner");
    // The link leads to deep/inner. "link/.." is therefore "deep" and not the folder in which the
    // link lies.
    fs::create_symlink("deep/inner", base + "/link");
    const struct
    {
        // The folder to start in, below `base`; nothing stands for `base` itself.
        const char* from;
        // Passed to --root as it is, with its dots and slashes.
        const char* root;
        /// Below `base`.
        const char* whole;
        /// Below `folder`, for its settings.
        const char* state;
    } cases[] = {
        {"", "state", "/state", "/state"},
        {"/elsewhere", "../state", "/state", "/state"},
        {"/elsewhere", "./.././/state/", "/state", "/state"},
        // ".." after a link is the parent of where the link leads, so it is named as given.
        {"", "link/../state", "/link/../state", "/deep/state"},
    };
    // "../state" from "/elsewhere" and "state" from `base` are the same folder, so its second and
    // third use also start on existing files.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.root);
        // Uses where the folder really lies and not how it is named: for "link/../state" the
        // settings go to "/deep/state".
        test::GiveTheControllerItsOwnPort(folder + each.state);
        // The working folder belongs to the whole process, so it is changed for as short a time as
        // possible and put back. Left changed, later relative paths in this program would go
        // astray.
        const fs::path here = fs::current_path();
        // The program starts in the folder it is given; this process goes back at once.
        fs::current_path(base + each.from);
        test::ChildProcess program({Controller(), "--root", each.root, "--check"});
        fs::current_path(here);
        EXPECT_EQ(program.Wait(), 0) << program.Output();
        // For "link/../state" the expected name keeps the link and the dots. Shortened to "/state"
        // it would name another folder.
        const std::string whole = base + each.whole;
        EXPECT_TRUE(program.Output().starts_with("controller: state in " + whole + "\n")) << program.Output();
        // The disk names its files where they lie, its links followed.
        const std::string disk = fs::canonical(whole).string() + "/disk";
        EXPECT_NE(program.Output().find("saved as " + disk + "/c/startup.png\n"), std::string::npos)
            << program.Output();
    }
}

// The card's file is read by two modules. A line that neither can use must be said once all the
// same, with the path as the controller names it, and with its raw bytes shown as escapes.
TEST(ControllerProgram, NamesOnceEachLineOfQvRtIniThatItsReadersCannotTakeAndShowsItEscaped)
{
    if (!fs::exists(test::BuildPath("modules/sntpsource.out")))
        GTEST_SKIP() << "the build has no time source";
    using namespace std::string_literals;
    // The network variables and the time source read the file alike, and each line is named by its path on the disk.
    const std::pair<std::string, std::string> cases[] = {
        // The poll rate under a header that holds a NUL is not the network variables' own: taken for it, the round
        // trip would not come back in time.
        {"[WBRT\0junk]\nnetvar.pollrate=5000\n"s,
         "/c/qv-rt.ini:1: the line holds the control byte \\x00 and is left out, with the keys of its section: "
         "\"[WBRT\\x00junk]\"\n"},
        // An escape sequence that a terminal would act on, and a byte that is not UTF-8.
        {"[TimeSync]\nsource.sntp.port = 12\x1B[2J3\n",
         "/c/qv-rt.ini:2: the line holds the control byte \\x1B and is left out: \"source.sntp.port = 12\\x1B[2J3\"\n"},
        {"[TimeSync]\nsource.sntp.interval = 1\xFF\n",
         "/c/qv-rt.ini:2: [TimeSync] source.sntp.interval = \"1\\xFF\" is not a number: 10 is used instead\n"},
    };
    for (const auto& [bytes, line] : cases) {
        SCOPED_TRACE(line);
        const std::string folder = OwnFolder();
        test::WriteRootFile(folder + "/disk/c/qv-rt.ini", bytes);
        test::GiveTheControllerItsOwnPort(folder);
        test::ChildProcess program({Controller(), "--root", test::RootPath(folder), "--check"});
        // The end with 0 is part of the first case: with a poll rate of 5000 in force, the round
        // trip would fail and so would the check.
        EXPECT_EQ(program.Wait(), 0) << program.Output();
        // The texts hold the escapes as written out, a backslash and an "x", so a raw control byte
        // in the output would not match.
        const size_t at = program.Output().find(line);
        EXPECT_NE(at, std::string::npos) << line << program.Output();
        EXPECT_EQ(program.Output().find(line, at + 1), std::string::npos) << "said once: " << program.Output();
        // A line that begins with the bare file name would leave open which of the two files
        // called qv-rt.ini is meant.
        EXPECT_EQ(program.Output().find("\nqv-rt.ini:"), std::string::npos)
            << "named by its path: " << program.Output();
    }
}

// One unusable line must cost only itself. In both files a line with a control byte stands before
// lines whose effect can be seen.
TEST(ControllerProgram, EveryReaderOfAQvRtIniTakesTheLinesAroundOneThatIsLeftOut)
{
    using namespace std::string_literals;
    const bool core = fs::exists(test::BuildPath("modules/qvsxtcor.out"));
    const bool timeSource = fs::exists(test::BuildPath("modules/sntpsource.out"));
    const std::string folder = OwnFolder();
    // The port base is written by the test itself below, so only the server's port is given here.
    const std::optional<uint16_t> configServer = test::GiveTheConfigServerItsOwnPort(folder);
    ASSERT_TRUE(configServer);
    // A free port of the core's own, its range one port long: it is taken only when the line after the bad one is.
    const uint16_t base = test::FreePort();
    // The `s` suffix keeps the NUL and what follows it. With a range of one port, the core either
    // listens on `base` or fails, so a passed check shows that the lines after the bad one were
    // read.
    test::WriteRootFile(folder + "/disk/qv-rt.ini", "[sarvoXT]\nA\0=1\nSarvoXT_PortBase="s + std::to_string(base) +
                                                        "\nSarvoXT_NumPortsToCheck=1\n");
    const uint16_t sntp = test::FreePort();
    // The bad line is in the first section, and the time source's section after it has to be read
    // as usual.
    test::WriteRootFile(folder + "/disk/c/qv-rt.ini", "[WBRT]\nnetvar.pollrate = 10\x01\n[TimeSync]\n"
                                                      "source.sntp.address = 127.0.0.1\nsource.sntp.port = " +
                                                          std::to_string(sntp) + "\nsource.sntp.interval = 1\n");
    test::ChildProcess program({Controller(), "--root", test::RootPath(folder), "--check"});
    EXPECT_EQ(program.Wait(), 0) << program.Output();
    const std::string& output = program.Output();
    // The lines that each build has to say; those of modules that may be absent are added below.
    std::vector<std::string> lines = {
        "/c/qv-rt.ini:2: the line holds the control byte \\x01 and is left out: \"netvar.pollrate = 10\\x01\"\n",
    };
    // Only the networking modules read "/qv-rt.ini". The core listens on the port that the file names, so the line
    // names no other.
    if (core) {
        lines.push_back("/qv-rt.ini:2: the line holds the control byte \\x00 and is left out: \"A\\x00=1\"\n");
        lines.push_back("qvdhvxts: publishes the real-time items as Controller/CONTROLENV_REALTIME\n");
    }
    if (timeSource)
        lines.push_back("sntpsource: time source started; SNTP server 127.0.0.1 port " + std::to_string(sntp) + "\n");
    for (const std::string& line : lines) {
        const size_t at = output.find(line);
        EXPECT_NE(at, std::string::npos) << line << output;
        EXPECT_EQ(output.find(line, at + 1), std::string::npos) << "said once: " << line << output;
    }
    // Would come from a core that could not take its port, for instance because it was using some
    // other range than the one given.
    EXPECT_EQ(output.find("could not be opened"), std::string::npos) << output;
}

/// A port or count that a settings file gives, and the line that names it.
struct PortCase
{
    // False where the build lacks the module that reads the file; the row then skips and keeps its
    // index.
    bool runs;
    // Below the state folder. The test also goes by this name to tell which ports it still has to
    // give.
    std::string file;
    std::string text;
    // Looked for once in the output. "{root}" in it is replaced by the state folder's path, which
    // is not known when the table is built.
    std::string report;
};

/// Each case runs as a test of its own, within its own time limit.
std::vector<PortCase> PortCases()
{
    // Asked here and stored with each row, so that the number of rows, and with it the numbers of
    // the tests, is the same in every build.
    const bool core = fs::exists(test::BuildPath("modules/qvsxtcor.out"));
    const bool timeSource = fs::exists(test::BuildPath("modules/sntpsource.out"));
    // Makes a row for the first port of the core's range. The value stands in the file as it is
    // and in quotes in the message. The default problem is for numbers out of range; other callers
    // pass their own wording.
    const auto corePort = [&](const std::string& value, const std::string& problem = "is not a port (1 to 65535)") {
        return PortCase{core, "disk/qv-rt.ini", "[sarvoXT]\nSarvoXT_PortBase=" + value + "\n",
                        "/qv-rt.ini:2: [sarvoXT] SarvoXT_PortBase = \"" + value + "\" " + problem +
                            ": 59110 is used instead\n"};
    };
    // The same for the time source, whose file is the one on the card. The address is given too,
    // so that the default port shows up in the line that names the server.
    const auto sntpPort = [&](const std::string& value, const std::string& problem = "is not from 1 to 65535") {
        return PortCase{timeSource, "disk/c/qv-rt.ini",
                        "[TimeSync]\nsource.sntp.address = 127.0.0.1\nsource.sntp.port = " + value + "\n",
                        "/c/qv-rt.ini:3: [TimeSync] source.sntp.port = \"" + value + "\" " + problem +
                            ": 123 is used instead\n"};
    };
    // Takes the value twice: as the registry stores it, with its type in front, and as the message
    // shows it. "4 99999" is shown as 99999, and "1 :65536%00" as the text in quotes. The version
    // value before it leads the server to the key that holds the port.
    const auto remotePort = [&](const std::string& stored, const std::string& shown,
                                const std::string& problem = "is not a port (1 to 65535)") {
        return PortCase{true, "registry",
                        "qv-registry 1\nkey :SOFTWARE :Corvane :QV-VEXA%20Configuration\n"
                        "value :CurrentVersion 1 :2.5%00\nkey :SOFTWARE :Corvane :QV-VEXA%20Configuration :2.5\n"
                        "value :RemotePort " +
                            stored + "\n",
                        "vexacfgs: the registry {root}/registry gives RemotePort of SOFTWARE\\Corvane\\QV-VEXA "
                        "Configuration\\2.5 as " +
                            shown + ", which " + problem + ": 7750 is used instead\n"};
    };
    // A range ends at base + count - 1: 65530 and 100 give 65629, past the last port, so 65530 to
    // 65535 are tried. 4294967419 is 2^32 + 123: cut to 32 bits it would be 123, the time source's
    // default, and the mistake would look like a good value. The texts in the registry of 300
    // characters have 301 bytes with their closing NUL, over the 256 that are read.
    return {
        // 99999 would be 34463 in the low 16 bits, and 0 any port the system chose.
        corePort("99999"),
        corePort("65536"),
        corePort("0"),
        corePort("-1"),
        corePort("abc", "is not a number"),
        // Beyond 32 bits, so not port 1 of the low 32 bits.
        corePort("4294967297", "is beyond 32 bits"),
        {core, "disk/qv-rt.ini", "[sarvoXT]\nSarvoXT_PortBase=65530\nSarvoXT_NumPortsToCheck=4294967297\n",
         "/qv-rt.ini:3: [sarvoXT] SarvoXT_NumPortsToCheck = \"4294967297\" is beyond 32 bits: 100 is used instead, "
         "which runs past port 65535 (SarvoXT_PortBase 65530, SarvoXT_NumPortsToCheck 100): ports 65530 to 65535 are "
         "tried\n"},
        {core, "disk/qv-rt.ini", "[sarvoXT]\nSarvoXT_PortBase=65530\nSarvoXT_NumPortsToCheck=100\n",
         "/qv-rt.ini:3: [sarvoXT] SarvoXT_NumPortsToCheck = \"100\" runs past port 65535 (SarvoXT_PortBase 65530, "
         "SarvoXT_NumPortsToCheck 100): ports 65530 to 65535 are tried\n"},
        // Without a count of its own, the default count runs past.
        {core, "disk/qv-rt.ini", "[sarvoXT]\nSarvoXT_PortBase=65500\n",
         "/qv-rt.ini:2: [sarvoXT] SarvoXT_PortBase = \"65500\" runs past port 65535 (SarvoXT_PortBase 65500, "
         "SarvoXT_NumPortsToCheck 100): ports 65500 to 65535 are tried\n"},
        // A value named for itself that then runs past says both in its one line.
        {core, "disk/qv-rt.ini", "[sarvoXT]\nSarvoXT_PortBase=65530\nSarvoXT_NumPortsToCheck=0\n",
         "/qv-rt.ini:3: [sarvoXT] SarvoXT_NumPortsToCheck = \"0\" is less than 1: 100 is used instead, which runs past "
         "port 65535 (SarvoXT_PortBase 65530, SarvoXT_NumPortsToCheck 100): ports 65530 to 65535 are tried\n"},
        {core, "disk/qv-rt.ini", "[sarvoXT]\nSarvoXT_PortBase=65500abc\n",
         "/qv-rt.ini:2: [sarvoXT] SarvoXT_PortBase = \"65500abc\" has \"abc\" after its number: 65500 is used, which "
         "runs past port 65535 (SarvoXT_PortBase 65500, SarvoXT_NumPortsToCheck 100): ports 65500 to 65535 are "
         "tried\n"},
        sntpPort("99999"),
        sntpPort("65536"),
        sntpPort("0"),
        sntpPort("-1"),
        sntpPort("4294967419", "is beyond 32 bits"),
        sntpPort("123x", "is not a number"),
        // Read by the network variables' client, which runs on the core.
        {core, "platform.ini", "[realtime]\nport = 65536\n",
         "platform.ini:2: [realtime] port = \"65536\" is more than 65535: 59110 is used instead\n"},
        // Beyond 32 bits, and beyond 64, as every reader says it, whatever the key's own range.
        {core, "platform.ini", "[realtime]\nport = 4294967297\n",
         "platform.ini:2: [realtime] port = \"4294967297\" is beyond 32 bits: 59110 is used instead\n"},
        {core, "platform.ini", "[realtime]\nport = 99999999999999999999\n",
         "platform.ini:2: [realtime] port = \"99999999999999999999\" is beyond 32 bits: 59110 is used instead\n"},
        {core, "platform.ini", "[realtime]\nport = 0\n",
         "platform.ini:2: [realtime] port = \"0\" is less than 1: 59110 is used instead\n"},
        // A double word, and a text.
        remotePort("4 99999", "99999"),
        remotePort("4 0", "0"),
        remotePort("1 :65536%00", "\"65536\""),
        remotePort("1 :4294967297%00", "\"4294967297\"", "is beyond 32 bits"),
        // Longer than the server's 256 bytes: given up whole, not cut to fit.
        {true, "registry",
         "qv-registry 1\nkey :SOFTWARE :Corvane :QV-VEXA%20Configuration\nvalue :CurrentVersion 1 :2.5%00\n"
         "key :SOFTWARE :Corvane :QV-VEXA%20Configuration :2.5\nvalue :RemotePort 1 :" +
             std::string(300, '7') + "%00\n",
         "vexacfgs: the registry {root}/registry gives RemotePort of SOFTWARE\\Corvane\\QV-VEXA Configuration\\2.5 "
         "as a value of 301 bytes, which is longer than the 256 bytes it is read in: 7750 is used instead\n"},
        {true, "registry",
         "qv-registry 1\nkey :SOFTWARE :Corvane :QV-VEXA%20Configuration\nvalue :CurrentVersion 1 :" +
             std::string(300, 'v') + "%00\n",
         "vexacfgs: the registry {root}/registry gives CurrentVersion of SOFTWARE\\Corvane\\QV-VEXA Configuration as "
         "a value of 301 bytes, which is longer than the 256 bytes it is read in: RemotePort is not read: 7750 is "
         "used instead\n"},
    };
}

// The parameter is an index into PortCases and not the row itself. Each test builds the table
// again and takes its own row.
class PortsOfASettingsFile : public ::testing::TestWithParam<size_t>
{};

// One start per row: the message must come once, and where the core or the time source reads the
// file, the start is whole on the port used instead.
TEST_P(PortsOfASettingsFile, AreNamedWhenNoPortAndNoneIsListenedOnThatNoLineAskedFor)
{
    // `at` throws for an index past the end, so a table that came out shorter than at registration
    // is noticed and not read beyond.
    const PortCase item = PortCases().at(GetParam());
    if (!item.runs)
        GTEST_SKIP() << "the module that reads " << item.file << " is not built here";
    SCOPED_TRACE(item.report);
    const std::string folder = OwnFolder();
    // The core has a port of its own wherever the case leaves it one.
    if (item.file != "disk/qv-rt.ini")
        test::WriteRootFile(folder + "/disk/qv-rt.ini",
                            "[sarvoXT]\nSarvoXT_PortBase=" + std::to_string(test::FreePort()) +
                                "\nSarvoXT_NumPortsToCheck=1\n");
    // Written after the core's own settings, to a different file, or alone when the case is about
    // the core's file.
    test::WriteRootFile(folder + "/" + item.file, item.text);
    // Called last. In the rows about the registry the bad value is still the one that the server
    // reports.
    test::GiveTheConfigServerItsOwnPort(folder);
    test::ChildProcess program({Controller(), "--root", test::RootPath(folder), "--check"});
    // The configuration server's own port, 7750, may be another program's.
    const int status = program.Wait();
    if (item.file != "registry") {
        EXPECT_EQ(status, 0) << program.Output();
    }
    const std::string& output = program.Output();
    std::string report = item.report;
    // One replacement is enough, as each report holds "{root}" at most once.
    if (const size_t root = report.find("{root}"); root != std::string::npos)
        report.replace(root, std::string_view("{root}").size(), test::RootPath(folder));
    const size_t at = output.find(report);
    EXPECT_NE(at, std::string::npos) << output;
    EXPECT_EQ(output.find(report, at + 1), std::string::npos) << "said once: " << output;
    // 99999 less 65536 is 34463: the number would appear if the value had been cut to 16 bits
    // somewhere on its way.
    EXPECT_EQ(output.find("34463"), std::string::npos) << output;
    // For the rows of the time source, what it says at its start must agree with the message: 123
    // is really the port used.
    if (item.file == "disk/c/qv-rt.ini") {
        EXPECT_NE(output.find("sntpsource: time source started; SNTP server 127.0.0.1 port 123\n"), std::string::npos)
            << output;
    }
}

// The range runs from 0 up to, but not including, the number of rows. PortCases is called here
// while no test runs, so it may ask which files the build has but must not use OwnFolder.
INSTANTIATE_TEST_SUITE_P(ControllerProgram, PortsOfASettingsFile, ::testing::Range<size_t>(0, PortCases().size()));

namespace {

/// One shape of a settings file as a user may leave it, and what the controller's check says of it.
struct SettingsShape
{
    // In plain words, for the trace; ShapeTestName also makes the test's name from it, so it
    // should hold letters.
    const char* name;
    // Says whether the build has the reader that the case needs. Some rows want the opposite and
    // run only without the messaging core.
    bool runs;
    /// Below the state folder; "{port}" in `text` and in `said` stands for a free port of the case's own.
    std::string file;
    // Written as it is, byte for byte, once "{port}" has been replaced. The line numbers in `said`
    // count from its first line.
    std::string text;
    /// Each is said exactly once.
    std::vector<std::string> said;
    /// Said nowhere.
    std::vector<std::string> unsaid = {};
    /// Whether the time source itself asks an SNTP server on 127.0.0.1 at "{port}": the case then starts the
    /// controller serving, rather than checking it, and watches the port.
    enum class Asks
    {
        // The default, so a row about anything but the server's address can leave the member out.
        // Such a row runs with --check.
        unwatched,
        yes,
        no,
    } asks = Asks::unwatched;
};

/// A UDP socket on 127.0.0.1 at `port`, as an SNTP server that counts the requests it is sent.
class WatchedServer
{
public:
    // The constructor reports a failure through `Bound` and does not throw. The socket has to
    // exist before the controller starts, so that the first request finds it.
    explicit WatchedServer(uint16_t port) : m_socket(::socket(AF_INET, SOCK_DGRAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Both steps have to work: a descriptor of -1 is not passed to `bind`.
        m_bound = m_socket >= 0 && ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~WatchedServer()
    {
        // Skips the descriptor of a socket that could not be opened.
        if (m_socket >= 0)
            ::close(m_socket);
    }
    WatchedServer(const WatchedServer&) = delete;
    WatchedServer& operator=(const WatchedServer&) = delete;

    // Without a bound socket `Requested` would wait for nothing, and a case that expects no
    // request would pass for the wrong reason.
    bool Bound() const { return m_bound; }
    /// Whether a request arrives within `limit` (0: whether one has arrived already).
    bool Requested(std::chrono::milliseconds limit) const
    {
        // Asks for readable data only. The requests are not read: they stay queued in the socket,
        // so one that came earlier is still found when this is called later.
        pollfd watched{m_socket, POLLIN, 0};
        // `poll` returns 1 when the one socket has something, 0 when the time is over and -1 on an
        // error; the last two count as no request. A limit of 0 looks and returns at once.
        return ::poll(&watched, 1, int(limit.count())) == 1 && (watched.revents & POLLIN) != 0;
    }

private:
    int m_socket;
    bool m_bound = false;
};

// Replaces every "{port}", as a row may name it in the value, in the message and in the line of
// the module. Takes the text by value, since the row is used again. The digits that go in cannot
// form the pattern, so the loop ends.
std::string WithPort(std::string text, uint16_t port)
{
    for (size_t at = text.find("{port}"); at != std::string::npos; at = text.find("{port}"))
        text.replace(at, std::string_view("{port}").size(), std::to_string(port));
    return text;
}

} // namespace

/// Every shape of the table, each run as a test of its own: a case that starts a serving controller takes seconds,
/// and the whole table would outlast one test's time limit on a loaded machine.
std::vector<SettingsShape> SettingsShapes()
{
    using namespace std::string_literals;
    // As in PortCases, the build is asked here and each row carries the answer, so that all rows
    // exist in every build.
    const bool core = fs::exists(test::BuildPath("modules/qvsxtcor.out"));
    const bool timeSource = fs::exists(test::BuildPath("modules/sntpsource.out"));
    // The beginning shared by the rows that go on with a port base.
    const std::string core1 = "[sarvoXT]\nSarvoXT_PortBase=";
    // Ends right after the item's name, so it is found only when the core took the first port of
    // its range: for another port the line goes on.
    const std::string publishes = "qvdhvxts: publishes the real-time items as Controller/CONTROLENV_REALTIME\n";
    const std::string served = "sntpsource: time source started; SNTP server 127.0.0.1 port {port}\n";
    const std::string noServer = "sntpsource: time source started; no SNTP server configured\n";
    // Two lines for the rows whose point lies elsewhere, with an address that works, so that
    // `served` shows whether they were read.
    const std::string sntp = "source.sntp.address=127.0.0.1\nsource.sntp.port={port}\n";
    const auto address = [&](const std::string& value, const std::string& problem) {
        return SettingsShape{
            "an SNTP address that is none",
            timeSource,
            "disk/c/qv-rt.ini",
            "[TimeSync]\nsource.sntp.address=" + value + "\nsource.sntp.port={port}\n",
            {"/c/qv-rt.ini:2: [TimeSync] source.sntp.address = \"" + value + "\" " + problem + ": no server is asked\n",
             noServer},
            {"SNTP server " + value + " port"},
            SettingsShape::Asks::no};
    };
    // The poll rate is read by the network variables, which the controller starts only beside the messaging core.
    const auto pollRate = [&](const std::string& value, const std::string& problem) {
        return SettingsShape{"a poll rate that is not all a number",
                             core,
                             "disk/c/qv-rt.ini",
                             "[WBRT]\nnetvar.pollrate=" + value + "\n",
                             {"/c/qv-rt.ini:2: [WBRT] netvar.pollrate = \"" + value + "\" " + problem + "\n"}};
    };
    // Where a number is read by its beginning, what follows is named: "1x" counts as 1 with "x"
    // left over, and "0x5DC" counts as 0, which is below the smallest poll rate, so 10 is used.
    // 4294967298 is 2^32 + 2, whose low 32 bits would be the default of 2. A row that expects no
    // message lists the start of the line in `unsaid`. Rows with a byte-order mark also forbid the
    // message for the mark alone, as it must be joined to the other one.
    return {
        // The core reads the number that a value begins with, as stored files may rely on, and says so.
        {"a port base with more after its number",
         core,
         "disk/qv-rt.ini",
         core1 + "{port}e3\nSarvoXT_NumPortsToCheck=1\n",
         {"/qv-rt.ini:2: [sarvoXT] SarvoXT_PortBase = \"{port}e3\" has \"e3\" after its number: {port} is used\n",
          publishes}},
        {"a port base with a comment after it",
         core,
         "disk/qv-rt.ini",
         core1 + "{port} ; old 59110\nSarvoXT_NumPortsToCheck=1\n",
         {"/qv-rt.ini:2: [sarvoXT] SarvoXT_PortBase = \"{port} ; old 59110\" has \" ; old 59110\" after its number: "
          "{port} is used\n",
          publishes}},
        {"a port base with a hash comment after it",
         core,
         "disk/qv-rt.ini",
         core1 + "{port} # x\nSarvoXT_NumPortsToCheck=1\n",
         {"/qv-rt.ini:2: [sarvoXT] SarvoXT_PortBase = \"{port} # x\" has \" # x\" after its number: {port} is used\n",
          publishes}},
        {"a count with more after its number",
         core,
         "disk/qv-rt.ini",
         core1 + "{port}\nSarvoXT_NumPortsToCheck=1x\n",
         {"/qv-rt.ini:3: [sarvoXT] SarvoXT_NumPortsToCheck = \"1x\" has \"x\" after its number: 1 is used\n",
          publishes}},
        {"a count that is no number",
         core,
         "disk/qv-rt.ini",
         core1 + "{port}\nSarvoXT_NumPortsToCheck=abc\n",
         {"/qv-rt.ini:3: [sarvoXT] SarvoXT_NumPortsToCheck = \"abc\" is not a number: 100 is used instead\n"}},
        {"a count of none",
         core,
         "disk/qv-rt.ini",
         core1 + "{port}\nSarvoXT_NumPortsToCheck=0\n",
         {"/qv-rt.ini:3: [sarvoXT] SarvoXT_NumPortsToCheck = \"0\" is less than 1: 100 is used instead\n"}},
        {"a count below none",
         core,
         "disk/qv-rt.ini",
         core1 + "{port}\nSarvoXT_NumPortsToCheck=-1\n",
         {"/qv-rt.ini:3: [sarvoXT] SarvoXT_NumPortsToCheck = \"-1\" is less than 1: 100 is used instead\n"}},
        {"a time-out beyond 32 bits",
         core,
         "disk/qv-rt.ini",
         "[sarvoXT]\nHeartbeat_SendTimeoutSecs=4294967298\n",
         {"/qv-rt.ini:2: [sarvoXT] Heartbeat_SendTimeoutSecs = \"4294967298\" is beyond 32 bits: 2 is used instead\n"}},
        {"a time-out of 100,000 nines",
         core,
         "disk/qv-rt.ini",
         "[sarvoXT]\nHeartbeat_SendTimeoutSecs=" + std::string(100000, '9') + "\n",
         {"\" is beyond 32 bits: 2 is used instead\n", "/qv-rt.ini:2: [sarvoXT] Heartbeat_SendTimeoutSecs = \"999"}},
        {"a boolean that is neither word",
         core,
         "disk/qv-rt.ini",
         "[sarvoXT]\nTraceLog_WriteLogHeaderFooter=1\n",
         {"/qv-rt.ini:2: [sarvoXT] TraceLog_WriteLogHeaderFooter = \"1\" is not true or false: false is used\n"}},
        {"lines of the core's file that are no key",
         core,
         "disk/qv-rt.ini",
         "A=1\n[sarvoXT]\nkey: value\n",
         {"/qv-rt.ini:1: the line \"A=1\" is before any section header, so it is in no section and is left out\n",
          "/qv-rt.ini:3: the line \"key: value\" is no header, comment or key (it has no \"=\") and is left out\n"}},
        {"a key given twice",
         core,
         "disk/qv-rt.ini",
         core1 + "1\nSarvoXT_PortBase={port}\nSarvoXT_NumPortsToCheck=1\n",
         {"/qv-rt.ini:2: [sarvoXT] SarvoXT_PortBase is given again on line 3, whose value is used: "
          "\"SarvoXT_PortBase=1\" is left out\n",
          publishes}},
        // The section is the core's alone: a key that is none of its options sets nothing, and is said.
        {"a misspelt key of the core's",
         core,
         "disk/qv-rt.ini",
         "[sarvoXT]\nSarvoXT_PortBsae=7000\n",
         {"/qv-rt.ini:2: [sarvoXT] SarvoXT_PortBsae is not a setting of the messaging core: the line is ignored\n"}},
        // No value of the key is used, so neither line is said to be given again.
        {"a misspelt key of the core's given twice",
         core,
         "disk/qv-rt.ini",
         "[sarvoXT]\nSarvoXT_PortBsae=1\nSarvoXT_PortBsae=2\n",
         {"/qv-rt.ini:2: [sarvoXT] SarvoXT_PortBsae is not a setting of the messaging core: the line is ignored\n",
          "/qv-rt.ini:3: [sarvoXT] SarvoXT_PortBsae is not a setting of the messaging core: the line is ignored\n"},
         {"given again"}},
        {"a key given twice in a section that nothing reads",
         timeSource,
         "disk/c/qv-rt.ini",
         "[Other]\nsource.sntp.port=1\nsource.sntp.port=2\n",
         {"/c/qv-rt.ini:2: [Other] source.sntp.port is in a section that nothing reads: the line is ignored\n",
          "/c/qv-rt.ini:3: [Other] source.sntp.port is in a section that nothing reads: the line is ignored\n"},
         {"given again"}},
        {"a misspelt key of the time source's given twice",
         timeSource,
         "disk/c/qv-rt.ini",
         "[TimeSync]\nsource.sntp.prot=1\nsource.sntp.prot=2\n",
         {"/c/qv-rt.ini:2: [TimeSync] source.sntp.prot is not a setting of the sntp time source: the line is ignored\n",
          "/c/qv-rt.ini:3: [TimeSync] source.sntp.prot is not a setting of the sntp time source: the line is "
          "ignored\n"},
         {"given again"}},
        {"a key of the time source's given twice",
         timeSource,
         "disk/c/qv-rt.ini",
         "[TimeSync]\nsource.sntp.interval=20\nsource.sntp.interval=30\n",
         {"/c/qv-rt.ini:2: [TimeSync] source.sntp.interval is given again on line 3, whose value is used: "
          "\"source.sntp.interval=20\" is left out\n"}},
        // Only the last line's value is used, and each earlier line says so.
        {"a key of the time source's given three times",
         timeSource,
         "disk/c/qv-rt.ini",
         "[TimeSync]\nsource.sntp.interval=20\nsource.sntp.interval=30\nsource.sntp.interval=40\n",
         {"/c/qv-rt.ini:2: [TimeSync] source.sntp.interval is given again on line 4, whose value is used: "
          "\"source.sntp.interval=20\" is left out\n",
          "/c/qv-rt.ini:3: [TimeSync] source.sntp.interval is given again on line 4, whose value is used: "
          "\"source.sntp.interval=30\" is left out\n"},
         {"line 3, whose value is used"}},
        {"a key of the network variables' given twice",
         core,
         "disk/c/qv-rt.ini",
         "[WBRT]\nnetvar.pollrate=1500\nnetvar.pollrate=20\n",
         {"/c/qv-rt.ini:2: [WBRT] netvar.pollrate is given again on line 3, whose value is used: "
          "\"netvar.pollrate=1500\" is left out\n"}},
        // "netvar." is the network variables' own, in a section that other programs share.
        {"a misspelt key of the network variables'",
         core,
         "disk/c/qv-rt.ini",
         "[WBRT]\nnetvar.polrate=1500\nNetVar.PollRate=20\n",
         {"/c/qv-rt.ini:2: [WBRT] netvar.polrate is not a setting of the network variables: the line is ignored\n"},
         {"/c/qv-rt.ini:3"}},
        {"a section of the core's file that nothing reads",
         true,
         "disk/qv-rt.ini",
         "[sarvo XT]\nSarvoXT_NumWorkerThreads=2\n[sarvoXT]\n",
         {"/qv-rt.ini:2: [sarvo XT] SarvoXT_NumWorkerThreads is in a section that nothing reads: the line is "
          "ignored\n"}},
        // Other programs may keep keys of their own beside the release-assertion switch.
        {"a key of the release-assertion section that nothing here reads",
         true,
         "disk/qv-rt.ini",
         "[KRD]\nOther=1\n[sarvoXT]\n",
         {},
         {"/qv-rt.ini:2"}},
        // A controller without the messaging core and the network variables has no reader of their lines: each is
        // said, and none as given again, as no value of it is used.
        {"the core's lines where the controller is without the core",
         !core,
         "disk/qv-rt.ini",
         "[sarvoXT]\nSarvoXT_PortBase=1\nSarvoXT_PortBase=2\nSarvoXT_PortBsae=7000\n\xEF\xBB\xBFHeartbeat_"
         "SendTimeoutSecs=0\n"
         "[KRD]\nShowReleaseAsserts=maybe\nOther=1\n",
         {"/qv-rt.ini:2: [sarvoXT] SarvoXT_PortBase is for the messaging core, which this controller does not have: "
          "the line is ignored\n",
          "/qv-rt.ini:3: [sarvoXT] SarvoXT_PortBase is for the messaging core, which this controller does not have: "
          "the line is ignored\n",
          "/qv-rt.ini:4: [sarvoXT] SarvoXT_PortBsae is for the messaging core, which this controller does not have: "
          "the line is ignored\n",
          "/qv-rt.ini:5: the line begins with a byte-order mark, which is ignored; [sarvoXT] Heartbeat_SendTimeoutSecs "
          "is for the messaging core, which this controller does not have: the line is ignored\n",
          "/qv-rt.ini:7: [KRD] ShowReleaseAsserts = \"maybe\" is not true or false: false is used\n"},
         {"given again", "/qv-rt.ini:8"}},
        {"the network variables' lines where the controller is without them",
         !core && timeSource,
         "disk/c/qv-rt.ini",
         "[WBRT]\nnetvar.pollrate=1500\nNetVar.PollRate=20\nnetvar.polrate=5\nOther=1\n[TimeSync]\n" + sntp,
         {"/c/qv-rt.ini:2: [WBRT] netvar.pollrate is for the network variables, which this controller does not have: "
          "the line is ignored\n",
          "/c/qv-rt.ini:3: [WBRT] netvar.pollrate is for the network variables, which this controller does not have: "
          "the line is ignored\n",
          "/c/qv-rt.ini:4: [WBRT] netvar.polrate is for the network variables, which this controller does not have: "
          "the line is ignored\n",
          served},
         {"given again", "/c/qv-rt.ini:5", "/c/qv-rt.ini:7", "/c/qv-rt.ini:8"}},
        // Their real-time client alone reads platform.ini's [realtime]: the whole section is said once, on its header.
        {"platform.ini's section of the network variables where the controller is without them",
         !core,
         "platform.ini",
         "[realtime]\nport=99999\nprot=1\n[board]\ncount=1\n",
         {"platform.ini:1: section [realtime] is for the network variables, which this controller does not have: "
          "ignored\n"},
         {"platform.ini:2", "platform.ini:3"}},
        // Where they start, the same section is theirs: its client names its lines, and the header says nothing.
        {"platform.ini's section of the network variables where the controller has them",
         core,
         "platform.ini",
         "[realtime]\nport=99999\nprot=1\n[board]\ncount=1\n",
         {"platform.ini:2: [realtime] port = \"99999\" is more than 65535: 59110 is used instead\n",
          "platform.ini:3: unknown key [realtime] prot: ignored\n"},
         {"platform.ini:1"}},
        // The registry's text value is read by its leading number too.
        {"a registry port with more after its number",
         true,
         "registry",
         "qv-registry 1\nkey :SOFTWARE :Corvane :QV-VEXA%20Configuration\nvalue :CurrentVersion 1 :2.5%00\n"
         "key :SOFTWARE :Corvane :QV-VEXA%20Configuration :2.5\nvalue :RemotePort 1 :{port}abc%00\n",
         {"RemotePort of SOFTWARE\\Corvane\\QV-VEXA Configuration\\2.5 as \"{port}abc\", which has \"abc\" after its "
          "number: {port} is used\n",
          "vexacfgs: serves the configuration tool on port {port}\n"}},
        // The card's file: both readers take the same headers, keys and comments.
        {"a header with a comment after it",
         timeSource,
         "disk/c/qv-rt.ini",
         "[TimeSync] # time\n" + sntp,
         {served},
         {"/c/qv-rt.ini:1"}},
        {"a header with white space inside",
         timeSource,
         "disk/c/qv-rt.ini",
         "[ TimeSync ]\n" + sntp,
         {"/c/qv-rt.ini:1: the header \"[ TimeSync ]\" has white space inside its brackets: it is read as "
          "[TimeSync]\n",
          served}},
        {"a header without its bracket",
         timeSource,
         "disk/c/qv-rt.ini",
         "[TimeSync\n" + sntp,
         {"/c/qv-rt.ini:1: the header \"[TimeSync\" has no closing \"]\": it is read as [TimeSync]\n", served}},
        {"a header with text after it",
         timeSource,
         "disk/c/qv-rt.ini",
         "[TimeSync]x\n" + sntp,
         {"/c/qv-rt.ini:1: the header \"[TimeSync]x\" has text after its \"]\": it is read as [TimeSync]\n", served}},
        {"a port under another section",
         timeSource,
         "disk/c/qv-rt.ini",
         "[TimeSync]\nsource.sntp.address=127.0.0.1\n[Other] # not read\nsource.sntp.port=12301\n",
         {"sntpsource: time source started; SNTP server 127.0.0.1 port 123\n",
          "/c/qv-rt.ini:4: [Other] source.sntp.port is in a section that nothing reads: the line is ignored\n"},
         {"12301"}},
        {"a misspelt key of the time source's",
         timeSource,
         "disk/c/qv-rt.ini",
         "[TimeSync]\nsource.sntp.address=127.0.0.1\nsource.sntp.prot=12301\n",
         {"/c/qv-rt.ini:3: [TimeSync] source.sntp.prot is not a setting of the sntp time source: the line is "
          "ignored\n",
          "sntpsource: time source started; SNTP server 127.0.0.1 port 123\n"}},
        // The network variables' section and the keys of other time sources may be other programs'.
        {"keys of the card's file that other programs may read",
         timeSource,
         "disk/c/qv-rt.ini",
         "[WBRT]\nother.key=1\n[TimeSync]\nsource.gps.port=7\nsync.mode=1\n",
         {},
         {"/c/qv-rt.ini:2", "/c/qv-rt.ini:4", "/c/qv-rt.ini:5"}},
        {"an empty header",
         timeSource,
         "disk/c/qv-rt.ini",
         "[]\nsource.sntp.port=12301\n",
         {"/c/qv-rt.ini:1: the header \"[]\" names no section and is left out, with the keys below it\n",
          "/c/qv-rt.ini:2: the line \"source.sntp.port=12301\" is under the header on line 1, which is left out, so "
          "it is in no section and is left out\n"}},
        // A mark further on is said with whatever else is said of its line, in one line.
        {"a byte-order mark before a misspelt key of the time source's",
         timeSource,
         "disk/c/qv-rt.ini",
         "[TimeSync]\n\xEF\xBB\xBFsource.sntp.prot=1\n",
         {"/c/qv-rt.ini:2: the line begins with a byte-order mark, which is ignored; [TimeSync] source.sntp.prot is "
          "not "
          "a setting of the sntp time source: the line is ignored\n"},
         {"/c/qv-rt.ini:2: the line begins with a byte-order mark, which is ignored\n"}},
        {"a byte-order mark before a misspelt key of the core's",
         core,
         "disk/qv-rt.ini",
         "[sarvoXT]\n\xEF\xBB\xBFSarvoXT_PortBsae=1\n",
         {"/qv-rt.ini:2: the line begins with a byte-order mark, which is ignored; [sarvoXT] SarvoXT_PortBsae is not a "
          "setting of the messaging core: the line is ignored\n"},
         {"/qv-rt.ini:2: the line begins with a byte-order mark, which is ignored\n"}},
        {"a byte-order mark before a key in a section that nothing reads",
         true,
         "disk/c/qv-rt.ini",
         "[Other]\n\xEF\xBB\xBF"
         "a=1\n",
         {"/c/qv-rt.ini:2: the line begins with a byte-order mark, which is ignored; [Other] a is in a section that "
          "nothing reads: the line is ignored\n"},
         {"/c/qv-rt.ini:2: the line begins with a byte-order mark, which is ignored\n"}},
        {"a byte-order mark before a line that is no key",
         true,
         "disk/c/qv-rt.ini",
         "[WBRT]\n\xEF\xBB\xBFno equals\n",
         {"/c/qv-rt.ini:2: the line begins with a byte-order mark, which is ignored; the line \"no equals\" is no "
          "header, comment or key (it has no \"=\") and is left out\n"},
         {"/c/qv-rt.ini:2: the line begins with a byte-order mark, which is ignored\n"}},
        {"a byte-order mark before the earlier line of a key given twice",
         timeSource,
         "disk/c/qv-rt.ini",
         "[TimeSync]\n\xEF\xBB\xBFsource.sntp.interval=20\nsource.sntp.interval=30\n",
         {"/c/qv-rt.ini:2: the line begins with a byte-order mark, which is ignored; [TimeSync] source.sntp.interval "
          "is "
          "given again on line 3, whose value is used: \"source.sntp.interval=20\" is left out\n"},
         {"/c/qv-rt.ini:2: the line begins with a byte-order mark, which is ignored\n"}},
        // A reader that names a line's value says its mark in the same line.
        {"a byte-order mark before a time source's value that is not a number",
         timeSource,
         "disk/c/qv-rt.ini",
         "[TimeSync]\n\xEF\xBB\xBFsource.sntp.interval=7x\n",
         {"/c/qv-rt.ini:2: the line begins with a byte-order mark, which is ignored; [TimeSync] source.sntp.interval = "
          "\"7x\" is not a number: 10 is used instead\n"},
         {"/c/qv-rt.ini:2: the line begins with a byte-order mark, which is ignored\n"}},
        {"a byte-order mark before a poll rate that is not a number",
         core,
         "disk/c/qv-rt.ini",
         "[WBRT]\n\xEF\xBB\xBFnetvar.pollrate=abc\n",
         {"/c/qv-rt.ini:2: the line begins with a byte-order mark, which is ignored; [WBRT] netvar.pollrate = \"abc\" "
          "is not a number: 10 is used instead\n"},
         {"/c/qv-rt.ini:2: the line begins with a byte-order mark, which is ignored\n"}},
        {"a byte-order mark before a core option out of its range",
         core,
         "disk/qv-rt.ini",
         "[sarvoXT]\n\xEF\xBB\xBFHeartbeat_SendTimeoutSecs=0\n",
         {"/qv-rt.ini:2: the line begins with a byte-order mark, which is ignored; [sarvoXT] Heartbeat_SendTimeoutSecs "
          "= "
          "\"0\" is less than 1: 2 is used instead\n"},
         {"/qv-rt.ini:2: the line begins with a byte-order mark, which is ignored\n"}},
        {"a byte-order mark before a release-assertion switch that is not true or false",
         true,
         "disk/qv-rt.ini",
         "[KRD]\n\xEF\xBB\xBFShowReleaseAsserts=maybe\n[sarvoXT]\n",
         {"/qv-rt.ini:2: the line begins with a byte-order mark, which is ignored; [KRD] ShowReleaseAsserts = "
          "\"maybe\" is not true or false: false is used\n"},
         {"/qv-rt.ini:2: the line begins with a byte-order mark, which is ignored\n"}},
        {"a byte-order mark before a release-assertion switch that is taken",
         true,
         "disk/qv-rt.ini",
         "[KRD]\n\xEF\xBB\xBFShowReleaseAsserts=false\n[sarvoXT]\n",
         {"/qv-rt.ini:2: the line begins with a byte-order mark, which is ignored\n"}},
        {"a byte-order mark before a key that is taken",
         timeSource,
         "disk/c/qv-rt.ini",
         "[TimeSync]\n\xEF\xBB\xBF" + sntp,
         {"/c/qv-rt.ini:2: the line begins with a byte-order mark, which is ignored\n", served}},
        {"two byte-order marks",
         timeSource,
         "disk/c/qv-rt.ini",
         "\xEF\xBB\xBF\xEF\xBB\xBF[TimeSync]\n" + sntp,
         {"/c/qv-rt.ini:1: the line begins with 2 byte-order marks, which are ignored\n", served}},
        {"an SNTP address",
         timeSource,
         "disk/c/qv-rt.ini",
         "[TimeSync]\n" + sntp,
         {served},
         {"/c/qv-rt.ini:"},
         SettingsShape::Asks::yes},
        {"a host name for the SNTP server",
         timeSource,
         "disk/c/qv-rt.ini",
         "[TimeSync]\nsource.sntp.address=localhost\nsource.sntp.port={port}\n",
         {"sntpsource: time source started; SNTP server localhost (127.0.0.1) port {port}\n"},
         {"/c/qv-rt.ini:"},
         SettingsShape::Asks::yes},
        address("127.0.0.1 # local", "is neither an IPv4 address nor a known host name"),
        address("127.0.0.1:123", "is neither an IPv4 address nor a known host name"),
        // The short and octal forms name another server than they seem to; "127.1" would ask 127.0.0.1.
        address("10.0.041", "is not an IPv4 address of four decimal numbers from 0 to 255"),
        address("010.0.0.1", "is not an IPv4 address of four decimal numbers from 0 to 255"),
        address("109", "is not an IPv4 address of four decimal numbers from 0 to 255"),
        address("127.1", "is not an IPv4 address of four decimal numbers from 0 to 255"),
        address("127.0.0.01", "is not an IPv4 address of four decimal numbers from 0 to 255"),
        address("", "is empty"),
        pollRate("abc", "is not a number: 10 is used instead"),
        pollRate("0x5DC", "is less than 1: 10 is used instead"),
        pollRate("1500 ; x", "has \" ; x\" after its number: 1500 is used"),
        {"lines of the card's file that are no key",
         true,
         "disk/c/qv-rt.ini",
         "k=1\n[WBRT]\nno equals\n=5\n",
         {"/c/qv-rt.ini:1: the line \"k=1\" is before any section header, so it is in no section and is left out\n",
          "/c/qv-rt.ini:3: the line \"no equals\" is no header, comment or key (it has no \"=\") and is left out\n",
          "/c/qv-rt.ini:4: the line \"=5\" has no key before its \"=\" and is left out\n"}},
    };
}

// Takes an index into SettingsShapes, like PortsOfASettingsFile, so that each row has its own test
// and its own time limit.
class SettingsFileLines : public ::testing::TestWithParam<size_t>
{};

// Writes the row's file, starts the controller in the way the row asks for, and compares what is
// said. All rows end with 0: an odd line in a settings file costs its own setting and not the
// start.
TEST_P(SettingsFileLines, AreTakenAsWrittenOrNamedWithWhatIsUsedInstead)
{
    const SettingsShape shape = SettingsShapes().at(GetParam());
    if (!shape.runs)
        GTEST_SKIP() << "the module that reads " << shape.file << " is not built here";
    SCOPED_TRACE(shape.name);
    const std::string folder = OwnFolder();
    // Free now, and put wherever the row has "{port}". Every text of the row gets the same number.
    const uint16_t port = test::FreePort();
    std::string text = WithPort(shape.text, port);
    // A case of the core's file that gives no port base ends in its [sarvoXT] section: the core is given a port
    // of its own there, below the lines the case names, so that no other test's core holds the default.
    if (shape.file == "disk/qv-rt.ini" && text.find("SarvoXT_PortBase") == std::string::npos)
        text += "SarvoXT_PortBase=" + std::to_string(test::FreePort()) + "\nSarvoXT_NumPortsToCheck=1\n";
    // By now the text has its port and, if it is about the core's file and named none, a port base
    // added at its end. Adding it there keeps the numbers of the lines above.
    test::WriteRootFile(folder + "/" + shape.file, text);
    // The core and the configuration server have ports of their own wherever the case leaves them one.
    if (shape.file != "disk/qv-rt.ini")
        test::WriteRootFile(folder + "/disk/qv-rt.ini",
                            "[sarvoXT]\nSarvoXT_PortBase=" + std::to_string(test::FreePort()) +
                                "\nSarvoXT_NumPortsToCheck=1\n");
    // Called after the files are written, and for the registry rows as well, where the port that
    // the row gives is still the one the server names.
    test::GiveTheConfigServerItsOwnPort(folder);
    // Empty at first, because the program is started in one of two ways and is needed after the
    // branch.
    std::optional<test::ChildProcess> started;
    if (shape.asks == SettingsShape::Asks::unwatched) {
        // The check ends by itself, and the wait further down collects its status.
        started.emplace(std::vector<std::string>{Controller(), "--root", test::RootPath(folder), "--check"});
    } else {
        // The time source asks its server from the moment it starts, and no more once it is stopped: a request
        // that it sent is in the socket by the time the controller has ended.
        const WatchedServer server(port);
        // Asserted before the start: if another program had the port, a request would go there and
        // the watch would see none.
        ASSERT_TRUE(server.Bound()) << port;
        // Without --check, so that the time source keeps running long enough to send its request.
        started.emplace(std::vector<std::string>{Controller(), "--root", test::RootPath(folder)});
        EXPECT_TRUE(started->AwaitOutput("controller: serving until SIGINT or SIGTERM\n")) << started->Output();
        if (shape.asks == SettingsShape::Asks::yes) {
            // 20 seconds leave room for a slow machine; a request that comes earlier ends the wait
            // at once.
            EXPECT_TRUE(server.Requested(std::chrono::seconds(20))) << "no request on port " << port;
        }
        // The stop is asked for and waited for before the port is looked at again, so no request
        // can come after that look.
        started->Signal(SIGTERM);
        started->Wait();
        if (shape.asks == SettingsShape::Asks::no) {
            // Looks once without waiting. The program has ended, so what it has not sent by now it
            // will not send.
            EXPECT_FALSE(server.Requested(std::chrono::milliseconds(0))) << "a request on port " << port;
        }
    }
    test::ChildProcess& program = *started;
    // In the watched rows the program has already been waited for; asking again gives the same
    // status.
    EXPECT_EQ(program.Wait(), 0) << program.Output();
    const std::string& output = program.Output();
    for (const std::string& each : shape.said) {
        // The expected text gets the port that was put into the file.
        const std::string line = WithPort(each, port);
        const size_t at = output.find(line);
        EXPECT_NE(at, std::string::npos) << line << output;
        EXPECT_EQ(output.find(line, at + 1), std::string::npos) << "said once: " << line << output;
    }
    for (const std::string& each : shape.unsaid)
        EXPECT_EQ(output.find(WithPort(each, port)), std::string::npos) << output;
    // A core that failed to open its port would say this. It guards every row against a clash with
    // another program on the ports given.
    EXPECT_EQ(output.find("could not be opened"), std::string::npos) << output;
}

/// "a port base with a comment" as APortBaseWithAComment_3: unique by its row.
std::string ShapeTestName(const ::testing::TestParamInfo<size_t>& info)
{
    // gtest wants names of letters, digits and underscores, so the row's description is turned
    // into one word with capitals.
    std::string name;
    bool upper = true;
    // The string is made from the pointer for the loop, and lives until the loop ends.
    for (const char c : std::string(SettingsShapes().at(info.param).name)) {
        // The casts to unsigned char are needed because these functions take no negative values
        // except EOF, and a plain char may be negative.
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += upper ? char(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        } else if (c != '\'') {
            // Any other character ends a word, so the next letter becomes a capital. An apostrophe
            // does not: "the core's file" gives "TheCoresFile" and not "TheCoreSFile".
            upper = true;
        }
    }
    // The index is needed, as the rows made by `address` and `pollRate` share one description
    // each, and gtest refuses two tests of the same name.
    return name + "_" + std::to_string(info.param);
}

// SettingsShapes is called here to count the rows, and again by ShapeTestName for each name, all
// while no test runs. It must therefore give the same rows in the same order each time.
INSTANTIATE_TEST_SUITE_P(ControllerProgram, SettingsFileLines, ::testing::Range<size_t>(0, SettingsShapes().size()),
                         ShapeTestName);

// A settings file that exists but cannot be read keeps every default. The message must say why, so
// that the user does not take the defaults for their own settings, and the start goes on, unlike
// with platform.ini.
TEST(ControllerProgram, NamesASettingsFileThatIsThereButCannotBeRead)
{
    struct Unreadable
    {
        const char* name;
        // Puts the unreadable thing at `file`. `root` is there for the shapes that lead out of the
        // state folder.
        std::function<void(const fs::path& file, const fs::path& root)> make;
        // The reason as the message has it; a function, as some name a path that depends on the
        // state folder.
        std::function<std::string(const fs::path& root)> why;
    };
    // The target outside lies beside the state folder and has the folder's name at its start, so
    // it is the test's own. The loop is a link to its own file name. The last shape takes all
    // rights from a valid file.
    const Unreadable shapes[] = {
        {"a folder", [](const fs::path& file, const fs::path&) { fs::create_directories(file); },
         [](const fs::path&) { return std::make_error_code(std::errc::is_a_directory).message(); }},
        {"a link to nothing", [](const fs::path& file, const fs::path&) { fs::create_symlink("gone.ini", file); },
         [](const fs::path&) { return std::string("it is a symbolic link to nothing (gone.ini)"); }},
        {"a loop of links", [](const fs::path& file, const fs::path&) { fs::create_symlink(file.filename(), file); },
         [](const fs::path&) { return std::make_error_code(std::errc::too_many_symbolic_link_levels).message(); }},
        {"a link out of the state folder",
         [](const fs::path& file, const fs::path& root) {
             test::WriteRootFile(root.filename().string() + "-outside.ini", "[sarvoXT]\n");
             fs::create_symlink(root.string() + "-outside.ini", file);
         },
         [](const fs::path& root) { return "it leads out of the disk, to " + root.string() + "-outside.ini"; }},
        {"a link to nothing out of the state folder",
         [](const fs::path& file, const fs::path& root) { fs::create_symlink(root.string() + "-gone.ini", file); },
         [](const fs::path& root) { return "it leads out of the disk, to " + root.string() + "-gone.ini"; }},
        {"a file this user may not read",
         [](const fs::path& file, const fs::path&) {
             std::ofstream(file) << "[sarvoXT]\n";
             fs::permissions(file, fs::perms::none);
         },
         [](const fs::path&) { return std::make_error_code(std::errc::permission_denied).message(); }},
    };
    // The controller reads both files at its start in every build: "/qv-rt.ini" for the release-assertion switch.
    for (const char* controllerPath : {"/qv-rt.ini", "/c/qv-rt.ini"}) {
        // Each shape is tried for both files, as they are read in different places of the start.
        for (const Unreadable& shape : shapes) {
            SCOPED_TRACE(std::string(controllerPath) + ": " + shape.name);
            // Root may read files whatever their rights, so the shape would not be unreadable for
            // it and the message would not come.
            if (std::string_view(shape.name) == "a file this user may not read" && ::geteuid() == 0)
                continue; // every file is readable to root
            const std::string folder = OwnFolder();
            test::GiveTheControllerItsOwnPort(folder);
            const fs::path root = fs::canonical(test::RootPath(folder));
            // The leading slash is cut off first: appending an absolute path with "/" would
            // replace what stands before it, and the file would be looked for at the host's root.
            const fs::path file = root / "disk" / std::string(controllerPath).substr(1);
            fs::create_directories(file.parent_path());
            // The ports were given before, which puts a qv-rt.ini on the disk; it has to go before
            // something else can take its name.
            fs::remove(file);
            shape.make(file, root);
            // For "/qv-rt.ini" the core's port setting is gone with the file, as every setting in
            // it keeps its default.
            test::ChildProcess program({Controller(), "--root", root.string(), "--check"});
            // Every module starts on its defaults.
            EXPECT_EQ(program.WaitAtMost(kListenWait), 0) << program.Output();
            // The path is the controller's and not the host's, while the reason may name a host
            // path where a link leads.
            const std::string line = std::string(controllerPath) + ": the file cannot be read: " + shape.why(root) +
                                     "; every setting in it keeps its default\n";
            const std::string& output = program.Output();
            const size_t at = output.find(line);
            EXPECT_NE(at, std::string::npos) << line << output;
            EXPECT_EQ(output.find(line, at + 1), std::string::npos) << "said once: " << output;
            std::error_code ignored;
            // Gives the rights back, so that the folder can be cleared later. The error is
            // ignored, as some of the shapes leave a link to nothing, on which this fails.
            fs::permissions(file, fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
}

// The sweep at the start may remove what a killed writer has left in the side-file folder, and
// nothing elsewhere, even when a user's file has a name of the same form.
TEST(ControllerProgram, RemovesTheSideFilesOfWritesThatDidNotFinishAndNoFileOfTheUsers)
{
    const std::string folder = OwnFolder();
    const std::string root = test::RootPath(folder);
    test::GiveTheControllerItsOwnPort(folder);
    {
        // Makes the side-file folder. Had the test made it, the controller would treat it as the
        // user's and sweep nothing.
        test::ChildProcess first({Controller(), "--root", root, "--check"});
        ASSERT_EQ(first.Wait(), 0) << first.Output();
    }
    // What the folder holds after a finished start; the second one has to come back to exactly
    // this.
    const std::set<std::string> sideFolder = test::FilesBelow(root + "/side-files");
    // The user's files, named as side files once were.
    const std::vector<std::string> users{"disk/c/notes.replacing-ABC123", "disk/c/img0.vcf.replacing-backup",
                                         "mine.replacing-Xy12Zq"};
    // Each file holds its own name, so files that were mixed up would show as well as files that
    // were removed.
    for (const std::string& name : users)
        test::WriteRootFile(folder + "/" + name, "the user's " + name);
    // What a writer that was killed before its rename leaves.
    test::WriteRootFile(folder + "/side-files/img0.vcf.replacing-K1lled", "half a camera file");

    test::ChildProcess program({Controller(), "--root", root, "--check"});
    EXPECT_EQ(program.Wait(), 0) << program.Output();
    // Counts 1, the file planted in the side-file folder. The three of the user's would have made
    // it 4.
    EXPECT_NE(program.Output().find("controller: removed 1 side file of writes that did not finish\n"),
              std::string::npos)
        << program.Output();
    for (const std::string& name : users)
        EXPECT_EQ(test::ReadRootFile(folder + "/" + name), "the user's " + name) << name;
    // The planted file is gone, and the controller's own entries in the folder are still there.
    EXPECT_EQ(test::FilesBelow(root + "/side-files"), sideFolder);
}

// A folder that the controller did not make is not its to clean, even at the place where its own
// would be. It warns, writes without it and leaves every file there.
TEST(ControllerProgram, LeavesAFolderOfTheUsersWhereItKeepsItsSideFilesAsItFindsIt)
{
    const std::string own = OwnFolder();
    // What the user made there before the controller's first start: a folder of that name, or a link to one.
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link to a folder elsewhere" : "a folder");
        const std::string folder = own + (link ? "/link" : "/folder");
        // The state folder lies one level down, so that in the second case the user's real folder
        // can be beside it and the link can lead out.
        test::GiveTheControllerItsOwnPort(folder + "/state");
        const std::string root = fs::canonical(test::RootPath(folder + "/state")).string();
        const std::string side = root + "/side-files";
        // Where the files really are: in the link's target "mine" in one case, and in "side-files"
        // itself in the other.
        const std::string mineBelowTheRoot = folder + (link ? "/mine" : "/state/side-files");
        const std::string mine = test::RootPath(mineBelowTheRoot);
        // Named as the system names its side files.
        test::WriteRootFile(mineBelowTheRoot + "/draft.replacing-Ab12Cd", "a draft");
        // Both names have the form of a side file's, and the second even looks like one of the
        // store's, so the names alone would have the sweep remove them.
        test::WriteRootFile(mineBelowTheRoot + "/store.replacing-K1lled", "notes");
        if (link)
            fs::create_directory_symlink(mine, side);
        // Holds times as well as contents, so a file that was opened for writing and left with the
        // same bytes is noticed.
        const auto before = FilesBelow(mine);

        test::ChildProcess program({Controller(), "--root", root, "--check"});
        EXPECT_EQ(program.Wait(), 0) << program.Output();
        const std::string& output = program.Output();
        // The warning gives the consequence too: side files are then made beside their targets,
        // where no sweep comes by.
        EXPECT_NE(output.find("controller: warning: " + side +
                              " was not made by the controller: nothing in it is removed, and side files are made "
                              "beside their targets, where no start removes one; move it away and the controller "
                              "makes its own\n"),
                  std::string::npos)
            << output;
        EXPECT_EQ(output.find("controller: removed"), std::string::npos) << output;
        // Also shows that no marker file was put into the folder to claim it.
        EXPECT_EQ(FilesBelow(mine), before) << "nothing in the user's folder is taken, changed or added";
        // The writes went through side files beside their targets, and finished.
        for (const std::string& file : test::FilesBelow(root))
            EXPECT_TRUE(file.starts_with("side-files/") || file.find(".replacing-") == std::string::npos) << file;
        // The three kinds of file that a start writes have to be there, so the writers did find
        // another way.
        for (const char* written : {"disk/c/startup.png", "registry", "store"})
            EXPECT_TRUE(fs::is_regular_file(root + "/" + written)) << written;
    }
}

// Two things depend on locks: keeping out a second controller, and telling a live writer's side
// file from a dead one's. Where there are none, the writes must still finish, and each loss is
// said once and only where it matters.
TEST(ControllerProgram, WritesWithoutLocksWhereTheFileSystemKeepsNone)
{
    for (const auto& [refusal, error] : kNoLocks) {
        SCOPED_TRACE(refusal);
        const std::string folder = OwnFolder();
        const std::string root = fs::canonical(test::RootPath(folder)).string();
        test::GiveTheControllerItsOwnPort(folder);
        // Named relative to the state folder, and used both to plant the files and to look for
        // them afterwards.
        const std::set<std::string> left{"side-files/store.replacing-K1lled", "side-files/registry.replacing-K1lled"};
        // A first start on the fresh folder makes its files; before the second one two writers are killed before
        // their renames, and the sweep cannot tell their side files from a live writer's where nothing can be locked.
        for (const bool killed : {false, true}) {
            if (killed)
                for (const std::string& file : left)
                    test::WriteRootFile(folder + "/" + file, "half a file");
            // Both passes refuse every lock, so the first start has already made its files without
            // any.
            test::ChildProcess program({Controller(), "--root", root, "--check"},
                                       FailingFileCalls({"QV_TEST_REFUSE_LOCKS=" + std::string(refusal)}));
            EXPECT_EQ(program.Wait(), 0) << program.Output();
            // A copy, because the expected warnings are cut out of it, so that what remains can be
            // searched for trouble.
            std::string output = program.Output();
            // The state folder cannot be locked either, which is said first.
            const std::string unlocked =
                "controller: warning: the state folder " + root +
                " cannot be locked (controller.lock: " + std::make_error_code(error).message() +
                "), so a second controller started on it would not be refused\n";
            EXPECT_TRUE(output.starts_with(unlocked)) << output;
            // Erased only when it is really there; otherwise the first characters of something
            // else would be lost from the text that is printed on failure.
            if (output.starts_with(unlocked))
                output.erase(0, unlocked.size());
            // That the sweep stays off is said once, where there is something that it would have to remove.
            const std::string sweepOff = "controller: warning: the side files in " + root +
                                         "/side-files cannot be locked (" + std::make_error_code(error).message() +
                                         "), so none is removed: a write under way cannot be told from one that "
                                         "was cut off\n";
            const size_t said = output.find(sweepOff);
            // Must be said exactly when there are left-over files: not on the fresh folder, but on
            // the second start.
            EXPECT_EQ(said != std::string::npos, killed) << output;
            if (said != std::string::npos)
                output.erase(said, sweepOff.size());
            // Searched after the first copy has been cut out, so any match is a second one.
            EXPECT_EQ(output.find(sweepOff), std::string::npos) << "said once\n" << output;
            // With both known warnings gone, none of these words may be left. "removed" is among
            // them because nothing may be swept without a lock.
            for (const char* failure : {"fail", "could not", "cannot", "removed", "warning"})
                EXPECT_EQ(output.find(failure), std::string::npos) << failure << " in\n" << output;
            EXPECT_NE(output.find("saved as " + root + "/disk/c/startup.png\n"), std::string::npos) << output;
            EXPECT_NE(output.find("qv_rovova_plugin_tqs: configuration loaded from the store: 0 items\n"),
                      std::string::npos)
                << output;
            // The frame, the registry and the store are written, and nothing else is left beside them.
            const std::set<std::string> files = test::FilesBelow(root);
            for (const char* kept : {"disk/c/startup.png", "registry", "store"})
                EXPECT_TRUE(files.contains(kept)) << kept;
            // A side file that is not one of the planted two would be one that this start did not
            // finish.
            for (const std::string& file : files)
                EXPECT_TRUE(left.contains(file) || file.find(".replacing-") == std::string::npos) << file;
            // The planted files are there on the second pass and not on the first, so the start
            // neither removed them nor made files of those names itself.
            for (const std::string& file : left)
                EXPECT_EQ(files.contains(file), killed) << file;
        }
    }
}

// The error EXDEV means that a rename would cross from one file system to another. A writer has to
// answer it with a side file beside the target and not with a failed write.
TEST(ControllerProgram, WritesThroughSideFilesBesideTheTargetsWhereNoRenameLeavesItsOwnFolder)
{
    const std::string folder = OwnFolder();
    const std::string root = fs::canonical(test::RootPath(folder)).string();
    test::GiveTheControllerItsOwnPort(folder);
    // The side-file folder as if it were another mount of the state folder's file system: its files cannot be
    // renamed out of it, though both lie on one device.
    test::ChildProcess program(
        {Controller(), "--root", root, "--check"},
        FailingFileCalls({"QV_TEST_FAILING_FOLDER=" + root + "/side-files", "QV_TEST_FAILING_ERROR=EXDEV"}));
    // Success without any message: the change of place is the program's own affair, as nothing is
    // lost by it.
    EXPECT_EQ(program.Wait(), 0) << program.Output();
    const std::string& output = program.Output();
    for (const char* failure : {"fail", "could not", "cannot", "warning"})
        EXPECT_EQ(output.find(failure), std::string::npos) << failure << " in\n" << output;
    EXPECT_NE(output.find("saved as " + root + "/disk/c/startup.png\n"), std::string::npos) << output;
    EXPECT_NE(output.find("qv_rovova_plugin_tqs: configuration loaded from the store: 0 items\n"), std::string::npos)
        << output;
    // No side file is left, neither in the folder that could not be used nor beside the targets.
    for (const std::string& file : test::FilesBelow(root))
        EXPECT_EQ(file.find(".replacing-"), std::string::npos) << file;
}

// The disk is a file system of its own here, so a side file in the state folder could not be
// renamed onto it. The side files therefore go to a folder on the disk itself, and the sweep has
// to find them there.
TEST(ControllerProgram, RemovesWhatAKilledWriterLeftOnADiskOfItsOwnAndCountsWhatItCannotRemove)
{
    struct Case
    {
        const char* name;
        bool usersFolder; ///< a folder of the user's stands where the disk's side-file folder belongs
    };
    // The second case puts a user's folder where the disk's own side-file folder would be. The
    // killed writer then leaves its file beside the target, and the start may count but not remove
    // it.
    for (const Case c : {Case{"the disk's own side-file folder", false}, Case{"a user's side-files folder", true}}) {
        SCOPED_TRACE(c.name);
        const std::string folder = OwnFolder();
        const std::string root = fs::canonical(test::RootPath(folder)).string();
        test::GiveTheControllerItsOwnPort(folder);
        fs::create_directories(root + "/disk");
        // The mount lies over the folder made just above. This process goes on seeing the empty
        // folder beneath it, so the files on the disk are read and written by way of `Seen`.
        const OwnFileSystem disk(root + "/disk");
        if (!disk.Fault().empty())
            GTEST_SKIP() << "no file system of its own can be mounted here: " << disk.Fault();
        // The host path that leads through the namespace, used for every file that the test puts
        // on the disk.
        const std::string seen = disk.Seen(root + "/disk");
        // The settings of the messaging core's port lie on the disk, below the file system laid over it.
        fs::copy_file(root + "/disk/qv-rt.ini", seen + "/qv-rt.ini");
        // A file of the user's named as a side file is, and, in the second case, the user's folder.
        const std::string notes = "c/notes.replacing-ABC123";
        // The user's notes go into the folder that the controller also writes to, so they lie
        // among its targets.
        fs::create_directories(seen + "/c");
        std::ofstream(seen + "/" + notes) << "the user's notes";
        if (c.usersFolder) {
            fs::create_directories(seen + "/side-files");
            std::ofstream(seen + "/side-files/mine.txt") << "the user's";
        }

        // The first write to the disk is cut off after its side file is made.
        test::ChildProcess killed(disk.Inside({Controller(), "--root", root, "--check"}),
                                  SideFileSteps({"QV_TEST_KILL_AFTER_SIDE_FILE_BELOW=" + root + "/disk"}));
        // The library ends the program with SIGKILL once it has made a side file below the disk,
        // so neither the rename nor any clearing up takes place. Any other status means that the
        // case was not set up.
        ASSERT_EQ(killed.Wait(), 128 + SIGKILL) << killed.Output();
        std::set<std::string> left = disk.SideFilesBelow(root + "/disk");
        // The user's notes have a name of the same form and are listed with the side files; taken
        // out, they leave the killed writer's alone.
        left.erase(notes);
        ASSERT_EQ(left.size(), 1u) << "the killed writer's side file";

        // The second program runs in the same namespace, as the disk with the left-over file
        // exists only there.
        test::ChildProcess program(disk.Inside({Controller(), "--root", root, "--check"}));
        EXPECT_EQ(program.Wait(), 0) << program.Output();
        const std::string& output = program.Output();
        std::ifstream kept(seen + "/" + notes);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the user's notes");
        EXPECT_TRUE(fs::is_regular_file(seen + "/c/startup.png"));
        const std::set<std::string> after = disk.FilesBelow(root + "/disk");
        if (!c.usersFolder) {
            // The file lay directly in "side-files": put together from that folder and the bare
            // file name, the path has to come out the same.
            EXPECT_EQ(*left.begin(), "side-files/" + fs::path(*left.begin()).filename().string());
            // A file in the folder by which it can be told that the controller made it. In the
            // other case the user's folder has none.
            EXPECT_TRUE(after.contains("side-files/.qv-side-files"));
            EXPECT_NE(output.find("controller: removed 1 side file of writes that did not finish\n"), std::string::npos)
                << output;
            for (const std::string& file : after)
                EXPECT_TRUE(file == notes || file.find(".replacing-") == std::string::npos) << file;
        } else {
            // Nothing is removed, and the start says what lies where.
            EXPECT_EQ(output.find("controller: removed"), std::string::npos) << output;
            // Still there, as a file beside its target could be the user's own, and the sweep
            // cannot tell.
            EXPECT_TRUE(after.contains(*left.begin())) << *left.begin();
            EXPECT_TRUE(after.contains("side-files/mine.txt"));
            EXPECT_NE(output.find("controller: warning: " + root + "/disk/side-files was not made by the controller"),
                      std::string::npos)
                << output;
            // Counts 2: the user's notes in "c" and the killed writer's file in "c/qv-vexa/data".
            // The user's folder of the name "side-files" does not add to it, as its file has no
            // such name.
            EXPECT_NE(output.find("controller: warning: files named as side files lie beside their targets on the file "
                                  "system of " +
                                  root +
                                  "/disk, which has no side-file folder of the controller's own, and are not "
                                  "removed, as they cannot be told from the user's files: 2, in " +
                                  root + "/disk/c, " + root + "/disk/c/qv-vexa/data\n"),
                      std::string::npos)
                << output;
        }
    }
}

// The target looks like part of the disk but lies on another file system, as the folder c is a
// link into the card. The side file has to go where the rename can work, to the top of the card.
TEST(ControllerProgram, RemovesWhatAKilledWriterLeftOnACardThatAFolderOfTheDiskLinksInto)
{
    const std::string folder = OwnFolder();
    const std::string root = fs::canonical(test::RootPath(folder)).string();
    test::GiveTheControllerItsOwnPort(folder);
    // The folder that the card is mounted on has to exist before the mount.
    fs::create_directories(root + "/disk/card");
    const OwnFileSystem card(root + "/disk/card");
    if (!card.Fault().empty())
        GTEST_SKIP() << "no file system of its own can be mounted here: " << card.Fault();
    // The controller's folder c/ is a folder of the card's, by a link within the disk.
    const std::string seen = card.Seen(root + "/disk");
    // Made through the holder's view, so the folder x is on the card and not in the folder beneath
    // it.
    fs::create_directories(seen + "/card/x");
    // The link is relative and stays within the disk, so it means the same in the namespace and
    // outside it.
    fs::create_directory_symlink("card/x", seen + "/c");

    test::ChildProcess killed(card.Inside({Controller(), "--root", root, "--check"}),
                              SideFileSteps({"QV_TEST_KILL_AFTER_SIDE_FILE_BELOW=" + root + "/disk/card"}));
    // The kill is set for side files below the card, so this status already shows that one was
    // made there.
    ASSERT_EQ(killed.Wait(), 128 + SIGKILL) << killed.Output();
    const std::set<std::string> left = card.SideFilesBelow(root + "/disk/card");
    ASSERT_EQ(left.size(), 1u) << "the killed writer's side file";
    // One level below the top of the card. Beside the target it would lie in "x".
    EXPECT_EQ(fs::path(*left.begin()).parent_path(), "side-files") << "at the top of the card";

    test::ChildProcess program(card.Inside({Controller(), "--root", root, "--check"}));
    EXPECT_EQ(program.Wait(), 0) << program.Output();
    EXPECT_NE(program.Output().find("controller: removed 1 side file of writes that did not finish\n"),
              std::string::npos)
        << program.Output();
    // The list must be empty: the left-over file was swept and the new writes finished theirs.
    EXPECT_EQ(card.SideFilesBelow(root + "/disk/card"), std::set<std::string>{});
}

// Between the check of the side-file folder and the removal of a file in it, the folder's name can
// be made to lead elsewhere. The sweep must keep to the folder that it opened and not look up the
// path again for each file.
TEST(ControllerProgram, TheSweepRemovesNothingThroughALinkPutInPlaceOfItsFolderAfterItsCheck)
{
    const std::string folder = OwnFolder();
    const std::string root = fs::canonical(test::RootPath(folder)).string();
    test::GiveTheControllerItsOwnPort(folder + "/state");
    {
        test::ChildProcess first({Controller(), "--root", root + "/state", "--check"});
        ASSERT_EQ(first.Wait(), 0) << first.Output();
    }
    // The file that the sweep is to remove, in the folder that was made by the first start.
    test::WriteRootFile(folder + "/state/side-files/img0.vcf.replacing-K1lled", "half a camera file");
    // A user's file with the name of a side file, in the folder that the link will lead to. A
    // sweep that went by the path would remove it.
    test::WriteRootFile(folder + "/elsewhere/notes.replacing-ABC123", "the user's notes");

    // The library moves the real folder away, to "side-files.moved", and puts a link to
    // "elsewhere" in its place during the start.
    test::ChildProcess program({Controller(), "--root", root + "/state", "--check"},
                               SideFileSteps({"QV_TEST_SWAP_SIDE_FOLDER_FOR=" + root + "/elsewhere"}));
    EXPECT_EQ(program.Wait(), 0) << program.Output();
    // Makes sure that the swap took place; without it the checks below would hold for any sweep.
    ASSERT_TRUE(fs::is_symlink(root + "/state/side-files")) << "the folder was swapped";
    EXPECT_EQ(test::ReadRootFile(folder + "/elsewhere/notes.replacing-ABC123"), "the user's notes");
    // What the sweep opened before the swap, it swept.
    EXPECT_FALSE(fs::exists(root + "/state/side-files.moved/img0.vcf.replacing-K1lled"));
    // 1 file: the left-over one in the folder that had been opened. The user's would have made it
    // 2.
    EXPECT_NE(program.Output().find("controller: removed 1 side file of writes that did not finish\n"),
              std::string::npos)
        << program.Output();
}

// A disk can hold many of the user's folders, and a start should not search them. It does not have
// to when the side files have a folder of their own, so opening one of the others is made to end
// the program.
TEST(ControllerProgram, TheStartGoesThroughNoFolderOfTheDiskWhenItsSideFilesHaveAFolderOfTheirOwn)
{
    const std::string folder = OwnFolder();
    const std::string root = fs::canonical(test::RootPath(folder)).string();
    test::GiveTheControllerItsOwnPort(folder);
    {
        // The first start makes the side-file folder, which lets the second do without a search.
        test::ChildProcess first({Controller(), "--root", root, "--check"});
        ASSERT_EQ(first.Wait(), 0) << first.Output();
    }
    // A folder of the user's whose name is that of a side file: a start that opened it would end at once.
    fs::create_directories(root + "/disk/u/deep/photos.replacing-ABC123");
    test::ChildProcess program({Controller(), "--root", root, "--check"},
                               SideFileSteps({"QV_TEST_KILL_AFTER_SIDE_FILE_BELOW=" + root + "/disk/u"}));
    // 0, and not 137 as after a kill: no folder below "disk/u" was opened.
    EXPECT_EQ(program.Wait(), 0) << program.Output();
}

/// While it lives, this process holds the lock on `path` as another program on the state folder would.
class HeldFileLock
{
public:
    // O_CLOEXEC keeps the open file out of the child. An flock belongs to the open file and not to
    // the process, so a child that inherited it would share the lock for which it is to be
    // refused. O_CREAT makes the lock file where no controller has run yet.
    explicit HeldFileLock(const std::string& path) : m_file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        // LOCK_NB makes the call return at once when the lock is taken, so the test fails on its
        // assertion and does not hang.
        m_held = m_file >= 0 && flock(m_file, LOCK_EX | LOCK_NB) == 0;
    }
    // Closing the last descriptor of the open file gives up the lock.
    ~HeldFileLock() { close(m_file); }
    // A copy would share the descriptor, and the first of the two to end would drop the lock for
    // both.
    HeldFileLock(const HeldFileLock&) = delete;
    HeldFileLock& operator=(const HeldFileLock&) = delete;

    // To be asserted before the controller is started, as otherwise the lock that it meets would
    // not be this process's.
    bool held() const { return m_held; }

private:
    int m_file;
    bool m_held = false;
};

// A lock on the store is waited for, unlike the one on the state folder, but not without end. The
// wait is said once with the holder's pid, and after the time set the tag engine's module is
// reported as not serving.
TEST(ControllerProgram, AStoreLockThatAnotherProcessHoldsIsWaitedForAsLongAsSetThenTheTagEngineIsNamed)
{
    const std::string folder = OwnFolder();
    const std::string root = fs::canonical(test::RootPath(folder)).string();
    // 1500 ms in place of the default, so the wait can be seen to end within the limit of the
    // test.
    test::WriteRootFile(folder + "/platform.ini", "[store]\nlock_wait_ms = 1500\n");
    test::GiveTheControllerItsOwnPort(folder);
    // Taken before the program starts and kept until the test ends, so every attempt during the
    // start finds it held.
    const HeldFileLock held(root + "/store.lock");
    ASSERT_TRUE(held.held());

    test::ChildProcess program({Controller(), "--root", root, "--check"});
    // 20 seconds, well above the 1.5 of one wait, so that the start still fits when the machine is
    // slow. No value means that the program is still running.
    const std::optional<int> exit = program.WaitAtMost(std::chrono::seconds(20));
    ASSERT_TRUE(exit.has_value()) << "still waiting:\n" << program.Output();
    EXPECT_EQ(*exit, 1) << program.Output();
    const std::string& output = program.Output();
    // The lock is held by this test process itself, so its own pid must appear in both messages.
    const std::string pid = std::to_string(getpid());
    // Said when the wait begins, so a user who sees the start stand still knows which program to
    // end.
    const std::string waiting = "tqs: waiting for the lock " + root + "/store.lock, which process " + pid + " holds\n";
    const size_t said = output.find(waiting);
    EXPECT_NE(said, std::string::npos) << output;
    EXPECT_EQ(output.find(waiting, said + 1), std::string::npos) << "said twice:\n" << output;
    // Two lines for the one failure: the store's, with the lock, the holder and the time, and the
    // tag engine's, with what it could not do because of it.
    for (const std::string& line : {
             "tqs: the configuration could not be committed: its lock " + root + "/store.lock was held by process " +
                 pid + " for longer than 1500 ms\n",
             std::string("tag engine: 2: Unable to load the TQS configuration plugIn: A CtqsException was encountered "
                         "(0x8007001d): the store could not write the changes\n"),
         })
        EXPECT_NE(output.find(line), std::string::npos) << line << "in\n" << output;
    // Found from the end; the module's name is then looked for from that position on, since it
    // also appears earlier in the output.
    const size_t last = output.rfind("controller: check failed; not started whole: ");
    ASSERT_NE(last, std::string::npos) << output;
    EXPECT_NE(output.find("qv_rovova_plugin_tqs", last), std::string::npos) << output;
    // Nothing was committed without the lock.
    EXPECT_FALSE(fs::exists(root + "/store"));
}

TEST(ControllerProgram, AStateFolderLockThatAnotherProgramHoldsIsFoundAndItsHolderNamedAsTheStoreLocksIs)
{
    // Every lock of the state folder is of one kind: a program that holds controller.lock as the store's lock is
    // held keeps a controller out, and is named the same way.
    const std::string folder = OwnFolder();
    const std::string root = fs::canonical(test::RootPath(folder)).string();
    test::GiveTheControllerItsOwnPort(folder);
    // Locks the file before any controller has made it; the object creates it. A controller that
    // kept its lock in another way, such as by the file's mere existence or by another kind of
    // lock, would not be refused with this pid.
    const HeldFileLock held(root + "/controller.lock");
    ASSERT_TRUE(held.held());
    test::ChildProcess program({Controller(), "--root", root, "--check"});
    // The limit is 3 seconds: this lock is tried once and not waited for, in contrast to the
    // store's.
    EXPECT_EQ(program.WaitAtMost(kAtOnce), 1) << program.Output();
    EXPECT_EQ(program.Output(), "controller: the state folder " + root + " is in use by process " +
                                    std::to_string(getpid()) +
                                    ": stop that one first, or give this one a state folder of its own with --root\n");
}

// A side file that was just made can be locked by another process, such as a sweep, before its
// writer has locked it. The writer must then give up that file and make a new one.
TEST(ControllerProgram, AWriterWhoseSideFileAnotherProcessHoldsMakesAnotherInPlaceOfWaiting)
{
    const std::string folder = OwnFolder();
    const std::string root = fs::canonical(test::RootPath(folder)).string();
    test::GiveTheControllerItsOwnPort(folder);
    // The preloaded library takes the part of the other process and holds a side file, so the
    // clash happens on every run and not by chance.
    test::ChildProcess program({Controller(), "--root", root, "--check"},
                               test::Preloading(test::BuildPath("lib/libqv_test_held_side_file.so")));
    // An end within 20 seconds is the point of the test: a writer that waited for the lock would
    // still be waiting.
    const std::optional<int> exit = program.WaitAtMost(std::chrono::seconds(20));
    ASSERT_TRUE(exit.has_value()) << "still waiting:\n" << program.Output();
    EXPECT_EQ(*exit, 0) << program.Output();
    // Making another side file is not an error, so nothing of it may show in the output.
    for (const char* failure : {"fail", "could not", "cannot"})
        EXPECT_EQ(program.Output().find(failure), std::string::npos) << failure << " in\n" << program.Output();
    // The three written files must stand under their final names, whatever became of the side file
    // that was held.
    const std::set<std::string> files = test::FilesBelow(root);
    for (const char* written : {"disk/c/startup.png", "registry", "store"})
        EXPECT_TRUE(files.contains(written)) << written;
}

// The store is read by more than one step of the start, and each would meet the same damage. The
// message may come once, the check fails, and the damaged file stays for the user to look into.
TEST(ControllerProgram, SaysOnceThatTheStoredConfigurationIsDamaged)
{
    const std::string folder = OwnFolder();
    const std::string root = fs::canonical(test::RootPath(folder)).string();
    test::GiveTheControllerItsOwnPort(folder);
    {
        test::ChildProcess first({Controller(), "--root", root, "--check"});
        ASSERT_EQ(first.Wait(), 0) << first.Output();
    }
    // Written by the first start, so the file is good but for the change made below.
    std::string stored = test::ReadRootFile(folder + "/store");
    ASSERT_FALSE(stored.empty());
    // Flips the lowest bit of the last byte. The length and all the rest stay as they were, so the
    // damage can only be found by a check of the content.
    stored.back() = static_cast<char>(stored.back() ^ 1);
    test::WriteRootFile(folder + "/store", stored);

    test::ChildProcess program({Controller(), "--root", root, "--check"});
    EXPECT_EQ(program.Wait(), 1) << program.Output();
    const std::string& output = program.Output();
    // Up to the bracket; the reason that follows is not compared.
    const std::string damaged = "tqs: the stored configuration " + root + "/store is damaged (";
    const size_t said = output.find(damaged);
    EXPECT_NE(said, std::string::npos) << output;
    EXPECT_EQ(output.find(damaged, said + 1), std::string::npos) << "said again:\n" << output;
    // The same bytes as before the start: the store was neither mended nor replaced by an empty
    // one.
    EXPECT_EQ(test::ReadRootFile(folder + "/store"), stored);
}

// Every writer of the start fails with one and the same error. Each has to name its own file and
// the system's words for the error once, and what was there from the last start must be kept.
TEST(ControllerProgram, NamesTheFileAndTheSystemsErrorOfEachWriteThatFails)
{
    struct Case
    {
        // The name of the error, as the preloaded library takes it from its setting.
        const char* error;
        std::vector<std::string> lines; ///< with $ROOT for the state folder
    };
    // Five lines: the log, the registry, the picture, the exercise that could not save it, and the
    // store. The words "No space left on device" are the system's text for ENOSPC.
    const Case cases[] = {
        {"ENOSPC",
         {"system.log: $ROOT/system.log could not be written: No space left on device; the log goes to standard error "
          "only\n",
          "ksl: the registry $ROOT/registry could not be written: No space left on device\n",
          "disk: $ROOT/disk/c/startup.png could not be written: No space left on device\n",
          "saving the frame as $ROOT/disk/c/startup.png failed\n",
          "tqs: the configuration could not be committed to $ROOT/store: No space left on device\n"}},
    };
    for (const Case& failing : cases) {
        SCOPED_TRACE(failing.error);
        const std::string folder = OwnFolder();
        const std::string root = fs::canonical(test::RootPath(folder)).string();
        test::GiveTheControllerItsOwnPort(folder);
        {
            // Runs without the library and leaves the files whose contents must survive.
            test::ChildProcess first({Controller(), "--root", root, "--check"});
            ASSERT_EQ(first.Wait(), 0) << first.Output();
        }
        // Contents by file name. Kept in memory, since the second start might change the files
        // themselves.
        std::map<std::string, std::string> before;
        for (const char* file : {"disk/c/startup.png", "registry", "store"})
            before[file] = test::ReadRootFile(folder + "/" + file);

        // A full disk. (A state folder that can only be read is refused before anything is written.)
        test::ChildProcess program({Controller(), "--root", root, "--check"},
                                   FailingFileCalls({"QV_TEST_FAILING_FOLDER=" + root,
                                                     "QV_TEST_FAILING_ERROR=" + std::string(failing.error)}));
        // The status is left out of account: this test is about what is said and what is kept.
        program.Wait();
        // Each line is copied, as its "$ROOT" is replaced by this pass's state folder.
        for (std::string line : failing.lines) {
            for (size_t at; (at = line.find("$ROOT")) != std::string::npos;)
                line.replace(at, std::string_view("$ROOT").size(), root);
            // The same search as above: found at all, and then not a second time after the first.
            const size_t at = program.Output().find(line);
            EXPECT_NE(at, std::string::npos) << line << "in\n" << program.Output();
            EXPECT_EQ(program.Output().find(line, at + 1), std::string::npos) << "said once: " << line << "in\n"
                                                                              << program.Output();
        }
        // A writer that opened its target and emptied it before it found the disk full would be
        // caught here, as the file would be shorter or empty.
        for (const auto& [file, content] : before)
            EXPECT_EQ(test::ReadRootFile(folder + "/" + file), content) << file << " is kept whole";
    }
}
