// A board: one device of the kernel's device table, or a board without a device made for an interface type. Its
// acquisition units, the registry of public ids through which every export reaches it, and the parts its units share.
#pragma once

#include "vexa/source/Kernel/Interface/KernelTypes.h"
#include "vexa/source/User/Attributes/AttributeMap.h"
#include "vexa/source/User/Attributes/BoardAttributeOwner.h"
#include "vexa/source/User/Board/AccessManager.h"
#include "vexa/source/User/Board/BoardParts.h"
#include "vexa/source/User/Board/PublicId.h"
#include "vexa/source/User/Interrupt/AcqUnitServices.h"
#include "vexa/source/User/TriggerDrive/TriggerDrive.h"
#include "vexa/source/User/TriggerDrive/TriggerHosts.h"

#include "vexa/shared/KPString.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

class VEXAAcqUnit;
class VEXABoard;

/// The result of resolving an id: one board reference and one access hold, given back when it goes.
class ScopedBoardReference
{
public:
    ScopedBoardReference() = default;
    /// Adopts a reference that the caller already took.
    ScopedBoardReference(VEXABoard* board, uint32_t unit) : m_board(board), m_unit(unit) {}
    ScopedBoardReference(const ScopedBoardReference& other);
    ScopedBoardReference& operator=(const ScopedBoardReference& other) = delete;
    ScopedBoardReference(ScopedBoardReference&& other) noexcept;
    ScopedBoardReference& operator=(ScopedBoardReference&& other) noexcept;
    ~ScopedBoardReference();

    VEXABoard* board() const { return m_board; }
    uint32_t unit() const { return m_unit; }
    explicit operator bool() const { return m_board != nullptr; }
    /// The unit the reference names; null without a board.
    VEXAAcqUnit* GetAcqUnit() const;

private:
    VEXABoard* m_board = nullptr;
    uint32_t m_unit = 0;
};

/// A row of the board-class table: makes a board for a configuration it accepts.
using BoardCreateFunction = VEXABoard* (*)(VEXADeviceHandle handle, const ConfigurationInfo& configuration,
                                           bool& accepted, bool firstOpen, int32_t& status);

class VEXABoard : public BoardAttributeOwner, public BoardServices, public TriggerBoardHost
{
public:
    using Matcher = std::function<bool(const VEXABoard&)>;
    using Creator = std::function<VEXABoard*(int32_t& status)>;

    // Registry and opening.
    static uint32_t RegisterBoardClass(uint32_t interfaceType, BoardCreateFunction create);
    static void GetSupportedInterfaceTypes(uint32_t* types, uint32_t* count, int32_t& status);
    static uint32_t GetNumOpenedInterfaces();
    static ScopedBoardReference OpenByInterfaceName(const char* name, uint32_t unit, int32_t& status);
    static ScopedBoardReference OpenBySerialNumber(uint32_t serial, uint32_t unit, int32_t& status);
    static ScopedBoardReference OpenByInterfaceType(uint32_t interfaceType, uint32_t unit, int32_t& status);
    static ScopedBoardReference OpenByBoardIndex(uint32_t index, uint32_t unit, int32_t& status);
    static ScopedBoardReference Open(uint32_t unit, const Matcher& matcher, const Creator& creator, int32_t& status);
    static VEXABoard* CreateByInterfaceType(uint32_t interfaceType, int32_t& status);
    static VEXABoard* CreateBySerialNumber(uint32_t serial, int32_t& status);
    static VEXABoard* CreateBoard(VEXADeviceHandle handle, const ConfigurationInfo& configuration, bool firstOpen,
                                  int32_t& status);
    static ScopedBoardReference FindByPublicId(uint32_t id, bool flag = true);
    /// The live board of the id, without a reference.
    static VEXABoard* LookUpByPublicId(uint32_t id);
    static void CloseAll();
    /// The registry's maps and lock: built before the module's first event, destroyed after its last.
    static void BuildRegistry();
    static void DestroyRegistry();
    /// The serial number stored in an interface file; set by the interface-file code.
    static uint32_t (*interfaceFileSerialNumber)(const char* name, int32_t& status);

    // References.
    static void AddRef(VEXABoard* board, bool flag);
    static void Release(VEXABoard* board);

    // Units.
    void OpenAcqUnit(uint32_t unit, int32_t& status);
    bool HasAcqUnit(uint32_t unit) const;
    VEXAAcqUnit* GetAcqUnit(uint32_t unit) const;
    uint32_t OpenSessionId(uint32_t unit, int32_t& status);
    void CloseSessionId();
    bool IsSessionIdOf(uint32_t id) const;
    /// Runs whatever the status holds.
    void CloseAcqUnit(uint32_t unit, bool freeBuffers, int32_t& status);
    void CloseBoard(int32_t& status);

