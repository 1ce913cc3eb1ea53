// The settings search's parts: one per kind of settings file, each given the bytes of one file and checking every
// line's fate against what the file's documented form says it must be.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace settings_search {

/// "/qv-rt.ini" and "/c/qv-rt.ini", both written from the bytes, and read by every reader of each; `withoutTheCore`
/// reads them as a controller built without the messaging core does, which has no network variables either.
void SearchIniFiles(std::string_view text, bool withoutTheCore);
/// $QV_ROOT/registry, read by the registry and by the configuration server's reading of its port.
void SearchRegistry(std::string_view text);
/// $QV_ROOT/platform.ini, read by the stand-ins; `withoutTheCore` reads it as a controller without the messaging core
/// and the network variables does, which has no reader of [realtime].
void SearchPlatformIni(std::string_view text, bool withoutTheCore);
/// $QV_ROOT/store: the first byte's low bit asks for the CRC-32 of the rest to be appended, so that the search
/// reaches the records rather than the checksum.
void SearchStore(std::string_view bytes);

/// What the documented form says of each line of the INI files, and of the time source's server.
struct IniVerdict
{
    /// What a named line's report must say.
    enum class Said
    {
        anything,
        ignored,    ///< once, that the line is ignored: no reader of the file knows its key
        givenAgain, ///< once, that the key is given again on line `again`, whose value is used
    };
    struct Line
    {
        bool named = false;     ///< the line is not taken as written
        bool marks = false;     ///< byte-order marks out of place begin it
        bool eitherWay = false; ///< the form leaves open whether it is named
        Said said = Said::anything;
        unsigned again = 0;
    };
    std::map<std::string, std::vector<Line>> lines; ///< by the file's path on the disk
    std::string written;                            ///< the server's address as written, unquoted
    std::string address;                            ///< the address that the time source asks, "0.0.0.0" for none
    std::string port;
};

/// Compares the reports of a system log on the INI files with the verdict; `where` names the reader in a failure.
void CheckLineReports(const IniVerdict& verdict, const std::string& log, const char* where);

/// A port on 127.0.0.1 that nothing holds now, of SOCK_STREAM or SOCK_DGRAM.
uint16_t FreePort(int type);

/// The controller started with --check on a state folder of its own that holds `files` (by their paths in it), and
/// what it said; the folder goes with it. Without a "disk/qv-rt.ini" or a "registry" among the files, the folder gets
/// one that gives the messaging core or the configuration server a port of its own.
struct StartedController
{
    StartedController(const char* controller, const std::map<std::string, std::string>& files);
    ~StartedController();
    StartedController(const StartedController&) = delete;
    StartedController& operator=(const StartedController&) = delete;

    /// Fails unless the start said `line`.
    void Says(const std::string& line) const;
    /// Fails unless `holds`, showing what the start said.
    void Expect(bool holds, const char* what) const;

    std::filesystem::path root;
    std::string said; ///< its standard output
    std::string log;  ///< the system log it left
    int status = -1;
};

/// Starts the controller with --check on a state folder of its own that holds the INI text as both files, and
/// compares what its log says of each line, and what its start says of the time source's server, with the verdict.
void CheckStart(const char* controller, std::string_view text, const IniVerdict& verdict);

/// The text with "@CORE@" and "@RPC@" standing for TCP ports and "@SNTP@" for a UDP port that nothing holds now.
std::string WithOwnPorts(std::string_view text);

/// The lines of `text` split at line feeds, as every reader cuts them; a last line without its line feed counts too.
inline std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

inline std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Empties the system log, which the next line logged makes again.
inline void EmptyLog(const std::filesystem::path& root)
{
    std::error_code noLogYet;
    std::filesystem::resize_file(root / "system.log", 0, noLogYet);
}

/// The log's lines that begin with `prefix` followed by a line number, by that number; those that name the file
/// alone (`prefix` then ": ") under 0.
inline std::map<unsigned, std::vector<std::string>> Reports(const std::string& log, const std::string& prefix)
{
    std::map<unsigned, std::vector<std::string>> reports;
    for (const std::string_view line : Lines(log)) {
        if (line.starts_with(prefix + ": ")) {
            reports[0].emplace_back(line.substr(prefix.size() + 2));
            continue;
        }
        if (!line.starts_with(prefix + ":"))
            continue;
        const std::string_view rest = line.substr(prefix.size() + 1);
        unsigned number = 0;
        size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' && number < 100000000)
            number = number * 10 + unsigned(rest[digits++] - '0');
        if (digits == 0 || !rest.substr(digits).starts_with(": "))
            continue;
        reports[number].emplace_back(rest.substr(digits + 2));
    }
    return reports;
}

/// A byte that no line of text holds: any below a blank but the tab, and DEL.
inline bool IsControlByte(char c)
{
    return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F;
}

/// An IPv4 address as every settings file writes one: four decimal numbers of 0 to 255, none with a leading zero but
/// "0" itself, the first in the most significant byte; nothing for any other text.
inline std::optional<uint32_t> DottedAddress(std::string_view text)
{
    uint32_t address = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (!text.starts_with('.'))
                return std::nullopt;
            text.remove_prefix(1);
        }
        size_t digits = 0;
        uint32_t value = 0;
        while (digits < text.size() && digits < 4 && text[digits] >= '0' && text[digits] <= '9')
            value = value * 10 + uint32_t(text[digits++] - '0');
        if (digits == 0 || digits > 3 || (digits > 1 && text[0] == '0') || value > 255)
            return std::nullopt;
        address = address << 8 | value;
        text.remove_prefix(digits);
    }
    if (!text.empty())
        return std::nullopt;
    return address;
}

inline bool IsDottedAddress(std::string_view text)
{
    return DottedAddress(text).has_value();
}

inline bool HasControlByte(std::string_view text)
{
    for (const char c : text)
        if (IsControlByte(c))
            return true;
    return false;
}

} // namespace settings_search
