// What the parse context needs of the camera model that a camera file builds: its interface settings sections, the
// file's own action list ("DefaultAction") and its camera attributes with their values and actions.
//
// Attributes, list values, actions and expression lists are named by their 32-bit ticket ids, which are never 0. The
// list id 0 names the default action list. A failing operation reports through the status (negative: failed).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "vexa/source/User/CameraFile/InterfaceType.h"

class VEXAAcqUnit;

/// The codes of the four kinds of camera action.
enum class CameraActionType : uint32_t
{
    Clock = 0,
    Interface = 1,
    PG = 2,
    Serial = 3,
};

/// The codes by which a camera file names the pattern generator's clock sources 1 to 3; source 0 has none.
inline constexpr uint32_t kPGClockCodes[] = {0x00, 0x18, 0x78, 0x48};

/// Where a setting goes: a settings section by its index, or the section held by an interface action.
struct InterfaceInfoRef
{
    enum class Kind
    {
        Section,
        InterfaceAction
    } kind;
    uint32_t indexOrId;

    bool operator==(const InterfaceInfoRef&) const = default;
};

/// A rectangle setting as a camera file gives it.
struct SettingRect
{
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
};

/// The 64-entry table of a LUT transform.
using SettingTable = std::array<uint32_t, 64>;

/// The plain fields of actions and attributes that a camera file sets one statement at a time. Setting a field also
/// marks it present, where the item keeps such a mark.
enum class CameraItemField
{
    PGClock,             // PG action: clock source 1 to 3
    PGPulseMode,         // PG action
    PGRepeatSourceValue, // PG action: the n of RepeatSource (Fixed, n)
    PGRepeatSourceKind,  // PG action: 1 for Fixed
    PGRepeatSourceLine,  // PG action: 0 for Fixed
    PGTimingWord,        // PG action: the third timing word
    PGCaptureFollowsPG,  // PG action: flag
    ClockValueIsFloat,   // clock action: the bound attribute's value is a floating-point frequency
    SerialTimeout,       // serial action
    SerialDelay,         // serial action
    SerialChecksum,      // serial action
    NumericMin,          // numeric attribute, raw
    NumericMax,          // numeric attribute, raw
    NumericIncrement,    // numeric attribute, raw
    NumericCurrent,      // numeric attribute, raw
    NumericDefault,      // numeric attribute, raw
    DisplayPrecision,    // numeric attribute: decimal places
    DisplayOffsetFirst,  // numeric attribute: the offset is applied before the multiplier
    DisplayOrderFixed,   // numeric attribute: offset or multiplier has decided the order
};

enum class CameraItemNumber
{
    ClockFrequency,    // clock action: fixed frequency
    DisplayMultiplier, // numeric attribute
    DisplayOffset,     // numeric attribute
};

enum class CameraItemText
{
    SerialCommand,  // serial action: escape-coded command text
    SerialResponse, // serial action: escape-coded response text
    DisplayUnits,   // numeric attribute
    ListCurrent,    // list attribute: current value name
    ListDefault,    // list attribute: default value name
};

class CameraModel
{
public:
    virtual ~CameraModel() = default;

    // Settings sections (InterfaceInfo), in the order they were added.
    virtual void AddInterfaceInfo(const InterfaceType& type, int32_t& status) = 0;
    virtual uint32_t GetNumInterfaceInfos() const = 0;
    virtual InterfaceType GetInterfaceType(uint32_t section) const = 0;
    virtual bool HasSetting(const InterfaceInfoRef& info, uint32_t key) const = 0;
    /// The value of the section's setting when it has one of that key holding an unsigned value.
    virtual std::optional<uint32_t> FindUnsignedSetting(const InterfaceInfoRef& info, uint32_t key) const = 0;
    /// Sets the section's setting of that key, adding it when the section has none.
    virtual void SetBinderValue(const InterfaceInfoRef& info, uint32_t key, uint32_t value, int32_t& status) = 0;
    virtual void SetBinderValue(const InterfaceInfoRef& info, uint32_t key, double value, int32_t& status) = 0;
    virtual void SetBinderValue(const InterfaceInfoRef& info, uint32_t key, const std::string& value,
                                int32_t& status) = 0;
    virtual void SetBinderValue(const InterfaceInfoRef& info, uint32_t key, const SettingRect& value,
                                int32_t& status) = 0;
    virtual void SetBinderValue(const InterfaceInfoRef& info, uint32_t key, const SettingTable& value,
                                int32_t& status) = 0;
    /// Adds an acquisition trigger: its type, line number, polarity, action, delay and the delay's unit.
    virtual void SetAcquisitionTrigger(const InterfaceInfoRef& info, uint32_t type, uint32_t number, uint32_t polarity,
                                       uint32_t action, double delay, uint32_t unit, int32_t& status) = 0;
    /// Counts one more Tap statement (the counter starts at -1) and gives the new count.
    virtual int32_t AddTap(const InterfaceInfoRef& info) = 0;
    virtual void SetTapPosition(const InterfaceInfoRef& info, uint32_t tap, uint32_t position) = 0;
    virtual void SetTapsSimultaneous(const InterfaceInfoRef& info, bool simultaneous) = 0;
    /// The non-zero entries of the section's 8-entry tap table.
    virtual uint32_t GetNumTaps(const InterfaceInfoRef& info) const = 0;

