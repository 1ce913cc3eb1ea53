// What a test finds around it: its own root folder, the build's programs, free ports, and waiting on a condition.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace test {

/// Long enough for a loaded machine under an emulator. A passing test never waits this long.
inline constexpr std::chrono::seconds kPatience{60};

/// A fresh folder that is $QV_ROOT while this object lives. The platform reads $QV_ROOT once, on first use.
class TemporaryRoot
{
public:
    TemporaryRoot();
    ~TemporaryRoot();
    TemporaryRoot(const TemporaryRoot&) = delete;
    TemporaryRoot& operator=(const TemporaryRoot&) = delete;

private:
    std::string m_path;
};

/// The host path of `relative` below this test's root: "platform.ini", "disk/c/qv-rt.ini".
std::string RootPath(std::string_view relative = {});

/// Reads and writes below the root without going through the platform. Writing makes the missing folders.
std::string ReadRootFile(std::string_view relative);

/// How many times `part` stands in `text`, none overlapping another.
size_t Occurrences(std::string_view text, std::string_view part);
void WriteRootFile(std::string_view relative, std::string_view content);

/// The files below the host folder `folder`, at any depth, by their paths relative to it.
std::set<std::string> FilesBelow(const std::string& folder);

/// Removes `relative` below the root, a file or a folder with all it holds, for a test that must find it as a new
/// controller does whatever an earlier test of the process left there.
void RemoveRootFile(std::string_view relative);

/// Sets an environment variable while this object lives, and gives it back its earlier value or absence.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const std::string& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_before;
};

/// The host path of `relative` below the build folder: "bin/controller", "modules/vexa.out".
std::string BuildPath(std::string_view relative);

/// A loopback port that is free for TCP and UDP, and that no other test is given while this process lives.
uint16_t FreePort();

/// Gives a controller started on the root folder `folder` (relative to this test's root) a messaging port of its own
/// and points its real-time client at it, so that no other test's controller answers in its place. Adds to the
/// settings files the test has written, in place of what an earlier call added; returns the port. The configuration
/// server gets a port of its own as below.
uint16_t GiveTheControllerItsOwnPort(std::string_view folder = {});

/// Names a free port for the configuration server in the registry of the root folder `folder`, unless the test has
/// made that registry already (for instance with a port of its choice). Returns the port it named.
std::optional<uint16_t> GiveTheConfigServerItsOwnPort(std::string_view folder = {});

/// Waits until the condition holds; false when it still does not after `kPatience`.
[[nodiscard]] bool Eventually(const std::function<bool()>& condition);

/// The bytes of a text such as "04 00 ed a0".
std::vector<uint8_t> Hex(std::string_view text);

} // namespace test
