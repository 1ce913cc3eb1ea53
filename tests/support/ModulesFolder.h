// Points the module loader at another modules folder for the life of one object.
#pragma once

#include "tests/support/Environment.h"

#include <string>

namespace test {

/// Sets $QV_MODULES to `folder` while this object lives, and gives back the setting found before, so that the
/// tests after this one load from the folder they expect.
class ModulesFolder
{
public:
    explicit ModulesFolder(const std::string& folder) : m_setting("QV_MODULES", folder) {}

private:
    ScopedVariable m_setting;
};

} // namespace test
