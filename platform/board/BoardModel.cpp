#include "platform/board/BoardModel.h"

#include "platform/board/FpgaRegisters.h"
#include "platform/board/TriggerRoutes.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <utility>
#include <vector>

namespace board {

namespace {

using namespace fpga;

constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
constexpr uint64_t kNanosecondsPerTick = 1'000'000'000 / kClockHz;
/// Events one step of the clock may run. A counter programmed to fire every tick would otherwise keep a catch-up over
/// a long pause busy for seconds; past this the clock jumps and the counters pick up their phase from there.
constexpr size_t kMaxEventsPerStep = 100'000;
/// Rounds of route evaluation after one change; a loop through the routes settles in far fewer.
constexpr int kMaxPropagationRounds = 16;

/// The image counts of the ring registers have 28 bits.
constexpr uint64_t kImageCountMask = 0x0FFFFFFF;
/// The DMA engine reaches 32-bit bus addresses.
constexpr uint64_t kBusAddressEnd = uint64_t{1} << 32;

/// The sensor's byte at column x, line y of image n is x + 3y + 7n (mod 256), so every line of every image is a
/// window of this ramp, starting at the line's first byte.
constexpr size_t kByteValues = 256;
constexpr auto kPixelRamp = [] {
    std::array<uint8_t, sensor::kColumns + kByteValues> ramp{};
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<uint8_t>(i);
    return ramp;
}();

constexpr unsigned kTriggerDelayCounter = kUserCounters; // its index in State::counters
constexpr unsigned kCounters = kUserCounters + 1;

enum class DestKind
{
    IsoOutput,
    CounterGate,
    StartAcq,
    StartPattern,
    BufferTrigger,
    StopAcq,
    Strobe5V,
    Strobe24V,
};

struct Dest
{
    uint32_t offset;
    DestKind kind;
    unsigned index;
};

constexpr Dest kDests[] = {
    {route::kStartAcq, DestKind::StartAcq, 0},
    {route::kBufferAndBufList, DestKind::BufferTrigger, 0},
    {route::kStopAcq, DestKind::StopAcq, 0},
    {route::kStartPG, DestKind::StartPattern, 0},
    {route::kIsoOut0, DestKind::IsoOutput, 0},
    {route::kIsoOut0 + route::kIsoOutStride, DestKind::IsoOutput, 1},
    {route::kCounterGate[0], DestKind::CounterGate, 0},
    {route::kCounterGate[1], DestKind::CounterGate, 1},
    {route::kCounterGate[2], DestKind::CounterGate, 2},
    {route::kCounterGate[3], DestKind::CounterGate, 3},
    {route::kTriggerDelayCounterGate, DestKind::CounterGate, kTriggerDelayCounter},
    {route::kLightingStrobe5V, DestKind::Strobe5V, 0},
    {route::kLightingStrobe24V, DestKind::Strobe24V, 0},
};
constexpr size_t kDestCount = std::size(kDests);

struct Counter
{
    uint32_t controlOffset = 0;
    bool armed = false;
    bool running = false;
    bool output = false;
    uint64_t next = kNever; // when the output changes next, in ticks or in scaled encoder steps
};

enum class LockRequest
{
    None,
    Index,
    Oldest,
    Newest,
};

/// A set/clear register: bit k of `enableBits` is switched on by writing bit k and off by writing bit k + `offBit`.
uint32_t ApplySetClear(uint32_t enabled, uint32_t written, uint32_t enableBits, unsigned offBit)
{
    for (unsigned k = 0; k < 32; ++k) {
        const uint32_t bit = 1u << k;
        if ((enableBits & bit) == 0)
            continue;
        if (written & bit)
            enabled |= bit;
        if (k + offBit < 32 && (written & (1u << (k + offBit))))
            enabled &= ~bit;
    }
    return enabled;
}

uint64_t SaturatingAdd(uint64_t a, uint64_t b)
{
    return a > kNever - b ? kNever : a + b;
}

/// What a board holds from power-on to power-off.
struct PowerOnState
{
    std::array<uint32_t, kWindowSize / 4> regs{};
    uint32_t intEnable = 0, intStatus = 0;
    uint32_t dmaIntEnable = 0, dmaIntStatus = 0;
    uint32_t isoIntEnable = 0, isoIntStatus = 0;

    bool armed = false, waitingStart = false, acquiring = false, bufferCredit = false;
    bool stopping = false;
    uint32_t stopFramesLeft = 0;

    bool transferPending = false;
    // A frame that came while no transfer was programmed: the frame memory keeps it for the next transfer started.
    bool frameHeld = false;
    bool overflowPending = false;
    uint64_t images = 0; // images transferred since the counts were zeroed
    uint32_t pioLower = 0;
    uint32_t lostFrames = 0;
    uint64_t bytesMoved = 0;

    LockRequest lockRequest = LockRequest::None;
    uint32_t lockRequestIndex = 0;
    bool lockHeld = false;
    uint32_t lockedSlot = 0;
    // The ring's slots are the host buffers the engine is programmed for, in the order it first wrote them since
    // the counts were zeroed: the driver programs every transfer's address itself and tells the FPGA no ring size.
    std::vector<uint32_t> ringSlots;
    bool ringWrapped = false; // a transfer went to a slot written before
    uint32_t newestSlot = 0;

