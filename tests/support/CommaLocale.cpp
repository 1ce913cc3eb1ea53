#include "tests/support/CommaLocale.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"

#include <bit>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace test {
namespace {

constexpr const char* kLocale = "de_DE.UTF-8";

/// The folder that holds the locale, LOCPATH for the C library; the locale is built when it is not there yet.
std::string LocaleFolder()
{
    const std::string folder = RootPath("locales");
    const std::string target = folder + "/" + kLocale;
    if (std::filesystem::exists(target + "/LC_NUMERIC"))
        return folder;
    std::filesystem::create_directories(folder);
    // The files are read by the test program, which may be of the other byte order than the host's localedef.
    ChildProcess localedef({"localedef", "-i", "de_DE", "-f", "UTF-8",
                            std::endian::native == std::endian::big ? "--big-endian" : "--little-endian", target});
    localedef.Wait();
    if (!std::filesystem::exists(target + "/LC_NUMERIC"))
        throw std::runtime_error("cannot build the locale " + target + ": " + localedef.Output());
    return folder;
}

} // namespace

CommaLocale::CommaLocale()
{
    setenv("LOCPATH", LocaleFolder().c_str(), 1);
    m_previous = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, kLocale) == nullptr)
        throw std::runtime_error(std::string("cannot set the locale ") + kLocale);
}

CommaLocale::~CommaLocale()
{
    std::setlocale(LC_NUMERIC, m_previous.c_str());
}

std::string HostNumbers()
{
    return std::string(std::setlocale(LC_NUMERIC, nullptr)) + " " + std::localeconv()->decimal_point;
}

} // namespace test
