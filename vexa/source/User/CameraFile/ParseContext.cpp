#include "vexa/source/User/CameraFile/ParseContext.h"

#include <cstdarg>
#include <cstring>
#include <exception>
#include <iterator>
#include <new>
#include <vector>

#include "platform/ksl/Status.h"
#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/CameraFile/CameraFileText.h"

int yyparse(void* parseContext);

using vexa::SetError;

namespace {

// The tap counts that a section may have.
bool IsValidTapCount(uint32_t count)
{
    return count == 0 || count == 1 || count == 2 || count == 4 || count == 8;
}

} // namespace

ParseContext::ParseContext(int32_t& status, double version, std::unique_ptr<CameraModel> model)
    : m_version(version), m_cameraModel(std::move(model))
{
    if (!m_cameraModel)
        SetError(status, kErrOutOfMemory);
}

ParseContext::~ParseContext() = default;

int ParseContext::Parse(std::FILE* file, bool traceScanner)
{
    (void)traceScanner; // the scanner has no trace output here
    m_errorText[0] = 0;
    m_errorText[sizeof m_errorText - 1] = 0;
    int result = 0;
    std::unique_ptr<Lexer> lexer;
    try {
        lexer = std::make_unique<Lexer>(file);
        m_scanner = lexer.get();
        result = yyparse(this);
        if (lexer->ReadFailed()) {
            ReportError("The camera file could not be read");
            result = -1;
        }
    } catch (const std::bad_alloc&) {
        ReportError("Out of memory");
        result = -1;
    } catch (const std::exception& error) {
        ReportError("%s", error.what());
        result = -1;
    } catch (...) {
        ReportError("Internal error");
        result = -1;
    }
    m_scanner = nullptr;
    lexer.reset();
    // A failed parse leaves sections and items open; they stay in the model, but no longer open.
    m_sectionStack.clear();
    m_itemStack.clear();

    if (!m_headerOnly) {
        int32_t status = 0;
        m_cameraModel->CleanupInterfaceActions(status);
        if (status < 0 && result == 0)
            result = status;
    }
    return result;
}

int ParseContext::RunScanner(std::FILE* file, bool withContext)
{
    try {
        Lexer lexer(file);
        m_scanner = &lexer;
        ParseValue value{};
        while (lexer.yylex(withContext ? this : nullptr, &value) != 0) {
        }
    } catch (...) {
        // A diagnostic run reports nothing.
    }
    m_scanner = nullptr;
    return 0;
}

int ParseContext::ScanTokens(std::FILE* file, bool traceScanner)
{
    (void)traceScanner;
    return RunScanner(file, false);
}

int ParseContext::ScanTokensWithContext(std::FILE* file, bool traceScanner)
{
    (void)traceScanner;
    return RunScanner(file, true);
}

void ParseContext::ReportError(const char* format, ...)
{
    int used = 0;
    if (m_scanner)
        used = std::snprintf(m_errorText, sizeof m_errorText, "line %d: ", m_scanner->GetLine());
    if (used < 0)
        used = 0;
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(m_errorText + used, sizeof m_errorText - static_cast<size_t>(used), format, arguments);
    va_end(arguments);
}

void ParseContext::GetErrorText(uint32_t* size, char* buffer) const
{
    if (buffer)
        std::memcpy(buffer, m_errorText, std::strlen(m_errorText) + 1);
    if (size)
        *size = static_cast<uint32_t>(std::strlen(m_errorText) + 1);
}

bool ParseContext::SetVersion(double version)
{
    m_version = version;
    return true;
}

void ParseContext::SetCameraType(bool analog)
{
    m_analog = analog;
    m_typePresent = true;
}

bool ParseContext::SetText(std::string& target, const std::string& text)
{
    try {
        target = text;
        return true;
    } catch (const std::bad_alloc&) {
        ReportError("Out of memory.");
        return false;
    }
}

bool ParseContext::SetManufacturer(const std::string& text)
{
    return SetText(m_manufacturer, text);
}

bool ParseContext::SetModel(const std::string& text)
{
    return SetText(m_model, text);
}

bool ParseContext::SetCreationDate(const std::string& text)
{
    return SetText(m_creationDate, text);
}

bool ParseContext::SetDescription(const std::string& text)
{
    return SetText(m_description, text);
}

