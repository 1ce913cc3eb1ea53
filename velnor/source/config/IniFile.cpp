/*
 * Turns INI text into a map of sections and back, and serves reads and edits of that map. A
 * derived class supplies isModified, reRead and flush; refreshIfModified and commit decide when
 * they run. Lookups take the lock, refresh, then copy out what they found. Edits change a copy of
 * the map and hand it to commit, so an error on the way leaves the held map as it was.
 * WhyNotWritable guards both setValue and Format, which keeps the written text readable by Parse.
 */
#include "velnor/source/config/IniFile.h"

#include "velnor/source/config/FileIniCache.h"

#include "platform/os/Log.h"
#include "platform/os/PlatformSettings.h"
#include "platform/os/SettingsFile.h"
#include "platform/util/IniLines.h"
#include "platform/util/Text.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace kz_fwk {
namespace {

// Folds A to Z alone, so the bytes of other letters are compared as they stand. The unsigned
// result sorts bytes above 0x7F after ASCII, whether or not char is signed.
unsigned char Lower(char c)
{
    const auto code = static_cast<unsigned char>(c);
    return (code >= 'A' && code <= 'Z') ? static_cast<unsigned char>(code - 'A' + 'a') : code;
}

} // namespace

bool IniFile::stricmp_less::operator()(const std::string& a, const std::string& b) const
{
    // Compared as zero-terminated texts.
    const size_t lengthA = std::strlen(a.c_str());
    const size_t lengthB = std::strlen(b.c_str());
    const size_t shorter = std::min(lengthA, lengthB);
    // The first differing byte decides; with none, the shorter name comes first. "Port" and "PORT"
    // are thus one map key, while "Port" sorts before "port2".
    for (size_t i = 0; i < shorter; ++i) {
        const unsigned char x = Lower(a[i]);
        const unsigned char y = Lower(b[i]);
        if (x != y)
            return x < y;
    }
    return lengthA < lengthB;
}

IniFile::IniFile(const std::string& path) : m_path(path) {}

void IniFile::Parse(const std::string& text, sections& into, const std::string& path)
{
    // Every reader of the file leaves the same lines out, and each is said once.
    const auto lines = os::ReadSettingsLines(path, text);
    for (const util::IniLine& line : lines) {
        // emplace keeps the letter case of the first insertion of a section or key.
        keys& section = into.try_emplace(line.section).first->second;
        // A repeated key keeps its first spelling but takes the last value and line: "Port=1"
        // followed by "PORT=2" in one section leaves "Port" with "2".
        ini_val& value = section.try_emplace(line.key).first->second;
        value.text = line.value;
        value.line = line.number;
    }
}

std::optional<std::string> IniFile::WhyNotWritable(const std::string& section, const std::string& key,
                                                   const std::string& value)
{
    // What Parse does to the lines "[section]" and "key=value", turned round.
    const auto shows = [](const char* what, const std::string& text) {
        return util::Printf("the %s %s", what, util::Quoted(text).c_str());
    };
    // Tested first, over all three texts: a line break inside any of them would split the entry
    // into two lines.
    for (const auto& [what, text] : {std::pair{"section name", &section}, {"key", &key}, {"value", &value}})
        if (const auto byte = util::FirstControlByte(*text, "\t"))
            return shows(what, *text) + util::Printf(" holds the control byte \\x%02X", *byte);
    if (section.empty())
        return std::string("the section name is empty");
    if (key.empty())
        return std::string("the key is empty");
    if (key.find('=') != std::string::npos)
        return shows("key", key) + " holds \"=\"";
    if (util::Trim(key) != key)
        return shows("key", key) + " has white space at an end";
    // front() relies on the test for an empty key above.
    if (key.front() == '#' || key.front() == ';')
        return shows("key", key) + " begins with \"" + key.substr(0, 1) + "\", as a comment does";
    if (key.front() == '[')
        return shows("key", key) + " begins with \"[\", as a section header does";
    if (key.starts_with("\xEF\xBB\xBF"))
        return shows("key", key) + " begins with a byte-order mark";
    if (section.find(']') != std::string::npos)
        return shows("section name", section) + " holds \"]\"";
    if (util::Trim(section) != section)
        return shows("section name", section) + " has white space at an end";
    // Only the last byte is tested, so "a " is refused, while an empty value passes.
    if (!value.empty() && util::Trim(value.substr(value.size() - 1)).empty())
        return shows("value", value) + " ends in white space";
    return std::nullopt;
}

std::optional<std::string> IniFile::Format(const sections& content)
{
    std::string text;
    for (const auto& [name, entries] : content) {
        // A section without keys leaves no trace in the file, so it is gone after the next reRead.
        if (entries.empty())
            continue;
        text += '[';
        text += name;
        text += "]\n";
        for (const auto& [key, value] : entries) {
            // One unwritable entry withholds the whole text, so flush fails even when the edit
            // concerned another key.
            if (WhyNotWritable(name, key, value.text))
                return std::nullopt;
            text += key;
            text += '=';
            text += value.text;
            text += '\n';
        }
        text += '\n';
    }
    return text;
}

