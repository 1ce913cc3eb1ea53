// Everything one new-style camera file becomes in memory while it is parsed and written back: the header values,
// and through the camera model the settings sections, the file's actions and the camera attributes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "vexa/source/User/CameraFile/CameraModel.h"
#include "vexa/source/User/CameraFile/InterfaceType.h"
#include "vexa/source/User/CameraFile/Lexer.h"

class VEXAAcqUnit;

class ParseContext
{
public:
    /// An open item of the parse: an action, an attribute or a value of a list attribute.
    struct Item
    {
        enum class Kind
        {
            ClockAction,
            InterfaceAction,
            PGAction,
            SerialAction,
            NumericAttribute,
            ListAttribute,
            Value
        };
        Kind kind;
        uint32_t id;
    };

    /// Starts empty, with `version` for a new file. Without a model the status becomes 0xBFF60003.
    ParseContext(int32_t& status, double version, std::unique_ptr<CameraModel> model);
    ~ParseContext();
    ParseContext(const ParseContext&) = delete;
    ParseContext& operator=(const ParseContext&) = delete;

    /// Parses the whole file into the model: 0 when it was accepted, else non-zero, with the message in the error
    /// text. What was built before a failure stays.
    int Parse(std::FILE* file, bool traceScanner);
    /// Runs the scanner alone over the file; builds nothing.
    int ScanTokens(std::FILE* file, bool traceScanner);
    int ScanTokensWithContext(std::FILE* file, bool traceScanner);

    /// Replaces the error text: "line N: " while a file is scanned, then the message, at most 511 characters.
    [[gnu::format(printf, 2, 3)]] void ReportError(const char* format, ...);
    /// Copies the error text when `buffer` is given; always stores its length plus 1.
    void GetErrorText(uint32_t* size, char* buffer) const;
    const char* GetErrorText() const { return m_errorText; }

    /// When set, only the header and the (empty) sections are recorded.
    void SetHeaderOnly(bool headerOnly) { m_headerOnly = headerOnly; }

    // Header values.
    bool SetVersion(double version);
    double GetVersion() const { return m_version; }
    void SetCameraType(bool analog);
    bool IsAnalog() const { return m_analog; }
    bool SetManufacturer(const std::string& text);
    bool SetModel(const std::string& text);
    bool SetCreationDate(const std::string& text);
    bool SetDescription(const std::string& text);
    void GetManufacturer(std::string& text, int32_t& status) const;
    void GetModel(std::string& text, int32_t& status) const;
    const std::string& GetCreationDate() const { return m_creationDate; }
    const std::string& GetDescription() const { return m_description; }

    // Sections.
    uint32_t GetNumInterfaceInfos() const;
    InterfaceType GetInterfaceType(uint32_t section) const;
    uint32_t GetNumTaps(uint32_t section) const;
    bool HasTaps(uint32_t section) const;
    void SetInterfaceTapPosition(uint32_t section, uint32_t tap, uint32_t value);
    int32_t FindInterfaceInfoIndex(const InterfaceType& type) const;

    // Building, as the grammar calls it. A false result ends the parse.
    bool BeginInterfaceInfo(const InterfaceType& type);
    bool EndInterfaceInfo();
    std::optional<InterfaceInfoRef> GetCurrentInterfaceInfo() const;
    bool HasSetting(uint32_t key) const;
    bool SetBinderValue(uint32_t key, uint32_t value);
    bool SetBinderValue(uint32_t key, double value);
    bool SetBinderValue(uint32_t key, const std::string& value);
    bool SetBinderValue(uint32_t key, const SettingRect& value);
    bool SetBinderValue(uint32_t key, const SettingTable& value);
    /// The current section's unsigned setting of that key, if it has one.
    std::optional<uint32_t> FindUnsignedSetting(uint32_t key) const;
    int32_t AddTriggerSetting(uint32_t type, uint32_t number, uint32_t polarity, uint32_t action, double delay,
                              uint32_t unit);
    int32_t AddTap();
    void SetTapPosition(uint32_t tap, uint32_t value);
    void SetTapsSimultaneous(bool simultaneous);

    uint32_t BeginAction(CameraActionType type, int32_t& status);
    bool BeginClockAction();
    bool BeginInterfaceAction();
    bool BeginPGAction();
    bool BeginSerialAction();
    bool SetInterfaceType(const InterfaceType& type);
    bool BeginNumericAttribute(const std::string& name);
    bool BeginStringAttribute(const std::string& name);
    bool BeginListValue(const std::string& name);
    void PopItem();
    std::optional<Item> GetCurrentItem() const;

