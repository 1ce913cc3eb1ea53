#include "vexa/source/User/CameraFile/TemporaryFile.h"

#include <atomic>
#include <cstring>
#include <new>

#include "platform/os/Files.h"
#include "vexa/source/User/Buffer/BufferManager.h"
#include "vexa/source/User/CameraFile/CameraFilePath.h"

namespace {

constexpr char kExtension[] = ".vcf";

/// Numbers the made-up names; it starts again with each load of the module.
constinit std::atomic<uint32_t> madeUpNames{0};

/// A name of our own, unique among the files that this module makes at once.
std::string MakeUpName()
{
    return "~tmp" + std::to_string(++madeUpNames);
}

} // namespace

TemporaryFile::TemporaryFile(uint32_t number, bool openNow)
    : TemporaryFile(openNow, [number] { return "~" + std::to_string(number) + kExtension; })
{}

TemporaryFile::TemporaryFile(const char* name, bool openNow)
    : TemporaryFile(openNow, [name] {
          if (name == nullptr)
              return MakeUpName() + kExtension;
          const char* dot = std::strchr(name, '.');
          return std::string(name, dot ? static_cast<size_t>(dot - name) : std::strlen(name)) + kExtension;
      })
{}

TemporaryFile::TemporaryFile(bool openNow, const std::function<std::string()>& makeName)
{
    try {
        m_name = makeName();
        SetPath();
    } catch (const std::bad_alloc&) {
        // Without a name the object opens nothing and removes nothing.
        m_name.clear();
        m_path.clear();
    }
    if (openNow)
        Open();
}

TemporaryFile::TemporaryFile(bool openNow) : TemporaryFile(static_cast<const char*>(nullptr), openNow) {}

TemporaryFile::~TemporaryFile()
{
    Close();
    if (!m_path.empty())
        os::remove(m_path.c_str());
}

void TemporaryFile::SetPath()
{
    // A path too long for the driver's path buffer is left empty, so that nothing is opened or removed.
    int32_t status = 0;
    m_path = ResolveCameraFilePath(m_name.c_str(), status);
}

std::FILE* TemporaryFile::Create() const
{
    MakeCameraFileDirectory(m_name.c_str(), 0);
    return os::fopen(m_path.c_str(), "w+");
}

bool TemporaryFile::Open()
{
    if (m_file != nullptr)
        return true;
    if (m_path.empty())
        return false;
    m_file = os::fopen(m_path.c_str(), "r+");
    if (m_file == nullptr)
        m_file = Create();
    return m_file != nullptr;
}

bool TemporaryFile::Close()
{
    if (m_file == nullptr)
        return true;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    return closed;
}

bool TemporaryFile::Write(const char* text)
{
    if (text == nullptr || m_path.empty())
        return false;
    const bool wasOpen = IsOpen();
    // Reopening for writing empties the file, whatever an earlier call left in it.
    if (!Close())
        return false;
    m_file = Create();
    if (m_file == nullptr)
        return false;
    bool written = std::fputs(text, m_file) >= 0 && std::fflush(m_file) == 0;
    if (!wasOpen)
        written = Close() && written;
    return written;
}

uint32_t TemporaryFile::GetSize()
{
    const bool wasOpen = IsOpen();
    if (!Open())
        return m_size;
    const long position = std::ftell(m_file);
    if (std::fseek(m_file, 0, SEEK_END) == 0) {
        const long end = std::ftell(m_file);
        if (end >= 0)
            m_size = static_cast<uint32_t>(end);
    }
    if (position < 0 || std::fseek(m_file, position, SEEK_SET) != 0)
        std::rewind(m_file);
    if (!wasOpen)
        Close();
    return m_size;
}

bool TemporaryFile::ReadAll(char** text)
{
    if (text == nullptr || !Open())
        return false;
    const uint32_t size = GetSize();
    if (size == UINT32_MAX)
        return false;
    int32_t status = 0;
    void* buffer = BufferManager::AllocateBuffer(size + 1, false, nullptr, status);
    if (buffer == nullptr || status < 0) {
        if (buffer != nullptr)
            BufferManager::FreeBuffer(buffer);
        return false;
    }
    std::memset(buffer, 0, size + 1);
    std::rewind(m_file);
    if (std::fread(buffer, 1, size, m_file) != size || std::ferror(m_file)) {
        BufferManager::FreeBuffer(buffer);
        return false;
    }
    *text = static_cast<char*>(buffer);
    return true;
}