void ParseContext::GetManufacturer(std::string& text, int32_t& status) const
{
    try {
        text = m_manufacturer;
    } catch (const std::bad_alloc&) {
        SetError(status, kErrOutOfMemory);
    }
}

void ParseContext::GetModel(std::string& text, int32_t& status) const
{
    try {
        text = m_model;
    } catch (const std::bad_alloc&) {
        SetError(status, kErrOutOfMemory);
    }
}

uint32_t ParseContext::GetNumInterfaceInfos() const
{
    return m_cameraModel->GetNumInterfaceInfos();
}

InterfaceType ParseContext::GetInterfaceType(uint32_t section) const
{
    return m_cameraModel->GetInterfaceType(section);
}

uint32_t ParseContext::GetNumTaps(uint32_t section) const
{
    return m_cameraModel->GetNumTaps({InterfaceInfoRef::Kind::Section, section});
}

bool ParseContext::HasTaps(uint32_t section) const
{
    return GetNumTaps(section) > 0;
}

void ParseContext::SetInterfaceTapPosition(uint32_t section, uint32_t tap, uint32_t value)
{
    m_cameraModel->SetTapPosition({InterfaceInfoRef::Kind::Section, section}, tap, value);
}

int32_t ParseContext::FindInterfaceInfoIndex(const InterfaceType& type) const
{
    for (uint32_t i = 0; i < GetNumInterfaceInfos(); ++i)
        if (GetInterfaceType(i).Matches(type))
            return static_cast<int32_t>(i);
    return -1;
}

bool ParseContext::BeginInterfaceInfo(const InterfaceType& type)
{
    int32_t status = 0;
    try {
        m_cameraModel->AddInterfaceInfo(type, status);
        if (status >= 0)
            m_sectionStack.push_back(m_cameraModel->GetNumInterfaceInfos() - 1);
    } catch (const std::bad_alloc&) {
        status = kErrOutOfMemory;
    }
    if (status < 0) {
        ReportError("Out of memory.");
        return false;
    }
    return true;
}

bool ParseContext::EndInterfaceInfo()
{
    const std::optional<InterfaceInfoRef> info = GetCurrentInterfaceInfo();
    if (info && !IsValidTapCount(m_cameraModel->GetNumTaps(*info))) {
        ReportError("Illegal number of taps defined.  Number of taps must be 0, 1, 2, 4, or 8.");
        return false;
    }
    if (!m_sectionStack.empty())
        m_sectionStack.pop_back();
    return true;
}

std::optional<InterfaceInfoRef> ParseContext::GetCurrentInterfaceInfo() const
{
    if (!m_sectionStack.empty())
        return InterfaceInfoRef{InterfaceInfoRef::Kind::Section, m_sectionStack.back()};
    if (const std::optional<uint32_t> action = CurrentItemOf(Item::Kind::InterfaceAction))
        return InterfaceInfoRef{InterfaceInfoRef::Kind::InterfaceAction, *action};
    return std::nullopt;
}

bool ParseContext::HasSetting(uint32_t key) const
{
    if (m_headerOnly)
        return false;
    const std::optional<InterfaceInfoRef> info = GetCurrentInterfaceInfo();
    return info && m_cameraModel->HasSetting(*info, key);
}

std::optional<uint32_t> ParseContext::FindUnsignedSetting(uint32_t key) const
{
    const std::optional<InterfaceInfoRef> info = GetCurrentInterfaceInfo();
    if (m_headerOnly || !info)
        return std::nullopt;
    return m_cameraModel->FindUnsignedSetting(*info, key);
}

template <typename Value>
bool ParseContext::SetSetting(uint32_t key, const Value& value)
{
    const std::optional<InterfaceInfoRef> info = GetCurrentInterfaceInfo();
    if (m_headerOnly || !info)
        return true;
    int32_t status = 0;
    m_cameraModel->SetBinderValue(*info, key, value, status);
    return status >= 0;
}

bool ParseContext::SetBinderValue(uint32_t key, uint32_t value)
{
    return SetSetting(key, value);
}

bool ParseContext::SetBinderValue(uint32_t key, double value)
{
    return SetSetting(key, value);
}

bool ParseContext::SetBinderValue(uint32_t key, const std::string& value)
{
    return SetSetting(key, value);
}