    std::array<Counter, kCounters> counters{};
    bool exposureArmed = false;
    bool strobeOn = false, frameActiveOn = false;
    uint64_t strobeUntil = 0, frameActiveUntil = 0;

    std::array<bool, iso::kInputs> inputs{};
    std::array<bool, iso::kOutputs> outputs{};
    bool strobe5V = false, strobe24V = false;
    std::array<bool, kDestCount> destLevels{};

    int64_t encoderPosition = 0;
    uint64_t scalerSteps = 0; // steps since the last scaled step
    uint64_t scaledSteps = 0;

    bool lightingArmed = false;

    struct Transition
    {
        uint64_t at; // ticks from the start
        uint8_t outputs;
    };
    std::vector<uint32_t> patternWords;
    std::vector<Transition> pattern; // the program taken at the start
    uint8_t patternOutputs = 0;
    bool patternRunning = false;
    size_t patternStep = 0;
    uint64_t patternStart = 0;
    uint32_t patternMissed = 0;
};

} // namespace

struct BoardModel::State : PowerOnState
{
    // What outlasts a power cycle.
    BusPort* port = nullptr;
    ClockMode clockMode = ClockMode::Paced;
    std::chrono::steady_clock::time_point pacedWall{};
    uint64_t pacedTicks = 0;
    uint64_t now = 0;
    bool stop = false;
    bool interruptDue = false;
    bool delivering = false;
    bool interruptsHeld = false;
    uint64_t transfersDone = 0;
    uint64_t interruptsRaised = 0;
    bool plugged = true;
    bool noVideo = false;

    uint32_t sensorCode = 0;
    uint32_t minDriverVersion = kMinDriverVersionValue;

    explicit State(uint32_t sensor) : sensorCode(sensor) { PowerOn(); }

    void PowerOn()
    {
        static_cast<PowerOnState&>(*this) = PowerOnState{};
        for (unsigned c = 0; c < kUserCounters; ++c)
            counters[c].controlOffset = UserCounterControl(c);
        counters[kTriggerDelayCounter].controlOffset = kTriggerDelayCounterControl;
        interruptDue = false;
    }

    struct Keep
    {};
    explicit State(Keep) {}

    uint32_t& Reg(uint32_t offset) { return regs[offset / 4]; }

    // Interrupts.

    bool InterruptDeliverable() const { return interruptDue && port && plugged && !interruptsHeld; }

    void Latch(uint32_t& status, uint32_t bits, uint32_t enabled)
    {
        bits &= enabled;
        if (bits == 0)
            return;
        status |= bits;
        interruptDue = true;
    }

    void LatchUnit(uint32_t bits)
    {
        uint32_t enabled = intEnable;
        if (enabled & irq::kAcqUnit)
            enabled |= irq::kEngineStopped;
        Latch(intStatus, bits, enabled);
    }

    // Time.

    uint64_t WallTicks() const
    {
        const auto elapsed = std::chrono::steady_clock::now() - pacedWall;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
        return pacedTicks + static_cast<uint64_t>(std::max<int64_t>(ns, 0)) / kNanosecondsPerTick;
    }

    void CatchUp()
    {
        if (clockMode == ClockMode::Paced)
            RunUntil(WallTicks());
    }

    bool EncoderTimed(const Counter& c) const { return (Reg(c.controlOffset) & counter::kEncoderTime) != 0; }
    uint32_t Reg(uint32_t offset) const { return regs[offset / 4]; }
    uint64_t CounterNow(const Counter& c) const { return EncoderTimed(c) ? scaledSteps : now; }

    uint64_t NextEvent() const
    {
        uint64_t next = kNever;
        for (const Counter& c : counters)
            if (c.running && !EncoderTimed(c))
                next = std::min(next, c.next);
        if (strobeOn)
            next = std::min(next, strobeUntil);
        if (frameActiveOn)
            next = std::min(next, frameActiveUntil);
        if (patternRunning)
            next = std::min(next, SaturatingAdd(patternStart, pattern[patternStep].at));
        return next;
    }

    uint64_t NextEncoderEvent() const
    {
        uint64_t next = kNever;
        for (const Counter& c : counters)
            if (c.running && EncoderTimed(c))
                next = std::min(next, c.next);
        return next;
    }

    /// Runs every event up to tick `t` and leaves the clock there.
    void RunUntil(uint64_t t)
    {
        for (size_t events = 0;; ++events) {
            const uint64_t next = NextEvent();
            if (next > t)
                break;
            if (events == kMaxEventsPerStep) {
                Rephase(t);
                break;
            }
            now = std::max(now, next);
            RunEventsNow(false);
        }
        now = std::max(now, t);
    }

    /// Moves every overdue event to `t` without running the ones skipped.
    void Rephase(uint64_t t)
    {
        now = std::max(now, t);
        for (Counter& c : counters)
            if (c.running && !EncoderTimed(c) && c.next < now)
                c.next = now + 1;
        if (strobeOn && strobeUntil < now)
            strobeUntil = now;
        if (frameActiveOn && frameActiveUntil < now)
            frameActiveUntil = now;
        if (patternRunning && SaturatingAdd(patternStart, pattern[patternStep].at) < now)
            patternStart = now - pattern[patternStep].at;
    }

