// A read-only file on the controller's disk, opened by a controller path.
#pragma once

#include <cstdint>
#include <cstdio>

class tKPFile
{
public:
    /// The one mode: reading, as bytes.
    static constexpr uint32_t kModeRead = 0x8000;

    tKPFile() = default;
    ~tKPFile() { close(); }
    tKPFile(const tKPFile&) = delete;
    tKPFile& operator=(const tKPFile&) = delete;

    bool isOpen() const { return m_file != nullptr; }
    void close();

    /// Closes a file already held, then opens `path`: -50150 when it cannot be opened, -50256 for another mode.
    /// Returns the stream, or null.
    std::FILE* open(const char* path, uint32_t mode, int32_t& status);
    /// 0 without a file; the read position stays where it was.
    uint32_t getSize();
    /// Up to `count` bytes; 0 and -50150 without a file.
    uint32_t read(void* buffer, uint32_t count, int32_t& status);
    /// Only from the start (origin 0); returns the offset, or 0 with -50150.
    uint32_t seek(uint32_t offset, uint32_t origin, int32_t& status);

private:
    std::FILE* m_file = nullptr;
};
