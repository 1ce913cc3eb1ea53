/*
 * Routes internal signals, input lines and the scaled encoder to output lines of a
 * third-generation board. The list looks up a drive by its destination; for a new destination it
 * clones its prototype, lets the clone program the line and stores it only on success. The drive
 * translates the source code into a trigger map route and passes it to the kernel with its owner
 * token. Deleting a drive is what releases its line, so the removal methods of the list only have
 * to unlink and delete.
 */
#include "vexa/source/User/TriggerDrive/TriggerDrive.h"

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Board/EncoderManager.h"
#include "vexa/source/User/TriggerDrive/MapAttributes.h"

#include "vexa/source/Kernel/KernelCall.h"

#include "vexa/VexaAttributes.h"

#include <algorithm>
#include <new>

namespace {

/// Where a drive source comes from on the trigger map.
struct RouteSource
{
    ThirdGenTriggerSourceType::Enum type = ThirdGenTriggerSourceType::Timing;
    uint32_t number = 0;
    bool invert = false;
};

constexpr ThirdGenTriggerSourceType::Enum kScaledEncoderSource = ThirdGenTriggerSourceType::Source9;

// The flag marks codes that already mean the inverted signal. With ActiveLow, kAcquiring gives an
// inverted route, while kAcquiringInverted gives a plain one because the two inversions cancel
// out; with ActiveHigh it is the other way round.
constexpr InternalSignalCode internalSources[] = {
    {DriveSource::kAcquiring, InternalSignal::kAcquiring, false},
    {DriveSource::kAcquiringInverted, InternalSignal::kAcquiring, true},
    {DriveSource::kLevel, InternalSignal::kLevel, false},
    {DriveSource::kLevelInverted, InternalSignal::kLevel, true},
    {DriveSource::kTransferPending, InternalSignal::kTransferPending, false},
    {DriveSource::kDelayedTrigger, InternalSignal::kDelayedTrigger, false},
    {DriveSource::kFrameActive, InternalSignal::kFrameActive, false},
    {DriveSource::kFrameActiveInverted, InternalSignal::kFrameActive, true},
};

// A run of consecutive source codes, one per line: code base + n selects line n, for n below
// count.
struct RoutedLines
{
    uint32_t base;
    uint32_t count;
    ThirdGenTriggerSourceType::Enum type;
};

constexpr RoutedLines routedLines[] = {
    {DriveSource::kExternalLineBase, DriveSource::kExternalLines, ThirdGenTriggerSourceType::ExternalTrigger},
    {DriveSource::kQlnkLineBase, DriveSource::kQlnkLines, ThirdGenTriggerSourceType::Qlnk},
    {DriveSource::kIsoInputBase, DriveSource::kIsoInputs, ThirdGenTriggerSourceType::IsoInput},
};

/// False for a code that selects no source.
bool ConvertSource(uint32_t source, uint32_t unit, Polarity::Enum polarity, RouteSource& route)
{
    const bool invert = polarity == Polarity::ActiveLow;
    if (const InternalSignalCode* row = FindInternalSignalCode(internalSources, source)) {
        route = {ThirdGenTriggerSourceType::Timing, row->signal, row->Inverts(polarity)};
        return true;
    }
    if (source == DriveSource::kScaledEncoder) {
        // The encoder source is numbered by unit: 0 for unit 0, and 1 for every other unit.
        route = {kScaledEncoderSource, unit == 0 ? 0u : 1u, invert};
        return true;
    }
    for (const RoutedLines& lines : routedLines) {
        // The subtraction is unsigned, so one comparison checks both ends of the range: a code one
        // below the base wraps to 4294967295 and fails the test just as a code past the last line
        // does.
        if (source - lines.base < lines.count) {
            route = {lines.type, source - lines.base, invert};
            return true;
        }
    }
    return false;
}

// Isolated inputs exist as pins but cannot be outputs, so a valid pin number alone is not enough
// for a destination.
bool IsDrivableDestination(TriggerPinType::Enum type)
{
    return type == TriggerPinType::ExternalTrigger || type == TriggerPinType::Qlnk || type == TriggerPinType::IsoOutput;
}

} // namespace