bool ParseContext::SetBinderValue(uint32_t key, const SettingRect& value)
{
    return SetSetting(key, value);
}

bool ParseContext::SetBinderValue(uint32_t key, const SettingTable& value)
{
    return SetSetting(key, value);
}

int32_t ParseContext::AddTriggerSetting(uint32_t type, uint32_t number, uint32_t polarity, uint32_t action,
                                        double delay, uint32_t unit)
{
    const std::optional<InterfaceInfoRef> info = GetCurrentInterfaceInfo();
    if (m_headerOnly || !info)
        return 0;
    int32_t status = 0;
    m_cameraModel->SetAcquisitionTrigger(*info, type, number, polarity, action, delay, unit, status);
    return status;
}

int32_t ParseContext::AddTap()
{
    const std::optional<InterfaceInfoRef> info = GetCurrentInterfaceInfo();
    if (m_headerOnly || !info)
        return 0;
    return m_cameraModel->AddTap(*info);
}

void ParseContext::SetTapPosition(uint32_t tap, uint32_t value)
{
    const std::optional<InterfaceInfoRef> info = GetCurrentInterfaceInfo();
    if (!m_headerOnly && info)
        m_cameraModel->SetTapPosition(*info, tap, value);
}

void ParseContext::SetTapsSimultaneous(bool simultaneous)
{
    const std::optional<InterfaceInfoRef> info = GetCurrentInterfaceInfo();
    if (!m_headerOnly && info)
        m_cameraModel->SetTapsSimultaneous(*info, simultaneous);
}

