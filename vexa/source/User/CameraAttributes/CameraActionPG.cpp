/*
 * Collects pattern-generator settings and later writes them to the unit's attributes. Each scalar
 * and line state carries an isSet flag, so a setting nobody made is neither written to the unit
 * nor confused with a zero. Lines own ordered lists of expressions, whose position is their place
 * in the waveform. Initialize writes the scalars first and then has ProgramLine handle each line;
 * Print turns the stored settings into a camera-file block without touching the unit.
 */
#include "vexa/source/User/CameraAttributes/CameraActionPG.h"

#include "vexa/source/User/CameraAttributes/CameraUnitAccess.h"
#include "vexa/source/User/CameraFile/CameraModel.h"

#include "vexa/VexaAttributes.h"

#include <new>

namespace {

/// The unit attributes of each pattern-generator line: its waveform, its start state and its idle state.
constexpr uint32_t pgWaveformAttrKeys[CameraActionPG::kNumLines] = {
    kAttrPgWaveform0, kAttrPgWaveform1, kAttrPgWaveform2, kAttrPgWaveform3,
    kAttrPgWaveform4, kAttrPgWaveform5, kAttrPgWaveform6, kAttrPgWaveform7,
};
constexpr uint32_t pgInitialStateAttrKeys[CameraActionPG::kNumLines] = {
    kAttrPgInitialState0, kAttrPgInitialState1, kAttrPgInitialState2, kAttrPgInitialState3,
    kAttrPgInitialState4, kAttrPgInitialState5, kAttrPgInitialState6, kAttrPgInitialState7,
};
constexpr uint32_t pgIdleStateAttrKeys[CameraActionPG::kNumLines] = {
    kAttrPgIdleState0, kAttrPgIdleState1, kAttrPgIdleState2, kAttrPgIdleState3,
    kAttrPgIdleState4, kAttrPgIdleState5, kAttrPgIdleState6, kAttrPgIdleState7,
};

// The state setters check the line but not the state, so a value other than High or Low can arrive
// here; it is written as TriState.
const char* StateWord(uint32_t state)
{
    if (state == PGLineState::High)
        return "High";
    if (state == PGLineState::Low)
        return "Low";
    return "TriState";
}

} // namespace

// The defaults are what the getters return for an untouched line. With isSet false they are never
// written to the unit.
CameraActionPG::CameraActionPG(AcqUnitAttributeOwner* unit, int32_t& status) : CameraAction(unit)
{
    m_initialState.fill(LineState{PGLineState::Low, false});
    m_idleState.fill(LineState{PGLineState::TriState, false});
    m_lock.Open(status);
}

CameraActionPG::CameraActionPG(AcqUnitAttributeOwner* unit, const CameraActionPG& other, int32_t& status)
    : CameraAction(other), m_mode(other.m_mode), m_clockSource(other.m_clockSource), m_gate(other.m_gate),
      m_gatePolarity(other.m_gatePolarity), m_captureFollowsPG(other.m_captureFollowsPG),
      m_pulseMode(other.m_pulseMode), m_minWaveformTicks(other.m_minWaveformTicks),
      m_initialState(other.m_initialState), m_idleState(other.m_idleState)
{
    // The base copy took over the source's unit, so it is replaced here. The lock is opened anew
    // rather than copied.
    m_unit = unit;
    m_lock.Open(status);
    for (uint32_t line = 0; line < kNumLines && !vexa::Failed(status); ++line)
        for (const auto& expression : other.m_expressions[line]) {
            // Expressions are cloned in order, since their index decides where they land in the
            // waveform. Until the vector takes a clone, `copy` owns it and frees it on failure.
            std::unique_ptr<PGExpressionList> copy(expression->Clone(unit, status));
            if (copy == nullptr)
                break;
            try {
                m_expressions[line].push_back(std::move(copy));
            } catch (const std::bad_alloc&) {
                vexa::SetError(status, kErrOutOfMemory);
                break;
            }
        }
}

CameraActionPG::~CameraActionPG()
{
    for (auto& line : m_expressions)
        line.clear();
}

// The copying constructor reports a failed lock or expression only through `status`, so a non-null
// object alone does not prove a complete copy; hence MakeWhole instead of a bare new.
CameraAction* CameraActionPG::Clone(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    return vexa::MakeWhole(status, [&] { return new (std::nothrow) CameraActionPG(unit, *this, status); });
}

// As in the other scalar setters, the value is not checked and zero counts as set, so Initialize
// writes it. No setter clears the flag again.
void CameraActionPG::SetMode(uint32_t value)
{
    m_mode = Scalar{value, true};
}

void CameraActionPG::SetSource(uint32_t value)
{
    m_clockSource = Scalar{value, true};
}

void CameraActionPG::SetGate(uint32_t value)
{
    m_gate = Scalar{value, true};
}

void CameraActionPG::SetGatePolarity(uint32_t value)
{
    m_gatePolarity = Scalar{value, true};
}

