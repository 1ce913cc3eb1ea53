// The driver loaded over the boards of platform.ini, and the device layer's objects behind a handle.
#pragma once

#include "vexa/source/Kernel/Devices/DeviceTable.h"
#include "vexa/source/Kernel/Devices/VEXADeviceZavenna.h"
#include "vexa/source/Kernel/KernelCall.h"
#include "vexa/source/Kernel/ModuleEntry.h"

#include "platform/board/Boards.h"

#include "vexa/VexaStatus.h"
#include "vexa/vexa.h"

#include <gtest/gtest.h>

namespace devicetest {

constexpr uint32_t kFirstSerial = 0x01A2B3C4;

class DriverOnBoards : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The device classes register when the module loads; a test program links them in by name.
        ASSERT_EQ(VEXADeviceZavenna::registration, 1);
        VEXADeviceTable::SetFactory(&DeviceTable::Create);
        ASSERT_EQ(kpMain(kModuleEventLoad), 0);
    }
    void TearDown() override
    {
        kpMain(kModuleEventUnload);
        // The boards are the process's: one that a test unplugged goes back in for the tests after it.
        for (board::BoardModel* model : board::Boards())
            model->Plug();
    }

    /// The handle of a board, found without claiming it.
    static VEXADeviceHandle Find(uint32_t serial, int32_t& status)
    {
        VEXADeviceHandle handle{0};
        bool first = true;
        Kernel::GetDevice(serial, GetDeviceMode::ActiveOrFailed, &handle, first, status);
        return handle;
    }

    static VEXADeviceZavenna& Device(VEXADeviceHandle handle)
    {
        return *dynamic_cast<VEXADeviceZavenna*>(static_cast<VEXADevice*>(handle));
    }

    static board::BoardModel& Board(uint32_t index = 0) { return *board::Boards()[index]; }

    /// The first board's handle, and its chip of that kind.
    template <typename Chip>
    void FindFirstBoardChip(VEXADeviceHandle& handle, Chip*& chip)
    {
        int32_t status = 0;
        handle = Find(kFirstSerial, status);
        ASSERT_EQ(status, 0);
        chip = Device(handle).template GetChip<Chip>();
        ASSERT_NE(chip, nullptr);
    }
};

} // namespace devicetest
