/*
 * Keeps a current and a default text beside a list of named values, each an action list, and runs
 * the actions of the values whose name matches the current text. Initialize and ConfigureBoard run
 * the attribute's own actions first and then those of the matching values, while the interface
 * methods go through the values whatever the current text is. The attribute owns its values and
 * deletes them. Printing comes in two halves that share the level: PrintHeader opens the block,
 * PrintFooter closes it, and what is printed in between lands inside.
 */
#include "vexa/source/User/CameraAttributes/CameraAttributeString.h"

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/CameraFile/CameraFileText.h"

#include "vexa/VexaStatus.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Null counts as empty text. When the temporary copy fails, the target keeps its former text.
void CopyName(KPString& target, const char* name)
{
    KPString next(name != nullptr ? name : "");
    if (!next.failed())
        target = next;
}

} // namespace

CameraAttributeString::CameraAttributeString(AcqUnitAttributeOwner* unit, const char* name, int32_t& status)
    : CameraAttribute(unit, name, status), m_current(""), m_default("")
{
    m_valuesLock.Open(status);
}

CameraAttributeString::CameraAttributeString(AcqUnitAttributeOwner* unit, const CameraAttributeString& other,
                                             int32_t& status)
    : CameraAttribute(unit, other, status), m_current(other.m_current), m_default(other.m_default)
{
    // The copy opens a lock of its own; AddValue below takes it for each copied value.
    m_valuesLock.Open(status);
    if (m_current.failed() || m_default.failed()) {
        vexa::SetError(status, kErrOutOfMemory);
        return;
    }
    // Clone already holds the source's attribute lock here, so the locks are taken in the order
    // attribute, then values.
    SyncLock hold(other.m_valuesLock);
    for (const CameraActionList* value : other.m_values) {
        if (vexa::Failed(status))
            break;
        CameraActionList* copy = value->Clone(unit, status);
        if (copy == nullptr)
            break;
        AddValue(copy, status);
        // AddValue takes ownership only when it succeeds. After a failure the copy is in no list,
        // and nothing else would free it.
        if (vexa::Failed(status))
            delete copy;
    }
    if (!vexa::Failed(status))
        return;
    for (CameraActionList* made : m_values)
        delete made;
    // The destructor walks this list too, so pointers left in it would be deleted a second time.
    m_values.clear();
}

CameraAttributeString::~CameraAttributeString()
{
    for (CameraActionList* value : m_values)
        delete value;
}

CameraAttributeString* CameraAttributeString::Clone(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    SyncLock hold(m_lock);
    return vexa::MakeWhole(status, [&] { return new (std::nothrow) CameraAttributeString(unit, *this, status); });
}

void CameraAttributeString::GetCurrent(KPString& out, int32_t& status) const
{
    out = m_current;
    if (out.failed())
        vexa::SetError(status, kErrOutOfMemory);
}

void CameraAttributeString::GetDefault(KPString& out, int32_t& status) const
{
    out = m_default;
    if (out.failed())
        vexa::SetError(status, kErrOutOfMemory);
}

void CameraAttributeString::GetCurrent(char* buffer, uint32_t size) const
{
    if (buffer == nullptr || size == 0)
        return;
    // Zeroing the buffer and copying at most size - 1 characters guarantees a terminator: "Mono8"
    // into 4 bytes gives "Mon".
    std::memset(buffer, 0, size);
    std::strncpy(buffer, TextOf(m_current), size - 1);
}

void CameraAttributeString::SetCurrent(const char* name, int32_t&)
{
    CopyName(m_current, name);
}

void CameraAttributeString::SetDefault(const char* name, int32_t&)
{
    CopyName(m_default, name);
}

uint32_t CameraAttributeString::GetNumValues() const
{
    SyncLock hold(m_valuesLock);
    return static_cast<uint32_t>(m_values.size());
}

// The array must have room for every value. GetNumValues takes the lock separately, so the list
// must not grow between the two calls.
void CameraAttributeString::GetValueIds(uint32_t* ids) const
{
    SyncLock hold(m_valuesLock);
    for (size_t i = 0; i < m_values.size(); ++i)
        ids[i] = m_values[i]->GetId();
}

// The pointer still belongs to the attribute and is valid until DeleteValue or the destructor
// frees the value. An index past the end gives null.
CameraActionList* CameraAttributeString::GetValue(uint32_t index) const
{
    SyncLock hold(m_valuesLock);
    return index < m_values.size() ? m_values[index] : nullptr;
}

// Returns the new value's id, or 0 on failure, in which case no value is added.
uint32_t CameraAttributeString::CreateValue(const char* name, int32_t& status)
{
    if (vexa::Failed(status))
        return 0;
    auto* value = new (std::nothrow) CameraActionList(m_unit, name, status);
    if (value == nullptr || vexa::Failed(status)) {
        delete value;
        vexa::SetError(status, kErrOutOfMemory);
        return 0;
    }
    AddValue(value, status);
    if (vexa::Failed(status)) {
        delete value;
        return 0;
    }
    return value->GetId();
}

