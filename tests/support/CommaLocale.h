// A host whose numbers have a decimal comma, as a program set up for a German user has: the locale is built by the
// test itself, below its root folder, so that no machine needs it installed.
#pragma once

#include <string>

namespace test {

/// The process's numeric locale is "de_DE.UTF-8" while this lives, set as a host program sets it; the one before
/// comes back at the end. Throws when the locale cannot be built or set.
class CommaLocale
{
public:
    CommaLocale();
    ~CommaLocale();
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

private:
    std::string m_previous;
};

/// The process's numeric locale and the decimal point it writes, as the host sees them: "de_DE.UTF-8 ,".
std::string HostNumbers();

} // namespace test
