// Iterators over the sections of an INI store and over the keys of one section, as snapshots or empty.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace kz_fwk {

class ConfigSectionIter
{
public:
    virtual ~ConfigSectionIter() = default;
    /// False when already at the end.
    virtual bool Next() = 0;
    virtual bool IsDone() = 0;
    /// Empty at the end.
    virtual std::string GetSectionName() = 0;
};

class ConfigKeyIter
{
public:
    virtual ~ConfigKeyIter() = default;
    virtual bool Next() = 0;
    virtual bool IsDone() = 0;
    virtual std::string GetKey() = 0;
    /// The value as stored: neither trimmed nor unquoted.
    virtual std::string GetValue() = 0;
};

class FileIO_SectionIterator : public ConfigSectionIter
{
public:
    explicit FileIO_SectionIterator(std::vector<std::string> names) : m_names(std::move(names)) {}

    bool Next() override;
    bool IsDone() override { return m_position >= m_names.size(); }
    std::string GetSectionName() override;

private:
    std::vector<std::string> m_names;
    size_t m_position = 0;
};

class FileIO_KeyIterator : public ConfigKeyIter
{
public:
    explicit FileIO_KeyIterator(std::vector<std::pair<std::string, std::string>> pairs) : m_pairs(std::move(pairs)) {}

    bool Next() override;
    bool IsDone() override { return m_position >= m_pairs.size(); }
    std::string GetKey() override;
    std::string GetValue() override;

private:
    std::vector<std::pair<std::string, std::string>> m_pairs;
    size_t m_position = 0;
};

} // namespace kz_fwk

namespace nQVEmbCfg {

/// Stands for the sections of a file that is not there.
class tNullSectionIterator : public kz_fwk::ConfigSectionIter
{
public:
    bool Next() override { return false; }
    bool IsDone() override { return true; }
    std::string GetSectionName() override { return {}; }
};

class tNullKeyIterator : public kz_fwk::ConfigKeyIter
{
public:
    bool Next() override { return false; }
    bool IsDone() override { return true; }
    std::string GetKey() override { return {}; }
    std::string GetValue() override { return {}; }
};

} // namespace nQVEmbCfg