    void RunEventsNow(bool encoder)
    {
        for (unsigned i = 0; i < kCounters; ++i) {
            Counter& c = counters[i];
            if (c.running && EncoderTimed(c) == encoder && c.next <= CounterNow(c))
                StepCounter(i);
        }
        if (!encoder) {
            if (strobeOn && strobeUntil <= now)
                strobeOn = false;
            if (frameActiveOn && frameActiveUntil <= now)
                frameActiveOn = false;
            while (patternRunning && SaturatingAdd(patternStart, pattern[patternStep].at) <= now)
                StepPattern();
        }
        Propagate();
    }

    void AdvanceEncoder(uint64_t scaled)
    {
        const uint64_t target = SaturatingAdd(scaledSteps, scaled);
        for (size_t events = 0; events < kMaxEventsPerStep; ++events) {
            const uint64_t next = NextEncoderEvent();
            if (next > target)
                break;
            scaledSteps = std::max(scaledSteps, next);
            RunEventsNow(true);
        }
        scaledSteps = target;
        for (Counter& c : counters)
            if (c.running && EncoderTimed(c) && c.next < scaledSteps)
                c.next = scaledSteps + 1;
    }

    // Counters.

    uint32_t Delay(const Counter& c) const { return Reg(c.controlOffset + kCounterDelayOffset); }
    uint32_t Width(const Counter& c) const { return std::max<uint32_t>(Reg(c.controlOffset + kCounterWidthOffset), 1); }

    void StepCounter(unsigned i)
    {
        Counter& c = counters[i];
        const uint64_t base = CounterNow(c);
        if (!c.output) {
            c.output = true;
            c.next = SaturatingAdd(base, Width(c));
            CounterOutputChanged(i);
            return;
        }
        c.output = false;
        if (Reg(c.controlOffset) & counter::kContinuous)
            c.next = SaturatingAdd(base, std::max<uint32_t>(Delay(c), 1));
        else
            c.running = false;
        CounterOutputChanged(i);
    }

    void CounterGateRose(unsigned i)
    {
        Counter& c = counters[i];
        if (!c.armed)
            return;
        if (c.running && (Reg(c.controlOffset) & counter::kRetrigger) == 0)
            return;
        c.running = true;
        c.next = SaturatingAdd(CounterNow(c), Delay(c));
        if (c.output) {
            c.output = false;
            CounterOutputChanged(i);
        }
    }

    void CounterOutputChanged(unsigned i)
    {
        if (i == kTriggerDelayCounter && counters[i].output)
            Frame();
    }

    void WriteCounterControl(Counter& c, uint32_t value)
    {
        if ((value & (counter::kArm | counter::kDisarm)) == 0) {
            Reg(c.controlOffset) = value;
            return;
        }
        // Arming and disarming keep the mode that is programmed.
        if (value & counter::kDisarm) {
            c.armed = false;
            c.running = false;
            c.output = false;
        }
        if (value & counter::kArm)
            c.armed = true;
    }

    // The pattern generator.

    void WritePatternMode(uint32_t value)
    {
        Reg(kPGModeControl) = value;
        patternOutputs = static_cast<uint8_t>(value & pattern::kStateMask);
        patternWords.clear();
        patternRunning = false;
    }

    void StartPattern()
    {
        if (patternRunning) {
            ++patternMissed;
            return;
        }
        const bool wide = (Reg(kPGModeControl) & pattern::kWide) != 0;
        pattern.clear();
        for (size_t i = 0; i + (wide ? 1 : 0) < patternWords.size(); i += wide ? 2 : 1) {
            const uint32_t word = patternWords[i];
            if (wide)
                pattern.push_back({word, static_cast<uint8_t>(patternWords[i + 1] >> pattern::kOutputShift)});
            else
                pattern.push_back({word & pattern::kCountMask, static_cast<uint8_t>(word >> pattern::kOutputShift)});
        }
        if (pattern.empty())
            return;
        patternRunning = true;
        patternStep = 0;
        patternStart = now;
    }

    void StepPattern()
    {
        patternOutputs = pattern[patternStep].outputs;
        if (++patternStep < pattern.size())
            return;
        patternStep = 0;
        // A program that takes no time would repeat for ever within one tick.
        const uint64_t length = pattern.back().at;
        if ((Reg(kPGModeControl) & pattern::kContinuous) && length > 0)
            patternStart = SaturatingAdd(patternStart, length);
        else
            patternRunning = false;
    }

    // The engine.

    void StopEngine(bool onItsOwn)
    {
        const bool wasAcquiring = acquiring;
        armed = waitingStart = acquiring = bufferCredit = stopping = false;
        if (onItsOwn && wasAcquiring)
            LatchUnit(irq::kEngineStopped);
    }

