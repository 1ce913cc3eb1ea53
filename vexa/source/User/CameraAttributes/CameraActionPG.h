// The action that programs the unit's pattern generator: for each of its eight control lines a start state, an idle
// state and a waveform of expressions recomputed from the camera attributes each time it is applied, and for the
// generator its mode, clock source, gate, pulse mode, repeat length and whether capture follows it.
#pragma once

#include "vexa/source/User/CameraAttributes/CameraAction.h"
#include "vexa/source/User/CameraAttributes/PGExpression.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

/// The levels of a control line.
namespace PGLineState {
enum Enum : uint32_t
{
    High = 2,
    Low = 3,
    TriState = 4,
};
} // namespace PGLineState

class CameraActionPG final : public CameraAction
{
public:
    static constexpr uint32_t kNumLines = 8;
    /// The entries of one line's waveform.
    static constexpr uint32_t kWaveformLength = 32;

    CameraActionPG(AcqUnitAttributeOwner* unit, int32_t& status);
    ~CameraActionPG() override;

    CameraAction* Clone(AcqUnitAttributeOwner* unit, int32_t& status) const override;
    void Print(FILE* file, uint32_t level) const override;
    /// Writes every value that was given, and the waveform of every line with a start state, to the unit.
    void Initialize(int32_t& status) override;

    void SetMode(uint32_t value);
    void SetSource(uint32_t value);
    uint32_t GetSource() const { return m_clockSource.value; }
    void SetGate(uint32_t value);
    void SetGatePolarity(uint32_t value);
    void SetCaptureFollowsPG(uint32_t value);
    bool GetCaptureFollowsPG() const { return m_captureFollowsPG.value != 0; }
    void SetPulseMode(uint32_t value);
    void SetMinWaveformTicks(uint32_t value);
    void ClearMinWaveformTicks() { m_minWaveformTicks.isSet = false; }
    uint32_t GetMinWaveformTicks() const { return m_minWaveformTicks.value; }

    // Lines 0 to 7; a line above gives 0xBFF600FD.
    void SetInitialState(uint32_t line, uint32_t state, int32_t& status);
    void SetIdleState(uint32_t line, uint32_t state, int32_t& status);
    uint32_t GetInitialState(uint32_t line, int32_t& status) const;
    uint32_t GetIdleState(uint32_t line, int32_t& status) const;
    /// With a null array the number of lines with a start state; with one, those lines in ascending order.
    void GetCtrlLinesInAction(uint32_t& count, uint32_t* lines) const;

    /// A new, empty expression at the end of the line; its id, or 0.
    uint32_t CreateExpression(uint32_t line, int32_t& status);
    /// The number of the line's expressions and, with an array, their ids.
    void GetExpressionIds(uint32_t line, uint32_t& count, uint32_t* ids, int32_t& status) const;
    PGExpressionList* FindExpressionListFromId(uint32_t line, uint32_t id, int32_t& status) const;
    /// Deletes the line's expressions and forgets its states.
    void DeleteExpressions(uint32_t line, int32_t& status);

private:
    struct LineState
    {
        uint32_t state;
        bool isSet;
    };
    struct Scalar
    {
        uint32_t value = 0;
        bool isSet = false;
    };
    CameraActionPG(AcqUnitAttributeOwner* unit, const CameraActionPG& other, int32_t& status);
    static bool LineInRange(uint32_t line, int32_t& status);
    void ProgramLine(uint32_t line, int32_t& status);

    PlatformLock m_lock;
    Scalar m_mode;
    Scalar m_clockSource;
    Scalar m_gate;
    Scalar m_gatePolarity;
    Scalar m_captureFollowsPG;
    Scalar m_pulseMode;
    Scalar m_minWaveformTicks;
    std::array<std::vector<std::unique_ptr<PGExpressionList>>, kNumLines> m_expressions;
    std::array<LineState, kNumLines> m_initialState;
    std::array<LineState, kNumLines> m_idleState;
};