// The caller must hold m_lock. Reading into a fresh map drops entries that have left the file, and
// keeps the old map when reRead throws.
void IniFile::refreshIfModified()
{
    if (!isModified())
        return;
    sections fresh;
    reRead(fresh);
    m_sections = std::move(fresh);
}

// The caller must hold m_lock. The order matters: were the map moved in before flush, a failed
// write would leave memory ahead of the file.
void IniFile::commit(sections&& content)
{
    if (!flush(content))
        throw FileIOError();
    m_sections = std::move(content);
}

std::string IniFile::getValue(const std::string& section, const std::string& key)
{
    unsigned line = 0;
    return getValue(section, key, line);
}

// On a throw, `line` keeps the caller's value. The result is built as a string of its own while
// the lock is still held.
std::string IniFile::getValue(const std::string& section, const std::string& key, unsigned& line)
{
    mthread::ScopedLock hold(m_lock);
    refreshIfModified();
    const auto found = m_sections.find(section);
    if (found == m_sections.end())
        throw EntryNotFoundError();
    const auto entry = found->second.find(key);
    if (entry == found->second.end())
        throw EntryNotFoundError();
    line = entry->second.line;
    return std::string(util::IniValueText(entry->second.text));
}

void IniFile::setValue(const std::string& section, const std::string& key, const std::string& value)
{
    mthread::ScopedLock hold(m_lock);
    if (const auto why = WhyNotWritable(section, key, value)) {
        logMsg("%s: not written, as a read would take it otherwise: %s\n", m_path.c_str(), why->c_str());
        throw FileIOError();
    }
    refreshIfModified();
    const auto found = m_sections.find(section);
    if (found != m_sections.end()) {
        const auto entry = found->second.find(key);
        // Compares with the stored text, not with what getValue returns: setting 5 over a stored
        // "5" in quotes still writes. An equal text spares the disk a write.
        if (entry != found->second.end() && entry->second.text == value)
            return;
    }
    sections copy = m_sections;
    // try_emplace keeps the spelling of names already present: setting "PORT" to 7 where "Port"
    // exists writes "Port=7".
    copy.try_emplace(section).first->second.try_emplace(key).first->second = ini_val{value, 0};
    commit(std::move(copy));
}

void IniFile::deleteSection(const std::string& section)
{
    mthread::ScopedLock hold(m_lock);
    refreshIfModified();
    sections copy = m_sections;
    if (copy.erase(section) == 0)
        throw EntryNotFoundError();
    commit(std::move(copy));
}

void IniFile::deleteKey(const std::string& section, const std::string& key)
{
    mthread::ScopedLock hold(m_lock);
    refreshIfModified();
    sections copy = m_sections;
    const auto found = copy.find(section);
    // The end test must come first, as `found` may not be dereferenced without a section. Throwing
    // here skips the write.
    if (found == copy.end() || found->second.erase(key) == 0)
        throw EntryNotFoundError();
    commit(std::move(copy));
}

void IniFile::wipe()
{
    mthread::ScopedLock hold(m_lock);
    // No refresh is needed, since nothing of the old content is kept. Format turns the empty map
    // into an empty text, not into a refusal.
    commit(sections());
}

std::unique_ptr<FileIO_SectionIterator> IniFile::getSectionIterator()
{
    mthread::ScopedLock hold(m_lock);
    refreshIfModified();
    // The iterator gets copied names, so edits made after the lock is released do not disturb a
    // walk in progress.
    std::vector<std::string> names;
    names.reserve(m_sections.size());
    for (const auto& entry : m_sections)
        names.push_back(entry.first);
    return std::make_unique<FileIO_SectionIterator>(std::move(names));
}

std::unique_ptr<FileIO_KeyIterator> IniFile::getKeyIterator(const std::string& section)
{
    mthread::ScopedLock hold(m_lock);
    refreshIfModified();
    std::vector<std::pair<std::string, std::string>> pairs;
    const auto found = m_sections.find(section);
    if (found != m_sections.end()) {
        // Texts go out as stored, without the IniValueText step of getValue, so enclosing quotes
        // are still there.
        for (const auto& [key, value] : found->second)
            pairs.emplace_back(key, value.text);
    }
    return std::make_unique<FileIO_KeyIterator>(std::move(pairs));
}

std::unique_ptr<IniFileCache> IniFileCache::M_instanceSPtr;
mthread::Once IniFileCache::M_onceBlock;

IniFileCache* IniFileCache::getInstance()
{
    // Tasks arriving together on the first call still get one cache. Ownership stays with
    // M_instanceSPtr.
    M_onceBlock.Call(&IniFileCache::initialize);
    return M_instanceSPtr.get();
}

void IniFileCache::initialize()
{
    // Called directly, this bypasses M_onceBlock and invalidates pointers got earlier from
    // getInstance.
    M_instanceSPtr = std::make_unique<nQVEmbCfg::tFileIniCache>();
}

} // namespace kz_fwk