    bool SetCurrentPGLine(uint32_t line);
    bool BeginPGExpression();
    /// A constant given as a floating-point number: it must lie within 0 to 4294967295.
    bool AddNumericExpression(uint32_t operation, double value);
    /// A constant given as an integer, by its 32-bit pattern.
    bool AddNumericExpression(uint32_t operation, uint32_t value);
    bool AddStringExpression(uint32_t operation, const std::string& name);
    bool SetPGInitialState(uint32_t state);
    bool SetPGIdleState(uint32_t state);
    /// Takes the file's clock codes 0x18, 0x48 and 0x78; false for any other.
    bool SetPGClock(uint32_t code);
    bool SetPGPulseMode(uint32_t mode);
    bool SetPGRepeatSourceValue(uint32_t value);
    bool SetPGRepeatSourceKind(uint32_t kind);
    bool SetPGRepeatSourceLine(uint32_t line);
    bool SetPGTimingWord(uint32_t word);
    bool SetPGCaptureFollowsPG(bool follows);
    bool SetClockFrequency(double frequency);
    bool SetClockUsesAttribute(bool useAttribute);
    bool SetClockValueIsFloat(bool isFloat);
    bool SetSerialCommand(const std::string& text);
    bool SetSerialResponse(const std::string& text);
    bool SetSerialTimeout(uint32_t timeout);
    bool SetSerialDelay(uint32_t delay);
    bool SetSerialChecksum(uint32_t checksum);
    bool SetNumericMin(int32_t value);
    bool SetNumericMax(int32_t value);
    bool SetNumericIncrement(int32_t value);
    bool SetNumericCurrent(int32_t value);
    bool SetNumericDefault(int32_t value);
    /// Whichever of multiplier and offset comes first in a Display block decides their order.
    bool SetDisplayMultiplier(double multiplier);
    bool SetDisplayOffset(double offset);
    bool SetDisplayPrecision(uint32_t precision);
    bool SetDisplayUnits(const std::string& units);
    bool SetListCurrent(const std::string& name);
    bool SetListDefault(const std::string& name);

    /// Writes the whole camera file.
    void Print(std::FILE* file) const;

    // The model and a unit. A unit's interface type value is its board's type; a section of type T and mask M is
    // compatible with the value u when (M & u) == (T & M).
    /// Writes the header texts into the unit, then the first compatible section's settings (after clearing the
    /// unit's triggers), the camera attributes and the default actions; 0xBFF60018 when no section is compatible.
    void LoadConfiguration(VEXAAcqUnit& unit, int32_t& status);
    /// Takes the unit's header texts, its settings into the compatible section (made when there is none), its
    /// camera attributes and its default actions.
    void StoreConfiguration(VEXAAcqUnit& unit, int32_t& status);
    /// Replaces the section of the unit's interface type by one read from the unit, appended last; its index, or -1.
    int32_t ReadInterfaceInfoFromAcqUnit(VEXAAcqUnit& unit, int32_t& status);
    /// Removes the first section compatible with the unit; nothing when there is none.
    void RemoveInterfaceInfo(VEXAAcqUnit& unit, int32_t& status);
    bool IsInterfaceSupported(VEXAAcqUnit& unit) const;
    /// Appends a copy of section `from` under type `to`; 0xBFF60108 unless `from` exists and `to` does not.
    void CopyInterfaceInfo(const InterfaceType& from, const InterfaceType& to, int32_t& status);
    /// Derives a section for `to` from `from`, when `from` exists and `to` does not.
    void BuildInterfaceInfo(const InterfaceType& from, const InterfaceType& to, int32_t& status);
    /// Rebuilds the interface actions of the 0x8348 boards from those of the 0x8356 boards, when both have sections.
    void Build8348ActionsFrom8356(int32_t& status);
    /// The first section compatible with the interface type value, or -1.
    int32_t FindCompatibleInterfaceInfo(uint32_t interfaceValue) const;
    bool IsHeaderOnly() const { return m_headerOnly; }

    Lexer* Scanner() const { return m_scanner; }
    CameraModel& Model() { return *m_cameraModel; }
    const CameraModel& Model() const { return *m_cameraModel; }

private:
    bool SetText(std::string& target, const std::string& text);
    bool PushItem(Item::Kind kind, uint32_t id);
    /// Runs `call` (id, status) on the current item when it is of that kind; true when it succeeded.
    template <typename Call>
    bool WithItem(Item::Kind kind, const Call& call);
    bool BeginActionOfType(CameraActionType type);
    bool BeginAttribute(Item::Kind kind, const std::string& name);
    std::optional<uint32_t> CurrentItemOf(Item::Kind kind) const;
    bool SetItemField(Item::Kind kind, CameraItemField field, uint32_t value);
    bool SetItemNumber(Item::Kind kind, CameraItemNumber field, double value);
    bool SetItemText(Item::Kind kind, CameraItemText field, const std::string& value);
    template <typename Value>
    bool SetSetting(uint32_t key, const Value& value);
    bool AddExpressionConstant(uint32_t operation, uint32_t constant);
    int RunScanner(std::FILE* file, bool withContext);

    Lexer* m_scanner = nullptr;
    char m_errorText[512] = {};
    bool m_headerOnly = false;
    double m_version;
    bool m_analog = false;
    std::string m_model;
    std::string m_manufacturer;
    std::string m_creationDate;
    std::string m_description;
    std::deque<uint32_t> m_sectionStack;
    std::unique_ptr<CameraModel> m_cameraModel;
    std::deque<Item> m_itemStack;
    uint32_t m_currentPGLine = 0;
    uint32_t m_currentExpressionId = 0;
    bool m_typePresent = false;
};
