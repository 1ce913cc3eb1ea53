#include "qv/bxl/osdep/Path.h"

#include "platform/os/Files.h"
#include "qv/bxl/Exception.h"
#include "qv/bxl/Vector.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace qv::bxl::osdep {

namespace {

constexpr const char* kSource = "qv/bxl/osdep/path";
// Source lines that the exceptions report.
constexpr uint32_t kLineTrailingSeparator = 390;
constexpr uint32_t kLineAlreadyExists = 405;
constexpr uint32_t kLineCannotCreate = 407;
constexpr uint32_t kLineCannotRemove = 424;
constexpr uint32_t kLineParentsRelative = 492;
constexpr uint32_t kLineParentsNull = 495;
constexpr uint32_t kLineParentsNoDirectory = 519;
constexpr uint32_t kLineIsFileRelative = 626;
constexpr uint32_t kLineRemoveFileRelative = 674;
constexpr uint32_t kLineRemoveFileFailed = 681;

constexpr char16_t kSeparator = u'/';
constexpr char16_t kDeviceMarker = u':';
constexpr int kErrnoAlreadyExists = EEXIST;
constexpr size_t kCurrentDirectoryBuffer = 1024;
// The platform applies its umask.
constexpr int kDirectoryMode = 0777;

template <typename C>
bool IsAbsolute(std::basic_string_view<C> path)
{
    const size_t colon = path.find(C(kDeviceMarker));
    if (colon == path.npos)
        return !path.empty() && path.front() == C(kSeparator);
    // A path that starts with '/' stays absolute whatever ':' it holds later (/c/log 12:30).
    return path.front() == C(kSeparator) || (colon + 1 < path.size() && path[colon + 1] == C(kSeparator));
}

template <typename S>
S Join(const S& base, const S& relative)
{
    if (IsAbsolute(relative.view()) || base.empty())
        return relative;
    if (base.view().back() == typename S::value_type(kSeparator))
        return base + relative;
    S joined(base);
    joined.push_back(typename S::value_type(kSeparator));
    joined.append(relative);
    return joined;
}

NarrowString Narrow(const char16_t* path)
{
    return bxl::WideToAnsi(path);
}

bool HasType(const char16_t* path, uint32_t type)
{
    os::FileStatus status;
    return os::stat(Narrow(path).c_str(), &status) == 0 && (status.mode & os::kModeTypeMask) == type;
}

} // namespace

WideString TemporaryDirectory()
{
    return WideString(u"/c/tmp/");
}

WideString CurrentDirectory()
{
    char buffer[kCurrentDirectoryBuffer];
    if (!os::getcwd(buffer, sizeof buffer))
        return WideString();
    return bxl::AnsiToWide(buffer);
}

size_t TextLength(const char* text)
{
    return std::strlen(text);
}

size_t TextLength(const char16_t* text)
{
    return std::char_traits<char16_t>::length(text);
}

void TextCopy(char* destination, const char* source)
{
    std::strcpy(destination, source);
}

void TextCopy(char16_t* destination, const char16_t* source)
{
    std::char_traits<char16_t>::copy(destination, source, TextLength(source) + 1);
}

