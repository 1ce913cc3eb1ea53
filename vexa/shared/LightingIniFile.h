// The INI engine shared by the driver and the configuration server, and the writer of lighting files.
//
// The syntax is small: a line without "=" is a section header (its brackets are part of the name), a key line is
// name "=" value, a value ends at a second "=", there are no comments, and names compare without regard to case.
// Duplicate sections and keys are kept; every lookup takes the first match. Paths are the controller's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QVVEXAShared {

struct LightFileData;

/// The characters that end the name part and the value part of a line.
inline constexpr char KeyDelimiters[] = "=\r\n";

/// -1, 0 or 1, comparing character by character after lower-casing each.
int CompareNoCase(const char* left, const char* right);

class IniFile
{
public:
    /// The engine's own status codes; the callers turn them into theirs.
    enum : int32_t
    {
        kCannotOpen = -1,
        kOutOfMemory = -2,
        kKeyOutsideSection = -3,
        kNotFound = -4,
    };

    /// Keeps the path; reads nothing.
    IniFile(const char* path, int32_t& status);

    /// Appends what the file holds. Every line is read whole, however long.
    void Read(int32_t& status);
    /// Replaces the file whole, through a sibling and a rename; the old file stays on any failure. A name holding
    /// "=" or a line break, or a value holding a line break, is refused: it would not read back as written.
    void Write(int32_t& status);

    void FindKey(const char* section, const char* key, std::string& value, int32_t& status) const;
    bool KeyExists(const char* section, const char* key) const;
    bool HasSection(const char* section) const;
    /// Replaces the value of the first matching key, else adds the key.
    void SetValue(const char* section, const char* key, const char* value, int32_t& status);
    /// Appends the key to the first section of that name, else to a new section at the end.
    void AddKey(const char* section, const char* key, const char* value, int32_t& status);
    /// Removes the first matching key, and its section when that is left without keys.
    void RemoveKey(const char* section, const char* key);
    void RemoveSection(const char* section);
    void Clear();

    /// Removes leading and trailing blanks, double quotes and line ends; a tab stays.
    static void Trim(std::string& text);

    // Index access for callers that walk the file; the indexes must be below the counts.
    uint32_t GetNumSections() const;
    const char* GetSectionName(uint32_t section) const;
    uint32_t GetNumKeys(uint32_t section) const;
    const char* GetKeyName(uint32_t section, uint32_t key) const;
    const char* GetKeyValue(uint32_t section, uint32_t key) const;

    const std::string& GetPath() const { return m_path; }

    /// The value converted with strtod, or `defaultValue` when the key cannot be read.
    static double GetDouble(const IniFile& file, const char* section, const char* key, double defaultValue);

    /// Puts one lighting record into the file object: its key-store section when it has one, and its own section.
    static void WriteLightRecord(IniFile& file, const LightFileData& record, int32_t& status);
    /// Writes one record into the lighting file at `path`, keeping the file's other records when `merge` is set.
    static bool WriteLightFile(const char* path, const LightFileData& record, bool merge);

private:
    struct IniKey
    {
        std::string name;
        std::string value;
    };
    struct IniSection
    {
        std::string name;
        std::vector<IniKey> keys;
    };

    static bool ReadsBack(const IniSection& section);
    const IniKey* Find(const char* section, const char* key) const;
    IniKey* Find(const char* section, const char* key);
    void ParseLine(std::string_view line, IniSection*& current, int32_t& status);

    std::string m_path;
    std::vector<IniSection> m_sections;
};

} // namespace QVVEXAShared
