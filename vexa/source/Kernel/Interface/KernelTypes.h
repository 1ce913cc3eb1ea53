// The records and enumerations that cross the kernel call gate, and the device handle. They never leave the module:
// native structs, used by field name.
#pragma once

#include "vexa/VexaTypes.h"

#include "platform/ksl/MemBlock.h"

#include <cstdint>

class VEXADevice;

/// The 32-bit reference to one device of the device table. It carries no pointer; the table turns it back into its
/// device for the time of a kernel call.
struct VEXADeviceHandle
{
    uint32_t id = 0;

    /// The device that the handle names in the device table, or null.
    operator VEXADevice*() const;

    friend bool operator==(const VEXADeviceHandle&, const VEXADeviceHandle&) = default;
};

namespace Globals {
/// The handle of a unit that has no hardware. No device record carries it.
inline constexpr VEXADeviceHandle SpecialNonExistantDeviceId{0x8737CD39u};
/// The extension of interface files, without its dot.
inline constexpr const char* InterfaceFileExt = "vif";
/// The subkey of the driver's registry key that holds each board's active interface file.
inline constexpr const char16_t* InterfacesRegKey = u"Interfaces";
/// The target class by which the Wirebench host knows the smart-camera controller.
inline constexpr const char* ZavennaWBRTTargetClassName = "QV.RT.Sightbox";
} // namespace Globals

/// A cumulative image count modulo 2^28; compared by modular distance.
using BufferNumber = uint32_t;
inline constexpr BufferNumber kNoBufferNumber = 0xFFFFFFFFu;

/// A 64-bit value as the attributes and registers carry it.
using u64 = uint64_t;

/// Names a chip of a device. The chips of the device layer add their codes here.
enum class ChipCode : uint32_t
{
    BAR = 0,
    ThirdGenFPGA = 33,
    ThirdGenTriggerMap = 35,
};
/// A device holds at most this many chips; a code at or above it names none.
inline constexpr uint32_t kChipCodeCount = 39;

/// How the device table looks a device up by serial number.
enum class GetDeviceMode : uint32_t
{
    /// Active devices only; the device is claimed for the calling process.
    ActiveAndClaim = 0,
    /// Active devices first, then failed ones; nothing is claimed.
    ActiveOrFailed = 1,
};

namespace RegParam {
/// Entries of the driver's fixed table of file and directory names.
enum Enum : uint32_t
{
    FpgaImageXcv200 = 0,
    FpgaImageXcv216 = 1,
    BoardDataDsp8324 = 2,
    BoardDataColorSpace = 3,
    BoardData8356 = 4,
    InterfaceFileDirectory = 5,
    BoardDataLut8316 = 6,
    BoardDataGain8312 = 7,
    FpgaImageXc2s = 8,
    DiagnosticsDirectory = 9,
    BoardData8356v2 = 10,
    FpgaImageXc2sv2 = 11,
    DefaultRoiCompatibilityMode = 12,
    BoardData8348 = 13,
    BoardDataKorrin = 14,
    Count = 15,
};
/// The texts of the table and of the registry's keys hold at most this many characters with their terminator.
inline constexpr uint32_t kTextLength = 256;
} // namespace RegParam

namespace OverwriteMode {
/// What buffer extraction does when the wanted buffer has been overwritten.
enum Enum : uint32_t
{
    TakeOldest = 0,
    TakeNewestOfSlot = 1,
    Fail = 2,
    TakeLast = 3,
};
} // namespace OverwriteMode

namespace SignalLevel {
/// Electrical level of a line of the other board families.
enum Enum : uint32_t
{
    Ttl = 0,
    Rs422 = 1,
};
} // namespace SignalLevel

namespace TriggerPinType {
/// Family of a trigger line.
enum Enum : uint32_t
{
    ExternalTrigger = 0,
    Qlnk = 1,
    CameraControl = 2,
    IsoInput = 3,
    IsoOutput = 4,
    SpecialOut = 5,
    Software = 6,
};
} // namespace TriggerPinType

