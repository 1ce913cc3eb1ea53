// Offsets and bits of the smart camera's FPGA register window, as the board model answers them.
#pragma once

#include <cstdint>

namespace board::fpga {

/// Size in bytes of the window; every offset below lies inside it.
inline constexpr uint32_t kWindowSize = 0x1000;

// Identification and liveness.
inline constexpr uint32_t kMinDriverVersion = 0x008;
inline constexpr uint32_t kAlive = 0x020;
inline constexpr uint32_t kNotAlive = 0x028; // reads the complement of kAlive
inline constexpr uint32_t kBoardHealth = 0x030;

// Acquisition set-up of the one acquisition unit.
inline constexpr uint32_t kAcquisitionControl = 0x050;
inline constexpr uint32_t kBufferList = 0x058; // frames staged in on-board memory; the model has none
inline constexpr uint32_t kBitstreamCameraCapabilities = 0x060;
inline constexpr uint32_t kVerticalDelay = 0x0A0;      // first line of the region
inline constexpr uint32_t kVerticalDuration = 0x0A8;   // lines of the region
inline constexpr uint32_t kHorizontalDelay = 0x0B0;    // first 8-byte word of a line
inline constexpr uint32_t kHorizontalDuration = 0x0B8; // 8-byte words of a line
inline constexpr uint32_t kHorizontalFilter = 0x0C0;   // bytes dropped in the first and last word

// Engine control and the acquisition ring.
inline constexpr uint32_t kDatapathControl = 0x200;
inline constexpr uint32_t kDatapathStatus = 0x208;
inline constexpr uint32_t kArming = 0x210;
inline constexpr uint32_t kTransferControl = 0x220;
inline constexpr uint32_t kLockedIndex = 0x228;
inline constexpr uint32_t kPresentedImageCount = 0x230;
inline constexpr uint32_t kLostFramesCount = 0x238;
inline constexpr uint32_t kIntEnable = 0x250;
inline constexpr uint32_t kIntStatus = 0x258;

// Lines.
inline constexpr uint32_t kIsoIntEnable = 0x280;
inline constexpr uint32_t kIsoIntStatus = 0x288;
inline constexpr uint32_t kTriggerMode = 0x300;
inline constexpr uint32_t kStopFrames = 0x310;
inline constexpr uint32_t kIsoStatus = 0x338;
inline constexpr uint32_t kTriggerInputStatus = 0x340;
inline constexpr uint32_t kAcquiredImageCount = 0x380;
inline constexpr uint32_t kQuadratureControl = 0x388;
inline constexpr uint32_t kQuadratureCounterValueLow = 0x390;
inline constexpr uint32_t kQuadratureCounterValueHigh = 0x394;
inline constexpr uint32_t kQuadratureScaleValue = 0x398;
inline constexpr uint32_t kPGModeControl = 0x3A0;
inline constexpr uint32_t kPGDataInput = 0x3A8;
inline constexpr uint32_t kPGMissedGateCount = 0x3B8;
inline constexpr uint32_t kNumUserCountersAndEncoders = 0x400;

/// Control, delay and width registers of user counter c (0 to kUserCounters - 1).
inline constexpr uint32_t kUserCounterBase = 0x410;
inline constexpr uint32_t kUserCounterStride = 0x20;
inline constexpr uint32_t kCounterDelayOffset = 0x08; // from a counter's control register
inline constexpr uint32_t kCounterWidthOffset = 0x10;
inline constexpr unsigned kUserCounters = 4;
constexpr uint32_t UserCounterControl(unsigned c)
{
    return kUserCounterBase + c * kUserCounterStride;
}

// The sensor's front end and the lighting.
inline constexpr uint32_t kAFEConfig = 0x4C0;
inline constexpr uint32_t kSensorConfig = 0x4D0;
inline constexpr uint32_t kLightingControl = 0x4E0;
inline constexpr uint32_t kLightingStatus = 0x4E8;
inline constexpr uint32_t kLightingArming = 0x4F0;

/// The trigger map's route registers lie from here to kTriggerMapEnd (exclusive).
inline constexpr uint32_t kTriggerMapBegin = 0x500;
inline constexpr uint32_t kTriggerMapEnd = 0x700;

// The DMA engine.
inline constexpr uint32_t kDMAAddressLSB = 0x800;
inline constexpr uint32_t kDMAAddressMSB = 0x808;
inline constexpr uint32_t kDMASize = 0x810;
inline constexpr uint32_t kDMAControl = 0x818;
inline constexpr uint32_t kDMAIntEnable = 0x820;
inline constexpr uint32_t kDMAIntStatus = 0x828;
inline constexpr uint32_t kDMATotalTransferCountLower = 0x830;
inline constexpr uint32_t kDMATotalTransferCountUpper = 0x838;
inline constexpr uint32_t kInterLineSize = 0x848;
inline constexpr uint32_t kPIOLower = 0x850;
inline constexpr uint32_t kPIOUpper = 0x858;

// The trigger-delay and exposure counters.
inline constexpr uint32_t kTriggerDelayCounterControl = 0x868;
inline constexpr uint32_t kTriggerDelayCounterDelay = 0x870;
inline constexpr uint32_t kTriggerDelayCounterWidth = 0x878;
inline constexpr uint32_t kExposureCounterControl = 0x880;
inline constexpr uint32_t kExposureCounterLightingRampUpWidth = 0x888;
inline constexpr uint32_t kExposureCounterWidth = 0x890;

/// What kMinDriverVersion reads until an image asks for more: version 4.0.0 in its byte fields.
inline constexpr uint32_t kMinDriverVersionValue = 0x040000;
/// kBitstreamCameraCapabilities: bit 30 set, bit 31 (front end takes no words) clear.
inline constexpr uint32_t kBitstreamCapabilitiesValue = 0x40000000;
/// kTriggerInputStatus bit 31: the I/O board is fitted and the FPGA has finished its start-up.
inline constexpr uint32_t kIOBoardPresent = 0x80000000;
/// kNumUserCountersAndEncoders: the low byte counts the user counters.
inline constexpr uint32_t kNumUserCountersValue = kUserCounters;

namespace datapath {
inline constexpr uint32_t kDetectVideo = 0x1;  // kDatapathControl: look for video
inline constexpr uint32_t kVideoPresent = 0x1; // kDatapathStatus
inline constexpr uint32_t kDetectionDone = 0x2;
} // namespace datapath

namespace arming {
inline constexpr uint32_t kArm = 0x1;
inline constexpr uint32_t kStop = 0x2; // reads 0 once the engine has stopped
inline constexpr uint32_t kReset = 0x40000000;
inline constexpr uint32_t kInitialize = 0x80000000;
} // namespace arming

namespace transfer {
inline constexpr uint32_t kLockIndex = 0x10000; // plus the slot
inline constexpr uint32_t kIndexMask = 0xFFFF;
inline constexpr uint32_t kLockOldest = 0x20000;
inline constexpr uint32_t kLockNewest = 0x40000;
} // namespace transfer

/// Sources of kIntStatus; each is enabled by writing its bit to kIntEnable and disabled by writing the next bit up.
namespace irq {
inline constexpr uint32_t kSerial = 0x1;
inline constexpr uint32_t kLockGranted = 0x4;
inline constexpr uint32_t kLostFrame = 0x10;
inline constexpr uint32_t kAcqUnit = 0x100;       // enables kEngineStopped
inline constexpr uint32_t kEngineStopped = 0x200; // the engine stopped on its own (stop trigger)
inline constexpr uint32_t kLightingShortCircuit = 0x400;
inline constexpr uint32_t kFrameStart = 0x1000;
inline constexpr uint32_t kTriggerLines = 0x10000;
/// All enable bits: the even bit of each pair.
inline constexpr uint32_t kEnableBits = 0x55555555;
} // namespace irq

namespace dmairq {
inline constexpr uint32_t kTransferDone = 0x1;
}

namespace dma {
inline constexpr uint32_t kStart = 0x1;
inline constexpr uint32_t kAbort = 0x2;
inline constexpr uint32_t kZeroCounts = 0x4;
inline constexpr uint32_t kPending = 0x1; // read
/// kPIOLower after a transfer that overflowed.
inline constexpr uint32_t kOverflow = 0x1;
} // namespace dma

/// kHorizontalFilter: bytes skipped at the start of the first word and at the end of the last one.
namespace hfilter {
inline constexpr unsigned kLeadShift = 12;
inline constexpr unsigned kTrailShift = 8;
inline constexpr uint32_t kSkipMask = 0x7;
} // namespace hfilter

/// kIsoIntEnable and kIsoIntStatus: inputs at bit n (enable, first edge) and 8 + n (disable, second edge), outputs at
/// 16 + n and 24 + n.
namespace iso {
inline constexpr unsigned kInputs = 2;
inline constexpr unsigned kOutputs = 2;
inline constexpr unsigned kInputFirst = 0;
inline constexpr unsigned kOutputFirst = 16;
inline constexpr unsigned kSecondEdge = 8;
inline constexpr uint32_t kEnableBits = 0x00FF00FF;
inline constexpr unsigned kStatusOutputShift = 16; // kIsoStatus: inputs from bit 0, outputs from bit 16
} // namespace iso

namespace triggermode {
inline constexpr uint32_t kStartTrigger = 0x1;
inline constexpr uint32_t kBufferTrigger = 0x2;
inline constexpr uint32_t kStopTrigger = 0x8;
} // namespace triggermode

/// kQuadratureControl.
namespace quadrature {
inline constexpr uint32_t kResetPosition = 0x2;
inline constexpr uint32_t kPhaseBInverted = 0x100;
inline constexpr uint32_t kPhaseAInverted = 0x200;
inline constexpr uint32_t kClearScaler = 0x1000; // of acquisition unit 0
inline constexpr uint32_t kClearScalerUnit1 = 0x2000;
inline constexpr uint32_t kSelfClearing = kResetPosition | kClearScaler | kClearScalerUnit1;
} // namespace quadrature

/// Control registers of the user, trigger-delay and exposure counters.
namespace counter {
inline constexpr uint32_t kContinuous = 0x1;    // a train; otherwise a single pulse
inline constexpr uint32_t kRetrigger = 0x4;     // every gate edge starts again
inline constexpr uint32_t kEncoderTime = 0x100; // count scaled encoder steps rather than clock ticks
inline constexpr uint32_t kArm = 0x40000000;
inline constexpr uint32_t kDisarm = 0x80000000;
} // namespace counter

/// The pattern generator. kPGModeControl holds the outputs before the first transition in its low byte; every write
/// of it empties the program. kPGDataInput takes the program, one transition after the other: the outputs after it
/// in bits 24 to 31 and its time in clock ticks from the start in bits 0 to 23, or, in wide mode, the time in one
/// word and the outputs in the next.
namespace pattern {
inline constexpr uint32_t kStateMask = 0xFF;
inline constexpr uint32_t kContinuous = 0x40000000;
inline constexpr uint32_t kWide = 0x80000000;
inline constexpr unsigned kOutputShift = 24;
inline constexpr uint32_t kCountMask = 0x00FFFFFF;
/// Words the program holds; later ones are dropped.
inline constexpr size_t kMaxWords = 4096;
} // namespace pattern

/// kLightingStatus and kLightingArming.
namespace lighting {
inline constexpr uint32_t kArmRequest = 0x1;
inline constexpr uint32_t kDisarmRequest = 0x2;
inline constexpr uint32_t kArmed = 0x1;
inline constexpr uint32_t kDisarmed = 0x8;
} // namespace lighting

/// kAFEConfig bit 24: the front end takes the next word.
inline constexpr uint32_t kAFEReady = 0x01000000;
/// kSensorConfig bits 0 to 3: the sensor code of the fitted sensor.
inline constexpr uint32_t kSensorCodeMask = 0xF;

} // namespace board::fpga