// Reduced to 0 or 1 before it is stored: 7 becomes 1.
void CameraActionPG::SetCaptureFollowsPG(uint32_t value)
{
    m_captureFollowsPG = Scalar{value != 0 ? 1u : 0u, true};
}

void CameraActionPG::SetPulseMode(uint32_t value)
{
    m_pulseMode = Scalar{value, true};
}

void CameraActionPG::SetMinWaveformTicks(uint32_t value)
{
    m_minWaveformTicks = Scalar{value, true};
}

// Guards the indexing of the per-line arrays: valid lines run from 0 to kNumLines - 1. An error
// already held is not looked at, so a valid line passes regardless.
bool CameraActionPG::LineInRange(uint32_t line, int32_t& status)
{
    if (line < kNumLines)
        return true;
    vexa::SetError(status, kErrBadPgLine);
    return false;
}

void CameraActionPG::SetInitialState(uint32_t line, uint32_t state, int32_t& status)
{
    if (LineInRange(line, status))
        m_initialState[line] = LineState{state, true};
}

void CameraActionPG::SetIdleState(uint32_t line, uint32_t state, int32_t& status)
{
    if (LineInRange(line, status))
        m_idleState[line] = LineState{state, true};
}

// A bad line gives Low, just like a line never set, so only `status` tells the two apart.
uint32_t CameraActionPG::GetInitialState(uint32_t line, int32_t& status) const
{
    return LineInRange(line, status) ? m_initialState[line].state : PGLineState::Low;
}

uint32_t CameraActionPG::GetIdleState(uint32_t line, int32_t& status) const
{
    return LineInRange(line, status) ? m_idleState[line].state : PGLineState::TriState;
}

void CameraActionPG::GetCtrlLinesInAction(uint32_t& count, uint32_t* lines) const
{
    uint32_t found = 0;
    for (uint32_t line = 0; line < kNumLines; ++line)
        if (m_initialState[line].isSet) {
            if (lines != nullptr)
                lines[found] = line;
            ++found;
        }
    if (lines == nullptr)
        count = found;
}

uint32_t CameraActionPG::CreateExpression(uint32_t line, int32_t& status)
{
    if (vexa::Failed(status) || !LineInRange(line, status))
        return 0;
    std::unique_ptr<PGExpressionList> expression(new (std::nothrow) PGExpressionList(m_unit, status));
    if (expression == nullptr || vexa::Failed(status)) {
        vexa::SetError(status, kErrOutOfMemory);
        return 0;
    }
    // Read before the move below, which leaves `expression` null.
    const uint32_t id = expression->GetId();
    SyncLock hold(m_lock);
    try {
        m_expressions[line].push_back(std::move(expression));
    } catch (const std::bad_alloc&) {
        vexa::SetError(status, kErrOutOfMemory);
        return 0;
    }
    return id;
}

// `count` is written in both uses, and `ids` must have room for that many. A bad line leaves both
// untouched.
void CameraActionPG::GetExpressionIds(uint32_t line, uint32_t& count, uint32_t* ids, int32_t& status) const
{
    if (!LineInRange(line, status))
        return;
    count = static_cast<uint32_t>(m_expressions[line].size());
    if (ids != nullptr)
        for (uint32_t i = 0; i < count; ++i)
            ids[i] = m_expressions[line][i]->GetId();
}

// An unknown id gives null without an error. The action keeps ownership, so the pointer is valid
// only until the line's expressions are deleted or the action goes away.
PGExpressionList* CameraActionPG::FindExpressionListFromId(uint32_t line, uint32_t id, int32_t& status) const
{
    if (!LineInRange(line, status))
        return nullptr;
    SyncLock hold(m_lock);
    PGExpressionList* found = nullptr;
    for (const auto& expression : m_expressions[line])
        if (expression->GetId() == id)
            found = expression.get();
    return found;
}

// Returns the line to its constructed state, start and idle states included. Initialize then skips
// it and leaves whatever the unit's attributes already hold.
void CameraActionPG::DeleteExpressions(uint32_t line, int32_t& status)
{
    if (vexa::Failed(status) || !LineInRange(line, status))
        return;
    m_expressions[line].clear();
    m_initialState[line] = LineState{PGLineState::Low, false};
    m_idleState[line] = LineState{PGLineState::TriState, false};
}

