// Pulses: a single pulse or pulse train that a pulse generator of the board puts on an output line after an optional
// trigger. A pulse is created once, known to callers by a public id, and started on acquisition units; each unit it
// runs on holds one of its board's generators through a per-unit implementation. Every pulse of the process is in
// one registry.
#pragma once

#include "vexa/source/User/Buffer/SyncLock.h"
#include "vexa/source/User/TriggerDrive/SignalTypes.h"
#include "vexa/source/User/TriggerDrive/TriggerHosts.h"

#include <cstdint>
#include <vector>

/// A caller's description of a pulse. The polarities are internal ones (1 as the signal is).
struct PulseConfig
{
    uint32_t timebase = 0;
    uint32_t delay = 0;
    uint32_t width = 0;
    uint32_t triggerType = 0; // SignalType::Enum
    uint32_t triggerNumber = 0;
    uint32_t triggerPolarity = 0;
    uint32_t outputType = 0; // SignalType::Enum
    uint32_t outputNumber = 0;
    uint32_t outputPolarity = 0;
    uint32_t mode = 0;
};

/// The acquisition status signals a pulse can be triggered by (trigger signal type 4).
namespace PulseStatusTrigger {
inline constexpr uint32_t kAcquisitionDone = kImgAcquisitionDone;
inline constexpr uint32_t kFrameStart = kImgFrameStart;
inline constexpr uint32_t kFrameDone = kImgFrameDone;
inline constexpr uint32_t kAcquisitionInProgress = kImgAcquisitionInProgress;
inline constexpr uint32_t kLevel = 16;
inline constexpr uint32_t kTransferPending = 18;
inline constexpr uint32_t kDelayedTrigger = 19;
} // namespace PulseStatusTrigger

/// The pulse timebases a pulse accepts, and those a third-generation generator runs.
inline constexpr uint32_t kFirstPulseTimebase = 1;
inline constexpr uint32_t kLastPulseTimebase = 4;
inline constexpr uint32_t kFirstPulseMode = 1;
inline constexpr uint32_t kLastPulseMode = 3;

/// The clocks of the pulse timebases, and the most ticks a pulse count holds.
inline constexpr double kPulseTicksPerSecond50MHz = 50000000.0;
inline constexpr double kPulseTicksPerSecond100kHz = 100000.0;
inline constexpr double kPulseTickLimit = 4294967294.0;

/// Seconds to ticks: timebase 2 when both counts fit, else timebase 3. The status is replaced by each error:
/// 0xBFF6009D for a null output, 0xBFF60142 for a negative or NaN delay, 0xBFF6013F for a negative or NaN width,
/// 0xBFF6004B when a count does not fit either timebase (the timebase then already holds 3, the counts are not
/// written).
void ConvertPulseTiming(double delay, double width, uint32_t* delayTicks, uint32_t* widthTicks, uint32_t* timebase,
                        int32_t* status);

/// One pulse running on one acquisition unit.
class PulseImp
{
public:
    PulseImp(TriggerUnitHost* unit, VEXADeviceHandle device) : m_acqUnit(unit), m_device(device) {}
    virtual ~PulseImp() = default;
    PulseImp(const PulseImp&) = delete;
    PulseImp& operator=(const PulseImp&) = delete;

    virtual void NotifyAcqUnitIsRunning(int32_t&) {}
    virtual void NotifyAcqUnitIsStopped(int32_t&) {}

    TriggerUnitHost* GetAcqUnit() const { return m_acqUnit; }

protected:
    TriggerUnitHost* m_acqUnit;
    VEXADeviceHandle m_device;
};

/// A pulse on one pulse generator of a third-generation board: programmed and started when constructed, stopped and
/// its generator freed when destroyed.
class ThirdGenPulseImp : public PulseImp
{
public:
    ThirdGenPulseImp(TriggerUnitHost* unit, VEXADeviceHandle device, const PulseConfig& config, uint32_t pulseNumber,
                     int32_t& status);
    ~ThirdGenPulseImp() override;

