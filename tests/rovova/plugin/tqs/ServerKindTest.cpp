// The engine's code for a process's server-kind text.
#include "qv/rovova/plugin/tqs/StorageObserver.h"

#include <gtest/gtest.h>

using qv::tagger::plugin::tqs::ServerKindCode;

TEST(ServerKindCode, NamesMatchWholeWithoutRegardToCase)
{
    const struct
    {
        const char16_t* text;
        uint32_t code;
    } cases[] = {
        {u"", 0},
        {u"SarvoRTClient", 10000},
        {u"SarvoRTServer", 20000},
        {u"QV OPC Server Plugin.", 30000},
        {u"Stonehall 5", 40000},
        {u"sarvortCLIENT", 10000},
        {u"STONEHALL 5", 40000},
        {u"QV OPC Server Plugin", 0},
        {u"SarvoRTServer ", 0},
        {u"Stonehall", 0},
        {u"Modbus", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServerKindCode(c.text), c.code) << qv::bxl::WideToAnsi(c.text).c_str();
}