    void WriteArming(uint32_t value)
    {
        Reg(kArming) = value;
        if (value & (arming::kReset | arming::kInitialize)) {
            StopEngine(false);
            frameHeld = false;
            lockRequest = LockRequest::None;
            lockHeld = false;
            Reg(kTransferControl) = 0;
        }
        if (value & arming::kStop) {
            StopEngine(false);
            frameHeld = false;
        }
        if ((value & arming::kArm) && !armed) {
            armed = true;
            waitingStart = (Reg(kTriggerMode) & triggermode::kStartTrigger) != 0;
            acquiring = !waitingStart;
        }
    }

    void Frame()
    {
        if (!plugged || noVideo || !acquiring)
            return;
        if (Reg(kTriggerMode) & triggermode::kBufferTrigger) {
            if (!bufferCredit)
                return;
            bufferCredit = false;
        }
        LatchUnit(irq::kFrameStart);
        const uint64_t exposure =
            exposureArmed
                ? std::max<uint64_t>(uint64_t{Reg(kExposureCounterLightingRampUpWidth)} + Reg(kExposureCounterWidth), 1)
                : 1;
        frameActiveOn = true;
        frameActiveUntil = SaturatingAdd(now, exposure);
        if (exposureArmed) {
            strobeOn = true;
            strobeUntil = frameActiveUntil;
        }
        if (transferPending) {
            Transfer();
        } else if (std::exchange(frameHeld, true)) {
            // The frame memory already keeps one for the transfer not yet programmed: this one is lost.
            ++lostFrames;
            LatchUnit(irq::kLostFrame);
        }
        if (stopping && (stopFramesLeft == 0 || --stopFramesLeft == 0))
            StopEngine(true);
    }

    void Transfer()
    {
        const uint32_t address = Reg(kDMAAddressLSB);
        const auto known = std::find(ringSlots.begin(), ringSlots.end(), address);
        const auto slot = static_cast<uint32_t>(known - ringSlots.begin());
        if (lockHeld && known != ringSlots.end() && slot == lockedSlot) {
            // The slot is held by the host: the frame is lost and the transfer waits for the next one.
            ++lostFrames;
            LatchUnit(irq::kLostFrame);
            return;
        }
        if (known != ringSlots.end())
            ringWrapped = true;
        else if (ringSlots.size() <= transfer::kIndexMask)
            ringSlots.push_back(address);
        newestSlot = slot;
        WriteFrame(images);
        ++images;
        ++transfersDone;
        if (overflowPending)
            pioLower |= dma::kOverflow;
        overflowPending = false;
        transferPending = false;
        Latch(dmaIntStatus, dmairq::kTransferDone, dmaIntEnable);
        TryGrantLock();
    }

    /// Moves the programmed region of the frame numbered `n` to the programmed address, line by line, leaving the
    /// inter-line bytes alone. Stops at the programmed size and at the first line outside locked memory.
    void WriteFrame(uint64_t n)
    {
        if (!port)
            return;
        const uint64_t address = Reg(kDMAAddressLSB);
        const uint64_t size = Reg(kDMASize);
        const uint64_t gap = Reg(kInterLineSize);
        const uint32_t filter = Reg(kHorizontalFilter);
        const uint64_t words = Reg(kHorizontalDuration);
        const uint64_t first =
            uint64_t{Reg(kHorizontalDelay)} * 8 + ((filter >> hfilter::kLeadShift) & hfilter::kSkipMask);
        const uint64_t end = (uint64_t{Reg(kHorizontalDelay)} + words) * 8;
        const uint64_t trail = (filter >> hfilter::kTrailShift) & hfilter::kSkipMask;
        const uint64_t lineEnd = std::min<uint64_t>(end > trail ? end - trail : 0, sensor::kColumns);
        if (words == 0 || first >= lineEnd)
            return;
        const uint64_t lineBytes = lineEnd - first;
        const uint64_t lastLine =
            std::min<uint64_t>(uint64_t{Reg(kVerticalDelay)} + Reg(kVerticalDuration), sensor::kLines);

        // The board's lock is held while the frame is written, and every register access of the host waits for
        // it: the line comes straight from the ramp rather than being computed byte by byte.
        uint64_t offset = 0;
        for (uint64_t y = Reg(kVerticalDelay); y < lastLine && offset < size; ++y) {
            const uint64_t count = std::min(lineBytes, size - offset);
            if (address + offset + count > kBusAddressEnd)
                break;
            const uint8_t* line = kPixelRamp.data() + (first + 3 * y + 7 * n) % kByteValues;
            if (!port->WriteMemory(static_cast<uint32_t>(address + offset), {line, static_cast<size_t>(count)}))
                break;
            bytesMoved += count;
            offset += lineBytes + gap;
        }
    }

    void WriteDMAControl(uint32_t value)
    {
        if (value & dma::kAbort)
            transferPending = frameHeld = false;
        if (value & dma::kZeroCounts) {
            frameHeld = false;
            images = 0;
            pioLower = 0;
            lostFrames = 0;
            ringSlots.clear();
            ringWrapped = false;
            newestSlot = 0;
        }
        if (value & dma::kStart) {
            transferPending = true;
            if (std::exchange(frameHeld, false))
                Transfer();
        }
    }

    // The acquisition ring.