bool IsAlpha(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void SetSeparator(char16_t& c)
{
    c = kSeparator;
}

bool IsAbsolutePath(const char16_t* path)
{
    return path && IsAbsolute(std::u16string_view(path));
}

bool IsAbsolutePath(const char* path)
{
    return path && IsAbsolute(std::string_view(path));
}

bool IsAbsolutePath(const WideString& path)
{
    return IsAbsolute(path.view());
}

bool IsDirectory(const char16_t* path)
{
    return IsAbsolutePath(path) && HasType(path, os::kModeDirectory);
}

bool IsFile(const WideString& path)
{
    if (!IsAbsolutePath(path))
        throw exception::InvalidArgument(kSource, kLineIsFileRelative);
    return HasType(path.c_str(), os::kModeRegular);
}

WideString ParentPath(const WideString& path)
{
    const std::u16string_view text = path.view();
    const size_t rootEnd = std::min(text.find_first_not_of(kSeparator), text.size());
    if (rootEnd == text.size())
        return path;
    const size_t last = text.find_last_of(kSeparator);
    if (last == text.npos || last < rootEnd)
        return WideString(text.substr(0, rootEnd));
    size_t end = last;
    while (end > rootEnd && text[end - 1] == kSeparator)
        --end;
    return WideString(text.substr(0, end));
}

WideString LastPathComponent(const WideString& path)
{
    const std::u16string_view text = path.view();
    const size_t last = text.find_last_of(kSeparator);
    return last == text.npos ? path : WideString(text.substr(last + 1));
}

WideString JoinPath(const WideString& base, const WideString& relative)
{
    return Join(base, relative);
}

NarrowString JoinPath(const NarrowString& base, const NarrowString& relative)
{
    return Join(base, relative);
}

WideString MakeAbsolutePath(const WideString& path)
{
    if (path.view() == u".")
        return CurrentDirectory();
    return JoinPath(CurrentDirectory(), path);
}

void EnsureTrailingSeparator(WideString& path)
{
    if (path.empty())
        throw exception::InvalidArgument(kSource, kLineTrailingSeparator);
    if (path.view().back() != kSeparator)
        path.push_back(kSeparator);
}

WideString NormalizePath(const WideString& path)
{
    if (!IsAbsolutePath(path))
        return WideString();
    if (path.view().find(u'.') == std::u16string_view::npos)
        return path;

    WideString s(path);
    const bool addedSeparator = s.view().back() != kSeparator;
    if (addedSeparator)
        s.push_back(kSeparator);

    Vector<WideString> components;
    const std::u16string_view text = s.view();
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find(kSeparator, start);
        components.push_back(WideString(text.substr(start, end - start)));
        start = end + 1;
    }

    WideString result;
    uint32_t pendingUp = 0;
    for (uint32_t i = components.size(); i-- > 0;) {
        const std::u16string_view component = components[i].view();
        if (component == u"...")
            return WideString();
        if (component == u"..") {
            ++pendingUp;
        } else if (component == u".") {
        } else if (pendingUp > 0) {
            if (i == 0)
                return WideString(); // above the root
            --pendingUp;
        } else {
            WideString joined(components[i]);
            joined.push_back(kSeparator);
            joined.append(result);
            result.swap(joined);
        }
    }
    return addedSeparator ? ParentPath(result) : result;
}

int MakeDirectory(const char* path, int mode)
{
    return os::mkdir(path, mode);
}

int MakeDirectory(const char16_t* path)
{
    return MakeDirectory(Narrow(path).c_str(), kDirectoryMode);
}

int RemoveDirectory(const char16_t* path)
{
    return os::rmdir(Narrow(path).c_str());
}

void MakeDirectoryOrThrow(const char16_t* path)
{
    if (MakeDirectory(path) == 0)
        return;
    if (errno == kErrnoAlreadyExists)
        throw exception::ObjectAlreadyExists(kSource, kLineAlreadyExists);
    throw exception::AccessDenied(kSource, kLineCannotCreate, Narrow(path));
}

void RemoveDirectoryOrThrow(const char16_t* path)
{
    if (RemoveDirectory(path) != 0)
        throw exception::AccessDenied(kSource, kLineCannotRemove, Narrow(path));
}

void RemoveDirectoryChecked(const char16_t* path)
{
    if (!IsDirectory(path))
        throw exception::NonexistentException();
    RemoveDirectoryOrThrow(path);
}

void CreateParentDirectories(const char16_t* filePath)
{
    if (!filePath)
        throw exception::InvalidArgument(kSource, kLineParentsNull);
    if (!IsAbsolutePath(filePath))
        throw exception::InvalidArgument(kSource, kLineParentsRelative);

    // Drop the last component, normally the file's name, and keep its separator.
    const std::u16string_view text(filePath);
    const size_t last = text.find_last_of(kSeparator);
    if (last == text.npos)
        throw exception::InvalidArgument(kSource, kLineParentsNoDirectory);
    const std::u16string_view directory = text.substr(0, last + 1);

    // Each prefix that ends before a separator, then the whole directory with its final separator.
    for (size_t at = directory.find(kSeparator); at != directory.npos;) {
        const size_t next = directory.find(kSeparator, at + 1);
        const WideString prefix(directory.substr(0, next == directory.npos ? directory.size() : next));
        if (!IsDirectory(prefix.c_str()))
            MakeDirectoryOrThrow(prefix.c_str());
        at = next;
    }
}

void RemoveFile(const WideString& path)
{
    if (!IsAbsolutePath(path))
        throw exception::InvalidArgument(kSource, kLineRemoveFileRelative);
    if (os::unlink(Narrow(path.c_str()).c_str()) != 0) {
        osdep::PosixError error;
        error.file = kSource;
        error.line = kLineRemoveFileFailed;
        throw error;
    }
}

} // namespace qv::bxl::osdep