namespace ThirdGenTriggerSourceType {
/// Sources of the trigger map's routes.
enum Enum : uint32_t
{
    Timing = 0,
    Source1 = 1,
    PatternGenerator = 2,
    Source3 = 3,
    Source4 = 4,
    ExternalTrigger = 5,
    Qlnk = 6,
    IsoInput = 7,
    Source8 = 8,
    Source9 = 9,
};
} // namespace ThirdGenTriggerSourceType

/// A rectangle as the kernel side reads it: left, width, top, height and the derived right and bottom edges.
struct KernelRect
{
    uint32_t left = 0;
    uint32_t width = 0;
    uint32_t top = 0;
    uint32_t height = 0;
    uint32_t right = 0;
    uint32_t bottom = 0;
};

/// Memory with a known bus address, allocated for a caller by the kernel side.
struct PhysMemBlock
{
    uint32_t size = 0;
    uint32_t physicalAddress = 0;
    void* kernelAddress = nullptr;
    void* userAddress = nullptr;
};

/// One trigger of an acquisition unit, as its trigger list writes it into the trigger block.
struct TriggerConfiguration
{
    uint32_t type = 0; // TriggerPinType::Enum
    uint32_t number = 0;
    uint32_t polarity = 0;
    uint32_t unused12 = 0;
    uint32_t unused16 = 0;
    uint32_t action = 0;
    uint32_t actionParameter = 0;
    uint32_t delay = 0;
    uint32_t delayUnit = 2;
};

/// One quadrant of the destination image, filled by one tap or one group of merged taps.
struct QuadData
{
    KernelRect rect;
    uint32_t direction = 0;
    uint32_t byteOffset = 0;
    uint32_t lineOffset = 0;
    uint32_t preset = 1;
    uint32_t dataLanes = 0;
    uint32_t tapIndex = 0;

    bool IsActive() const { return rect.width != 0 && rect.height != 0; }
};

/// A trimmer line of the tap data: its rectangle and the mask bit (0 to 7) it drives.
struct TrimmerLine
{
    KernelRect rect;
    uint32_t maskBit = 0;
};

/// Where the images of one acquisition unit go.
struct ImageSpec
{
    /// The acquisition uses the caller's buffer list (attribute kAttrAcquireToSystemMemory).
    bool bufferListFlag = false;
    /// The kernel copy of the buffer list: one 32-byte element per entry.
    tMemBlockReferenceTemplate<uint8_t> bufferList;
    uint32_t bufferSize = 0;
    /// The number of receiving elements that the acquisition cycles through.
    uint32_t bufferCount = 0;
    bool loop = false;
    /// The single buffer used when bufferListFlag is clear.
    void* holdingBuffer = nullptr;
    uint32_t holdingBufferSize = 0;
    /// Buffers are assigned direct (attribute kAttrDirectBuffers).
    bool direct = false;
    /// Written to the FPGA's buffer-list register: the count of receiving elements.
    uint32_t bufferListValue = 0;
    /// Attribute kAttrImageFlag.
    bool imageFlag = false;
};

/// Where the kernel side finds what it reads of a buffer-list element in the copied list: word 0 the address of the
/// element's buffer, and the byte that says whether the acquisition writes into it.
struct BufferListElementLayout
{
    static constexpr uint32_t kSize = 32;
    static constexpr uint32_t kReceivesDataOffset = 28;
};

