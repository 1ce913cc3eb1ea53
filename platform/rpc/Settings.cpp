#include "platform/rpc/Settings.h"

#include "platform/util/StateRoot.h"
#include "platform/util/Text.h"

#include <fstream>

namespace rpc {
namespace {

constexpr std::string_view kSection = "rpc";

} // namespace

std::optional<std::string> Setting(const std::string& key)
{
    std::ifstream file(util::StateRoot() / "platform.ini");
    std::string line;
    bool inSection = false;
    std::optional<std::string> value;
    while (std::getline(file, line)) {
        const std::string_view text = util::Trim(line);
        if (text.empty() || text.front() == ';' || text.front() == '#')
            continue;
        if (text.front() == '[') {
            const auto end = text.find(']');
            inSection = end != std::string_view::npos &&
                        util::EqualsIgnoringCase(util::Trim(text.substr(1, end - 1)), kSection);
            continue;
        }
        const auto equals = text.find('=');
        if (inSection && equals != std::string_view::npos &&
            util::EqualsIgnoringCase(util::Trim(text.substr(0, equals)), key))
            value = std::string(util::Trim(text.substr(equals + 1)));
    }
    return value;
}

std::string ListenAddress()
{
    const auto address = Setting("listen");
    return address && !address->empty() ? *address : kDefaultListenAddress;
}

} // namespace rpc