// The idle state is independent and goes out first. Waveform and start state depend on the start
// state being set: expressions on a line without one are not programmed.
void CameraActionPG::ProgramLine(uint32_t line, int32_t& status)
{
    AttributeMap* attributes = UnitAttributes(m_unit);
    if (m_idleState[line].isSet)
        SetCameraTarget<uint32_t>(attributes, pgIdleStateAttrKeys[line], m_idleState[line].state, status);
    SyncLock hold(m_lock);
    if (!m_initialState[line].isSet)
        return;
    const auto& expressions = m_expressions[line];
    // Checked before the fixed-size vector is filled, which more expressions would overrun;
    // exactly kWaveformLength of them still fit.
    if (expressions.size() > kWaveformLength)
        return vexa::SetError(status, kErrTooManyExpressions);
    // Starts as zeros, so a short list is padded: expressions worth 5, 7 and 9 fill entries 0 to 2
    // and the rest stay 0.
    AttrVector32 waveform{};
    for (size_t i = 0; i < expressions.size(); ++i)
        waveform[i] = expressions[i]->GetValue(status);
    // A unit without attributes and one that lacks this waveform attribute end in the same error.
    // The start state below is attempted in either case.
    if (TypedAttribute<AttrVector32>* target =
            attributes != nullptr ? attributes->LookupTyped<AttrVector32>(pgWaveformAttrKeys[line]) : nullptr)
        target->SetFromVoidPtr(waveform.data(), status);
    else
        vexa::SetError(status, kErrAttributeNotSupported);
    SetCameraTarget<uint32_t>(attributes, pgInitialStateAttrKeys[line], m_initialState[line].state, status);
}

void CameraActionPG::Initialize(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    AttributeMap* attributes = UnitAttributes(m_unit);
    // The pairs refer to the members rather than copy them, and their order is the order of the
    // writes. A new scalar needs an entry here to reach the unit.
    const std::pair<const Scalar&, uint32_t> scalars[] = {
        {m_mode, kAttrPgMode},
        {m_clockSource, kAttrPgClockSource},
        {m_gate, kAttrPgGate},
        {m_gatePolarity, kAttrPgGatePolarity},
        {m_captureFollowsPG, kAttrCaptureFollowsPg},
        {m_pulseMode, kAttrPgPulseMode},
        {m_minWaveformTicks, kAttrPgMinWaveformTicks},
    };
    for (const auto& [scalar, id] : scalars)
        if (scalar.isSet)
            SetCameraTarget<uint32_t>(attributes, id, scalar.value, status);
    for (uint32_t line = 0; line < kNumLines; ++line) {
        ProgramLine(line, status);
        // Only too many expressions ends the walk; after another error the remaining lines are
        // still attempted.
        if (status == kErrTooManyExpressions)
            return;
    }
}

void CameraActionPG::Print(FILE* file, uint32_t level) const
{
    PrintIndent(file, level);
    std::fprintf(file, "Action (PG) {\n");
    bool anyItem = false;
    for (uint32_t line = 0; line < kNumLines; ++line) {
        const auto& expressions = m_expressions[line];
        // A line with neither states nor expressions leaves no block, so the printed line numbers
        // may have gaps.
        if (!m_initialState[line].isSet && !m_idleState[line].isSet && expressions.empty())
            continue;
        anyItem = true;
        PrintIndent(file, level + 1);
        std::fprintf(file, "Line (%ld) {\n", static_cast<long>(line));
        PrintIndent(file, level + 2);
        std::fprintf(file, "Start (%s)\n", StateWord(m_initialState[line].state));
        if (m_idleState[line].isSet) {
            PrintIndent(file, level + 2);
            std::fprintf(file, "Idle (%s)\n", StateWord(m_idleState[line].state));
        }
        if (!expressions.empty()) {
            PrintIndent(file, level + 2);
            for (size_t i = 0; i < expressions.size(); ++i) {
                expressions[i]->Print(file);
                std::fprintf(file, i + 1 < expressions.size() ? ", " : "\n");
            }
        }
        PrintIndent(file, level + 1);
        std::fprintf(file, "}\n");
    }
    // The reader knows only the codes of sources 1 to 3; another source is left out so that the file still loads.
    if (m_clockSource.isSet && m_clockSource.value >= 1 && m_clockSource.value < std::size(kPGClockCodes)) {
        anyItem = true;
        PrintIndent(file, level + 1);
        std::fprintf(file, "Clock (0x%02lX)\n", static_cast<unsigned long>(kPGClockCodes[m_clockSource.value]));
    }
    if (m_pulseMode.isSet) {
        anyItem = true;
        PrintIndent(file, level + 1);
        std::fprintf(file, "PulseMode (0x%02X)\n", static_cast<unsigned int>(m_pulseMode.value));
    }
    if (m_minWaveformTicks.isSet) {
        anyItem = true;
        PrintIndent(file, level + 1);
        // The cast to a signed 32-bit value comes first, so that 0xFFFFFFFF prints as -1 even
        // where long has 64 bits.
        std::fprintf(file, "RepeatSource (Fixed, %ld)\n",
                     static_cast<long>(static_cast<int32_t>(m_minWaveformTicks.value)));
    }
    if (m_captureFollowsPG.isSet) {
        anyItem = true;
        PrintIndent(file, level + 1);
        std::fprintf(file, "CaptureFollowsPG (%s)\n", m_captureFollowsPG.value != 0 ? "Yes" : "No");
    }
    // The reader makes no action of an empty body; an empty line block sets nothing and keeps the action.
    if (!anyItem) {
        PrintIndent(file, level + 1);
        std::fprintf(file, "Line (0) {\n");
        PrintIndent(file, level + 1);
        std::fprintf(file, "}\n");
    }
    PrintIndent(file, level);
    std::fprintf(file, "}\n");
}
