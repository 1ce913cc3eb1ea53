// A second process of a test: a peer, a server to kill, the controller itself.
#pragma once

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test {

/// The settings that preload the shared object `library` into a program of this build's bin/ folder, to lay over its
/// environment: under the emulator into the program, not into the emulator. A sanitizer's runtime then comes second.
std::vector<std::string> Preloading(const std::string& library);

/// `command` as another program starts it, such as nsenter, which knows nothing of the emulator: a program of this
/// build's bin/ folder comes behind the emulator where there is one.
std::vector<std::string> Emulated(std::vector<std::string> command);

/// A user and group to run a program as, by their ids.
struct User
{
    unsigned id = 0;
    unsigned group = 0;
};

/// The user "nobody", which owns no file, for a program that must meet files as an unprivileged user does; nothing
/// where this process may not start a program as another user, or the system has no such user.
std::optional<User> Unprivileged();

class ChildProcess
{
public:
    /// Starts `command`, with `environment` ("NAME=value") laid over this process's own, as `user` where one is
    /// given. A program of this build's bin/ folder (see `BuildPath`) runs under the emulator where there is one.
    explicit ChildProcess(std::vector<std::string> command, const std::vector<std::string>& environment = {},
                          std::optional<User> user = std::nullopt);

    /// Kills the process if it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// Waits until the output holds `text`; false when the output ends, or stalls for `kPatience`, without it.
    [[nodiscard]] bool AwaitOutput(std::string_view text);

    void Signal(int signal) const;

    /// The process's id; 0 once it has been waited for.
    int Pid() const { return m_pid; }

    /// Waits for the end. Returns the exit code, or 128 plus the number of the signal that ended the process.
    int Wait();

    /// Waits for the end for at most `limit`, reading the output meanwhile however long the process is silent.
    /// Returns the exit code as `Wait` does, or nothing when the process still runs at the limit.
    [[nodiscard]] std::optional<int> WaitAtMost(std::chrono::steady_clock::duration limit);

    /// Standard output and standard error, as far as they have been read.
    const std::string& Output() const { return m_output; }

private:
    enum class Read
    {
        more,
        silent,
        ended
    };
    /// Reads what comes within `limit`.
    Read ReadWithin(std::chrono::milliseconds limit);
    /// Waits for more output for `kPatience`; false when none came or the output has ended.
    bool ReadMore();
    void Reap(int status);

    int m_pid = 0;
    int m_pipe = -1;
    int m_exitCode = 0;
    std::string m_output;
};

} // namespace test
