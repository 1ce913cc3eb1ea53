// The operations of the parse context that connect a camera file's content with an acquisition unit.
#include <new>

#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/CameraFile/ParseContext.h"
#include "vexa/source/User/CameraFile/UnitBinding.h"

#include "vexa/VexaAttributes.h"

using vexa::Failed;
using vexa::SetError;

namespace {

/// The header texts and the unit attributes that hold them.
constexpr uint32_t kHeaderAttributes[] = {kAttrCameraManufacturer, kAttrCameraModel, kAttrCameraFileDate};

// Reads the board type into a status of its own, so a failed read is not reported to the callers;
// they go on with whatever value BoardValue returned.
uint32_t InterfaceValueOf(VEXAAcqUnit& unit)
{
    int32_t status = 0;
    return BoardValue(unit, kAttrBoardType, status);
}

} // namespace

// The lowest matching index wins, so the order of sections matters when several masks fit one
// unit.
int32_t ParseContext::FindCompatibleInterfaceInfo(uint32_t interfaceValue) const
{
    for (uint32_t i = 0; i < GetNumInterfaceInfos(); ++i) {
        const InterfaceType type = GetInterfaceType(i);
        // Only the bits in the mask count. With type 0x8356 and mask 0xFFFF just the value 0x8356
        // matches in the low 16 bits; with mask 0 both sides are 0 and the section fits any unit.
        if ((type.mask & interfaceValue) == (type.type & type.mask))
            return static_cast<int32_t>(i);
    }
    return -1;
}

bool ParseContext::IsInterfaceSupported(VEXAAcqUnit& unit) const
{
    return FindCompatibleInterfaceInfo(InterfaceValueOf(unit)) >= 0;
}

void ParseContext::LoadConfiguration(VEXAAcqUnit& unit, int32_t& status)
{
    if (Failed(status))
        return;
    // Paired by index with kHeaderAttributes, so both arrays must keep the same order and length.
    const std::string* texts[] = {&m_manufacturer, &m_model, &m_creationDate};
    for (size_t i = 0; i < std::size(texts); ++i) {
        const KPString text(texts[i]->c_str());
        if (text.failed())
            return SetError(status, kErrOutOfMemory);
        unit.SetAttributeValue<KPString>(kHeaderAttributes[i], text, status);
    }
    // The header texts have been handed to the unit by now, so a file without a compatible section
    // still gets that far before it fails.
    const int32_t section = FindCompatibleInterfaceInfo(InterfaceValueOf(unit));
    if (section < 0)
        return SetError(status, kErrFileFormat);
    // Clearing has to come before the section is applied, or it would also drop the triggers that
    // the section brings.
    unit.ClearTriggers(status);
    m_cameraModel->ApplyInterfaceInfo(static_cast<uint32_t>(section), unit, status);
    m_cameraModel->CopyToUnit(unit, status);
}

void ParseContext::StoreConfiguration(VEXAAcqUnit& unit, int32_t& status)
{
    try {
        std::string* texts[] = {&m_manufacturer, &m_model, &m_creationDate};
        for (size_t i = 0; i < std::size(texts); ++i) {
            // A fresh status for each text keeps a failed read from stopping the others or
            // reaching the caller. A null string is stored as an empty text.
            int32_t own = 0;
            const KPString text = unit.GetAttributeValue<KPString>(kHeaderAttributes[i], own);
            if (text.failed())
                return SetError(status, kErrOutOfMemory);
            *texts[i] = text.c_str() ? text.c_str() : "";
        }
    } catch (const std::bad_alloc&) {
        return SetError(status, kErrOutOfMemory);
    }
    // A compatible section is reused at its index; otherwise one is made under the unit's own type
    // and mask. The read further down then runs in both cases, so a new section is read twice,
    // first with false and then with true.
    int32_t section = FindCompatibleInterfaceInfo(InterfaceValueOf(unit));
    if (section < 0) {
        section = ReadInterfaceInfoFromAcqUnit(unit, status);
        if (section < 0 || Failed(status))
            return;
    }
    m_cameraModel->ReadInterfaceInfo(static_cast<uint32_t>(section), unit, true, status);
    m_cameraModel->CopyFromUnit(unit, status);
}

// Removing the old section first means the new one is always last and the type does not appear
// twice. With sections A, B, C, reading B again leaves A, C, B and returns 2, so indexes a caller
// kept from before may no longer fit.
int32_t ParseContext::ReadInterfaceInfoFromAcqUnit(VEXAAcqUnit& unit, int32_t& status)
{
    int32_t own = 0;
    InterfaceType key;
    key.type = BoardValue(unit, kAttrBoardType, own);
    own = 0;
    key.mask = BoardValue(unit, kAttrInterfaceTypeMask, own);
    try {
        const int32_t existing = FindInterfaceInfoIndex(key);
        if (existing >= 0)
            m_cameraModel->RemoveInterfaceInfo(static_cast<uint32_t>(existing));
        int32_t added = 0;
        m_cameraModel->AddInterfaceInfo(key, added);
        if (Failed(added))
            return SetError(status, kErrOutOfMemory), -1;
        const uint32_t section = GetNumInterfaceInfos() - 1;
        m_cameraModel->ReadInterfaceInfo(section, unit, false, status);
        if (Failed(status)) {
            // A section that could not be filled is taken out again, so no half-read one stays in
            // the model.
            m_cameraModel->RemoveInterfaceInfo(section);
            return -1;
        }
        return static_cast<int32_t>(section);
    } catch (const std::bad_alloc&) {
        SetError(status, kErrOutOfMemory);
        return -1;
    }
}

// The status is left as it was, whether or not a section was found.
void ParseContext::RemoveInterfaceInfo(VEXAAcqUnit& unit, int32_t&)
{
    const int32_t section = FindCompatibleInterfaceInfo(InterfaceValueOf(unit));
    if (section >= 0)
        m_cameraModel->RemoveInterfaceInfo(static_cast<uint32_t>(section));
}

void ParseContext::CopyInterfaceInfo(const InterfaceType& from, const InterfaceType& to, int32_t& status)
{
    if (Failed(status))
        return;
    const int32_t source = FindInterfaceInfoIndex(from);
    // The target type must still be free, since a second section of the same type would be hidden
    // behind the first in lookups that take the first match.
    if (source < 0 || FindInterfaceInfoIndex(to) >= 0)
        return SetError(status, kErrNoInterfaceSection);
    m_cameraModel->CopyInterfaceInfo(static_cast<uint32_t>(source), to, status);
}

void ParseContext::BuildInterfaceInfo(const InterfaceType& from, const InterfaceType& to, int32_t& status)
{
    if (Failed(status))
        return;
    const int32_t source = FindInterfaceInfoIndex(from);
    // Unlike CopyInterfaceInfo, this returns with the status unchanged, so the caller cannot tell
    // from it that nothing was built.
    if (source < 0 || FindInterfaceInfoIndex(to) >= 0)
        return;
    m_cameraModel->BuildInterfaceInfo(static_cast<uint32_t>(source), from, to, status);
}

void ParseContext::Build8348ActionsFrom8356(int32_t& status)
{
    if (Failed(status))
        return;
    const InterfaceType from = CameraFileBoard::Exactly(CameraFileBoard::k8356);
    const InterfaceType to = CameraFileBoard::Exactly(CameraFileBoard::k8348);
    if (FindInterfaceInfoIndex(from) < 0 || FindInterfaceInfoIndex(to) < 0)
        return;
    m_cameraModel->BuildInterfaceActions(from, to, status);
}