    void WriteTransferControl(uint32_t value)
    {
        Reg(kTransferControl) = value;
        lockHeld = false;
        lockRequest = LockRequest::None;
        if (value & transfer::kLockIndex) {
            lockRequest = LockRequest::Index;
            lockRequestIndex = value & transfer::kIndexMask;
        } else if (value & transfer::kLockOldest) {
            lockRequest = LockRequest::Oldest;
        } else if (value & transfer::kLockNewest) {
            lockRequest = LockRequest::Newest;
        }
        TryGrantLock();
    }

    /// A lock is granted once the slot it asks for holds an image.
    void TryGrantLock()
    {
        const uint64_t slots = ringSlots.size();
        if (lockRequest == LockRequest::None || slots == 0)
            return;
        uint64_t slot = 0;
        switch (lockRequest) {
        case LockRequest::Index:
            if (lockRequestIndex >= slots)
                return;
            slot = lockRequestIndex;
            break;
        case LockRequest::Oldest: slot = ringWrapped ? (newestSlot + 1) % slots : 0; break;
        case LockRequest::Newest: slot = newestSlot; break;
        case LockRequest::None: return;
        }
        lockRequest = LockRequest::None;
        lockHeld = true;
        lockedSlot = static_cast<uint32_t>(slot);
        LatchUnit(irq::kLockGranted);
    }

    // Lines and routes.

    bool SourceLevel(uint32_t source) const
    {
        switch (source) {
        case route::kLow: return false;
        case route::kHigh: return true;
        case route::kTriggerDelayCounterOutput: return counters[kTriggerDelayCounter].output;
        case route::kTransferPending: return transferPending;
        case route::kAcquiring: return acquiring;
        case route::kFrameActive: return frameActiveOn;
        case route::kStrobe: return strobeOn;
        default: break;
        }
        if (source >= route::kCounterOutput && source < route::kCounterOutput + kUserCounters)
            return counters[source - route::kCounterOutput].output;
        if (source >= route::kPatternOutput && source < route::kPatternOutput + route::kPatternOutputs)
            return (patternOutputs >> (source - route::kPatternOutput)) & 1;
        if (source >= route::kIsoInput && source < route::kIsoInput + iso::kInputs)
            return inputs[source - route::kIsoInput];
        return false;
    }

    bool RouteLevel(uint32_t offset) const
    {
        const uint32_t value = Reg(offset);
        return SourceLevel(value & route::kSourceMask) != ((value & route::kInvert) != 0);
    }

    /// Takes every destination to the level of its route; routes act at once, so a route written 0, 1, 0 gives one
    /// rising and one falling edge.
    void Propagate()
    {
        for (int round = 0; round < kMaxPropagationRounds; ++round) {
            bool changed = false;
            for (size_t i = 0; i < kDestCount; ++i) {
                const bool level = RouteLevel(kDests[i].offset);
                if (level == destLevels[i])
                    continue;
                destLevels[i] = level;
                changed = true;
                DestChanged(kDests[i], level);
            }
            if (!changed)
                return;
        }
    }

    void DestChanged(const Dest& dest, bool level)
    {
        switch (dest.kind) {
        case DestKind::IsoOutput:
            outputs[dest.index] = level;
            IsoEdge(iso::kOutputFirst + dest.index);
            return;
        case DestKind::CounterGate:
            if (level)
                CounterGateRose(dest.index);
            return;
        case DestKind::StartAcq:
            if (level && armed && waitingStart) {
                waitingStart = false;
                acquiring = true;
            }
            return;
        case DestKind::StartPattern:
            if (level)
                StartPattern();
            return;
        case DestKind::BufferTrigger:
            if (level && acquiring)
                bufferCredit = true;
            return;
        case DestKind::StopAcq:
            if (level && acquiring && (Reg(kTriggerMode) & triggermode::kStopTrigger) && !stopping) {
                stopping = true;
                stopFramesLeft = Reg(kStopFrames);
                if (stopFramesLeft == 0)
                    StopEngine(true);
            }
            return;
        case DestKind::Strobe5V: strobe5V = level; return;
        case DestKind::Strobe24V: strobe24V = level; return;
        }
    }

    /// An edge of the line whose first status bit is `bit`: the first edge since the status was read sets that bit,
    /// the next one the bit kSecondEdge above it.
    void IsoEdge(unsigned bit)
    {
        if ((isoIntEnable & (1u << bit)) == 0)
            return;
        if (isoIntStatus & (1u << bit))
            isoIntStatus |= 1u << (bit + iso::kSecondEdge);
        else
            isoIntStatus |= 1u << bit;
        LatchUnit(irq::kTriggerLines);
    }

    uint32_t IsoStatus() const
    {
        uint32_t value = 0;
        for (unsigned n = 0; n < iso::kInputs; ++n)
            value |= uint32_t{inputs[n]} << n;
        for (unsigned n = 0; n < iso::kOutputs; ++n)
            value |= uint32_t{outputs[n]} << (iso::kStatusOutputShift + n);
        return value;
    }

    // The encoder.

