// The file-backed INI store: one shared file object per file, read again when the file's time changes, and
// written by replacing the file whole.
#pragma once

#include "velnor/source/config/IniFile.h"
#include "velnor/source/vxworks/SyncObjects.h"

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>

namespace kz_fwk {

/// An error whose message is cut to 255 characters, as the store's callers expect.
class FileInfoError : public std::exception
{
public:
    static constexpr size_t kMessageCapacity = 256;
    const char* what() const noexcept override { return m_message; }

protected:
    explicit FileInfoError(const std::string& message);

private:
    char m_message[kMessageCapacity];
};

class FileTimeError : public FileInfoError
{
public:
    explicit FileTimeError(const std::string& path);
};

class FileIdError : public FileInfoError
{
public:
    explicit FileIdError(const std::string& path);
};

/// What the store needs to know of a file on the controller's disk.
namespace FileFunc {

using FileTime = int64_t;

/// The same for every path of one file; throws FileIdError when the file cannot be opened.
std::string getFileId(const std::string& path);
/// Changes when the file is written; throws FileTimeError.
FileTime getFileModifiedTime(const std::string& path);
/// No existing file reports it.
FileTime getZeroFileTime();

} // namespace FileFunc

} // namespace kz_fwk

namespace nQVEmbCfg {

namespace nUtil {
/// Grows by 1000 a second.
uint64_t getTickCount64();
} // namespace nUtil

class tIniFile : public kz_fwk::IniFile
{
public:
    /// A file is looked at no more than once in this many ticks, except before its first read.
    static constexpr int64_t kCheckIntervalTicks = 1000;

    explicit tIniFile(const std::string& path);

protected:
    bool isModified() override;
    void reRead(sections& into) override;
    bool flush(const sections& content) override;

private:
    uint64_t m_lastCheckTicks = 0;
    kz_fwk::FileFunc::FileTime m_modifiedTime;
};

class tFileIniCache : public kz_fwk::IniFileCache
{
public:
    std::shared_ptr<kz_fwk::IniFile> getIniFile(const std::string& path, bool create) override;

private:
    mthread::Mutex m_mutex{true};
    std::map<std::string, std::shared_ptr<tIniFile>> m_files;
};

} // namespace nQVEmbCfg
