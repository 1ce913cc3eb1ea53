// What the controller's start says of the INI files, beside what their readers say in this process: the replay in
// the builds that have the controller starts it with --check on a state folder of its own, and its log must name the
// lines that the form says are not taken as written, and no other, and its line for the time source must name the
// server and port that the form gives.
#include "fuzz/Input.h"
#include "fuzz/settings_files/Search.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace settings_search {
namespace {

/// A port on 127.0.0.1 that nothing holds now, as the system hands one out.
} // namespace

uint16_t FreePort(int type)
{
    const int socket = ::socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        fuzz::Fail("a free port could not be had");
    ::close(socket);
    return ntohs(address.sin_port);
}

namespace {

void Replace(std::string& text, std::string_view placeholder, const std::string& value)
{
    for (size_t at = text.find(placeholder); at != text.npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

void Write(const std::filesystem::path& path, std::string_view text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
    if (!out.flush())
        fuzz::Fail("a file of the controller's state folder could not be written");
}

} // namespace

std::string WithOwnPorts(std::string_view text)
{
    std::string result(text);
    Replace(result, "@CORE@", std::to_string(FreePort(SOCK_STREAM)));
    Replace(result, "@SNTP@", std::to_string(FreePort(SOCK_DGRAM)));
    Replace(result, "@RPC@", std::to_string(FreePort(SOCK_STREAM)));
    return result;
}

void CheckLineReports(const IniVerdict& verdict, const std::string& log, const char* where)
{
    for (const auto& [path, lines] : verdict.lines) {
        const auto reports = Reports(log, path);
        if (reports.contains(0))
            std::fprintf(stderr, "%s%s: %s\n", where, path.c_str(), reports.at(0).front().c_str());
        fuzz::Check(!reports.contains(0), "a file that is there is read");
        for (unsigned number = 1; number <= lines.size(); ++number) {
            const IniVerdict::Line& line = lines[number - 1];
            const auto found = reports.find(number);
            std::vector<std::string> said = found == reports.end() ? std::vector<std::string>{} : found->second;
            // A byte-order mark out of place is named, and the rest of the line read as it stands; where the rest
            // is named too, both are said in one line, the mark first.
            bool markSaid = false, markAlone = false;
            std::erase_if(said, [&](std::string& r) {
                if (!r.starts_with("the line begins with "))
                    return false;
                markSaid = true;
                if (const size_t rest = r.find(" ignored; "); rest != r.npos) {
                    r.erase(0, rest + std::string_view(" ignored; ").size());
                    return false;
                }
                fuzz::Check(r.ends_with(" ignored"), "a byte-order mark is named as ignored");
                markAlone = true;
                return true;
            });
            fuzz::Check(line.marks == markSaid, "a byte-order mark out of place, and only one, is named");
            if (line.eitherWay)
                continue;
            fuzz::Check(!markAlone || !line.named,
                        "a byte-order mark is said in the one line that names the rest of its line");
            if (line.named != !said.empty() || said.size() > 1)
                std::fprintf(stderr, "%s%s:%u: %s\n", where, path.c_str(), number,
                             said.empty() ? "named by the form, not by its readers"
                                          : (std::to_string(said.size()) + " times, first: " + said.front()).c_str());
            fuzz::Check(!line.named || !said.empty(), "a line that is not taken as written is named");
            fuzz::Check(said.size() <= 1, "a line that is not taken as written is named once");
            fuzz::Check(line.named || said.empty(), "a line taken as written is not named");
            // One report for one cause: a key that no reader knows, or a later line of the key that is used.
            const bool once = said.size() == 1;
            if (line.said == IniVerdict::Said::ignored) {
                if (!once || !said[0].ends_with(": the line is ignored"))
                    std::fprintf(stderr, "%s%s:%u: expected once as ignored\n", where, path.c_str(), number);
                fuzz::Check(once && said[0].ends_with(": the line is ignored"),
                            "a line of a key that no reader knows is named once as ignored");
            } else if (line.said == IniVerdict::Said::givenAgain) {
                const std::string again =
                    " is given again on line " + std::to_string(line.again) + ", whose value is used";
                if (!once || said[0].find(again) == said[0].npos)
                    std::fprintf(stderr, "%s%s:%u: expected once as given again on line %u\n", where, path.c_str(),
                                 number, line.again);
                fuzz::Check(once && said[0].find(again) != said[0].npos,
                            "an earlier line of a key given again is named once as left out for its last line");
            }
        }
    }
}

StartedController::StartedController(const char* controller, const std::map<std::string, std::string>& files)
{
    std::string folder = (std::filesystem::temp_directory_path() / "qv-settings-start-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
        fuzz::Fail("a state folder could not be made");
    root = folder;
    for (const auto& [relative, text] : files)
        Write(root / relative, text);
    // The messaging core and the configuration server listen on ports of their own where the files give none.
    if (!files.contains("disk/qv-rt.ini"))
        Write(root / "disk/qv-rt.ini", "[sarvoXT]\nSarvoXT_PortBase=" + std::to_string(FreePort(SOCK_STREAM)) + "\n");
    if (!files.contains("registry"))
        Write(root / "registry", "qv-registry 1\n"
                                 "key :SOFTWARE :Corvane :QV-VEXA%20Configuration\n"
                                 "value :CurrentVersion 1 :2.5%00\n"
                                 "key :SOFTWARE :Corvane :QV-VEXA%20Configuration :2.5\n"
                                 "value :RemotePort 4 " +
                                     std::to_string(FreePort(SOCK_STREAM)) + "\n");
    const std::string command =
        "timeout 100 '" + std::string(controller) + "' --root '" + folder + "' --check 2>/dev/null";
    FILE* output = ::popen(command.c_str(), "r");
    if (output == nullptr)
        fuzz::Fail("the controller could not be started");
    std::array<char, 4096> buffer{};
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), output)) > 0;)
        said.append(buffer.data(), n);
    status = ::pclose(output);
    log = ReadAll(root / "system.log");
}

StartedController::~StartedController()
{
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

void StartedController::Says(const std::string& line) const
{
    if (said.find(line) == said.npos)
        std::fprintf(stderr, "expected \"%s\" in:\n", line.c_str());
    Expect(said.find(line) != said.npos, "the start says what the form gives");
}

void StartedController::Expect(bool holds, const char* what) const
{
    if (!holds)
        std::fprintf(stderr, "%s", said.c_str());
    fuzz::Check(holds, what);
}

void CheckStart(const char* controller, std::string_view text, const IniVerdict& verdict)
{
    const StartedController start(controller,
                                  {{"disk/qv-rt.ini", std::string(text)}, {"disk/c/qv-rt.ini", std::string(text)}});
    start.Expect(start.status == 0, "the controller's check passes: every module started whole");
    CheckLineReports(verdict, start.log, "the controller's start: ");
    start.Says(verdict.address == "0.0.0.0"
                   ? "sntpsource: time source started; no SNTP server configured\n"
                   : "sntpsource: time source started; SNTP server " +
                         (verdict.written == verdict.address ? verdict.address
                                                             : verdict.written + " (" + verdict.address + ")") +
                         " port " + verdict.port + "\n");
}

} // namespace settings_search
