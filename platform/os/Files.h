// File calls on the controller's disk. They keep the C library's names and results (-1 or null with `errno` set), and
// each maps its path through MapPath: a refused path fails with EACCES.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace os {

/// Flags of `open`; combine one access mode with the others.
inline constexpr int kOpenReadOnly = 0x0;
inline constexpr int kOpenWriteOnly = 0x1;
inline constexpr int kOpenReadWrite = 0x2;
inline constexpr int kOpenAppend = 0x8;
inline constexpr int kOpenCreate = 0x200;
inline constexpr int kOpenTruncate = 0x400;
inline constexpr int kOpenExclusive = 0x800;

/// The file-type bits of `FileStatus::mode`.
inline constexpr uint32_t kModeTypeMask = 0xF000;
inline constexpr uint32_t kModeDirectory = 0x4000;
inline constexpr uint32_t kModeRegular = 0x8000;

struct FileStatus
{
    uint32_t mode = 0; ///< type bits and permission bits
    uint64_t size = 0;
    int64_t modifiedNanoseconds = 0; ///< since 1970, UTC
};

/// Who a file is, whatever path names it: two paths of one file give the same identity, and a file replaced by
/// another at the same path gives a new one.
struct FileIdentity
{
    uint64_t device = 0;
    uint64_t inode = 0;

    auto operator<=>(const FileIdentity&) const = default;
    /// "device:inode", for use as a key.
    std::string ToString() const;
};

/// One entry of a folder listing.
struct DirEntry
{
    char d_name[256];
};
struct Dir;

/// The disk keeps no permissions of the controller's own, so `mode` is ignored and a created file is made usable.
int open(const char* path, int flags, int mode = 0);
std::ptrdiff_t read(int descriptor, void* buffer, size_t size);
std::ptrdiff_t write(int descriptor, const void* buffer, size_t size);
/// `whence` is SEEK_SET, SEEK_CUR or SEEK_END; the new position, or -1.
int64_t lseek(int descriptor, int64_t offset, int whence);
int close(int descriptor);

/// A buffered file for the standard library's stream functions; close it with std::fclose.
std::FILE* fopen(const char* path, const char* mode);
/// A scratch file of the host's, outside the disk, open for update and gone once closed with std::fclose.
std::FILE* tmpfile();

int stat(const char* path, FileStatus* status);
/// The disk keeps no permissions of the controller's own, so `mode` is ignored and folders are made usable.
int mkdir(const char* path, int mode = 0);
int rmdir(const char* path);
int unlink(const char* path);
/// Removes a file or an empty folder.
int remove(const char* path);
int rename(const char* from, const char* to);

/// The entries of a folder, "." and ".." included, in the file system's order.
Dir* opendir(const char* path);
/// The next entry, valid until the next call on the same listing; null at the end.
DirEntry* readdir(Dir* folder);
int closedir(Dir* folder);

/// The current folder of the controller, which is always its root "/". Null when `size` is too small.
char* getcwd(char* buffer, size_t size);

/// Replaces a file whole or not at all (see util::ReplaceFile); a refused path gives permission_denied. A failure is
/// logged with the file and the system's error.
std::error_code ReplaceFile(const char* path, std::string_view content);

/// Nothing when the file cannot be reached.
std::optional<FileIdentity> GetFileIdentity(const char* path);
std::optional<int64_t> GetModifiedTime(const char* path);

} // namespace os
