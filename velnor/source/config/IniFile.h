// The in-memory image of one INI file, shared by all its users in the process. Each operation runs under the
// object's lock, first reads the file again when it changed on disk, and changes memory only after the file was
// written.
#pragma once

#include "velnor/source/config/ConfigIterators.h"
#include "velnor/source/vxworks/SyncObjects.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace kz_fwk {

class IniFile
{
public:
    /// The text of one key exactly as stored.
    struct ini_val
    {
        std::string text;
        /// The line of the file it was read from, for reports on its value; 0 for one set since.
        unsigned line = 0;
        bool operator==(const ini_val& other) const { return text == other.text; }
    };

    /// Names are ordered, and matched, without regard to the letter case of A to Z.
    struct stricmp_less
    {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    using keys = std::map<std::string, ini_val, stricmp_less>;
    using sections = std::map<std::string, keys, stricmp_less>;

    class EntryNotFoundError
    {};
    class FileIOError
    {};

    explicit IniFile(const std::string& path);
    virtual ~IniFile() = default;
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    /// Trimmed, and without one pair of enclosing quotes.
    std::string getValue(const std::string& section, const std::string& key);
    /// The same, with the line it was read from in `line` (0 for a value set since).
    std::string getValue(const std::string& section, const std::string& key, unsigned& line);
    /// An entry that would not read back as it is (WhyNotWritable) is logged and refused with FileIOError, and
    /// neither the file nor the model changes.
    void setValue(const std::string& section, const std::string& key, const std::string& value);
    void deleteSection(const std::string& section);
    /// The section stays in memory, also when left without keys.
    void deleteKey(const std::string& section, const std::string& key);
    void wipe();
    std::unique_ptr<FileIO_SectionIterator> getSectionIterator();
    /// Keys with their stored texts; no pairs for an absent section.
    std::unique_ptr<FileIO_KeyIterator> getKeyIterator(const std::string& section);

    const std::string& path() const { return m_path; }

    /// Parses INI text: lines trimmed, "#" comments, "[name]" headers, "key=value" split at the first "=". A line
    /// holding a control byte other than a tab is left out and logged, as "PATH:LINE: …", `path` naming the file.
    static void Parse(const std::string& text, sections& into, const std::string& path);
    /// Why Parse would not read the entry back as it is: a control byte other than a tab in any of the three (a line
    /// break among them), an empty section name, a key that is empty, holds "=", has white space at an end or begins
    /// with "#", a value with white space at its end, or a key beginning with "[" whose value ends with "]" (a
    /// header). Nothing when it reads back the same.
    static std::optional<std::string> WhyNotWritable(const std::string& section, const std::string& key,
                                                     const std::string& value);
    /// The text a flush writes: sections with keys, sorted, each followed by an empty line. Nothing when an entry
    /// would not read back as it is (WhyNotWritable), so that no flush writes a line that reads back otherwise.
    static std::optional<std::string> Format(const sections& content);

protected:
    /// True when the file must be read again.
    virtual bool isModified() = 0;
    /// Fills an empty map from the file; throws FileIOError.
    virtual void reRead(sections& into) = 0;
    /// Writes the map over the file; false on failure.
    virtual bool flush(const sections& content) = 0;

private:
    void refreshIfModified();
    void commit(sections&& content);

    sections m_sections;
    std::string m_path;
    mthread::Mutex m_lock{true};
};

/// Hands out the one shared file object of each file.
class IniFileCache
{
public:
    virtual ~IniFileCache() = default;
    /// Empty when the file does not exist and `create` is false, or when it cannot be created.
    virtual std::shared_ptr<IniFile> getIniFile(const std::string& path, bool create) = 0;

    static IniFileCache* getInstance();
    /// Puts a new cache in place of the one held, which is deleted with every file it shares: the next reading of
    /// each file reads it anew.
    static void initialize();

private:
    static std::unique_ptr<IniFileCache> M_instanceSPtr;
    static mthread::Once M_onceBlock;
};

} // namespace kz_fwk