    // Services.
    bool IsPinValid(TriggerPinType::Enum pinType, uint32_t line) const;
    uint32_t GetTriggerState(TriggerPinType::Enum pinType, int32_t& status) override;
    void WriteAttributes(FILE* stream, int32_t& status);
    void ReadAttributes(FILE* stream, int32_t& status);
    void DriveTrigger(uint32_t unit, TriggerPinType::Enum pinType, uint32_t line, uint32_t source, uint32_t polarity,
                      int32_t& status);
    void RemoveTriggerDrive(TriggerPinType::Enum pinType, uint32_t line, int32_t& status);
    void ClearTriggerDrives(uint32_t unit, int32_t& status);
    KPString GetAssociatedInterfaceFilename() const override { return m_interfaceFileName; }
    void SetAssociatedInterfaceFilename(const KPString& name) { m_interfaceFileName = name; }
    void DebugDumpAccessManager() { m_accessManager.DebugDump(); }

    // Virtual operations of the board classes.
    virtual DefaultAttributeMember GetDefaultAttributeEntry() const = 0;
    void EnableTrigChangedInterrupt(TriggerPinType::Enum pinType, uint32_t line, int32_t& status) override = 0;
    void ReleaseTrigChangedInterrupt(TriggerPinType::Enum pinType, uint32_t line, int32_t& status) override = 0;
    PulseImp* CreatePulseImp(const PulseConfig& config, uint32_t unit, int32_t& status) override;
    /// No generator of this board class is handed out.
    void ReleasePulse(uint32_t) override {}
    virtual void GenerateClock(double frequency, int32_t& status);
    uint32_t GetNumIOPins(TriggerPinType::Enum pinType) const override;
    bool AreEncoderPhasePinsPresent() const override { return false; }
    virtual bool SupportsFPGAClassNumber(uint32_t classNumber) const = 0;
    virtual ~VEXABoard();
    virtual TriggerDrive* CreatePrototypeTriggerDrive() = 0;
    virtual EncoderCounter* CreateEncoderCounter(int32_t&) { return nullptr; }
    virtual VEXAAcqUnit* CreateAcqUnit(uint32_t unit, int32_t& status) = 0;
    /// The second construction phase, which calls the board's own virtual operations.
    virtual void FinishConstruction(int32_t& status);

    // BoardAttributeOwner.
    const ConfigurationInfo& GetConfigurationInfo() const override { return m_configuration; }
    VEXADeviceHandle GetDeviceHandle() const override { return m_handle; }
    const void* GetBusDevice() const override { return nullptr; }
    AttributeMap& GetAttributeMap() override { return m_attributes; }

    const PublicId& GetPublicId() const { return m_publicId; }
    AccessManager& GetAccessManager() { return m_accessManager; }
    BoardInterruptHandler* GetInterruptHandler() const { return m_interruptHandler; }
    TriggerDriveList* GetTriggerDriveList() const { return m_triggerDrives.get(); }
    EncoderManager* GetEncoderManager() override { return m_encoderManager; }
    bool Is32BitPhysMemLimited() const { return m_physMemLimit32; }
    void Disable32BitPhysMemLimit() { m_physMemLimit32 = false; }
    bool CanAddressAbove4GB() const override { return m_configuration.addressing64Bit != 0; }
    BoardAccess& GetBoardAccess() override { return m_accessManager; }
    uint32_t GetNumAcqUnits() const override { return m_configuration.numAcqUnits; }
    AcqUnitServices* FindAcqUnitServices(uint32_t unit) override;
    uint32_t GetReferenceCount() const;
    bool IsDead() const { return m_dead != 0; }
    uint32_t GetNumOpenUnits() const { return static_cast<uint32_t>(m_openUnits.size()); }

protected:
    VEXABoard(VEXADeviceHandle handle, const ConfigurationInfo& configuration, bool firstOpen, int32_t& status);

private:
    /// Ends the interrupt service, then destroys the board: the service's thread calls the board's own operations
    /// while it serves, so it has to be over before any part of the board goes. The caller holds no access to it.
    static void Destroy(VEXABoard* board);
    void StopInterruptService();
    /// Destroys the closed units; the caller holds the board.
    void TearDownClosingUnits();
    /// Moves the board's entry from the live map to the dead map unless a unit is open or an open is under way; the
    /// caller holds mapMutex. Every retirement goes through here.
    void Retire();
    /// Enters the board in the live map.
    void Register();

    std::vector<VEXAAcqUnit*> m_openUnits;
    std::vector<VEXAAcqUnit*> m_closingUnits;
    uint32_t m_sessionCount = 0;
    uint32_t m_referenceCount = 0;
    uint32_t m_openingCount = 0;
    uint32_t m_dead = 0;
    uint32_t m_closing = 0;
    PublicId m_publicId;
    AccessManager m_accessManager;
    VEXADeviceHandle m_handle;
    ConfigurationInfo m_configuration;
    BoardInterruptHandler* m_interruptHandler = nullptr;
    KPString m_interfaceFileName;
    std::unique_ptr<TriggerDriveList> m_triggerDrives;
    EncoderManager* m_encoderManager = nullptr;
    AttributeMap m_attributes;
    bool m_firstOpen = false;
    bool m_physMemLimit32 = false;
};
