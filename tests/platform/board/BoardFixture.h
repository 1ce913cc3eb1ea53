// A bus with one block of locked memory, and the register steps of an acquisition as the driver takes them.
#pragma once

#include "platform/board/BoardModel.h"
#include "platform/board/FpgaRegisters.h"
#include "platform/board/TriggerRoutes.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

namespace boardtest {

using namespace board;
using namespace board::fpga;

constexpr uint8_t kUntouched = 0xEE;

class FakeBus : public BusPort
{
public:
    static constexpr uint32_t kBase = 0x20000000;

    explicit FakeBus(size_t size) : m_memory(size, kUntouched) {}

    bool WriteMemory(uint32_t address, std::span<const uint8_t> bytes) override
    {
        std::lock_guard lock(m_mutex);
        if (address < kBase || address - kBase > m_memory.size() ||
            bytes.size() > m_memory.size() - (address - kBase)) {
            ++refused;
            return false;
        }
        std::memcpy(m_memory.data() + (address - kBase), bytes.data(), bytes.size());
        return true;
    }

    void RaiseInterrupt() override
    {
        ++interrupts;
        if (handler)
            handler();
    }

    std::vector<uint8_t> Memory() const
    {
        std::lock_guard lock(m_mutex);
        return m_memory;
    }

    std::function<void()> handler;
    std::atomic<int> interrupts{0};
    std::atomic<int> refused{0};

private:
    mutable std::mutex m_mutex;
    std::vector<uint8_t> m_memory;
};

/// The pixel the board's sensor gives at column x and line y of the image numbered n.
inline uint8_t Pixel(uint32_t x, uint32_t y, uint32_t n)
{
    return static_cast<uint8_t>(x + 3 * y + 7 * n);
}

struct Region
{
    uint32_t left, top, width, height, rowBytes;
};

/// The driver's road through the registers: region, ring, DMA of one buffer per image, and the handler that moves
/// the engine to the next buffer.
class Acquisition
{
public:
    Acquisition(BoardModel& board, FakeBus& bus, Region region, uint32_t buffers, bool loop)
        : m_board(board), m_region(region), m_buffers(buffers), m_loop(loop)
    {
        bus.handler = [this] { Interrupt(); };
        board.Attach(&bus);
    }

    uint32_t ImageSize() const { return m_region.rowBytes * m_region.height; }
    uint32_t Address(uint32_t buffer) const { return FakeBus::kBase + buffer * ImageSize(); }

    /// Configure, program buffer 0, run, and start a frame every `period` ticks.
    void Start(uint32_t period)
    {
        const uint32_t first = m_region.left, last = m_region.left + m_region.width - 1;
        m_board.Write32(kVerticalDelay, m_region.top);
        m_board.Write32(kVerticalDuration, m_region.height);
        m_board.Write32(kHorizontalDelay, first / 8);
        m_board.Write32(kHorizontalDuration, last / 8 - first / 8 + 1);
        const uint32_t lead = first % 8, trail = 7 - last % 8;
        m_board.Write32(kHorizontalFilter, (lead << 12) | (trail << 8) | (lead ? 0x10 : 0) | (trail ? 0x1 : 0));
        m_board.Write32(kBufferList, m_buffers);
        m_board.Write32(kInterLineSize, m_region.rowBytes - m_region.width);
        m_board.Write32(kIntEnable, irq::kFrameStart | irq::kLostFrame);
        Program(0, false);
        m_board.Write32(kDMAControl, dma::kZeroCounts);
        m_board.Write32(kDMAIntEnable, dmairq::kTransferDone);
        m_board.Write32(kDMAControl, dma::kStart);
        m_board.Write32(kArming, arming::kArm);
        m_board.Write32(kTriggerDelayCounterControl, 9);
        m_board.Write32(kTriggerDelayCounterWidth, 1);
        m_board.Write32(kTriggerDelayCounterDelay, period - 1);
        m_board.Write32(kTriggerDelayCounterControl, m_board.Read32(kTriggerDelayCounterControl) | counter::kArm);
        for (uint32_t level : {route::kLow, route::kHigh, route::kLow})
            m_board.Write32(route::kTriggerDelayCounterGate, level);
    }

    void Stop()
    {
        m_board.Write32(kDMAControl, dma::kAbort);
        m_board.Write32(kArming, arming::kStop);
    }

    uint32_t UnitStatus() const { return m_unitStatus; }

private:
    void Program(uint32_t buffer, bool start)
    {
        m_board.Write32(kDMAAddressLSB, Address(buffer));
        m_board.Write32(kDMAAddressMSB, 0);
        m_board.Write32(kDMASize, ImageSize());
        if (start)
            m_board.Write32(kDMAControl, dma::kStart);
    }

    void Interrupt()
    {
        if (m_board.Read32(kDMAIntStatus) & dmairq::kTransferDone) {
            const uint32_t lower = m_board.Read32(kPIOLower);
            m_board.Read32(kPIOUpper);
            const uint32_t next = (m_index + 1) % m_buffers;
            const bool passDone = !m_loop && m_index == m_buffers - 1;
            if (!passDone && lower == 0)
                Program(next, true);
            m_index = next;
        }
        m_unitStatus |= m_board.Read32(kIntStatus);
    }

    BoardModel& m_board;
    Region m_region;
    uint32_t m_buffers;
    bool m_loop;
    uint32_t m_index = 0;
    std::atomic<uint32_t> m_unitStatus{0};
};

} // namespace boardtest
