// Paths in the controller's syntax and the directory and file calls on them. Components are separated by '/'; a path
// is absolute when it starts with '/' (/c/tmp/) or names a device before a ':' that a '/' follows (host:/dir).
#pragma once

#include "qv/bxl/StringBase.h"

#include <cstdint>

namespace qv::bxl::osdep {

/// "/c/tmp/", with its trailing separator.
WideString TemporaryDirectory();
/// The calling task's current directory; empty when the platform cannot give it.
WideString CurrentDirectory();

size_t TextLength(const char* text);
size_t TextLength(const char16_t* text);
/// Copies the characters and the terminating NUL.
void TextCopy(char* destination, const char* source);
void TextCopy(char16_t* destination, const char16_t* source);
/// A letter of the "C" locale.
bool IsAlpha(int c);
void SetSeparator(char16_t& c);

bool IsAbsolutePath(const char16_t* path);
bool IsAbsolutePath(const char* path);
bool IsAbsolutePath(const WideString& path);
/// False for a relative path.
bool IsDirectory(const char16_t* path);
/// Raises `InvalidArgument` for a relative path.
bool IsFile(const WideString& path);

/// /a/b/c gives /a/b, a//b gives a, /a/ gives /a, /a gives /, a gives the empty path, / gives /.
WideString ParentPath(const WideString& path);
/// The characters after the last '/': empty when the path ends with '/', the whole path without one.
WideString LastPathComponent(const WideString& path);
/// The relative path when it is absolute or the base is empty; else base and relative joined by one '/'.
WideString JoinPath(const WideString& base, const WideString& relative);
NarrowString JoinPath(const NarrowString& base, const NarrowString& relative);
WideString MakeAbsolutePath(const WideString& path);
/// Raises `InvalidArgument` for an empty path.
void EnsureTrailingSeparator(WideString& path);
/// Resolves "." and ".." of an absolute path; empty for a relative path, for "..." and for a climb above the root.
WideString NormalizePath(const WideString& path);

/// The platform's results, 0 or -1 with `errno` set.
int MakeDirectory(const char* path, int mode);
int MakeDirectory(const char16_t* path);
int RemoveDirectory(const char16_t* path);
/// `ObjectAlreadyExists` when the directory exists, `AccessDenied` with the path for any other failure.
void MakeDirectoryOrThrow(const char16_t* path);
/// `AccessDenied` with the path.
void RemoveDirectoryOrThrow(const char16_t* path);
/// `NonexistentException` when there is no such directory.
void RemoveDirectoryChecked(const char16_t* path);
/// Makes every missing directory above the file that the path names.
void CreateParentDirectories(const char16_t* filePath);
/// `InvalidArgument` for a relative path, `PosixError` when the file cannot be deleted.
void RemoveFile(const WideString& path);

} // namespace qv::bxl::osdep
