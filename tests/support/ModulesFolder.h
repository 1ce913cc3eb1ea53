// Points the module loader at another modules folder for the life of one object.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace test {

/// Sets $QV_MODULES to `folder` while this object lives, and gives back the setting found before, so that the
/// tests after this one load from the folder they expect.
class ModulesFolder
{
public:
    explicit ModulesFolder(const std::string& folder)
    {
        if (const char* before = std::getenv("QV_MODULES"))
            m_before = before;
        setenv("QV_MODULES", folder.c_str(), 1);
    }

    ~ModulesFolder()
    {
        if (m_before)
            setenv("QV_MODULES", m_before->c_str(), 1);
        else
            unsetenv("QV_MODULES");
    }

    ModulesFolder(const ModulesFolder&) = delete;
    ModulesFolder& operator=(const ModulesFolder&) = delete;

private:
    std::optional<std::string> m_before;
};

} // namespace test
