// Trigger drives: an output line of the board made to carry a signal the application chooses (a status signal of a
// unit, its scaled encoder output, or another trigger input routed through), and the board's list of them, at most
// one per line.
#pragma once

#include "vexa/source/User/Buffer/SyncLock.h"
#include "vexa/source/User/TriggerDrive/SignalTypes.h"
#include "vexa/source/User/TriggerDrive/TriggerHosts.h"

#include <cstdint>
#include <vector>

/// The signals a drive can put on its line.
namespace DriveSource {
inline constexpr uint32_t kAcquiring = 1;
inline constexpr uint32_t kAcquiringInverted = 2;
inline constexpr uint32_t kLevel = 4;
inline constexpr uint32_t kLevelInverted = 5;
inline constexpr uint32_t kTransferPending = 6;
inline constexpr uint32_t kDelayedTrigger = 7;
inline constexpr uint32_t kFrameActive = 8;
inline constexpr uint32_t kFrameActiveInverted = 9;
inline constexpr uint32_t kScaledEncoder = 10;
/// Routing a trigger input through: the base plus the line number.
inline constexpr uint32_t kExternalLineBase = 0xB400;
inline constexpr uint32_t kQlnkLineBase = 0xBB00;
inline constexpr uint32_t kIsoInputBase = 0xBC00;
inline constexpr uint32_t kExternalLines = 9;
inline constexpr uint32_t kQlnkLines = 7;
inline constexpr uint32_t kIsoInputs = 3;
} // namespace DriveSource

class TriggerDrive
{
public:
    explicit TriggerDrive(VEXADeviceHandle device) : m_device(device) {}
    virtual ~TriggerDrive() = default;

    /// A copy with every field, or null (at once with an error held; 0xBFF60003 when memory is short).
    virtual TriggerDrive* Clone(int32_t& status) const = 0;
    virtual void Drive(uint32_t unit, TriggerPinType::Enum destinationType, uint32_t destinationNumber, uint32_t source,
                       Polarity::Enum polarity, int32_t& status) = 0;
    virtual void AcquisitionStarted() = 0;
    virtual void AcquisitionStopped() = 0;

    uint32_t GetDestinationType() const { return m_destinationType; }
    uint32_t GetDestinationNum() const { return m_destinationNumber; }
    uint32_t GetUnitNumber() const { return m_unitNumber; }
    uint32_t GetSource() const { return m_source; }
    uint32_t GetPolarity() const { return m_polarity; }
    /// Set before the drive is deleted: give the line up without clearing it, where the board allows that.
    void SetRelinquishOnly(bool relinquishOnly) { m_relinquishOnly = relinquishOnly; }

protected:
    TriggerDrive(const TriggerDrive&) = default;
    TriggerDrive& operator=(const TriggerDrive&) = delete;

    VEXADeviceHandle m_device;
    uint32_t m_unitNumber = 0;
    uint32_t m_destinationType = TriggerPinType::ExternalTrigger;
    uint32_t m_destinationNumber = 0;
    uint32_t m_source = 0;
    uint32_t m_polarity = Polarity::ActiveHigh;
    bool m_relinquishOnly = false;
};

class TriggerDriveThirdGen : public TriggerDrive
{
public:
    TriggerDriveThirdGen(TriggerBoardHost* board, VEXADeviceHandle device) : TriggerDrive(device), m_board(board) {}
    /// A driving line is released with a status of its own: relinquished, or cleared.
    ~TriggerDriveThirdGen() override;

    TriggerDrive* Clone(int32_t& status) const override;
    void Drive(uint32_t unit, TriggerPinType::Enum destinationType, uint32_t destinationNumber, uint32_t source,
               Polarity::Enum polarity, int32_t& status) override;
    void AcquisitionStarted() override {}
    void AcquisitionStopped() override {}

    bool IsDriving() const { return m_isDriving; }

protected:
    TriggerDriveThirdGen(const TriggerDriveThirdGen&) = default;

private:
    TriggerBoardHost* m_board;
    bool m_isDriving = false;
    uint32_t m_ownerToken = 0;
    bool m_canRelinquish = false;
};

class TriggerDriveList
{
public:
    /// Owns the prototype from here on. A null prototype gives 0xBFF60003 (an error already held stays).
    TriggerDriveList(TriggerDrive* prototype, int32_t& status);
    ~TriggerDriveList();
    TriggerDriveList(const TriggerDriveList&) = delete;
    TriggerDriveList& operator=(const TriggerDriveList&) = delete;

    /// Drives the line through its drive, or through a new clone of the prototype that is kept only when it
    /// succeeded.
    void Drive(uint32_t unit, TriggerPinType::Enum destinationType, uint32_t destinationNumber, uint32_t source,
               Polarity::Enum polarity, int32_t& status);
    /// Deletes the line's drive, which releases the line. The status is not touched.
    void RemoveDrive(TriggerPinType::Enum destinationType, uint32_t destinationNumber, int32_t& status);
    /// Deletes every drive of the unit, relinquishing its line or clearing it; the others keep their order.
    void RemoveDrives(uint32_t unit, bool relinquishOnly, int32_t& status);
    void RemoveAll(int32_t& status);
    void NotifyAcquisitionStarted();
    void NotifyAcquisitionStopped();

    uint32_t Count() const;
    /// The drive of a line, or null; for looking, not for keeping.
    const TriggerDrive* Find(TriggerPinType::Enum destinationType, uint32_t destinationNumber) const;

private:
    /// The first drive of the line; the caller holds the lock.
    std::vector<TriggerDrive*>::const_iterator FindDrive(TriggerPinType::Enum destinationType,
                                                         uint32_t destinationNumber) const;

    TriggerDrive* m_prototype;
    std::vector<TriggerDrive*> m_drives;
    PlatformLock m_lock;
};
