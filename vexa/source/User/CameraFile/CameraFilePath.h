// Where camera files live: a name with a slash or backslash is a path as given, any other name is a file of the
// interface-file directory.
#pragma once

#include <cstdint>
#include <string>

/// Paths are built in buffers of this size, terminator included.
inline constexpr size_t kCameraFilePathCapacity = 512;

/// The interface-file directory of the driver's registry; empty when it cannot be read.
std::string InterfaceFileDirectory();
/// The same, with the registry's failure in the status.
std::string InterfaceFileDirectory(int32_t& status);

/// The path of a camera file's name. A path that does not fit the path buffer is refused with 0xBFF6009D rather than
/// cut, so that it never names another file; the result is then empty.
std::string ResolveCameraFilePath(const char* name, int32_t& status);

/// Before writing the camera file of a bare name: makes the interface-file directory when it does not exist yet, as on
/// a disk that no deploy pass has seen. A path as given is left to its caller; nothing is done with an error held.
void MakeCameraFileDirectory(const char* name, int32_t status);
