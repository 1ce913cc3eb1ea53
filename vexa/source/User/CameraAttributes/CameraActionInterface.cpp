/*
 * Holds interface settings together with the board type they are meant for, and applies them only
 * on a board that fits. Initialize makes that comparison before it passes the settings on; copying
 * and printing work from the same m_info.
 */
#include "vexa/source/User/CameraAttributes/CameraActionInterface.h"

#include "vexa/source/User/CameraAttributes/CameraUnitAccess.h"

#include "vexa/VexaAttributes.h"

#include <new>

CameraActionInterface::CameraActionInterface(AcqUnitAttributeOwner* unit, int32_t&) : CameraAction(unit) {}

CameraActionInterface::CameraActionInterface(AcqUnitAttributeOwner* unit, const CameraActionInterface& other)
    : CameraAction(other), m_info(other.m_info)
{
    m_unit = unit;
}

CameraAction* CameraActionInterface::Clone(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    if (vexa::Failed(status))
        return nullptr;
    // Nothrow new would not cover a bad_alloc thrown by the constructor while it copies the
    // settings, so both are caught here.
    try {
        auto* copy = new CameraActionInterface(unit, *this);
        return copy;
    } catch (const std::bad_alloc&) {
        vexa::SetError(status, kErrOutOfMemory);
        return nullptr;
    }
}

void CameraActionInterface::SetInfo(const InterfaceInfo& info)
{
    // The action keeps its own type, which the assignment would replace with that of `info`; a
    // caller that wants another type sets it separately.
    const InterfaceType type = m_info.GetType();
    m_info = info;
    m_info.SetType(type);
}

std::string CameraActionInterface::GetInterfaceTypeText() const
{
    const InterfaceType type = m_info.GetType();
    if (type.type == 0 && type.mask == 0)
        return "Digital";
    return InterfaceTypeText(type);
}

void CameraActionInterface::Print(FILE* file, uint32_t level) const
{
    PrintIndent(file, level);
    std::string type;
    try {
        type = GetInterfaceTypeText();
    } catch (const std::bad_alloc&) {
    }
    std::fprintf(file, "Action (Interface, %s) {\n", type.c_str());
    m_info.Print(file, false, level + 1);
    PrintIndent(file, level);
    std::fprintf(file, "}\n");
}

void CameraActionInterface::Initialize(int32_t& status)
{
    const uint32_t boardType = GetCameraTarget<uint32_t>(BoardAttributes(m_unit), kAttrBoardType, status);
    const InterfaceType type = m_info.GetType();
    // Bits outside the mask are ignored: type 0x1230 with mask 0xFFF0 takes board 0x1234 but not
    // 0x1244. With type and mask zero, 0 is compared with 0 and any board fits.
    if ((boardType & type.mask) != (type.type & type.mask))
        return;
    ApplyInterfaceInfo(m_info, m_unit, status);
}
