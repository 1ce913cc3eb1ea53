// A register-level model of the smart-camera board: its FPGA registers, the DMA engine that moves frames into locked
// memory, the acquisition ring, the lines and counters, and the test port that drives them.
#pragma once

#include "platform/board/BoardIdentity.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

namespace board {

/// What the board needs of the bus it sits on.
class BusPort
{
public:
    virtual ~BusPort() = default;
    /// Writes bytes at a 32-bit bus address; false, with nothing written, unless all of them lie in locked memory.
    virtual bool WriteMemory(uint32_t busAddress, std::span<const uint8_t> bytes) = 0;
    /// The board's interrupt line, raised from the board's own thread. The handler may read and write registers.
    virtual void RaiseInterrupt() = 0;
    /// The board was plugged in or unplugged through the test port; called after the change, on the caller's thread.
    virtual void Plugged() {}
    virtual void Unplugged() {}
};

/// How simulated time passes. The clock runs at kClockHz.
enum class ClockMode
{
    Manual,  // only Advance moves it
    Paced,   // it follows the wall clock
    Unpaced, // it jumps from one event to the next as fast as the board's thread can go
};

inline constexpr uint64_t kClockHz = 50'000'000;

class BoardModel
{
public:
    /// The board starts plugged in, with the clock paced, and raises no interrupt until a port is attached.
    explicit BoardModel(const BoardIdentity& identity);
    ~BoardModel();
    BoardModel(const BoardModel&) = delete;
    BoardModel& operator=(const BoardModel&) = delete;

    const BoardIdentity& Identity() const { return m_identity; }

    /// Attaches the bus, or detaches it with null. Detaching waits for an interrupt that is being raised.
    void Attach(BusPort* port);

    /// Register access at an offset of the window. An access that does not lie wholly inside the window, or any
    /// access to an unplugged board, reads all ones and writes nothing.
    uint8_t Read8(uint32_t offset);
    uint16_t Read16(uint32_t offset);
    uint32_t Read32(uint32_t offset);
    void Write8(uint32_t offset, uint8_t value);
    void Write16(uint32_t offset, uint16_t value);
    void Write32(uint32_t offset, uint32_t value);

    // The test port.

    void SetClockMode(ClockMode mode);
    ClockMode GetClockMode() const;
    /// Moves a manual clock on by `ticks`, running every event on the way. Each interrupt raised on the way has been
    /// handled when the next event runs. Does nothing unless the clock is manual.
    void Advance(uint64_t ticks);
    uint64_t Now() const;

    void SetIsolatedInput(unsigned line, bool level);
    bool IsolatedOutput(unsigned line) const;
    bool Strobe5V() const;
    bool Strobe24V() const;
    /// Turns the encoder by `steps` quadrature steps, negative backwards.
    void MoveEncoder(int32_t steps);

    /// An unplugged board answers all ones, writes no memory and raises no interrupt. Plugging it in again gives a
    /// board fresh from power-on.
    void Unplug();
    void Plug();
    bool IsPlugged() const;

    /// While held, the interrupt line stays quiet and what falls due waits, as when the host is late to serve it; a
    /// manual clock moves on without it. Releasing raises what waited and returns once it has been handled.
    void HoldInterrupts(bool hold);

    /// Without video the engine acquires nothing and video detection finds none.
    void InjectNoVideo(bool noVideo);
    /// The next transfer reports an overflow in its PIO word.
    void InjectOverflow();
    /// Shorts the lighting outputs once: the lighting disarms and the short-circuit source is raised.
    void InjectLightingShortCircuit();
    /// Fits a sensor whose code, in bits 0 to 3 of kSensorConfig, is `code`; the EEPROM still names the sensor it was
    /// written for. Outlasts a power cycle.
    void FitSensor(uint32_t code);
    /// Loads an FPGA image that asks for at least the driver version whose byte fields kMinDriverVersion reads as
    /// `version`. Outlasts a power cycle.
    void LoadImageRequiring(uint32_t version);

    /// Images moved by the DMA engine since power-on, and interrupts raised.
    uint64_t TransfersDone() const;
    uint64_t InterruptsRaised() const;

private:
    struct State;

    void ThreadMain();
    /// Brings the clock up to date, runs `change` on the state, then the events it made due, and wakes the thread.
    template <typename Change>
    void Apply(Change&& change);
    template <typename Query>
    auto Inspect(Query&& query) const;

    const BoardIdentity m_identity;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;      // the board's thread: an interrupt is due or the clock may move
    std::condition_variable m_delivered; // Advance and Attach: an interrupt has been handled
    std::unique_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace board