/// How one acquisition unit acquires: geometry, triggers and the settings of the camera interface.
struct AcquisitionData
{
    /// An array of TriggerConfiguration records, as many as the block holds whole.
    tMemBlockReferenceTemplate<TriggerConfiguration> triggers;
    uint32_t pixelsPerLine = 0;
    uint32_t lines = 0;
    uint32_t bytesPerPixel = 0;
    uint32_t horizontalDivisor = 0;
    uint32_t verticalDivisor = 0;
    /// The image counts its lines twice (two fields).
    bool twoField = false;
    uint32_t rowBytes = 0;
    /// 0 acquires frames, 1 one field, 2 the other; the polarity word where fieldModeIsPolarity is set.
    uint32_t fieldMode = 0;
    /// Which field comes first: 1 for the odd one, inverted for a field-mode camera whose list says so.
    uint32_t polarity = 0;
    bool fieldModeIsPolarity = false;
    /// Buffer waits follow the transferred count rather than the acquired one.
    bool waitsOnTransfers = false;
    /// Milliseconds.
    uint32_t frameTimeout = 0;
    QuadData quads[8];
    bool controlFlag0C = false;
    bool fastRearm = false;
    bool controlFlagC4 = false;
    bool controlFlag3F9 = false;
    bool needYChip = false;
    bool needZChip = false;
    uint32_t numCameraTaps = 0;
    uint32_t numCameraXZones = 0;
    uint32_t numCameraTapsPerXZone = 0;
    uint32_t numCameraYZones = 0;
    uint32_t numCameraTapsPerYZone = 0;
    uint32_t testImageType = 0;
    uint32_t testImageFrameBlanking = 0;
    uint32_t testImageLineBlanking = 0;
    uint32_t xZonePixelExtractor = 0;
    uint32_t yZonePixelExtractor = 0;
    uint32_t timeSlots = 0;
    uint32_t bitsPerComponent = 0;
    uint32_t numPhantomComponents = 0;
    uint32_t dvalMode = 0;
    uint32_t generalConfigField = 0;
    uint32_t tapWindowWidth = 0;
    uint32_t tapWindowHeight = 0;
    TrimmerLine trimmerLines[8];
};

/// Bits of ZavennaConfigurationData::changeMask: the fields that one configuration call applies.
namespace ZavennaChange {
enum Enum : uint32_t
{
    All = 0x1,
    Gain = 0x2,
    Brightness = 0x4,
    Exposure = 0x8,
    LightingLevel = 0x10,
    ExternalOutput0 = 0x20,
    ExternalOutput1 = 0x40,
    FramePeriod = 0x80,
    LightingMode = 0x100,
};
} // namespace ZavennaChange

/// The smart camera's own settings. changeMask names the settings that a configuration call applies.
struct ZavennaConfigurationData
{
    uint32_t changeMask = 0;
    uint32_t scanMode = 0;
    uint32_t gain = 0;
    uint32_t brightness = 0;
    uint32_t binning = 0;
    uint32_t exposureWidth = 0;
    uint32_t lightingMode = 0;
    uint32_t lightingLevel = 0;
    uint32_t lightingRampUpWidth = 0;
    uint32_t strobe5VMode = 0;
    uint32_t strobe24VMode = 0;
    uint32_t triggerDelay = 0;
};

/// The camera interface's signal settings of one acquisition unit.
struct ConfigurationData
{
    uint32_t lvalHighTrue = 0;
    uint32_t fvalHighTrue = 0;
    uint32_t dvalHighTrue = 0;
    uint32_t rearmSourceKind = 0;
    uint32_t rearmSourceLine = 0;
    uint32_t gateSourceKind = 0;
    uint32_t gateSourceLine = 0;
    uint32_t lutMode = 0;
    uint32_t binarizeUpper = 0;
    uint32_t binarizeLower = 0;
    /// An 8-byte block into which the transferred-image count is written: two words, high word first. All fields 0
    /// when the caller supplies none.
    PhysMemBlock countBlock;
    ZavennaConfigurationData zavenna;
};

/// What the loaded FPGA image fixes about one unit's camera interface: when constrained[k] is set, setting k must
/// equal value[k].
struct ThirdGenCapabilities
{
    static constexpr int kCount = 13;
    bool constrained[kCount] = {};
    uint32_t value[kCount] = {};
};

/// One device whose start-up failed, as the device table reports it.
struct FailedDeviceInfo
{
    uint32_t serialNumber = 0;
    int32_t creationStatus = 0;
};

