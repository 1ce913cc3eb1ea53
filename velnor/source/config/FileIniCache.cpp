#include "velnor/source/config/FileIniCache.h"

#include "platform/os/Clock.h"
#include "platform/os/Disk.h"
#include "platform/os/Files.h"
#include "platform/os/SettingsFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>

namespace kz_fwk {

FileInfoError::FileInfoError(const std::string& message)
{
    const size_t length = std::min(message.size(), kMessageCapacity - 1);
    message.copy(m_message, length);
    m_message[length] = '\0';
}

FileTimeError::FileTimeError(const std::string& path)
    : FileInfoError("FileTimeError: Unable to determine modified time for file '" + path + "'.")
{}

FileIdError::FileIdError(const std::string& path)
    : FileInfoError("FileIdError: Unable to open file '" + path + "' to determine its unique ID.")
{}

namespace FileFunc {

// The identity is the file's canonical place on the disk, not its inode: the store replaces a file by renaming a
// new one over it, and that must not make it a different file.
std::string getFileId(const std::string& path)
{
    std::FILE* file = os::fopen(path.c_str(), "rb");
    if (file == nullptr)
        throw FileIdError(path);
    std::fclose(file);
    const auto mapped = os::MapPath(path);
    if (!mapped)
        throw FileIdError(path);
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(*mapped, error);
    if (error)
        throw FileIdError(path);
    return canonical.string();
}

FileTime getFileModifiedTime(const std::string& path)
{
    const auto time = os::GetModifiedTime(path.c_str());
    if (!time)
        throw FileTimeError(path);
    return *time;
}

FileTime getZeroFileTime()
{
    return std::numeric_limits<FileTime>::min();
}

} // namespace FileFunc

} // namespace kz_fwk

namespace nQVEmbCfg {

namespace nUtil {
uint64_t getTickCount64()
{
    return tick64Get();
}
} // namespace nUtil

namespace {

constexpr std::string_view kNewFileContent = "\r\n";
constexpr size_t kReadChunk = 4096;

// The file's time now, or `previous` when it cannot be told.
kz_fwk::FileFunc::FileTime TimeOr(const std::string& path, kz_fwk::FileFunc::FileTime previous)
{
    try {
        return kz_fwk::FileFunc::getFileModifiedTime(path);
    } catch (const kz_fwk::FileTimeError&) {
        return previous;
    }
}

class OpenFile
{
public:
    explicit OpenFile(std::FILE* file) : m_file(file) {}
    ~OpenFile()
    {
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    std::FILE* get() const { return m_file; }

private:
    std::FILE* m_file;
};

// Makes a file that does not exist yet; an existing file is never touched.
bool CreateExclusively(const std::string& path)
{
    const int descriptor = os::open(path.c_str(), os::kOpenWriteOnly | os::kOpenCreate | os::kOpenExclusive);
    if (descriptor < 0)
        return false;
    const bool written = os::write(descriptor, kNewFileContent.data(), kNewFileContent.size()) ==
                         static_cast<std::ptrdiff_t>(kNewFileContent.size());
    const bool closed = os::close(descriptor) == 0;
    return written && closed;
}

} // namespace

tIniFile::tIniFile(const std::string& path) : kz_fwk::IniFile(path), m_modifiedTime(kz_fwk::FileFunc::getZeroFileTime())
{}

bool tIniFile::isModified()
{
    if (m_modifiedTime != kz_fwk::FileFunc::getZeroFileTime()) {
        const auto elapsed = static_cast<int64_t>(nUtil::getTickCount64() - m_lastCheckTicks);
        if (elapsed <= kCheckIntervalTicks)
            return false;
    }
    kz_fwk::FileFunc::FileTime now = 0;
    try {
        now = kz_fwk::FileFunc::getFileModifiedTime(path());
    } catch (const kz_fwk::FileTimeError&) {
        return false;
    }
    m_lastCheckTicks = nUtil::getTickCount64();
    return now != m_modifiedTime;
}

void tIniFile::reRead(sections& into)
{
    OpenFile file(os::fopen(path().c_str(), "rb"));
    if (file.get() == nullptr) {
        os::ReportUnreadableSettingsFile(path());
        throw FileIOError();
    }
    std::string text;
    char chunk[kReadChunk];
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        text.append(chunk, got);
        if (got < sizeof chunk)
            break;
    }
    if (std::ferror(file.get()) != 0) {
        os::ReportUnreadableSettingsFile(path());
        throw FileIOError();
    }
    Parse(text, into, path());
    m_modifiedTime = TimeOr(path(), m_modifiedTime);
}

// The new text goes to a file beside the old one, which is renamed over it only when every step succeeded: a
// failed write leaves the old file, and the time it was read at, as they were.
bool tIniFile::flush(const sections& content)
{
    const std::optional<std::string> text = Format(content);
    if (!text || os::ReplaceFile(path().c_str(), *text))
        return false;
    m_modifiedTime = TimeOr(path(), m_modifiedTime);
    return true;
}

std::shared_ptr<kz_fwk::IniFile> tFileIniCache::getIniFile(const std::string& path, bool create)
{
    mthread::ScopedLock hold(m_mutex);
    std::string identity;
    try {
        identity = kz_fwk::FileFunc::getFileId(path);
    } catch (const kz_fwk::FileIdError&) {
        if (!create || !CreateExclusively(path))
            return nullptr;
        identity = kz_fwk::FileFunc::getFileId(path);
    }
    auto& file = m_files[identity];
    if (!file)
        file = std::make_shared<tIniFile>(path);
    return file;
}

} // namespace nQVEmbCfg
