/*
 * Registers one board class in the creation table and builds its boards and their acquisition
 * units. Registration runs while the module's statics are initialised and hands over CreateVGA,
 * which accepts or declines a board by its interface type before constructing it.
 */
#include "vexa/source/User/Board/VEXABoardZavenna.h"

#include "vexa/source/User/Board/VEXAAcqUnitZavenna.h"

#include <new>

namespace {

/// The interface types of the family: 0x17x2, and the 0x95x0 products whose devices drive the outputs of a run.
constexpr uint32_t kFamilyMask = 0xFF0F;
constexpr uint32_t kVgaFamily = 0x1702;
constexpr uint32_t kSmartCameraFamily = 0x9500;

} // namespace

const uint32_t VEXABoardZavenna::supportedFPGAClassNumbers[1] = {5};
const uint32_t VEXABoardZavenna::registration =
    VEXABoard::RegisterBoardClass(VEXABoardZavenna::kInterfaceType, &VEXABoardZavenna::CreateVGA);

VEXABoardZavenna::VEXABoardZavenna(VEXADeviceHandle handle, const ConfigurationInfo& configuration, bool firstOpen,
                                   int32_t& status)
    : VEXABoardThirdGen(handle, configuration, firstOpen, status)
{}

// The accepted flag tells the two null results apart: false means another family's board, true
// with null means that memory ran out. A constructor failure shows only in status, and the object
// is still returned.
VEXABoard* VEXABoardZavenna::CreateVGA(VEXADeviceHandle handle, const ConfigurationInfo& configuration, bool& accepted,
                                       bool firstOpen, int32_t& status)
{
    // The mask drops the third hex digit from the left: 0x17F2 becomes 0x1702 and 0x9530 becomes
    // 0x9500, so both are accepted, while 0x17F3 becomes 0x1703 and is declined.
    const uint32_t family = configuration.boardIdentifier & kFamilyMask;
    if (family != kVgaFamily && family != kSmartCameraFamily) {
        accepted = false;
        return nullptr;
    }
    accepted = true;
    return new (std::nothrow) VEXABoardZavenna(handle, configuration, firstOpen, status);
}

bool VEXABoardZavenna::SupportsFPGAClassNumber(uint32_t classNumber) const
{
    return classNumber == supportedFPGAClassNumbers[0];
}

VEXAAcqUnit* VEXABoardZavenna::CreateAcqUnit(uint32_t unit, int32_t& status)
{
    if (vexa::Failed(status))
        return nullptr;
    auto* created = new (std::nothrow) VEXAAcqUnitZavenna(this, GetDeviceHandle(), unit, status);
    // A unit whose constructor failed is deleted here, so the caller never gets a half-built one;
    // deleting null does nothing.
    if (created == nullptr || vexa::Failed(status)) {
        vexa::SetError(status, kErrOutOfMemory);
        delete created;
        return nullptr;
    }
    return created;
}
