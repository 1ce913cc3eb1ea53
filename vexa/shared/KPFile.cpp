#include "vexa/shared/KPFile.h"

#include "platform/ksl/Status.h"
#include "platform/os/Files.h"

namespace {

// The wrapper writes an error only while the status holds none.
void Report(int32_t& status, int32_t error)
{
    if (status >= 0)
        status = error;
}

} // namespace

void tKPFile::close()
{
    if (m_file != nullptr)
        std::fclose(m_file);
    m_file = nullptr;
}

std::FILE* tKPFile::open(const char* path, uint32_t mode, int32_t& status)
{
    close();
    if (mode != kModeRead) {
        Report(status, kKslStatusUnsupportedMode);
        return nullptr;
    }
    m_file = path == nullptr ? nullptr : os::fopen(path, "rb");
    if (m_file == nullptr)
        Report(status, kKslStatusFileError);
    return m_file;
}

uint32_t tKPFile::getSize()
{
    if (m_file == nullptr)
        return 0;
    const long position = std::ftell(m_file);
    std::fseek(m_file, 0, SEEK_END);
    const long end = std::ftell(m_file);
    std::fseek(m_file, position, SEEK_SET);
    return end < 0 ? 0 : static_cast<uint32_t>(end);
}

uint32_t tKPFile::read(void* buffer, uint32_t count, int32_t& status)
{
    if (m_file == nullptr) {
        Report(status, kKslStatusFileError);
        return 0;
    }
    return static_cast<uint32_t>(std::fread(buffer, 1, count, m_file));
}

uint32_t tKPFile::seek(uint32_t offset, uint32_t origin, int32_t& status)
{
    if (m_file == nullptr || origin != SEEK_SET || std::fseek(m_file, static_cast<long>(offset), SEEK_SET) != 0) {
        Report(status, kKslStatusFileError);
        return 0;
    }
    return offset;
}
