#include "vexa/shared/SetAsideFile.h"

#include "platform/os/Files.h"

namespace vexa {

void SettleSetAsideFile(const std::string& path)
{
    const std::string aside = path + kSetAsideSuffix;
    os::FileStatus status{};
    if (os::stat(aside.c_str(), &status) != 0)
        return;
    if (os::stat(path.c_str(), &status) != 0)
        os::rename(aside.c_str(), path.c_str());
    else
        os::remove(aside.c_str());
}

} // namespace vexa