// Gives the line back if the last programming succeeded. It is relinquished without clearing only
// when that was requested and the board supports it; otherwise the route is switched off by a
// drive call with its enable argument false. Errors stay in a local status, since a destructor has
// no caller to report them to.
TriggerDriveThirdGen::~TriggerDriveThirdGen()
{
    if (!m_isDriving)
        return;
    int32_t own = 0;
    const auto type = static_cast<TriggerPinType::Enum>(m_destinationType);
    if (m_relinquishOnly && m_canRelinquish)
        Kernel::ThirdGenRelinquishTriggerNoClear(m_device, m_unitNumber, type, m_destinationNumber, own);
    else
        Kernel::ThirdGenDriveTrigger(m_device, m_unitNumber, type, m_destinationNumber, false,
                                     ThirdGenTriggerSourceType::Timing, 0, false, false, 0, own);
}

TriggerDrive* TriggerDriveThirdGen::Clone(int32_t& status) const
{
    if (vexa::Failed(status))
        return nullptr;
    // The copy takes over m_isDriving and the owner token too, so the object cloned should be an
    // idle one; a copy of a running drive would release that drive's line when destroyed.
    auto* copy = new (std::nothrow) TriggerDriveThirdGen(*this);
    if (copy == nullptr)
        vexa::SetError(status, kErrOutOfMemory);
    return copy;
}

void TriggerDriveThirdGen::Drive(uint32_t unit, TriggerPinType::Enum destinationType, uint32_t destinationNumber,
                                 uint32_t source, Polarity::Enum polarity, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    if (!m_board->IsPinValid(destinationType, destinationNumber) || !IsDrivableDestination(destinationType))
        return vexa::SetError(status, kErrBadTriggerLine);

    RouteSource route;
    if (!ConvertSource(source, unit, polarity, route))
        return vexa::SetError(status, kErrBadDriveSource);
    // The encoder has to exist on the board and be reserved for this unit before its signal is
    // routed; a failure here leaves the drive's fields and its present route untouched.
    if (source == DriveSource::kScaledEncoder) {
        EncoderManager* encoder = m_board->GetEncoderManager();
        if (encoder == nullptr || !encoder->IsEncoderAvailable(unit))
            return vexa::SetError(status, kErrEncoderUnavailable);
        encoder->Reserve(unit, status);
        if (vexa::Failed(status))
            return;
    }

    // Kept for the destructor, which has no status to report a failed attribute read.
    m_canRelinquish = ReadMapAttribute<uint32_t>(m_board->GetAttributeMap(), kAttrRelinquishWithoutClear, status) != 0;

    // With source and destination unchanged, at most the polarity differs. An equal polarity needs
    // no kernel call; a different one is first tried as an update of the existing route.
    if (m_isDriving && m_source == source && m_destinationType == destinationType &&
        m_destinationNumber == destinationNumber) {
        if (m_polarity == polarity)
            return;
        // A local status keeps a refused update from the caller: control then falls through to the
        // full programming below, and only that result is reported.
        int32_t own = 0;
        Kernel::ThirdGenDriveTrigger(m_device, unit, destinationType, destinationNumber, true, route.type, route.number,
                                     route.invert, true, m_ownerToken, own);
        if (!vexa::Failed(own)) {
            m_polarity = polarity;
            return;
        }
    }

    m_source = source;
    m_polarity = polarity;
    m_unitNumber = unit;
    m_destinationType = destinationType;
    m_destinationNumber = destinationNumber;
    // The drive programs with its own token, so it can re-route or re-polarise its line; a new drive has token 0.
    m_ownerToken = Kernel::ThirdGenDriveTrigger(m_device, unit, destinationType, destinationNumber, true, route.type,
                                                route.number, route.invert, true, m_ownerToken, status);
    // Decides whether the destructor will make a kernel call for this drive.
    m_isDriving = !vexa::Failed(status);
}

// Takes ownership of the prototype, and the destructor deletes it. A null prototype is reported as
// out of memory, so the caller can pass the result of a failed allocation straight in.
TriggerDriveList::TriggerDriveList(TriggerDrive* prototype, int32_t& status) : m_prototype(prototype)
{
    if (prototype == nullptr)
        vexa::SetError(status, kErrOutOfMemory);
    else if (!vexa::Failed(status))
        m_lock.Open(status);
}