bool ParseContext::PushItem(Item::Kind kind, uint32_t id)
{
    try {
        m_itemStack.push_back({kind, id});
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

uint32_t ParseContext::BeginAction(CameraActionType type, int32_t& status)
{
    if (status < 0)
        return 0;
    static constexpr Item::Kind kKinds[] = {Item::Kind::ClockAction, Item::Kind::InterfaceAction, Item::Kind::PGAction,
                                            Item::Kind::SerialAction};
    try {
        uint32_t list = 0;
        if (const std::optional<Item> current = GetCurrentItem()) {
            // Actions belong to an attribute, a list value, or the file itself.
            if (current->kind != Item::Kind::NumericAttribute && current->kind != Item::Kind::ListAttribute &&
                current->kind != Item::Kind::Value) {
                SetError(status, kErrFileFormat);
                return 0;
            }
            list = current->id;
        }
        const uint32_t id = m_cameraModel->CreateAction(list, type, status);
        if (status < 0 || id == 0) {
            SetError(status, kErrFileFormat);
            return 0;
        }
        m_itemStack.push_back({kKinds[static_cast<uint32_t>(type)], id});
        return id;
    } catch (...) {
        SetError(status, kErrOutOfMemory);
        return 0;
    }
}

bool ParseContext::BeginActionOfType(CameraActionType type)
{
    int32_t status = 0;
    if (!m_headerOnly)
        BeginAction(type, status);
    return status >= 0;
}

bool ParseContext::BeginClockAction()
{
    return BeginActionOfType(CameraActionType::Clock);
}

bool ParseContext::BeginInterfaceAction()
{
    return BeginActionOfType(CameraActionType::Interface);
}

bool ParseContext::BeginPGAction()
{
    return BeginActionOfType(CameraActionType::PG);
}

bool ParseContext::BeginSerialAction()
{
    return BeginActionOfType(CameraActionType::Serial);
}

std::optional<ParseContext::Item> ParseContext::GetCurrentItem() const
{
    if (m_headerOnly || m_itemStack.empty())
        return std::nullopt;
    return m_itemStack.back();
}

std::optional<uint32_t> ParseContext::CurrentItemOf(Item::Kind kind) const
{
    const std::optional<Item> current = GetCurrentItem();
    if (!current || current->kind != kind)
        return std::nullopt;
    return current->id;
}

template <typename Call>
bool ParseContext::WithItem(Item::Kind kind, const Call& call)
{
    if (m_headerOnly)
        return true;
    const std::optional<uint32_t> item = CurrentItemOf(kind);
    if (!item)
        return false;
    int32_t status = 0;
    call(*item, status);
    return status >= 0;
}

bool ParseContext::SetInterfaceType(const InterfaceType& type)
{
    return WithItem(Item::Kind::InterfaceAction,
                    [&](uint32_t action, int32_t& status) { m_cameraModel->SetInterfaceType(action, type, status); });
}

bool ParseContext::BeginNumericAttribute(const std::string& name)
{
    return BeginAttribute(Item::Kind::NumericAttribute, name);
}

bool ParseContext::BeginStringAttribute(const std::string& name)
{
    return BeginAttribute(Item::Kind::ListAttribute, name);
}

bool ParseContext::BeginAttribute(Item::Kind kind, const std::string& name)
{
    if (m_headerOnly)
        return true;
    int32_t status = 0;
    const uint32_t id = kind == Item::Kind::NumericAttribute ? m_cameraModel->CreateNumericAttribute(name, status)
                                                             : m_cameraModel->CreateStringAttribute(name, status);
    if (status < 0 || id == 0)
        return false;
    if (m_itemStack.size() > 1 && m_itemStack.back().kind == Item::Kind::Value) {
        // Nested in a list value: a failed link leaves the attribute unlinked and is not reported.
        int32_t linkStatus = 0;
        m_cameraModel->ConnectAttributes(m_itemStack[m_itemStack.size() - 2].id, id, m_itemStack.back().id, linkStatus);
    }
    return PushItem(kind, id);
}

bool ParseContext::BeginListValue(const std::string& name)
{
    if (m_headerOnly)
        return true;
    const std::optional<uint32_t> attribute = CurrentItemOf(Item::Kind::ListAttribute);
    if (!attribute)
        return false;
    int32_t status = 0;
    const uint32_t id = m_cameraModel->CreateValue(*attribute, name, status);
    return status >= 0 && id != 0 && PushItem(Item::Kind::Value, id);
}

void ParseContext::PopItem()
{
    if (!m_headerOnly && !m_itemStack.empty())
        m_itemStack.pop_back();
}

bool ParseContext::SetCurrentPGLine(uint32_t line)
{
    m_currentPGLine = line;
    return true;
}

bool ParseContext::BeginPGExpression()
{
    return WithItem(Item::Kind::PGAction, [&](uint32_t action, int32_t& status) {
        m_currentExpressionId = m_cameraModel->CreateExpression(action, m_currentPGLine, status);
        if (m_currentExpressionId == 0)
            SetError(status, kErrFileFormat);
    });
}

bool ParseContext::AddExpressionConstant(uint32_t operation, uint32_t constant)
{
    if (!m_headerOnly && m_currentExpressionId == 0)
        return false;
    return WithItem(Item::Kind::PGAction, [&](uint32_t action, int32_t& status) {
        m_cameraModel->AddNumericExpression(action, m_currentPGLine, m_currentExpressionId, operation, constant,
                                            status);
    });
}

bool ParseContext::AddNumericExpression(uint32_t operation, double value)
{
    // Constants are unsigned 32-bit timing values; anything else has no meaning in an expression.
    if (!(value >= 0.0 && value <= 4294967295.0))
        return false;
    return AddExpressionConstant(operation, static_cast<uint32_t>(value));
}

bool ParseContext::AddNumericExpression(uint32_t operation, uint32_t value)
{
    return AddExpressionConstant(operation, value);
}

bool ParseContext::AddStringExpression(uint32_t operation, const std::string& name)
{
    if (!m_headerOnly && m_currentExpressionId == 0)
        return false;
    return WithItem(Item::Kind::PGAction, [&](uint32_t action, int32_t& status) {
        m_cameraModel->AddStringExpression(action, m_currentPGLine, m_currentExpressionId, operation, name, status);
    });
}

bool ParseContext::SetPGInitialState(uint32_t state)
{
    return WithItem(Item::Kind::PGAction, [&](uint32_t action, int32_t& status) {
        m_cameraModel->SetInitialState(action, m_currentPGLine, state, status);
    });
}

bool ParseContext::SetPGIdleState(uint32_t state)
{
    return WithItem(Item::Kind::PGAction, [&](uint32_t action, int32_t& status) {
        m_cameraModel->SetIdleState(action, m_currentPGLine, state, status);
    });
}

bool ParseContext::SetItemField(Item::Kind kind, CameraItemField field, uint32_t value)
{
    return WithItem(kind, [&](uint32_t item, int32_t& status) { m_cameraModel->SetField(item, field, value, status); });
}

bool ParseContext::SetItemNumber(Item::Kind kind, CameraItemNumber field, double value)
{
    return WithItem(kind,
                    [&](uint32_t item, int32_t& status) { m_cameraModel->SetNumber(item, field, value, status); });
}

bool ParseContext::SetItemText(Item::Kind kind, CameraItemText field, const std::string& value)
{
    return WithItem(kind, [&](uint32_t item, int32_t& status) { m_cameraModel->SetText(item, field, value, status); });
}

bool ParseContext::SetPGClock(uint32_t code)
{
    // A header-only read makes no action, so there is no clock to refuse.
    if (m_headerOnly)
        return true;
    for (uint32_t source = 1; source < std::size(kPGClockCodes); ++source)
        if (kPGClockCodes[source] == code)
            return SetItemField(Item::Kind::PGAction, CameraItemField::PGClock, source);
    return false;
}

bool ParseContext::SetPGPulseMode(uint32_t mode)
{
    return SetItemField(Item::Kind::PGAction, CameraItemField::PGPulseMode, mode);
}

bool ParseContext::SetPGRepeatSourceValue(uint32_t value)
{
    return SetItemField(Item::Kind::PGAction, CameraItemField::PGRepeatSourceValue, value);
}

bool ParseContext::SetPGRepeatSourceKind(uint32_t kind)
{
    return SetItemField(Item::Kind::PGAction, CameraItemField::PGRepeatSourceKind, kind);
}

bool ParseContext::SetPGRepeatSourceLine(uint32_t line)
{
    return SetItemField(Item::Kind::PGAction, CameraItemField::PGRepeatSourceLine, line);
}

bool ParseContext::SetPGTimingWord(uint32_t word)
{
    return SetItemField(Item::Kind::PGAction, CameraItemField::PGTimingWord, word);
}

bool ParseContext::SetPGCaptureFollowsPG(bool follows)
{
    return SetItemField(Item::Kind::PGAction, CameraItemField::PGCaptureFollowsPG, follows);
}

bool ParseContext::SetClockFrequency(double frequency)
{
    return SetItemNumber(Item::Kind::ClockAction, CameraItemNumber::ClockFrequency, frequency);
}

bool ParseContext::SetClockUsesAttribute(bool useAttribute)
{
    return WithItem(Item::Kind::ClockAction, [&](uint32_t action, int32_t& status) {
        m_cameraModel->UseBoundAttribute(action, useAttribute, status);
    });
}

bool ParseContext::SetClockValueIsFloat(bool isFloat)
{
    return SetItemField(Item::Kind::ClockAction, CameraItemField::ClockValueIsFloat, isFloat);
}

bool ParseContext::SetSerialCommand(const std::string& text)
{
    return SetItemText(Item::Kind::SerialAction, CameraItemText::SerialCommand, text);
}

bool ParseContext::SetSerialResponse(const std::string& text)
{
    return SetItemText(Item::Kind::SerialAction, CameraItemText::SerialResponse, text);
}

bool ParseContext::SetSerialTimeout(uint32_t timeout)
{
    return SetItemField(Item::Kind::SerialAction, CameraItemField::SerialTimeout, timeout);
}

bool ParseContext::SetSerialDelay(uint32_t delay)
{
    return SetItemField(Item::Kind::SerialAction, CameraItemField::SerialDelay, delay);
}

bool ParseContext::SetSerialChecksum(uint32_t checksum)
{
    return SetItemField(Item::Kind::SerialAction, CameraItemField::SerialChecksum, checksum);
}

bool ParseContext::SetNumericMin(int32_t value)
{
    return SetItemField(Item::Kind::NumericAttribute, CameraItemField::NumericMin, static_cast<uint32_t>(value));
}

bool ParseContext::SetNumericMax(int32_t value)
{
    return SetItemField(Item::Kind::NumericAttribute, CameraItemField::NumericMax, static_cast<uint32_t>(value));
}

bool ParseContext::SetNumericIncrement(int32_t value)
{
    return SetItemField(Item::Kind::NumericAttribute, CameraItemField::NumericIncrement, static_cast<uint32_t>(value));
}

bool ParseContext::SetNumericCurrent(int32_t value)
{
    return SetItemField(Item::Kind::NumericAttribute, CameraItemField::NumericCurrent, static_cast<uint32_t>(value));
}

bool ParseContext::SetNumericDefault(int32_t value)
{
    return SetItemField(Item::Kind::NumericAttribute, CameraItemField::NumericDefault, static_cast<uint32_t>(value));
}

bool ParseContext::SetDisplayMultiplier(double multiplier)
{
    if (!SetItemNumber(Item::Kind::NumericAttribute, CameraItemNumber::DisplayMultiplier, multiplier))
        return false;
    if (m_headerOnly || Model().GetField(m_itemStack.back().id, CameraItemField::DisplayOrderFixed))
        return true;
    return SetItemField(Item::Kind::NumericAttribute, CameraItemField::DisplayOffsetFirst, 0) &&
           SetItemField(Item::Kind::NumericAttribute, CameraItemField::DisplayOrderFixed, 1);
}

bool ParseContext::SetDisplayOffset(double offset)
{
    if (!SetItemNumber(Item::Kind::NumericAttribute, CameraItemNumber::DisplayOffset, offset))
        return false;
    if (m_headerOnly || Model().GetField(m_itemStack.back().id, CameraItemField::DisplayOrderFixed))
        return true;
    return SetItemField(Item::Kind::NumericAttribute, CameraItemField::DisplayOrderFixed, 1) &&
           SetItemField(Item::Kind::NumericAttribute, CameraItemField::DisplayOffsetFirst, 1);
}

bool ParseContext::SetDisplayPrecision(uint32_t precision)
{
    return SetItemField(Item::Kind::NumericAttribute, CameraItemField::DisplayPrecision, precision);
}

bool ParseContext::SetDisplayUnits(const std::string& units)
{
    return SetItemText(Item::Kind::NumericAttribute, CameraItemText::DisplayUnits, units);
}

bool ParseContext::SetListCurrent(const std::string& name)
{
    return SetItemText(Item::Kind::ListAttribute, CameraItemText::ListCurrent, name);
}

bool ParseContext::SetListDefault(const std::string& name)
{
    return SetItemText(Item::Kind::ListAttribute, CameraItemText::ListDefault, name);
}

void ParseContext::Print(std::FILE* file) const
{
    std::fprintf(file, "CameraFile (%.2f) {\n", m_version);
    if (m_typePresent) {
        PrintIndent(file, 1);
        std::fprintf(file, "Type (%s)\n", m_analog ? "Analog" : "Digital");
    }
    const std::pair<const char*, const std::string*> texts[] = {
        {"Manufacturer", &m_manufacturer}, {"Model", &m_model}, {"CreationDate", &m_creationDate}};
    for (const auto& [keyword, text] : texts) {
        PrintIndent(file, 1);
        PrintTextStatement(file, keyword, *text);
        std::fprintf(file, "\n");
    }
    for (uint32_t i = 0; i < m_cameraModel->GetNumInterfaceInfos(); ++i)
        m_cameraModel->PrintInterfaceInfo(file, i, 1);

    // The grammar takes one PG action in a Pattern block, so each gets a block of its own.
    const uint32_t actions = m_cameraModel->GetNumDefaultActions();
    for (uint32_t i = 0; i < actions; ++i) {
        if (m_cameraModel->GetDefaultActionType(i) != CameraActionType::PG)
            continue;
        PrintIndent(file, 1);
        std::fputs("Pattern {\n", file);
        m_cameraModel->PrintDefaultAction(file, i, 2);
        PrintIndent(file, 1);
        std::fputs("}\n", file);
    }
    bool resetOpen = false;
    for (uint32_t i = 0; i < actions; ++i) {
        if (m_cameraModel->GetDefaultActionType(i) == CameraActionType::PG)
            continue;
        if (!resetOpen) {
            PrintIndent(file, 1);
            std::fputs("CameraReset {\n", file);
            resetOpen = true;
        }
        m_cameraModel->PrintDefaultAction(file, i, 2);
    }
    if (resetOpen) {
        PrintIndent(file, 1);
        std::fputs("}\n", file);
    }
    m_cameraModel->PrintAttributes(file, 1);
    std::fputs("}\n", file);
}