    // Actions: created in an attribute, a list value or (id 0) the default action list.
    virtual uint32_t CreateAction(uint32_t listId, CameraActionType type, int32_t& status) = 0;
    virtual void SetInterfaceType(uint32_t actionId, const InterfaceType& type, int32_t& status) = 0;
    virtual void UseBoundAttribute(uint32_t actionId, bool useAttribute, int32_t& status) = 0;
    virtual uint32_t CreateExpression(uint32_t actionId, uint32_t line, int32_t& status) = 0;
    /// Appends an operation (0 add, 1 subtract, 2 multiply, 3 divide) with a constant operand.
    virtual void AddNumericExpression(uint32_t actionId, uint32_t line, uint32_t expressionId, uint32_t operation,
                                      uint32_t constant, int32_t& status) = 0;
    /// Appends an operation whose operand is the camera attribute of that name.
    virtual void AddStringExpression(uint32_t actionId, uint32_t line, uint32_t expressionId, uint32_t operation,
                                     const std::string& attributeName, int32_t& status) = 0;
    /// Levels of a PG line: 2 high, 3 low, 4 tristate.
    virtual void SetInitialState(uint32_t actionId, uint32_t line, uint32_t state, int32_t& status) = 0;
    virtual void SetIdleState(uint32_t actionId, uint32_t line, uint32_t state, int32_t& status) = 0;

    // Camera attributes: created as roots, or nested under a value of a list attribute.
    virtual uint32_t CreateNumericAttribute(const std::string& name, int32_t& status) = 0;
    virtual uint32_t CreateStringAttribute(const std::string& name, int32_t& status) = 0;
    virtual void ConnectAttributes(uint32_t parentId, uint32_t childId, uint32_t valueId, int32_t& status) = 0;
    /// Creates a value of a list attribute; the value is an action list of that name.
    virtual uint32_t CreateValue(uint32_t attributeId, const std::string& name, int32_t& status) = 0;

    // Fields of actions and attributes, by id.
    virtual void SetField(uint32_t itemId, CameraItemField field, uint32_t value, int32_t& status) = 0;
    virtual uint32_t GetField(uint32_t itemId, CameraItemField field) const = 0;
    virtual void SetNumber(uint32_t itemId, CameraItemNumber field, double value, int32_t& status) = 0;
    virtual void SetText(uint32_t itemId, CameraItemText field, const std::string& value, int32_t& status) = 0;

    /// After a parse: lets the interface actions of the default list and of the attributes take the sections.
    virtual void CleanupInterfaceActions(int32_t& status) = 0;

    // The writer's parts of a camera file, each at its indentation level (three blanks a level).
    virtual void PrintInterfaceInfo(std::FILE* file, uint32_t section, uint32_t level) const = 0;
    virtual uint32_t GetNumDefaultActions() const = 0;
    virtual CameraActionType GetDefaultActionType(uint32_t index) const = 0;
    virtual void PrintDefaultAction(std::FILE* file, uint32_t index, uint32_t level) const = 0;
    virtual void PrintAttributes(std::FILE* file, uint32_t level) const = 0;

    // What applying a file to a unit, taking a unit's state and deriving sections need of the model.
    /// The section's 64-entry table setting of that key, if it has one.
    virtual std::optional<SettingTable> FindTableSetting(uint32_t section, uint32_t key) const = 0;
    virtual void RemoveInterfaceInfo(uint32_t section) = 0;
    /// Appends a copy of the section under another type.
    virtual void CopyInterfaceInfo(uint32_t section, const InterfaceType& type, int32_t& status) = 0;
    /// Writes the section's settings into the unit.
    virtual void ApplyInterfaceInfo(uint32_t section, VEXAAcqUnit& unit, int32_t& status) = 0;
    /// Fills the section from the unit: with `allKeys` every key the unit has, else the keys of its interface type.
    virtual void ReadInterfaceInfo(uint32_t section, VEXAAcqUnit& unit, bool allKeys, int32_t& status) = 0;
    /// Appends a section for `to` derived from section `from` (of type `fromType`), with the interface actions that go
    /// with it; nothing changes, and the status is untouched, when the builder or an action cannot derive it.
    virtual void BuildInterfaceInfo(uint32_t from, const InterfaceType& fromType, const InterfaceType& to,
                                    int32_t& status) = 0;
    /// Rebuilds the interface actions of type `to` from those of `from`.
    virtual void BuildInterfaceActions(const InterfaceType& from, const InterfaceType& to, int32_t& status) = 0;
    /// The unit's camera attributes and default actions become copies of the model's.
    virtual void CopyToUnit(VEXAAcqUnit& unit, int32_t& status) const = 0;
    /// The model's camera attributes and default actions become copies of the unit's; the default actions are
    /// replaced only when their copy succeeded.
    virtual void CopyFromUnit(VEXAAcqUnit& unit, int32_t& status) = 0;
};

/// Makes the models of the camera files that the driver reads and writes.
using CameraModelFactory = std::unique_ptr<CameraModel> (*)(int32_t& status);
/// Start-up installs the factory of the camera model; a test may install its own.
void InstallCameraModelFactory(CameraModelFactory factory);
/// A new empty model; none, with 0xBFF60001, while no factory is installed.
std::unique_ptr<CameraModel> CreateCameraModel(int32_t& status);
