#include "vexa/source/Kernel/Registry.h"

#include "vexa/source/Kernel/Interface/KernelOperations.h"
#include "vexa/source/Kernel/StatusRules.h"

#include "vexa/VexaStatus.h"

#include "platform/ksl/Memory.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace Registry {

namespace {

constexpr std::array<const char*, RegParam::Count> RegParamValues = {
    "/c/qv-vexa/bin/scXCV200.bin",
    "/c/qv-vexa/bin/scXCV216.bin",
    "/c/qv-vexa/bin/dsp8324.bin",
    "/c/qv-vexa/bin/cspace.bin",
    "/c/qv-vexa/bin/data8356.bin",
    "/c/qv-vexa/data",
    "/c/qv-vexa/bin/lut8316.bin",
    "/c/qv-vexa/bin/gain8312.bin",
    "/c/qv-vexa/bin/scXC2S.bin",
    "/c/qv-vexa/bin",
    "/c/qv-vexa/bin/dt8356v2.bin",
    "/c/qv-vexa/bin/scXC2Sv2.bin",
    "0",
    "/c/qv-vexa/bin/data8348.bin",
    "/c/qv-vexa/bin/korrin.bin",
};

struct PlatformFree
{
    void operator()(char* text) const { _memDelete(text); }
};
using NarrowText = std::unique_ptr<char, PlatformFree>;

NarrowText CopyText(const char* text)
{
    const size_t length = std::strlen(text);
    NarrowText copy(static_cast<char*>(_memNew(length + 1, kMemAllocNonPaged)));
    if (copy)
        std::memcpy(copy.get(), text, length + 1);
    return copy;
}

/// An 8-bit copy of wide text: each character keeps its low byte.
NarrowText NarrowCopy(const char16_t* text)
{
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    NarrowText copy(static_cast<char*>(_memNew(length + 1, kMemAllocNonPaged)));
    if (!copy)
        return copy;
    for (size_t i = 0; i <= length; ++i)
        copy.get()[i] = static_cast<char>(text[i] & 0xFF);
    return copy;
}

/// Widens the first n bytes of the buffer in place into n wide characters, last first, so that no byte is
/// overwritten before it is read.
void WidenInPlace(char16_t* buffer, uint32_t n)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer);
    for (uint32_t i = n; i-- > 0;)
        buffer[i] = bytes[i];
}

class OpenKey
{
public:
    explicit OpenKey(HKEY key) : m_key(key) {}
    ~OpenKey()
    {
        if (m_key != 0 && m_key != HKEY_LOCAL_MACHINE)
            RegCloseKey(m_key);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY Get() const { return m_key; }
    explicit operator bool() const { return m_key != 0; }

private:
    HKEY m_key;
};

} // namespace

const char* RegParamValue(uint32_t id)
{
    return id < RegParamValues.size() ? RegParamValues[id] : nullptr;
}

HKEY OpenRegistry(const char* subKey, int32_t& status)
{
    NarrowText path = CopyText(RegistryBasePath);
    if (!path) {
        vexa::SetError(status, kErrOutOfMemory);
        return 0;
    }
    // Each component is opened in turn: the separators become terminators.
    char* text = path.get();
    const size_t length = std::strlen(text);
    std::replace(text, text + length, '\\', '\0');
    HKEY current = HKEY_LOCAL_MACHINE;
    for (char* piece = text; piece < text + length; piece += std::strlen(piece) + 1) {
        if (*piece == 0)
            continue;
        HKEY next = 0;
        const int32_t answer = RegCreateKeyA(current, piece, &next);
        if (current != HKEY_LOCAL_MACHINE)
            RegCloseKey(current);
        if (answer != ERROR_SUCCESS) {
            vexa::SetError(status, kErrRegistry);
            return 0;
        }
        current = next;
    }
    if (subKey == nullptr)
        return current;
    HKEY below = 0;
    const int32_t answer = RegCreateKeyA(current, subKey, &below);
    RegCloseKey(current);
    if (answer != ERROR_SUCCESS) {
        vexa::SetError(status, kErrRegistry);
        return 0;
    }
    return below;
}

} // namespace Registry

namespace Kernel::Imp {

uint32_t ReadRegistryStringW(RegParam::Enum id, char16_t* buffer, uint32_t n, int32_t& status)
{
    if (n == 0)
        return 0;
    buffer[0] = 0;
    const char* text = Registry::RegParamValue(id);
    if (text == nullptr) {
        vexa::SetError(status, kErrInvalidArgument);
        return 0;
    }
    // Every table text is shorter than the 256 characters that the callers pass; a smaller buffer gets what fits.
    uint32_t i = 0;
    for (; i + 1 < n && text[i] != 0; ++i)
        buffer[i] = static_cast<unsigned char>(text[i]);
    buffer[i] = 0;
    return 0;
}

uint32_t ReadRegistryStringExW(const char16_t* key, const char16_t* valueName, char16_t* buffer, uint32_t n,
                               int32_t& status)
{
    if (n == 0)
        return 0;
    buffer[0] = 0;
    Registry::NarrowText keyCopy = Registry::NarrowCopy(key);
    Registry::NarrowText nameCopy = Registry::NarrowCopy(valueName);
    if (!keyCopy || !nameCopy) {
        vexa::SetError(status, kErrOutOfMemory);
        return 0;
    }
    Registry::OpenKey opened(Registry::OpenRegistry(keyCopy.get(), status));
    if (!opened)
        return 0;
    // The value is read into the first n bytes of the buffer, which holds 2n, and widened there.
    uint32_t type = REG_SZ;
    uint32_t size = n;
    const int32_t answer =
        RegQueryValueExA(opened.Get(), nameCopy.get(), nullptr, &type, reinterpret_cast<uint8_t*>(buffer), &size);
    if (answer != ERROR_SUCCESS || type != REG_SZ) {
        buffer[0] = 0;
        vexa::SetError(status, kErrRegistry);
        return 0;
    }
    Registry::WidenInPlace(buffer, n);
    return 0;
}

uint32_t WriteRegistryStringExW(const char16_t* key, const char16_t* valueName, const char16_t* data, int32_t& status)
{
    Registry::NarrowText keyCopy = Registry::NarrowCopy(key);
    Registry::NarrowText nameCopy = Registry::NarrowCopy(valueName);
    Registry::NarrowText dataCopy = Registry::NarrowCopy(data);
    if (!keyCopy || !nameCopy || !dataCopy) {
        vexa::SetError(status, kErrOutOfMemory);
        return 0;
    }
    Registry::OpenKey opened(Registry::OpenRegistry(keyCopy.get(), status));
    if (!opened)
        return 0;
    const auto length = static_cast<uint32_t>(std::strlen(dataCopy.get()) + 1);
    if (RegSetValueExA(opened.Get(), nameCopy.get(), 0, REG_SZ, reinterpret_cast<const uint8_t*>(dataCopy.get()),
                       length) != ERROR_SUCCESS)
        vexa::SetError(status, kErrRegistry);
    return 0;
}

uint32_t DeleteRegistryKey(const char16_t* key, int32_t& status)
{
    Registry::NarrowText keyCopy = Registry::NarrowCopy(key);
    if (!keyCopy) {
        vexa::SetError(status, kErrOutOfMemory);
        return 0;
    }
    Registry::OpenKey driverKey(Registry::OpenRegistry(nullptr, status));
    if (!driverKey)
        return 0;
    if (RegDeleteKeyA(driverKey.Get(), keyCopy.get()) != ERROR_SUCCESS)
        vexa::SetError(status, kErrRegistry);
    return 0;
}

} // namespace Kernel::Imp
