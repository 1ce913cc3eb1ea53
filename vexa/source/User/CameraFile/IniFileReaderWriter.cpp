/*
 * Wraps the shared INI engine and turns its status codes into the driver's. Loading, saving,
 * lookups and value changes give the engine a fresh local status; a negative result is translated
 * and goes to the caller through SetError. New values pass IsStorable before they enter memory,
 * and the disk is not written until Save.
 */
#include "vexa/source/User/CameraFile/IniFileReaderWriter.h"

#include <cstring>

#include "platform/ksl/Status.h"
#include "vexa/source/Kernel/StatusRules.h"

using QVVEXAShared::IniFile;
using vexa::SetError;

namespace {

// Callers format values into a buffer of 255 bytes.
constexpr size_t kMaxValueLength = 254;

// The caller names the out-of-memory code, because Load reports kKslStatusOutOfMemory and GetValue
// kErrOutOfMemory for the same engine failure. What is neither an open nor a memory failure, such
// as a key not found, becomes kErrFileFormat.
int32_t FromEngine(int32_t engineStatus, int32_t outOfMemory)
{
    switch (engineStatus) {
    case IniFile::kCannotOpen: return kErrFileOpen;
    case IniFile::kOutOfMemory: return outOfMemory;
    default: return kErrFileFormat;
    }
}

} // namespace

IniFileReaderWriter::IniFileReaderWriter(const char* path, int32_t& status) : m_file(path, status)
{
    // The engine has written its own code straight into the caller's status here, so it is
    // translated in place.
    if (status == IniFile::kOutOfMemory)
        status = kKslStatusOutOfMemory;
}

void IniFileReaderWriter::Load(int32_t& status)
{
    if (status < 0)
        return;
    int32_t engine = 0;
    m_file.Read(engine);
    if (engine < 0)
        SetError(status, FromEngine(engine, kKslStatusOutOfMemory));
}

void IniFileReaderWriter::Save(int32_t& status)
{
    // The incoming status is not tested: a caller that must not write after an earlier failure has
    // to check first, as InterfaceFile::Save does.
    int32_t engine = 0;
    m_file.Write(engine);
    if (engine < 0)
        SetError(status, engine == IniFile::kOutOfMemory ? kKslStatusOutOfMemory : kErrFileOpen);
}

void IniFileReaderWriter::GetValue(const char* section, const char* key, std::string& value, int32_t& status) const
{
    if (status < 0)
        return;
    int32_t engine = 0;
    m_file.FindKey(section, key, value, engine);
    if (engine < 0)
        SetError(status, FromEngine(engine, kErrOutOfMemory));
}

bool IniFileReaderWriter::IsStorable(const char* value, int32_t& status) const
{
    if (status < 0)
        return false;
    // The value must not be null. A length of 254 passes, 255 is refused.
    if (std::strlen(value) > kMaxValueLength || std::strpbrk(value, QVVEXAShared::KeyDelimiters)) {
        SetError(status, kErrFileFormat);
        return false;
    }
    return true;
}

void IniFileReaderWriter::SetValue(const char* section, const char* key, const char* value, int32_t& status)
{
    // IsStorable also answers false when the status is already negative, so after a failure
    // further writes change nothing.
    if (!IsStorable(value, status))
        return;
    int32_t engine = 0;
    m_file.SetValue(section, key, value, engine);
    if (engine < 0)
        SetError(status, kErrOutOfMemory);
}

void IniFileReaderWriter::AddKey(const char* section, const char* key, const char* value, int32_t& status)
{
    if (!IsStorable(value, status))
        return;
    int32_t engine = 0;
    m_file.AddKey(section, key, value, engine);
    if (engine < 0)
        SetError(status, kErrOutOfMemory);
}

void IniFileReaderWriter::RemoveKey(const char* section, const char* key)
{
    m_file.RemoveKey(section, key);
}

bool IniFileReaderWriter::KeyExists(const char* section, const char* key) const
{
    return m_file.KeyExists(section, key);
}

void IniFileReaderWriter::Clear()
{
    m_file.Clear();
}

void IniFileReaderWriter::Trim(std::string& text)
{
    IniFile::Trim(text);
}

uint32_t IniFileReaderWriter::GetNumSections() const
{
    return m_file.GetNumSections();
}

const char* IniFileReaderWriter::GetSectionName(uint32_t section) const
{
    return m_file.GetSectionName(section);
}

uint32_t IniFileReaderWriter::GetNumKeys(uint32_t section) const
{
    return m_file.GetNumKeys(section);
}

const char* IniFileReaderWriter::GetKeyName(uint32_t section, uint32_t key) const
{
    return m_file.GetKeyName(section, key);
}

const char* IniFileReaderWriter::GetKeyValue(uint32_t section, uint32_t key) const
{
    return m_file.GetKeyValue(section, key);
}
