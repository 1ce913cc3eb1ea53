#include "vexa/source/User/CameraAttributes/CameraAttributeList.h"

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Attributes/AcqUnitAttributeOwner.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeNumeric.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeString.h"

#include "vexa/VexaStatus.h"

#include <algorithm>
#include <cstring>
#include <new>

CameraAttributeList::CameraAttributeList(AcqUnitAttributeOwner* unit, int32_t& status) : m_unit(unit)
{
    m_lock.Open(status);
}

CameraAttributeList::~CameraAttributeList()
{
    Clear();
}

void CameraAttributeList::Clear()
{
    SyncLock hold(m_lock);
    m_roots.clear();
    m_nodes.clear();
}

template <typename Kind>
static uint32_t CreateAttribute(CameraAttributeList& list, AcqUnitAttributeOwner* unit, const char* name,
                                int32_t& status)
{
    if (vexa::Failed(status))
        return 0;
    auto* attribute = new (std::nothrow) Kind(unit, name, status);
    if (attribute == nullptr || vexa::Failed(status)) {
        delete attribute;
        vexa::SetError(status, kErrOutOfMemory);
        return 0;
    }
    return list.AddAttribute(attribute, status);
}

uint32_t CameraAttributeList::CreateNumericAttribute(const char* name, int32_t& status)
{
    return CreateAttribute<CameraAttributeNumeric>(*this, m_unit, name, status);
}

uint32_t CameraAttributeList::CreateStringAttribute(const char* name, int32_t& status)
{
    return CreateAttribute<CameraAttributeString>(*this, m_unit, name, status);
}

uint32_t CameraAttributeList::AddAttribute(CameraAttribute* attribute, int32_t& status)
{
    std::unique_ptr<CameraAttribute> owned(attribute);
    if (vexa::Failed(status) || owned == nullptr) {
        vexa::SetError(status, kErrOutOfMemory);
        return 0;
    }
    SyncLock hold(m_lock);
    try {
        m_roots.reserve(m_roots.size() + 1);
        m_nodes.push_back(Node{std::move(owned), {}});
    } catch (const std::bad_alloc&) {
        vexa::SetError(status, kErrOutOfMemory);
        return 0;
    }
    m_roots.push_back(&m_nodes.back());
    return m_nodes.back().attribute->GetId();
}

CameraAttributeList::Node* CameraAttributeList::FindNodeFromId(uint32_t id, int32_t& status) const
{
    if (vexa::Failed(status))
        return nullptr;
    SyncLock hold(m_lock);
    for (const Node& node : m_nodes)
        if (node.attribute->GetId() == id)
            return const_cast<Node*>(&node);
    vexa::SetError(status, kErrCameraAttributeNotFound);
    return nullptr;
}

CameraActionList* CameraAttributeList::FindActionListFromId(uint32_t id) const
{
    SyncLock hold(m_lock);
    for (const Node& node : m_nodes) {
        if (node.attribute->GetId() == id)
            return node.attribute.get();
        if (CameraActionList* found = node.attribute->FindActionListFromId(id))
            return found;
    }
    return nullptr;
}

CameraAction* CameraAttributeList::FindActionFromId(uint32_t id) const
{
    SyncLock hold(m_lock);
    for (const Node& node : m_nodes) {
        const CameraAttribute& attribute = *node.attribute;
        if (CameraAction* found = attribute.FindActionFromId(id))
            return found;
        for (uint32_t i = 0; i < attribute.GetNumValues(); ++i)
            if (const CameraActionList* value = attribute.GetValue(i))
                if (CameraAction* found = value->FindActionFromId(id))
                    return found;
    }
    return nullptr;
}

CameraAttributeList::Node* CameraAttributeList::FindNodeFromNameInBranch(const char* name, Node* node,
                                                                         int32_t& status) const
{
    if (vexa::Failed(status))
        return nullptr;
    if (SameCameraName(node->attribute->GetName(), name))
        return node;
    const char* current = node->attribute->GetCurrentValueName();
    if (node->attribute->IsListValued() && current != nullptr)
        for (const Connection& connection : node->out) {
            if (!SameCameraName(connection.label.c_str(), current))
                continue;
            int32_t own = 0;
            if (Node* found = FindNodeFromNameInBranch(name, connection.child, own))
                return found;
        }
    vexa::SetError(status, kErrCameraAttributeNotFound);
    return nullptr;
}