// With a failed status or a null value nothing is added, and the caller still owns the value.
void CameraAttributeString::AddValue(CameraActionList* value, int32_t& status)
{
    if (vexa::Failed(status) || value == nullptr)
        return;
    SyncLock hold(m_valuesLock);
    try {
        m_values.push_back(value);
    } catch (const std::bad_alloc&) {
        // The exception becomes a status code here, since callers such as CreateValue look only at
        // status.
        vexa::SetError(status, kErrOutOfMemory);
    }
}

void CameraAttributeString::DeleteValue(uint32_t id)
{
    SyncLock hold(m_valuesLock);
    auto found = std::find_if(m_values.begin(), m_values.end(),
                              [id](const CameraActionList* value) { return value->GetId() == id; });
    if (found == m_values.end())
        return;
    // The list holds plain pointers, so erasing the entry would not free the value. An unknown id
    // changes nothing.
    delete *found;
    m_values.erase(found);
}

CameraActionList* CameraAttributeString::FindActionListFromId(uint32_t id) const
{
    SyncLock hold(m_valuesLock);
    for (CameraActionList* value : m_values)
        if (value->GetId() == id)
            return value;
    return nullptr;
}

void CameraAttributeString::PrintHeader(FILE* file, uint32_t& level) const
{
    const uint32_t at = level;
    PrintIndent(file, at);
    PrintTextStatement(file, "Attribute", GetName());
    std::fprintf(file, " {\n");
    PrintIndent(file, at + 1);
    std::fprintf(file, "Value (List) {\n");
    // A level of 1 becomes 3, so the content printed next is indented inside both open braces.
    level = at + 2;
}

void CameraAttributeString::PrintFooter(FILE* file, uint32_t& level) const
{
    SyncLock hold(m_lock);
    // Expects the level as PrintHeader raised it: from 3 the braces close at 2 and 1, and 1 is
    // handed back. The level is unsigned, so a value below 2 would wrap around.
    const uint32_t inner = level;
    PrintActions(file, inner);
    PrintIndent(file, inner);
    PrintTextStatement(file, "Default", TextOf(m_default));
    std::fprintf(file, "\n");
    PrintIndent(file, inner);
    PrintTextStatement(file, "Current", TextOf(m_current));
    std::fprintf(file, "\n");
    PrintIndent(file, inner - 1);
    std::fprintf(file, "}\n");
    PrintIndent(file, inner - 2);
    std::fprintf(file, "}\n");
    level = inner - 2;
}

// An empty current text selects no value. The loop does not stop at the first match, so values
// sharing a name all run, in list order.
void CameraAttributeString::ApplyToCurrentValue(void (CameraActionList::*step)(int32_t&), int32_t& status)
{
    if (m_current.empty())
        return;
    SyncLock hold(m_valuesLock);
    for (CameraActionList* value : m_values)
        if (SameCameraName(value->GetName(), TextOf(m_current)))
            (value->*step)(status);
}

// One value that cannot support the interface is enough to refuse it for the whole attribute, even
// if that value is not current.
bool CameraAttributeString::CanInterfaceSupportBeBuilt(const InterfaceType& from, const InterfaceType& to,
                                                       const std::vector<AttributeKey>& keys)
{
    if (!CameraActionList::CanInterfaceSupportBeBuilt(from, to, keys))
        return false;
    for (CameraActionList* value : m_values)
        if (!value->CanInterfaceSupportBeBuilt(from, to, keys))
            return false;
    return true;
}

void CameraAttributeString::BuildInterface(const InterfaceType& from, const InterfaceType& to,
                                           const std::vector<AttributeKey>& keys, int32_t& status)
{
    // The qualified name runs the base version for the attribute's own actions; without it the
    // method would call itself. After the first error the remaining values are skipped.
    CameraActionList::BuildInterface(from, to, keys, status);
    for (CameraActionList* value : m_values)
        if (!vexa::Failed(status))
            value->BuildInterface(from, to, keys, status);
}

void CameraAttributeString::CleanupInterfaceActions(const InterfaceInfo* const* infos, uint32_t count, int32_t& status)
{
    CameraActionList::CleanupInterfaceActions(infos, count, status);
    for (CameraActionList* value : m_values)
        if (!vexa::Failed(status))
            value->CleanupInterfaceActions(infos, count, status);
}

void CameraAttributeString::Initialize(int32_t& status)
{
    CameraActionList::Initialize(status);
    ApplyToCurrentValue(&CameraActionList::Initialize, status);
}

void CameraAttributeString::ConfigureBoard(int32_t& status)
{
    // With values "A" and "B" and current text "A", the attribute's own actions run, then those of
    // "A"; "B" is left alone.
    CameraActionList::ConfigureBoard(status);
    ApplyToCurrentValue(&CameraActionList::ConfigureBoard, status);
}
