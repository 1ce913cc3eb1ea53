/*
 * Gives each test its own folder, settings and ports, so that tests can run side by side. The link
 * between the parts is the environment variable QV_ROOT: TemporaryRoot sets it, and RootPath reads
 * it anew on each call, so it must be set before a file below the root is read, written or
 * removed. Ports are kept apart by names in the abstract socket namespace, held until the process
 * ends, and the settings writers put such ports into files below the root.
 */
#include "tests/support/Environment.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace test {
namespace {

// Below the kernel's range for outgoing connections, so that none of those can take a port meanwhile.
constexpr unsigned kFirstPort = 12000;
// The ports run from 12000 to 31999.
constexpr unsigned kPortCount = 20000;

// A port counts as free only if it can be bound on all local addresses, as the address left at
// zero means. The socket is closed again, so the caller can bind the port itself. A failed socket
// call also gives false, since bind then gets -1.
bool CanBind(int type, uint16_t port)
{
    const int socket = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    const sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port)};
    const bool bound = bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(socket);
    return bound;
}

/// Takes a name in the abstract socket namespace, which the kernel frees when the process ends.
bool ClaimAgainstOtherTests(uint16_t port)
{
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{.sun_family = AF_UNIX};
    // The zero byte left in front makes the name abstract. The whole structure's size goes to
    // bind, so the zeros after the text belong to the name, and each claim must use the same
    // length to collide.
    std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "qv-test-port-%u", port);
    // The socket stays open on purpose: closing it would give the name up.
    if (bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return true;
    close(socket);
    return false;
}

} // namespace

TemporaryRoot::TemporaryRoot() : m_path(fs::temp_directory_path() / "qv-test-XXXXXX")
{
    if (!mkdtemp(m_path.data()))
        throw std::runtime_error("cannot make " + m_path);
    setenv("QV_ROOT", m_path.c_str(), 1);
}

TemporaryRoot::~TemporaryRoot()
{
    // With an error code, remove_all reports a failed removal without throwing out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

std::string RootPath(std::string_view relative)
{
    const fs::path root = std::getenv("QV_ROOT");
    // Joining an empty path would leave a slash at the end. A path that begins with a slash would
    // replace the root.
    return relative.empty() ? root : root / relative;
}

size_t Occurrences(std::string_view text, std::string_view part)
{
    size_t count = 0;
    // The search resumes behind each match, so "aa" stands twice in "aaaa". An empty part would
    // never advance.
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

std::string ReadRootFile(std::string_view relative)
{
    std::ostringstream content;
    // A missing file reads as an empty string, just as an empty one does.
    content << std::ifstream(RootPath(relative), std::ios::binary).rdbuf();
    return content.str();
}

void WriteRootFile(std::string_view relative, std::string_view content)
{
    const fs::path path = RootPath(relative);
    fs::create_directories(path.parent_path());
    // The flush brings out a write error while the stream can still be tested.
    if (!(std::ofstream(path, std::ios::binary) << content << std::flush))
        throw std::runtime_error("cannot write " + path.string());
}

void RemoveRootFile(std::string_view relative)
{
    if (relative.empty())
        throw std::invalid_argument("RemoveRootFile needs a path below the root");
    fs::remove_all(RootPath(relative));
}

ScopedVariable::ScopedVariable(const char* name, const std::string& value) : m_name(name)
{
    // Copied, because setenv may invalidate what getenv returned.
    if (const char* before = std::getenv(name))
        m_before = before;
    setenv(name, value.c_str(), 1);
}

ScopedVariable::~ScopedVariable()
{
    if (m_before)
        setenv(m_name, m_before->c_str(), 1);
    else
        unsetenv(m_name);
}

std::set<std::string> FilesBelow(const std::string& folder)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.insert(fs::relative(entry.path(), folder).string());
    return files;
}

uint16_t GiveTheControllerItsOwnPort(std::string_view folder)
{
    const uint16_t port = FreePort();
    const std::string base = folder.empty() ? std::string() : std::string(folder) + "/";
    // What an earlier call added to a file goes before the new port comes in: a second section of the same name
    // would give its keys twice, and the controller refuses settings that do.
    static std::map<std::string, std::string> added; // by host path
    const auto add = [&](const std::string& relative, const std::string& lines) {
        const std::string path = RootPath(relative);
        std::string content = fs::exists(path) ? ReadRootFile(relative) : std::string();
        if (const auto earlier = added.find(path); earlier != added.end())
            if (const size_t at = content.rfind(earlier->second); at != std::string::npos)
                content.erase(at, earlier->second.size());
        // The separating newline is part of the remembered block, so the next call removes it too
        // and the file does not grow.
        const std::string block = (content.empty() ? std::string() : "\n") + lines;
        WriteRootFile(relative, content + block);
        added[path] = block;
    };
    add(base + "disk/qv-rt.ini",
        "[sarvoXT]\nSarvoXT_PortBase=" + std::to_string(port) + "\nSarvoXT_NumPortsToCheck=1\n");
    add(base + "platform.ini", "[realtime]\nport=" + std::to_string(port) + "\n");
    GiveTheConfigServerItsOwnPort(folder);
    return port;
}

std::optional<uint16_t> GiveTheConfigServerItsOwnPort(std::string_view folder)
{
    const std::string registry = (folder.empty() ? std::string() : std::string(folder) + "/") + "registry";
    // This also holds after an earlier call for the same folder: its port stays and nothing is
    // returned.
    if (fs::exists(RootPath(registry)))
        return std::nullopt;
    const uint16_t port = FreePort();
    WriteRootFile(registry, "qv-registry 1\n"
                            "key :SOFTWARE :Corvane :QV-VEXA%20Configuration\n"
                            "value :CurrentVersion 1 :2.5%00\n"
                            "key :SOFTWARE :Corvane :QV-VEXA%20Configuration :2.5\n"
                            "value :RemotePort 4 " +
                                std::to_string(port) + "\n");
    return port;
}

std::string BuildPath(std::string_view relative)
{
    // The running program must lie one folder below the build folder: from /b/bin/test,
    // "modules/x" gives /b/modules/x.
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / relative;
}

uint16_t FreePort()
{
    // Processes with neighbouring ids start 16 ports apart: id 1000 starts at 28000, id 1001 at
    // 28016.
    const unsigned start = static_cast<unsigned>(getpid()) * 16;
    for (unsigned tried = 0; tried < kPortCount; ++tried) {
        const auto port = static_cast<uint16_t>(kFirstPort + (start + tried) % kPortCount);
        // The claim comes first, so that two tests never probe the same port. A later call in this
        // process fails on its own earlier claims and moves on.
        if (ClaimAgainstOtherTests(port) && CanBind(SOCK_STREAM, port) && CanBind(SOCK_DGRAM, port))
            return port;
    }
    throw std::runtime_error("no free port");
}

bool Eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        // The deadline is looked at only between calls, so a condition that blocks is not cut
        // short.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::vector<uint8_t> Hex(std::string_view text)
{
    std::vector<uint8_t> bytes;
    std::string digits;
    for (const char character : text) {
        if (std::isspace(static_cast<unsigned char>(character)))
            continue;
        digits += character;
        if (digits.size() == 2) {
            bytes.push_back(static_cast<uint8_t>(std::stoul(digits, nullptr, 16)));
            digits.clear();
        }
    }
    if (!digits.empty())
        throw std::invalid_argument("odd number of hexadecimal digits");
    return bytes;
}

} // namespace test