TriggerDriveList::~TriggerDriveList()
{
    // The drives go first because RemoveAll takes the lock that is closed next.
    int32_t own = 0;
    RemoveAll(own);
    m_lock.Close();
    delete m_prototype;
}

void TriggerDriveList::Drive(uint32_t unit, TriggerPinType::Enum destinationType, uint32_t destinationNumber,
                             uint32_t source, Polarity::Enum polarity, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    // Held from the lookup to the insertion, so that two callers cannot both add a drive for the
    // same destination.
    SyncLock guard(m_lock);
    const auto found = FindDrive(destinationType, destinationNumber);
    // A destination has one drive, which is re-routed in place and stays in the list even when
    // that fails.
    if (found != m_drives.end())
        return (*found)->Drive(unit, destinationType, destinationNumber, source, polarity, status);

    TriggerDrive* drive = m_prototype->Clone(status);
    if (drive != nullptr)
        drive->Drive(unit, destinationType, destinationNumber, source, polarity, status);
    if (drive != nullptr && !vexa::Failed(status)) {
        try {
            m_drives.push_back(drive);
            return;
        } catch (const std::bad_alloc&) {
        }
    }
    // Reached when cloning, programming or growing the list failed. An error already in the status
    // is kept, so out of memory is reported only for the failed push_back. Deleting the drive also
    // releases a line it had already programmed.
    vexa::SetError(status, kErrOutOfMemory);
    delete drive;
}

void TriggerDriveList::RemoveDrive(TriggerPinType::Enum destinationType, uint32_t destinationNumber, int32_t&)
{
    SyncLock guard(m_lock);
    const auto found = FindDrive(destinationType, destinationNumber);
    if (found == m_drives.end())
        return;
    TriggerDrive* removed = *found;
    m_drives.erase(found);
    delete removed;
}

void TriggerDriveList::RemoveDrives(uint32_t unit, bool relinquishOnly, int32_t&)
{
    SyncLock guard(m_lock);
    std::erase_if(m_drives, [&](TriggerDrive* drive) {
        if (drive->GetUnitNumber() != unit)
            return false;
        // Must come before the delete, because the destructor reads the flag to choose how the
        // line is released.
        drive->SetRelinquishOnly(relinquishOnly);
        delete drive;
        return true;
    });
}

void TriggerDriveList::RemoveAll(int32_t& status)
{
    SyncLock guard(m_lock);
    while (!m_drives.empty()) {
        const TriggerDrive* first = m_drives.front();
        // RemoveDrive takes the lock again on the same thread, so the lock has to be recursive.
        // Its search starts at the front and finds this very drive, so each pass shortens the list
        // and the loop ends.
        RemoveDrive(static_cast<TriggerPinType::Enum>(first->GetDestinationType()), first->GetDestinationNum(), status);
    }
}

void TriggerDriveList::NotifyAcquisitionStarted()
{
    // Held for the whole loop, because the removal methods delete drives under the same lock.
    SyncLock guard(m_lock);
    for (TriggerDrive* drive : m_drives)
        drive->AcquisitionStarted();
}

void TriggerDriveList::NotifyAcquisitionStopped()
{
    SyncLock guard(m_lock);
    for (TriggerDrive* drive : m_drives)
        drive->AcquisitionStopped();
}

uint32_t TriggerDriveList::Count() const
{
    SyncLock guard(m_lock);
    return static_cast<uint32_t>(m_drives.size());
}

// Takes no lock itself: the caller holds it for as long as it uses the iterator, which an
// insertion or removal can invalidate.
std::vector<TriggerDrive*>::const_iterator TriggerDriveList::FindDrive(TriggerPinType::Enum destinationType,
                                                                       uint32_t destinationNumber) const
{
    return std::find_if(m_drives.begin(), m_drives.end(), [&](const TriggerDrive* drive) {
        return drive->GetDestinationType() == destinationType && drive->GetDestinationNum() == destinationNumber;
    });
}

// The list keeps ownership, and the lock is released on return, so the pointer is good only until
// that drive is removed.
const TriggerDrive* TriggerDriveList::Find(TriggerPinType::Enum destinationType, uint32_t destinationNumber) const
{
    SyncLock guard(m_lock);
    const auto found = FindDrive(destinationType, destinationNumber);
    return found == m_drives.end() ? nullptr : *found;
}
