// The module's tables of parts and steps: what the module installs leaves no entry out, and the check that refuses
// the load names the entry that is missing.
#include "vexa/source/Kernel/ModuleEntry.h"
#include "vexa/source/User/Board/BoardParts.h"
#include "vexa/source/User/Board/InstallBoardParts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

/// Keeps the tables as the test found them.
class Parts : public testing::Test
{
protected:
    void TearDown() override
    {
        boardParts = m_parts;
        userSideSteps = m_steps;
    }

private:
    const BoardParts m_parts = boardParts;
    const UserSideSteps m_steps = userSideSteps;
};

std::string Named(const char* entry)
{
    return entry != nullptr ? entry : "none";
}

TEST_F(Parts, TheModuleInstallsEveryBoardPartAndTheCheckNamesOneThatIsTakenAway)
{
    boardParts = BoardParts{};
    EXPECT_EQ(Named(MissingBoardPart()), "defaultAcqUnitTable");
    InstallBoardParts();
    EXPECT_EQ(Named(MissingBoardPart()), "none");

    // Entries from the start, the middle and the end of the table, of each kind of part.
    const struct
    {
        const char* name;
        void (*takeAway)();
    } cases[] = {
        {"defaultAcqUnitTable", [] { boardParts.defaultAcqUnitTable = nullptr; }},
        {"deletePulseImp", [] { boardParts.deletePulseImp = nullptr; }},
        {"disposePulses", [] { boardParts.disposePulses = nullptr; }},
        {"freeBuffersOfAcqUnit", [] { boardParts.freeBuffersOfAcqUnit = nullptr; }},
        {"driverBufferRoom", [] { boardParts.driverBufferRoom = nullptr; }},
        {"removeSerialConnection", [] { boardParts.removeSerialConnection = nullptr; }},
        {"serialFlush", [] { boardParts.serialFlush = nullptr; }},
    };
    for (const auto& entry : cases) {
        InstallBoardParts();
        entry.takeAway();
        EXPECT_EQ(Named(MissingBoardPart()), entry.name);
    }
}

TEST_F(Parts, EveryUserSideStepIsChecked)
{
    userSideSteps = UserSideSteps{};
    EXPECT_EQ(Named(MissingUserSideStep()), "startBufferManager");
    const auto step = [](int32_t&) {};
    const auto stop = [] {};
    userSideSteps = UserSideSteps{step, step, stop, stop, stop};
    EXPECT_EQ(Named(MissingUserSideStep()), "none");
    userSideSteps.closeAllBoards = nullptr;
    EXPECT_EQ(Named(MissingUserSideStep()), "closeAllBoards");
    userSideSteps.closeAllBoards = stop;
    userSideSteps.stopBufferListContainer = nullptr;
    EXPECT_EQ(Named(MissingUserSideStep()), "stopBufferListContainer");
}

} // namespace