CameraAttributeList::Node* CameraAttributeList::FindNodeFromName(const char* name, int32_t& status) const
{
    if (vexa::Failed(status))
        return nullptr;
    SyncLock hold(m_lock);
    for (Node* root : m_roots) {
        int32_t own = 0;
        if (Node* found = FindNodeFromNameInBranch(name, root, own))
            return found;
    }
    // Attributes under values that are not current are found too.
    for (const Node& node : m_nodes)
        if (SameCameraName(node.attribute->GetName(), name))
            return const_cast<Node*>(&node);
    vexa::SetError(status, kErrCameraAttributeNotFound);
    return nullptr;
}

bool CameraAttributeList::IsBelow(const Node* node, const Node* top) const
{
    if (node == top)
        return true;
    for (const Connection& connection : top->out)
        if (IsBelow(node, connection.child))
            return true;
    return false;
}

void CameraAttributeList::ConnectAttributes(uint32_t parentId, uint32_t childId, uint32_t valueId, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    SyncLock hold(m_lock);
    Node* parent = FindNodeFromId(parentId, status);
    Node* child = FindNodeFromId(childId, status);
    if (vexa::Failed(status))
        return;
    auto root = std::find(m_roots.begin(), m_roots.end(), child);
    const CameraActionList* value = FindActionListFromId(valueId);
    // A connection that would put an attribute below itself would make the tree endless.
    if (root == m_roots.end() || value == nullptr || IsBelow(parent, child))
        return vexa::SetError(status, kErrCameraAttributeNotFound);
    KPString label(value->GetName());
    if (label.failed())
        return vexa::SetError(status, kErrOutOfMemory);
    try {
        parent->out.push_back(Connection{child, label});
    } catch (const std::bad_alloc&) {
        return vexa::SetError(status, kErrOutOfMemory);
    }
    m_roots.erase(root);
}

CameraAttributeList::Node* CameraAttributeList::CloneSubtree(const Node& source, int32_t& status)
{
    if (vexa::Failed(status))
        return nullptr;
    SyncLock hold(m_lock);
    std::unique_ptr<CameraAttribute> copy(source.attribute->Clone(m_unit, status));
    if (copy == nullptr || vexa::Failed(status)) {
        vexa::SetError(status, kErrOutOfMemory);
        return nullptr;
    }
    try {
        m_nodes.push_back(Node{std::move(copy), {}});
        Node* made = &m_nodes.back();
        for (const Connection& connection : source.out) {
            Node* child = CloneSubtree(*connection.child, status);
            if (child == nullptr)
                return made;
            made->out.push_back(Connection{child, connection.label});
        }
        return made;
    } catch (const std::bad_alloc&) {
        vexa::SetError(status, kErrOutOfMemory);
        return nullptr;
    }
}

uint32_t CameraAttributeList::CopyAttribute(uint32_t id, int32_t& status)
{
    if (vexa::Failed(status))
        return 0;
    SyncLock hold(m_lock);
    Node* source = FindNodeFromId(id, status);
    if (source == nullptr)
        return 0;
    Node* copy = CloneSubtree(*source, status);
    if (copy == nullptr)
        return 0;
    // A partial copy stays as a root, so that it can be found and deleted.
    m_roots.push_back(copy);
    return vexa::Failed(status) ? 0 : copy->attribute->GetId();
}

void CameraAttributeList::DeleteSubtree(Node* node)
{
    while (!node->out.empty())
        DeleteSubtree(node->out.front().child);
    // Every connection into the node goes with it.
    for (Node& other : m_nodes)
        std::erase_if(other.out, [node](const Connection& connection) { return connection.child == node; });
    std::erase(m_roots, node);
    m_nodes.remove_if([node](const Node& candidate) { return &candidate == node; });
}

void CameraAttributeList::DeleteAttribute(uint32_t id, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    SyncLock hold(m_lock);
    if (Node* node = FindNodeFromId(id, status))
        DeleteSubtree(node);
}

bool CameraAttributeList::UnitIsAcquiring() const
{
    if (m_unit == nullptr)
        return false;
    const uint32_t state = m_unit->GetExecutionState();
    return state == ExecutionState::Running || state == ExecutionState::Paused;
}

