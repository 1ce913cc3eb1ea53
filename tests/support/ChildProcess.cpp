#include "tests/support/ChildProcess.h"

#include "tests/support/Environment.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace test {
namespace {

constexpr int kSignalledExitBase = 128;

/// The emulator's words before `program`, none where it runs as it is. Only the programs this build made are of the
/// target; peers such as a server from a package are the host's.
std::vector<std::string> EmulatorOf(const std::string& program)
{
    if (!program.starts_with(BuildPath("bin/")))
        return {};
    std::istringstream emulator(QV_EMULATOR);
    return {std::istream_iterator<std::string>(emulator), {}};
}

std::vector<std::string> Launcher(const std::string& program, const std::vector<std::string>& environment,
                                  const std::optional<User>& user)
{
    // A test that crashes or times out must leave no process behind.
    std::vector<std::string> words{"setpriv", "--pdeathsig=KILL"};
    if (user)
        words.insert(words.end(), {"--reuid=" + std::to_string(user->id), "--regid=" + std::to_string(user->group),
                                   "--clear-groups"});
    words.push_back("env");
    words.insert(words.end(), environment.begin(), environment.end());
    const std::vector<std::string> emulator = EmulatorOf(program);
    words.insert(words.end(), emulator.begin(), emulator.end());
    return words;
}

} // namespace

std::vector<std::string> Emulated(std::vector<std::string> command)
{
    if (!command.empty()) {
        const std::vector<std::string> emulator = EmulatorOf(command.front());
        command.insert(command.begin(), emulator.begin(), emulator.end());
    }
    return command;
}

std::optional<User> Unprivileged()
{
    const passwd* nobody = geteuid() == 0 ? getpwnam("nobody") : nullptr;
    if (!nobody || nobody->pw_uid == 0)
        return std::nullopt;
    return User{.id = nobody->pw_uid, .group = nobody->pw_gid};
}

std::vector<std::string> Preloading(const std::string& library)
{
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    std::string options = sanitizer && *sanitizer ? std::string(sanitizer) + ":" : std::string();
    options += "verify_asan_link_order=0";
    return {(std::string(QV_EMULATOR).empty() ? "LD_PRELOAD=" : "QEMU_SET_ENV=LD_PRELOAD=") + library,
            "ASAN_OPTIONS=" + options};
}

ChildProcess::ChildProcess(std::vector<std::string> command, const std::vector<std::string>& environment,
                           std::optional<User> user)
{
    const auto launcher = Launcher(command.front(), environment, user);
    command.insert(command.begin(), launcher.begin(), launcher.end());
    std::vector<char*> arguments;
    for (std::string& word : command)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);

    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    m_pipe = ends[0];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    const int error = posix_spawnp(&m_pid, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (error != 0) {
        close(m_pipe);
        throw std::runtime_error("cannot start " + command[launcher.size()]);
    }
}

ChildProcess::~ChildProcess()
{
    Signal(SIGKILL);
    Wait();
    close(m_pipe);
}

bool ChildProcess::AwaitOutput(std::string_view text)
{
    while (m_output.find(text) == std::string::npos) {
        if (!ReadMore())
            return false;
    }
    return true;
}

void ChildProcess::Signal(int signal) const
{
    if (m_pid != 0)
        kill(m_pid, signal);
}

int ChildProcess::Wait()
{
    if (m_pid == 0)
        return m_exitCode;

    // A full pipe would keep the process from ending.
    while (ReadMore())
        continue;

    int status = 0;
    waitpid(m_pid, &status, 0);
    Reap(status);
    return m_exitCode;
}

std::optional<int> ChildProcess::WaitAtMost(std::chrono::steady_clock::duration limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (m_pid != 0) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            // The output can stay open after the end, held by a process that this one started.
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) != m_pid)
                return std::nullopt;
            Reap(status);
            break;
        }
        if (ReadWithin(left) == Read::ended)
            return Wait();
    }
    return m_exitCode;
}

void ChildProcess::Reap(int status)
{
    m_pid = 0;
    m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : kSignalledExitBase + WTERMSIG(status);
}

ChildProcess::Read ChildProcess::ReadWithin(std::chrono::milliseconds limit)
{
    pollfd readable{.fd = m_pipe, .events = POLLIN};
    const int ready = poll(&readable, 1, static_cast<int>(limit.count()));
    if (ready < 0 && errno == EINTR)
        return Read::more;
    if (ready <= 0)
        return Read::silent;

    char buffer[4096];
    const ssize_t count = read(m_pipe, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR)
        return Read::more;
    if (count <= 0)
        return Read::ended;
    m_output.append(buffer, static_cast<size_t>(count));
    return Read::more;
}

bool ChildProcess::ReadMore()
{
    return ReadWithin(std::chrono::milliseconds(kPatience)) == Read::more;
}

} // namespace test