    void MoveEncoder(int32_t steps)
    {
        const uint32_t control = Reg(kQuadratureControl);
        const bool reversed =
            ((control & quadrature::kPhaseAInverted) != 0) != ((control & quadrature::kPhaseBInverted) != 0);
        encoderPosition += reversed ? -int64_t{steps} : int64_t{steps};
        const uint64_t divide = std::max<uint32_t>(Reg(kQuadratureScaleValue), 1);
        scalerSteps += static_cast<uint64_t>(steps < 0 ? -int64_t{steps} : int64_t{steps});
        const uint64_t scaled = scalerSteps / divide;
        scalerSteps %= divide;
        if (scaled)
            AdvanceEncoder(scaled);
    }

    // Register access.

    uint32_t Read(uint32_t offset)
    {
        switch (offset) {
        case kMinDriverVersion: return minDriverVersion;
        case kNotAlive: return ~Reg(kAlive);
        case kBitstreamCameraCapabilities: return kBitstreamCapabilitiesValue;
        case kDatapathStatus:
            if ((Reg(kDatapathControl) & datapath::kDetectVideo) == 0)
                return 0;
            return datapath::kDetectionDone | (noVideo ? 0 : datapath::kVideoPresent);
        case kArming: return Reg(kArming) & ~arming::kStop;
        case kLockedIndex: return lockedSlot;
        case kPGMissedGateCount: return patternMissed;
        case kPresentedImageCount:
        case kAcquiredImageCount: return static_cast<uint32_t>(images & kImageCountMask);
        case kLostFramesCount: return lostFrames;
        case kIntEnable: return intEnable;
        case kIntStatus: return std::exchange(intStatus, 0);
        case kIsoIntEnable: return isoIntEnable;
        case kIsoIntStatus: return std::exchange(isoIntStatus, 0);
        case kIsoStatus: return IsoStatus();
        case kTriggerInputStatus: return kIOBoardPresent;
        case kQuadratureCounterValueLow: return static_cast<uint32_t>(encoderPosition);
        case kQuadratureCounterValueHigh: return static_cast<uint32_t>(static_cast<uint64_t>(encoderPosition) >> 32);
        case kNumUserCountersAndEncoders: return kNumUserCountersValue;
        case kAFEConfig: return Reg(kAFEConfig) | kAFEReady;
        case kSensorConfig: return (Reg(kSensorConfig) & ~kSensorCodeMask) | (sensorCode & kSensorCodeMask);
        case kLightingStatus: return lightingArmed ? lighting::kArmed : lighting::kDisarmed;
        case kDMAControl: return transferPending ? dma::kPending : 0;
        case kDMAIntEnable: return dmaIntEnable;
        case kDMAIntStatus: return std::exchange(dmaIntStatus, 0);
        case kDMATotalTransferCountLower: return static_cast<uint32_t>(bytesMoved);
        case kDMATotalTransferCountUpper: return static_cast<uint32_t>(bytesMoved >> 32);
        case kPIOLower: return pioLower;
        case kPIOUpper: return static_cast<uint32_t>(images);
        default: return Reg(offset);
        }
    }