void CameraAttributeList::SetValueName(uint32_t attributeId, uint32_t valueId, const char* name, int32_t& status)
{
    if (vexa::Failed(status))
        return;
    if (UnitIsAcquiring())
        return vexa::SetError(status, kErrAcquisitionInProgress);
    SyncLock hold(m_lock);
    Node* node = FindNodeFromId(attributeId, status);
    const CameraActionList* value = FindActionListFromId(valueId);
    if (node == nullptr)
        return;
    if (value == nullptr)
        return vexa::SetError(status, kErrCameraAttributeNotFound);
    KPString label(name != nullptr ? name : "");
    if (label.failed())
        return vexa::SetError(status, kErrOutOfMemory);
    const KPString present(value->GetName());
    for (Connection& connection : node->out)
        if (SameCameraName(connection.label.c_str(), present.c_str()))
            connection.label = label;
}

uint32_t CameraAttributeList::GetNumRoots() const
{
    SyncLock hold(m_lock);
    return static_cast<uint32_t>(m_roots.size());
}

void CameraAttributeList::GetRootIds(uint32_t* ids, int32_t& status) const
{
    if (vexa::Failed(status))
        return;
    SyncLock hold(m_lock);
    for (size_t i = 0; i < m_roots.size(); ++i)
        ids[i] = m_roots[i]->attribute->GetId();
}

int32_t CameraAttributeList::GetNumChildren(uint32_t parentId, const char* valueName, int32_t& status) const
{
    SyncLock hold(m_lock);
    Node* parent = FindNodeFromId(parentId, status);
    if (parent == nullptr)
        return -1;
    int32_t count = 0;
    for (const Connection& connection : parent->out)
        count += SameCameraName(connection.label.c_str(), valueName) ? 1 : 0;
    return count;
}

void CameraAttributeList::GetChildrenIds(uint32_t parentId, const char* valueName, uint32_t* ids, int32_t& status) const
{
    SyncLock hold(m_lock);
    Node* parent = FindNodeFromId(parentId, status);
    if (parent == nullptr)
        return;
    for (const Connection& connection : parent->out)
        if (SameCameraName(connection.label.c_str(), valueName))
            *ids++ = connection.child->attribute->GetId();
}

void CameraAttributeList::GetAttributeString(const char* name, char* buffer, uint32_t size, int32_t& status) const
{
    if (vexa::Failed(status) || buffer == nullptr)
        return;
    std::memset(buffer, 0, size);
    SyncLock hold(m_lock);
    Node* node = FindNodeFromName(name, status);
    if (node == nullptr)
        return;
    const char* current = node->attribute->GetCurrentValueName();
    if (!node->attribute->IsListValued() || current == nullptr)
        return vexa::SetError(status, kErrCameraAttributeNotFound);
    if (size != 0)
        std::strncpy(buffer, current, size - 1);
}

void CameraAttributeList::Reinitialize(int32_t& status)
{
    if (m_unit == nullptr)
        return;
    m_unit->ChangeExecutionState(ExecutionState::Preinitialized, status);
    m_unit->ChangeExecutionState(ExecutionState::Initialized, status);
}

template <typename Apply>
void CameraAttributeList::SetNamed(const char* name, bool (CameraAttribute::*isKind)() const, Apply apply,
                                   int32_t& status)
{
    if (vexa::Failed(status))
        return;
    if (UnitIsAcquiring())
        return vexa::SetError(status, kErrAcquisitionInProgress);
    SyncLock hold(m_lock);
    Node* node = FindNodeFromName(name, status);
    if (node == nullptr)
        return;
    if (!(node->attribute.get()->*isKind)())
        return vexa::SetError(status, kErrCameraAttributeNotFound);
    apply(*node->attribute);
    Reinitialize(status);
}

void CameraAttributeList::SetAttributeString(const char* name, const char* value, int32_t& status)
{
    SetNamed(
        name, &CameraAttribute::IsListValued,
        [&](CameraAttribute& attribute) { attribute.SetCurrentValueName(value, status); }, status);
}

double CameraAttributeList::GetAttributeNumeric(const char* name, int32_t& status) const
{
    SyncLock hold(m_lock);
    Node* node = FindNodeFromName(name, status);
    return node != nullptr ? node->attribute->GetFormattedValue(status) : 0.0;
}

uint32_t CameraAttributeList::GetAttributeNumericRaw(const char* name, int32_t& status) const
{
    SyncLock hold(m_lock);
    Node* node = FindNodeFromName(name, status);
    return node != nullptr ? node->attribute->GetRawValue(status) : 0;
}

void CameraAttributeList::SetAttributeNumeric(const char* name, int32_t& status, double value)
{
    SetNamed(
        name, &CameraAttribute::IsNumeric,
        [&](CameraAttribute& attribute) { attribute.SetCurrentFromDisplay(value, status); }, status);
}

