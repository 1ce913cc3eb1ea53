// The registry emulation: keys below HKEY_LOCAL_MACHINE holding text, word and byte values, kept across restarts
// in $QV_ROOT/registry. The calls and their answers are those of the desktop registry they emulate.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

/// A key handle; HKEY_LOCAL_MACHINE is always open.
using HKEY = uint32_t;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002;

inline constexpr int32_t ERROR_SUCCESS = 0;
inline constexpr int32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr int32_t ERROR_ACCESS_DENIED = 5;
inline constexpr int32_t ERROR_INVALID_HANDLE = 6;
inline constexpr int32_t ERROR_OUTOFMEMORY = 14;
/// The store could not be written; the call changed nothing.
inline constexpr int32_t ERROR_WRITE_FAULT = 29;
inline constexpr int32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr int32_t ERROR_MORE_DATA = 234;
inline constexpr int32_t ERROR_KEY_DELETED = 1018;

/// Value types.
inline constexpr uint32_t REG_NONE = 0;
/// NUL-terminated 8-bit text.
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_BINARY = 3;
/// A 32-bit word in the processor's byte order.
inline constexpr uint32_t REG_DWORD = 4;

/// Access rights of RegOpenKeyExA; every key can be read and written, so they are accepted and change nothing.
inline constexpr uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr uint32_t KEY_READ = 0x20019;
inline constexpr uint32_t KEY_WRITE = 0x20006;
inline constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;

/// Names are compared without regard to ASCII case. A sub-key path may name several levels, separated by "\".
/// Opens the key, creating every missing level.
int32_t RegCreateKeyA(HKEY key, const char* subKey, HKEY* result);
/// Opens an existing key: ERROR_FILE_NOT_FOUND when a level is missing.
int32_t RegOpenKeyExA(HKEY key, const char* subKey, uint32_t options, uint32_t access, HKEY* result);
int32_t RegCloseKey(HKEY key);
/// Reads a value (null or empty name: the key's default value). `type` and `data` may be null; with data,
/// `*dataSize` is the room and becomes the value's size; ERROR_MORE_DATA when the room is too small.
int32_t RegQueryValueExA(HKEY key, const char* valueName, uint32_t* reserved, uint32_t* type, uint8_t* data,
                         uint32_t* dataSize);
/// Stores a value; a REG_SZ value gets a terminating NUL if `data` lacks one, a REG_DWORD value must be 4 bytes.
int32_t RegSetValueExA(HKEY key, const char* valueName, uint32_t reserved, uint32_t type, const uint8_t* data,
                       uint32_t dataSize);
int32_t RegDeleteValueA(HKEY key, const char* valueName);
/// Deletes a sub-key with its values; ERROR_ACCESS_DENIED when it has sub-keys of its own.
int32_t RegDeleteKeyA(HKEY key, const char* subKey);

namespace ksl {

/// The file that holds the registry, for messages on what it holds.
std::filesystem::path RegistryFile();

/// How the registry replaces its file; util::ReplaceFile unless a test puts a failing writer in its place.
using RegistryWriter = std::function<std::error_code(const std::filesystem::path&, std::string_view)>;
void SetRegistryWriter(RegistryWriter writer);

} // namespace ksl
