// The disk's folders that could not be made: each is named once, with its cause, and the writes that fail for want
// of one name it rather than a missing folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace os::detail {

/// Logs, the first time only for `folder`, that it could not be made and `why` ("cannot be made: Permission
/// denied"), in the words that follow its name.
void ReportUnmadeFolder(const std::filesystem::path& folder, const std::string& why);

/// The folder, of those reported, that the host path `path` lies below.
std::optional<std::filesystem::path> UnmadeFolderAbove(const std::filesystem::path& path);

} // namespace os::detail