void CameraAttributeList::ApplyToActiveBranch(Node* node, Step step, int32_t& status) const
{
    if (vexa::Failed(status))
        return;
    (node->attribute.get()->*step)(status);
    const char* current = node->attribute->GetCurrentValueName();
    if (!node->attribute->IsListValued() || current == nullptr)
        return;
    for (const Connection& connection : node->out)
        if (SameCameraName(connection.label.c_str(), current))
            ApplyToActiveBranch(connection.child, step, status);
}

void CameraAttributeList::ApplyToRoots(Step step, int32_t& status) const
{
    SyncLock hold(m_lock);
    for (Node* root : m_roots)
        ApplyToActiveBranch(root, step, status);
}

void CameraAttributeList::Initialize(int32_t& status)
{
    ApplyToRoots(&CameraAttribute::Initialize, status);
}

void CameraAttributeList::Uninitialize(int32_t& status)
{
    ApplyToRoots(&CameraAttribute::Uninitialize, status);
}

void CameraAttributeList::ConfigureBoard(int32_t& status)
{
    ApplyToRoots(&CameraAttribute::ConfigureBoard, status);
}

void CameraAttributeList::UnconfigureBoard(int32_t& status)
{
    ApplyToRoots(&CameraAttribute::UnconfigureBoard, status);
}

void CameraAttributeList::CopyFrom(const CameraAttributeList& other, int32_t& status)
{
    // Clearing first would take the source with it.
    if (vexa::Failed(status) || &other == this)
        return;
    SyncLock hold(m_lock);
    Clear();
    for (const Node* root : other.m_roots) {
        Node* copy = CloneSubtree(*root, status);
        if (copy != nullptr)
            m_roots.push_back(copy);
        if (vexa::Failed(status)) {
            vexa::SetError(status, kErrOutOfMemory);
            Clear();
            return;
        }
    }
}

bool CameraAttributeList::CanInterfaceSupportBeBuilt(const InterfaceType& from, const InterfaceType& to,
                                                     const std::vector<AttributeKey>& keys) const
{
    SyncLock hold(m_lock);
    for (const Node& node : m_nodes)
        if (!node.attribute->CanInterfaceSupportBeBuilt(from, to, keys))
            return false;
    return true;
}

void CameraAttributeList::BuildInterface(const InterfaceType& from, const InterfaceType& to,
                                         const std::vector<AttributeKey>& keys, int32_t& status)
{
    SyncLock hold(m_lock);
    for (Node& node : m_nodes)
        node.attribute->BuildInterface(from, to, keys, status);
}

void CameraAttributeList::CleanupInterfaceActions(const InterfaceInfo* const* infos, uint32_t count, int32_t& status)
{
    SyncLock hold(m_lock);
    for (Node& node : m_nodes)
        node.attribute->CleanupInterfaceActions(infos, count, status);
}

/// Whether a value before `index` has the name `name`, compared as connections compare it.
static bool HasEarlierValueNamed(const CameraAttribute& attribute, uint32_t index, const char* name)
{
    for (uint32_t i = 0; i < index; ++i) {
        const CameraActionList* earlier = attribute.GetValue(i);
        if (earlier != nullptr && SameCameraName(earlier->GetName(), name))
            return true;
    }
    return false;
}

void CameraAttributeList::PrintNode(FILE* file, const Node& node, uint32_t level) const
{
    uint32_t at = level;
    node.attribute->PrintHeader(file, at);
    if (node.attribute->IsListValued())
        for (uint32_t i = 0; i < node.attribute->GetNumValues(); ++i) {
            const CameraActionList* value = node.attribute->GetValue(i);
            if (value == nullptr)
                continue;
            value->PrintHeader(file, at);
            // Attributes hang below a value by its name, so values of one name share them: they are written once,
            // below the first, or each reading would hang them below every value of that name again.
            if (!HasEarlierValueNamed(*node.attribute, i, value->GetName()))
                for (const Connection& connection : node.out)
                    if (SameCameraName(connection.label.c_str(), value->GetName()))
                        PrintNode(file, *connection.child, at);
            value->PrintFooter(file, at);
        }
    node.attribute->PrintFooter(file, at);
}

void CameraAttributeList::Print(FILE* file, uint32_t level) const
{
    SyncLock hold(m_lock);
    for (const Node* root : m_roots)
        PrintNode(file, *root, level);
}

UnitCameraList* CameraAttributeList::Clone(VEXAAcqUnit&, int32_t& status) const
{
    vexa::SetError(status, kErrNotSupported);
    return nullptr;
}
