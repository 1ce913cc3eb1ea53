// What the host hears of the ports that the listener could not be opened on.
#include "qv/sarvoXT/qvsxtcor/connection/ConnectionManager.h"
#include "qv/sarvoXT/qvsxtcor/services/ServiceRegistry.h"

#include <gtest/gtest.h>

#include <system_error>

namespace {

using qv::sarvoXT::XTCore::RefusedPort;
using qv::sarvoXT::XTCore::RefusedPortsText;

const std::error_code kInUse = std::make_error_code(std::errc::address_in_use);
const std::error_code kDenied = std::make_error_code(std::errc::permission_denied);

TEST(RefusedPortsText, NamesEachPortWithItsErrorAndBoundsALongRange)
{
    struct Case
    {
        std::vector<RefusedPort> refused;
        std::string text;
    };
    std::vector<RefusedPort> alternating;
    for (int port = 100; port < 110; ++port)
        alternating.push_back({port, port % 2 ? kDenied : kInUse});
    const std::vector<RefusedPort> seven(alternating.begin(), alternating.begin() + 7);
    const Case cases[] = {
        {{{59110, kInUse}}, "port 59110: Address already in use"},
        {{{59110, kInUse}, {59111, kInUse}, {59112, kDenied}},
         "ports 59110 to 59111: Address already in use; port 59112: Permission denied"},
        // The same error again after another is a run of its own.
        {{{1, kInUse}, {2, kDenied}, {3, kInUse}},
         "port 1: Address already in use; port 2: Permission denied; port 3: Address already in use"},
        // One run left out would say no less than the run itself.
        {seven,
         "port 100: Address already in use; port 101: Permission denied; port 102: Address already in use; port "
         "103: Permission denied; port 104: Address already in use; port 105: Permission denied; port 106: Address "
         "already in use"},
        {alternating,
         "port 100: Address already in use; port 101: Permission denied; port 102: Address already in use; "
         "4 more ports; port 107: Permission denied; port 108: Address already in use; port 109: Permission "
         "denied (10 ports in all)"},
    };
    for (const Case& item : cases)
        EXPECT_EQ(RefusedPortsText(item.refused), item.text);
}

} // namespace
