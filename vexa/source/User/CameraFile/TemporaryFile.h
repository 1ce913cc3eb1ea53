// A camera file on disk that lives for one exported call: the text of a configuration is written into it and loaded
// as a camera file, or a configuration is stored into it and read back as text. It is removed when the object goes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

class TemporaryFile
{
public:
    /// "~<number>.vcf" in the interface-file directory.
    TemporaryFile(uint32_t number, bool openNow);
    /// The name up to its first "." (or the whole name) with ".vcf"; without a name, one the platform makes up.
    TemporaryFile(const char* name, bool openNow);
    explicit TemporaryFile(bool openNow);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    /// Opens for update, creating the file when it is missing; true when it is open.
    bool Open();
    /// False when the stream could not be closed cleanly, that is when buffered text did not reach the disk.
    bool Close();
    /// Replaces what the file holds by the text: a file left from an earlier call with the same number keeps nothing
    /// of its own. Closes again when it opened the file itself. False when any write or that close failed.
    bool Write(const char* text);
    /// The size of the file, or the size found before when it cannot be opened.
    uint32_t GetSize();
    /// The whole file as a NUL-terminated text from the driver's buffer manager, which the caller gives back with
    /// imgDisposeBuffer. False when the file cannot be opened, the buffer cannot be had or the file not read whole.
    bool ReadAll(char** text);

    bool IsOpen() const { return m_file != nullptr; }
    const char* GetName() const { return m_name.c_str(); }
    const char* GetPath() const { return m_path.c_str(); }

private:
    TemporaryFile(bool openNow, const std::function<std::string()>& makeName);
    void SetPath();
    /// Creates or empties the file for update, making the interface-file directory first when it is missing.
    std::FILE* Create() const;

    std::FILE* m_file = nullptr;
    uint32_t m_size = 0;
    std::string m_name;
    std::string m_path;
};
