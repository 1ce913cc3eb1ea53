// The camera attributes of one acquisition unit's camera file: a forest of attributes in which an attribute can be
// connected under a value of a list-valued attribute, taking part only while that value is current.
//
// Lock order: this list's lock, then an attribute's, then its values'. The lock is recursive.
#pragma once

#include "vexa/source/User/Board/BoardParts.h"
#include "vexa/source/User/CameraAttributes/CameraAttribute.h"

#include "vexa/shared/KPString.h"

#include <cstdint>
#include <cstdio>
#include <list>
#include <memory>
#include <vector>

class CameraAttributeList final : public UnitCameraList
{
public:
    CameraAttributeList(AcqUnitAttributeOwner* unit, int32_t& status);
    ~CameraAttributeList() override;
    CameraAttributeList(const CameraAttributeList&) = delete;
    CameraAttributeList& operator=(const CameraAttributeList&) = delete;

    /// Deletes every attribute and connection.
    void Clear();
    /// This list becomes a copy of the other for this list's unit, with new ids; a failed copy leaves it empty and
    /// 0xBFF60003. Copying a list onto itself changes nothing.
    void CopyFrom(const CameraAttributeList& other, int32_t& status);

    /// A new attribute of that kind and name as a new root; its id, or 0.
    uint32_t CreateNumericAttribute(const char* name, int32_t& status);
    uint32_t CreateStringAttribute(const char* name, int32_t& status);
    /// Takes an attribute made for this list's unit as a new root; its id, or 0 (the attribute is then deleted).
    uint32_t AddAttribute(CameraAttribute* attribute, int32_t& status);
    /// Connects a root under the value of that id (only its name is used) of the parent. A missing parent, child or
    /// value, a child that is not a root, or a child above the parent gives 0xBFF600DE and changes nothing.
    void ConnectAttributes(uint32_t parentId, uint32_t childId, uint32_t valueId, int32_t& status);
    /// A copy of the attribute with everything below it, as a new root; its id, or 0.
    uint32_t CopyAttribute(uint32_t id, int32_t& status);
    /// Deletes the attribute with everything connected below it.
    void DeleteAttribute(uint32_t id, int32_t& status);
    /// Renames the connections of the attribute that name the value; the value keeps its own name. 0xBFF60021 while
    /// the unit runs or is paused.
    void SetValueName(uint32_t attributeId, uint32_t valueId, const char* name, int32_t& status);

    uint32_t GetNumRoots() const;
    void GetRootIds(uint32_t* ids, int32_t& status) const;
    /// The attribute or value of that id, or null.
    CameraActionList* FindActionListFromId(uint32_t id) const;
    /// The action of that id held by any attribute or value, or null.
    CameraAction* FindActionFromId(uint32_t id) const;
    /// The connections of the parent labelled with the value name; -1 for a parent not found.
    int32_t GetNumChildren(uint32_t parentId, const char* valueName, int32_t& status) const;
    void GetChildrenIds(uint32_t parentId, const char* valueName, uint32_t* ids, int32_t& status) const;

    // Values by attribute name. Setting re-initializes the unit, and is refused while it runs (0xBFF60021).
    void GetAttributeString(const char* name, char* buffer, uint32_t size, int32_t& status) const;
    void SetAttributeString(const char* name, const char* value, int32_t& status);
    double GetAttributeNumeric(const char* name, int32_t& status) const;
    uint32_t GetAttributeNumericRaw(const char* name, int32_t& status) const;
    void SetAttributeNumeric(const char* name, int32_t& status, double value);

    // Each runs the attributes' step over the active branches, roots in order; the first error stops the walk.
    void Initialize(int32_t& status) override;
    void Uninitialize(int32_t& status);
    void ConfigureBoard(int32_t& status) override;
    void UnconfigureBoard(int32_t& status) override;

    // Every attribute, connected or not, in creation order, and through it its values.
    bool CanInterfaceSupportBeBuilt(const InterfaceType& from, const InterfaceType& to,
                                    const std::vector<AttributeKey>& keys) const;
    void BuildInterface(const InterfaceType& from, const InterfaceType& to, const std::vector<AttributeKey>& keys,
                        int32_t& status);
    void CleanupInterfaceActions(const InterfaceInfo* const* infos, uint32_t count, int32_t& status);

    /// Every root with everything below it, from `level` on.
    void Print(FILE* file, uint32_t level) const;

    // UnitCameraList: an attribute list is not copied this way (0xBFF60001).
    UnitCameraList* Clone(VEXAAcqUnit& unit, int32_t& status) const override;
    bool IsActionList() const override { return false; }

private:
    struct Node;
    struct Connection
    {
        Node* child;
        KPString label;
    };
    struct Node
    {
        std::unique_ptr<CameraAttribute> attribute;
        std::vector<Connection> out;
    };
    using Step = void (CameraAttribute::*)(int32_t&);

    Node* FindNodeFromId(uint32_t id, int32_t& status) const;
    Node* FindNodeFromName(const char* name, int32_t& status) const;
    Node* FindNodeFromNameInBranch(const char* name, Node* node, int32_t& status) const;
    void ApplyToActiveBranch(Node* node, Step step, int32_t& status) const;
    void ApplyToRoots(Step step, int32_t& status) const;
    Node* CloneSubtree(const Node& source, int32_t& status);
    void DeleteSubtree(Node* node);
    bool IsBelow(const Node* node, const Node* top) const;
    void PrintNode(FILE* file, const Node& node, uint32_t level) const;
    bool UnitIsAcquiring() const;
    /// Brings the unit down to preinitialized and up to initialized, so that a changed value takes effect.
    void Reinitialize(int32_t& status);
    /// Sets a value of the named attribute of that kind, then re-initializes the unit.
    template <typename Apply>
    void SetNamed(const char* name, bool (CameraAttribute::*isKind)() const, Apply apply, int32_t& status);

    AcqUnitAttributeOwner* m_unit;
    /// In creation order.
    std::list<Node> m_nodes;
    std::vector<Node*> m_roots;
    PlatformLock m_lock;
};