/// The interrupt news of one device, accumulated on the kernel side and fetched by the user side.
struct UserModeInterruptInfo
{
    static constexpr int kQlnkLines = 7;
    static constexpr int kExtTrigLines = 9;
    static constexpr int kIsoInLines = 3;
    static constexpr int kIsoOutLines = 3;
    static constexpr int kAcquisitionErrorConditions = 6;

    struct AcqUnitData
    {
        uint8_t aicChanged = 0;
        uint8_t ticChanged = 0;
        uint8_t acquisitionEngineStopped = 0;
        uint8_t primaryEngineStopNotice = 0;
        uint8_t frameStart = 0;
        uint8_t primaryEngineStopped = 0;
        BufferNumber lastAcquiredBufferNumber = kNoBufferNumber;
        BufferNumber lastTransferredBufferNumber = kNoBufferNumber;
        uint8_t acquisitionError[kAcquisitionErrorConditions] = {};

        void Clear() { *this = AcqUnitData{}; }
    };

    uint8_t qlnkChanged = 0;
    uint8_t extTrigChanged = 0;
    uint8_t isoInChanged = 0;
    uint8_t isoOutChanged = 0;
    AcqUnitData acqUnit[2];
    uint32_t qlnkState = 0;
    uint32_t qlnkEdges[kQlnkLines] = {};
    uint8_t qlnkStorm[kQlnkLines] = {};
    uint32_t extTrigState = 0;
    uint32_t extTrigEdges[kExtTrigLines] = {};
    uint8_t extTrigStorm[kExtTrigLines] = {};
    uint32_t isoInState = 0;
    uint32_t isoInEdges[kIsoInLines] = {};
    uint8_t isoInStorm[kIsoInLines] = {};
    uint32_t isoOutState = 0;
    uint32_t isoOutEdges[kIsoOutLines] = {};
    uint8_t isoOutStorm[kIsoOutLines] = {};

    /// The empty record: nothing changed, no edges, both units cleared.
    void Clear() { *this = UserModeInterruptInfo{}; }
};

/// The serial settings that a unit's serial connection builds; the serial units pass it on unread.
struct SerialConfigStruct
{
    uint32_t words[4] = {};
    uint8_t flags[3] = {};
};

/// The pattern-generator program of one acquisition unit.
struct ThirdGenPGData
{
    struct Transition
    {
        uint32_t toggleMask = 0;
        uint32_t count = 0;
    };
    struct ControlLine
    {
        uint32_t sourceKind = 0; // ThirdGenTriggerSourceType::Enum
        uint32_t sourceLine = 0;
        uint32_t owner = 0;
    };

    bool continuous = false;
    uint32_t initialState = 0;
    tMemBlockReferenceTemplate<Transition> transitions;
    uint32_t startSourceKind = 0; // ThirdGenTriggerSourceType::Enum
    uint32_t startSourceLine = 0;
    uint32_t startActiveHigh = 0;
    ControlLine controlLines[4];
    uint32_t lineDivideDownFactor = 0;
};

/// The encoder command record of the third-generation devices.
struct ThirdGenEncoderControlInfo
{
    uint32_t command = 0;
    uint32_t phaseAPolarity = 0;
    uint32_t phaseBPolarity = 0;
    bool filterEnabled = false;
    uint32_t divideFactor = 0;
    uint32_t countingMode = 0;
    uint32_t scalerAcqUnit = 0;
    /// The answer of the position command.
    u64 position = 0;
};

/// Records of the temperature and of the board families that this driver does not drive. Their operations read none
/// of their fields, so they have none.
struct TemperatureInfo;
struct QTMCounterInfo;
struct QTMIntTrigInfo;
struct QTMExtTrigInfo;
struct QTMQLNKLineInfo;
struct FrontEndInfo;
struct EnableConfigurationData;
struct CameraControlData;
struct EventInfo;
struct TriggerPinInfo;
struct ConfigSamsungBoardFPGA;
struct ConfigCameraLinkFPGA;
struct PGTransition;
struct KorrinInfo;