    void Write(uint32_t offset, uint32_t value)
    {
        for (Counter& c : counters) {
            if (offset == c.controlOffset) {
                WriteCounterControl(c, value);
                Propagate();
                return;
            }
        }
        switch (offset) {
        case kArming: WriteArming(value); break;
        case kPGModeControl: WritePatternMode(value); break;
        case kPGDataInput:
            if (patternWords.size() < pattern::kMaxWords)
                patternWords.push_back(value);
            break;
        case kTransferControl: WriteTransferControl(value); break;
        case kIntEnable: intEnable = ApplySetClear(intEnable, value, irq::kEnableBits, 1); break;
        case kIsoIntEnable:
            isoIntEnable = ApplySetClear(isoIntEnable, value, iso::kEnableBits, iso::kSecondEdge);
            break;
        case kDMAIntEnable: dmaIntEnable = ApplySetClear(dmaIntEnable, value, dmairq::kTransferDone, 1); break;
        case kDMAControl: WriteDMAControl(value); break;
        case kQuadratureControl:
            if (value & quadrature::kResetPosition)
                encoderPosition = 0;
            if (value & quadrature::kClearScaler)
                scalerSteps = 0;
            Reg(offset) = value & ~quadrature::kSelfClearing;
            break;
        case kExposureCounterControl:
            if (value & (counter::kArm | counter::kDisarm))
                exposureArmed = (value & counter::kArm) != 0 && (value & counter::kDisarm) == 0;
            else
                Reg(offset) = value;
            break;
        case kLightingArming:
            if (value & lighting::kArmRequest)
                lightingArmed = true;
            if (value & lighting::kDisarmRequest)
                lightingArmed = false;
            Reg(offset) = value & ~(lighting::kArmRequest | lighting::kDisarmRequest);
            break;
        case kIntStatus:
        case kIsoIntStatus:
        case kDMAIntStatus: break; // cleared by reading
        default: Reg(offset) = value; break;
        }
        Propagate();
    }
};

BoardModel::BoardModel(const BoardIdentity& identity)
    : m_identity(identity), m_state(std::make_unique<State>(eeprom::SensorCode()))
{
    m_state->pacedWall = std::chrono::steady_clock::now();
    m_thread = std::thread([this] { ThreadMain(); });
}

BoardModel::~BoardModel()
{
    {
        std::lock_guard lock(m_mutex);
        m_state->stop = true;
    }
    m_wake.notify_all();
    m_delivered.notify_all();
    m_thread.join();
}

void BoardModel::ThreadMain()
{
    std::unique_lock lock(m_mutex);
    State& s = *m_state;
    while (!s.stop) {
        if (s.InterruptDeliverable()) {
            s.interruptDue = false;
            s.delivering = true;
            ++s.interruptsRaised;
            BusPort* port = s.port;
            lock.unlock();
            port->RaiseInterrupt();
            lock.lock();
            s.delivering = false;
            m_delivered.notify_all();
            continue;
        }
        switch (s.clockMode) {
        case ClockMode::Manual: m_wake.wait(lock); break;
        case ClockMode::Unpaced: {
            const uint64_t next = s.NextEvent();
            if (next == kNever) {
                m_wake.wait(lock);
                break;
            }
            s.RunUntil(next);
            // Let the host in between two events.
            lock.unlock();
            std::this_thread::yield();
            lock.lock();
            break;
        }
        case ClockMode::Paced: {
            s.CatchUp();
            if (s.InterruptDeliverable())
                break;
            const uint64_t next = s.NextEvent();
            if (next == kNever) {
                m_wake.wait(lock);
                break;
            }
            const auto ticks = next > s.pacedTicks ? next - s.pacedTicks : 0;
            const auto wait = std::chrono::nanoseconds(
                std::min<uint64_t>(ticks, uint64_t{std::numeric_limits<int64_t>::max()} / kNanosecondsPerTick) *
                kNanosecondsPerTick);
            m_wake.wait_until(lock,
                              s.pacedWall + std::chrono::duration_cast<std::chrono::steady_clock::duration>(wait));
            break;
        }
        }
    }
}

template <typename Change>
void BoardModel::Apply(Change&& change)
{
    {
        std::lock_guard lock(m_mutex);
        State& s = *m_state;
        s.CatchUp();
        change(s);
        s.RunUntil(s.now);
    }
    m_wake.notify_all();
}

template <typename Query>
auto BoardModel::Inspect(Query&& query) const
{
    std::lock_guard lock(m_mutex);
    return query(static_cast<const State&>(*m_state));
}

void BoardModel::Attach(BusPort* port)
{
    std::unique_lock lock(m_mutex);
    m_state->port = port;
    if (!port)
        m_delivered.wait(lock, [this] { return !m_state->delivering; });
    m_wake.notify_all();
}

namespace {

template <typename T>
constexpr T AllOnes()
{
    return std::numeric_limits<T>::max();
}

bool Inside(uint32_t offset, uint32_t width)
{
    return offset <= fpga::kWindowSize - width;
}

} // namespace

uint32_t BoardModel::Read32(uint32_t offset)
{
    if (!Inside(offset, 4))
        return AllOnes<uint32_t>();
    if (offset % 4 != 0) {
        uint32_t value = 0;
        for (uint32_t i = 0; i < 4; ++i)
            value |= uint32_t{Read8(offset + i)} << (8 * i);
        return value;
    }
    std::lock_guard lock(m_mutex);
    State& s = *m_state;
    if (!s.plugged)
        return AllOnes<uint32_t>();
    s.CatchUp();
    const uint32_t value = s.Read(offset);
    m_wake.notify_all();
    return value;
}

// Registers are little-endian: byte k of a register is bits 8k to 8k + 7.
uint8_t BoardModel::Read8(uint32_t offset)
{
    if (!Inside(offset, 1))
        return AllOnes<uint8_t>();
    return static_cast<uint8_t>(Read32(offset & ~3u) >> (8 * (offset % 4)));
}

uint16_t BoardModel::Read16(uint32_t offset)
{
    if (!Inside(offset, 2))
        return AllOnes<uint16_t>();
    if (offset % 4 == 3)
        return static_cast<uint16_t>(Read8(offset) | (Read8(offset + 1) << 8));
    return static_cast<uint16_t>(Read32(offset & ~3u) >> (8 * (offset % 4)));
}

void BoardModel::Write32(uint32_t offset, uint32_t value)
{
    if (!Inside(offset, 4))
        return;
    if (offset % 4 != 0) {
        for (uint32_t i = 0; i < 4; ++i)
            Write8(offset + i, static_cast<uint8_t>(value >> (8 * i)));
        return;
    }
    Apply([&](State& s) {
        if (s.plugged)
            s.Write(offset, value);
    });
}

namespace {

/// The 32-bit word with `width` bytes at byte `lane` replaced.
uint32_t Merge(uint32_t word, uint32_t lane, uint32_t width, uint32_t value)
{
    const uint32_t mask = (width == 1 ? 0xFFu : 0xFFFFu) << (8 * lane);
    return (word & ~mask) | ((value << (8 * lane)) & mask);
}

} // namespace

void BoardModel::Write8(uint32_t offset, uint8_t value)
{
    if (!Inside(offset, 1))
        return;
    uint32_t word = 0;
    {
        std::lock_guard lock(m_mutex);
        word = m_state->Reg(offset & ~3u);
    }
    Write32(offset & ~3u, Merge(word, offset % 4, 1, value));
}

void BoardModel::Write16(uint32_t offset, uint16_t value)
{
    if (!Inside(offset, 2))
        return;
    if (offset % 4 == 3) {
        Write8(offset, static_cast<uint8_t>(value));
        Write8(offset + 1, static_cast<uint8_t>(value >> 8));
        return;
    }
    uint32_t word = 0;
    {
        std::lock_guard lock(m_mutex);
        word = m_state->Reg(offset & ~3u);
    }
    Write32(offset & ~3u, Merge(word, offset % 4, 2, value));
}

void BoardModel::SetClockMode(ClockMode mode)
{
    {
        std::lock_guard lock(m_mutex);
        State& s = *m_state;
        s.CatchUp();
        s.clockMode = mode;
        s.pacedWall = std::chrono::steady_clock::now();
        s.pacedTicks = s.now;
    }
    m_wake.notify_all();
}

ClockMode BoardModel::GetClockMode() const
{
    return Inspect([](const State& s) { return s.clockMode; });
}

void BoardModel::Advance(uint64_t ticks)
{
    std::unique_lock lock(m_mutex);
    State& s = *m_state;
    if (s.clockMode != ClockMode::Manual)
        return;
    const uint64_t target = SaturatingAdd(s.now, ticks);
    for (size_t events = 0;; ++events) {
        const uint64_t next = s.NextEvent();
        if (next > target || events == kMaxEventsPerStep)
            break;
        s.RunUntil(next);
        m_wake.notify_all();
        m_delivered.wait(lock, [&] { return s.stop || !(s.InterruptDeliverable() || s.delivering); });
    }
    s.RunUntil(target);
    m_wake.notify_all();
}

uint64_t BoardModel::Now() const
{
    std::lock_guard lock(m_mutex);
    const State& s = *m_state;
    return s.clockMode == ClockMode::Paced ? std::max(s.now, s.WallTicks()) : s.now;
}

void BoardModel::SetIsolatedInput(unsigned line, bool level)
{
    if (line >= fpga::iso::kInputs)
        return;
    Apply([&](State& s) {
        if (s.inputs[line] == level)
            return;
        s.inputs[line] = level;
        if (s.plugged)
            s.IsoEdge(fpga::iso::kInputFirst + line);
        s.Propagate();
    });
}

bool BoardModel::IsolatedOutput(unsigned line) const
{
    return Inspect([&](const State& s) { return line < fpga::iso::kOutputs && s.outputs[line]; });
}

bool BoardModel::Strobe5V() const
{
    return Inspect([](const State& s) { return s.strobe5V; });
}

bool BoardModel::Strobe24V() const
{
    return Inspect([](const State& s) { return s.strobe24V; });
}

void BoardModel::MoveEncoder(int32_t steps)
{
    Apply([&](State& s) { s.MoveEncoder(steps); });
}

void BoardModel::Unplug()
{
    BusPort* port = nullptr;
    {
        std::lock_guard lock(m_mutex);
        State& s = *m_state;
        if (!s.plugged)
            return;
        s.plugged = false;
        s.PowerOn();
        port = s.port;
    }
    m_wake.notify_all();
    m_delivered.notify_all();
    if (port)
        port->Unplugged();
}

void BoardModel::Plug()
{
    BusPort* port = nullptr;
    {
        std::lock_guard lock(m_mutex);
        State& s = *m_state;
        if (s.plugged)
            return;
        s.plugged = true;
        s.PowerOn();
        port = s.port;
    }
    m_wake.notify_all();
    if (port)
        port->Plugged();
}

bool BoardModel::IsPlugged() const
{
    return Inspect([](const State& s) { return s.plugged; });
}

void BoardModel::HoldInterrupts(bool hold)
{
    std::unique_lock lock(m_mutex);
    State& s = *m_state;
    s.interruptsHeld = hold;
    m_wake.notify_all();
    if (!hold)
        m_delivered.wait(lock, [&] { return s.stop || !(s.InterruptDeliverable() || s.delivering); });
}

void BoardModel::InjectNoVideo(bool noVideo)
{
    std::lock_guard lock(m_mutex);
    m_state->noVideo = noVideo;
}

void BoardModel::InjectOverflow()
{
    std::lock_guard lock(m_mutex);
    m_state->overflowPending = true;
}

void BoardModel::InjectLightingShortCircuit()
{
    Apply([](State& s) {
        if (!s.plugged)
            return;
        s.lightingArmed = false;
        s.LatchUnit(fpga::irq::kLightingShortCircuit);
    });
}

void BoardModel::FitSensor(uint32_t code)
{
    std::lock_guard lock(m_mutex);
    m_state->sensorCode = code & kSensorCodeMask;
}

void BoardModel::LoadImageRequiring(uint32_t version)
{
    std::lock_guard lock(m_mutex);
    m_state->minDriverVersion = version;
}

uint64_t BoardModel::TransfersDone() const
{
    return Inspect([](const State& s) { return s.transfersDone; });
}

uint64_t BoardModel::InterruptsRaised() const
{
    return Inspect([](const State& s) { return s.interruptsRaised; });
}

} // namespace board
