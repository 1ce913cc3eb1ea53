// A named, ordered list of camera actions that it owns, copies, prints and runs: the actions of an attribute itself,
// of one value of a list-valued attribute, or the unit's default list ("DefaultActions").
#pragma once

#include "vexa/source/User/Board/BoardParts.h"
#include "vexa/source/User/CameraAttributes/CameraAction.h"
#include "vexa/source/User/CameraFile/InterfaceType.h"

#include "vexa/shared/KPString.h"

#include <cstdint>
#include <cstdio>
#include <vector>

class InterfaceInfo;

class CameraActionList : public CameraAttributeTicket, public UnitCameraList
{
public:
    /// The name of a unit's default list.
    static constexpr const char* kDefaultListName = "DefaultActions";

    /// A failed copy of the name gives 0xBFF60003.
    CameraActionList(AcqUnitAttributeOwner* unit, const char* name, int32_t& status);
    /// A copy for `unit`: the other's name and a clone of each of its actions, in order, all with new ids. When a
    /// clone fails the copy keeps no actions and the error.
    CameraActionList(AcqUnitAttributeOwner* unit, const CameraActionList& other, int32_t& status);
    ~CameraActionList() override;
    CameraActionList& operator=(const CameraActionList&) = delete;

    /// A copy for the unit, or null with the error (0xBFF60003 when it cannot be made).
    virtual CameraActionList* Clone(AcqUnitAttributeOwner* unit, int32_t& status) const;
    const char* GetName() const { return m_name.c_str(); }
    void SetName(const char* name, int32_t& status);

    uint32_t GetNumActions() const;
    /// Writes GetNumActions ids, in list order.
    void GetActionIds(uint32_t* ids) const;
    /// `index` must be below GetNumActions.
    CameraAction* GetAction(uint32_t index) const;
    CameraAction* FindActionFromId(uint32_t id) const;
    /// The position of the action of that id, or -1.
    int32_t GetActionIndex(uint32_t id, int32_t& status) const;
    /// Takes the action (its owner becomes this list) and appends it; 0xBFF60003 without memory, the caller then
    /// still owns it.
    void AppendAction(CameraAction* action, int32_t& status);
    /// An id that names no action of the list changes nothing.
    void DeleteAction(uint32_t id, int32_t& status);
    /// Moves the action in front of the one at `newIndex` (counted before the move; the count puts it last) by
    /// putting a copy with a new id in its place. An id that names nothing, or an index past the end, changes nothing
    /// and gives 0xBFF6009D.
    void MoveAction(uint32_t id, uint32_t newIndex, int32_t& status);

    /// A new action of the kind (CameraActionKind) at the end of the list; its id, or 0 (0xBFF600ED for a kind that
    /// does not exist).
    uint32_t CreateAction(uint32_t kind, int32_t& status);

    // The interface actions and the interface types of a camera file and a board.
    /// True when an interface action serves `to` already, or the last one of type `from` can be converted.
    virtual bool CanInterfaceSupportBeBuilt(const InterfaceType& from, const InterfaceType& to,
                                            const std::vector<AttributeKey>& keys);
    /// Appends a converted copy of every interface action of type `from`, unless one serves `to` already.
    virtual void BuildInterface(const InterfaceType& from, const InterfaceType& to,
                                const std::vector<AttributeKey>& keys, int32_t& status);
    /// Replaces each action for every interface by one per described type, merges actions of one type into the
    /// first, and gives a multi-tap 8348 or 8356 action the bit depth of its description.
    virtual void CleanupInterfaceActions(const InterfaceInfo* const* infos, uint32_t count, int32_t& status);

    /// The attribute or value of that id below this list; a plain list holds none.
    virtual CameraActionList* FindActionListFromId(uint32_t id) const;

    /// The opening line and the actions, one level deeper each; `level` ends one deeper.
    virtual void PrintHeader(FILE* file, uint32_t& level) const;
    /// Brings `level` back and writes the closing brace.
    virtual void PrintFooter(FILE* file, uint32_t& level) const;

    // The lifecycle steps run every action's step in list order. Initialize and ConfigureBoard do nothing with an
    // error held; Uninitialize and UnconfigureBoard always visit every action.
    void Initialize(int32_t& status) override;
    virtual void Uninitialize(int32_t& status);
    void ConfigureBoard(int32_t& status) override;
    void UnconfigureBoard(int32_t& status) override;

    // UnitCameraList.
    UnitCameraList* Clone(VEXAAcqUnit& unit, int32_t& status) const override;
    bool IsActionList() const override { return true; }

protected:
    /// Runs the actions' step with the list held.
    template <typename Step>
    void ForEachAction(Step step) const;
    void PrintActions(FILE* file, uint32_t level) const;

    PlatformLock m_lock;

private:
    KPString m_name;
    std::vector<CameraAction*> m_actions;
};
