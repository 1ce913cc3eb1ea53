// A board model as a device on the platform's bus: its registers behind the bus object, its DMA through locked
// memory, its interrupt line through the installed resolvers, and its plug into the device tree.
#pragma once

#include "platform/board/BoardModel.h"
#include "platform/ksl/BusDevice.h"

#include <memory>

namespace board {

class BoardDevice final : public ksl::BusDevice, public BusPort, public std::enable_shared_from_this<BoardDevice>
{
public:
    /// The board, attached to this device. Insert() puts it on the bus.
    static std::shared_ptr<BoardDevice> Make(const BoardIdentity& identity);
    ~BoardDevice() override;

    BoardModel& Model() { return m_model; }

    /// Into and out of the device tree; the test port's Plug and Unplug call these.
    void Insert();
    void Remove();

    Identity GetIdentity() const override;
    uint32_t GetRegisterWindowSize() const override;
    uint8_t Read8(uint32_t offset) override { return m_model.Read8(offset); }
    uint16_t Read16(uint32_t offset) override { return m_model.Read16(offset); }
    uint32_t Read32(uint32_t offset) override { return m_model.Read32(offset); }
    void Write8(uint32_t offset, uint8_t value) override { m_model.Write8(offset, value); }
    void Write16(uint32_t offset, uint16_t value) override { m_model.Write16(offset, value); }
    void Write32(uint32_t offset, uint32_t value) override { m_model.Write32(offset, value); }

    bool WriteMemory(uint32_t busAddress, std::span<const uint8_t> bytes) override;
    void RaiseInterrupt() override;
    void Plugged() override;
    void Unplugged() override;

private:
    explicit BoardDevice(const BoardIdentity& identity);

    BoardModel m_model;
};

} // namespace board