    uint32_t GetPulseNumber() const { return m_pulseNumber; }

private:
    uint32_t m_pulseNumber;
    PulseConfig m_config;
    ThirdGenTriggerSourceType::Enum m_triggerSourceType = ThirdGenTriggerSourceType::Timing;
    uint32_t m_triggerSourceNumber = 0;
    bool m_triggerInvert = false;
    bool m_modeIs1 = false;
    bool m_modeIs3 = false;
};

class Pulse
{
public:
    /// A new pulse, checked and registered: its public id, or 0 with the error in the status. Nothing with an error
    /// held.
    static uint32_t Create(const PulseConfig& config, int32_t& status);

    /// Drops one reference and gives the new count; the last one destroys the pulse.
    uint32_t Release();
    void AddRef();
    uint32_t GetPublicId() const { return m_publicId; }
    const PulseConfig& GetConfig() const { return m_config; }

    /// Starts the pulse on the unit, once per unit, on a pulse generator of the unit's board.
    void Start(TriggerUnitHost* unit, int32_t& status);
    /// Stops the pulse on every unit it runs on; true when a stop left it running nowhere.
    bool Stop(int32_t& status);
    /// True when the pulse then runs on no unit; false when it did not run on this one.
    bool StopOnUnit(TriggerUnitHost* unit, int32_t& status);
    void NotifyAcqUnitIsRunning(TriggerUnitHost* unit, int32_t& status);
    void NotifyAcqUnitIsStopped(TriggerUnitHost* unit, int32_t& status);
    /// The pulse handle of an older driver generation, made on first use; 0 when there is none, as on this platform.
    uint32_t CreateThroughOldDriver();

    /// Set by the host variant of the start: the pulse goes when the unit it runs on is torn down.
    void SetDisposeWithUnit(bool dispose) { m_disposeWithUnit = dispose; }
    bool GetDisposeWithUnit() const { return m_disposeWithUnit; }
    /// The number of units the pulse runs on.
    uint32_t RunningUnitCount() const;

private:
    explicit Pulse(const PulseConfig& config);
    ~Pulse();
    Pulse(const Pulse&) = delete;
    Pulse& operator=(const Pulse&) = delete;

    /// The checks of creation, each keeping an error already held.
    void CheckConfiguration(int32_t& status) const;

    PulseConfig m_config;
    uint32_t m_refCount = 0;
    uint32_t m_publicId;
    uint32_t m_legacyHandle = 0;
    std::vector<PulseImp*> m_imps;
    PlatformLock m_lock;
    bool m_disposeWithUnit = false;
};

/// Pulse ids start after this value and step by kPulseIdStep.
inline constexpr uint32_t kPulseIdStart = 0x81087F13;
inline constexpr uint32_t kPulseIdStep = 5576;

template <typename T>
class ModuleWide;

/// The registry of every pulse of the process. Lock order: the registry before a pulse.
class PulseList
{
public:
    /// The one registry: built before the module's first event, destroyed after its last.
    static PulseList& Instance();
    static void Build();
    static void Destroy();

    /// With one reference added for the caller, or null.
    static Pulse* Find(uint32_t publicId);

    /// Adds the registry's reference; false when the registry cannot grow.
    bool Add(Pulse* pulse);
    /// Releases the registry's reference; a pulse that is not registered is left alone.
    void Remove(Pulse* pulse);
    Pulse* FindPulse(uint32_t publicId);
    void NotifyAcqUnitIsRunning(TriggerUnitHost* unit, int32_t& status);
    void NotifyAcqUnitIsStopped(TriggerUnitHost* unit, int32_t& status);
    /// Stops every pulse on the unit and removes those marked to go with it that now run nowhere.
    void DisposePulsesOfAcqUnit(TriggerUnitHost* unit, int32_t& status);
    /// Releases every pulse, as at unload.
    void RemoveAll();
    uint32_t Count() const;

    PulseList(const PulseList&) = delete;
    PulseList& operator=(const PulseList&) = delete;

private:
    friend class ModuleWide<PulseList>;
    PulseList();
    ~PulseList();

    /// Passes a notification to every pulse with a status of its own, merged into `status`.
    void Notify(void (Pulse::*notification)(TriggerUnitHost*, int32_t&), TriggerUnitHost* unit, int32_t& status);

    PlatformLock m_lock;
    std::vector<Pulse*> m_pulses;
};
