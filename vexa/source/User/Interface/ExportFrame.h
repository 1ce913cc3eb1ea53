// The shape every exported function shares: the public id becomes a counted board reference and a unit, the work
// runs with a status of its own, the status is turned into a driver code, the reference goes back, and no exception
// leaves the export.
//
//     int32_t imgSessionStopAcquisition(uint32_t sessionId)
//     {
//         return WithUnit(sessionId, [](ExportCall& call, int32_t& status) { ... });
//     }
#pragma once

#include "vexa/source/Kernel/StatusRules.h"
#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/Board/VEXABoard.h"

#include <cstdint>
#include <new>
#include <optional>
#include <utility>

/// The function of that name in an older generation of the driver, for ids that it issued. None exists on this
/// platform, so every unknown id ends in 0xBFF60015.
void* GetOldDriverFunction(const char* name);

/// A one-shot signal callback: calls the callback given as user data with null user data and returns 0 whatever it
/// answers, so that the wait is not armed again.
uint32_t ForceRemoveCallback(uint32_t id, int32_t status, uint32_t signal, void* callback);

/// The serial number as eight upper-case hexadecimal digits, widened into `buffer` of `size` characters (cut to
/// size - 1 and terminated); nothing with a null buffer or a size of 0.
void StringizeSerialNum(uint32_t serialNumber, char16_t* buffer, uint32_t size);

namespace vexa {

/// Whether the status of the work goes through NormalizeStatus on its way out.
enum class Normalization
{
    Normalized,
    AsIs,
};

/// The board reference and unit of one export call. The reference is released when the call ends, or earlier
/// through DropBoardEarly.
class ExportCall
{
public:
    ExportCall(uint32_t id, ScopedBoardReference reference)
        : m_id(id), m_reference(std::move(reference)), m_board(m_reference->board()), m_unit(m_reference->GetAcqUnit()),
          m_unitNumber(m_reference->unit())
    {}

    uint32_t id() const { return m_id; }
    VEXABoard& board() const { return *m_board; }
    VEXAAcqUnit& unit() const { return *m_unit; }
    uint32_t unitNumber() const { return m_unitNumber; }
    /// Gives the reference and the access hold back before the call ends; board() and unit() may not be used after.
    void DropBoardEarly() { m_reference.reset(); }

private:
    uint32_t m_id;
    std::optional<ScopedBoardReference> m_reference;
    VEXABoard* m_board;
    VEXAAcqUnit* m_unit;
    uint32_t m_unitNumber;
};

/// The status that an exception passing out of an export's work stands for: a failed allocation (or a failed clone,
/// which throws the int 0) is out of memory, anything else is unknown.
int32_t StatusOfCurrentException() noexcept;

/// Runs `work` and returns its status; an exception becomes a status once everything the work held is released.
template <typename Work>
int32_t RunGuarded(Work&& work) noexcept
{
    try {
        return work();
    } catch (...) {
        return StatusOfCurrentException();
    }
}

/// The frame of an export that takes a session or interface id. `work(ExportCall&, int32_t& status)` runs with a
/// status that starts at 0. For an id that is not known nothing runs and `unknown()` gives the result, as the older
/// driver generation would answer it.
template <typename Unknown, typename Work>
int32_t WithUnitOrElse(uint32_t id, Unknown&& unknown, Work&& work,
                       Normalization normalization = Normalization::Normalized, bool accessFlag = true)
{
    return RunGuarded([&]() -> int32_t {
        ScopedBoardReference reference = VEXABoard::FindByPublicId(id, accessFlag);
        if (!reference || reference.GetAcqUnit() == nullptr)
            return unknown();
        ExportCall call(id, std::move(reference));
        int32_t status = 0;
        work(call, status);
        return normalization == Normalization::Normalized ? NormalizeStatus(status) : status;
    });
}

/// The frame whose unknown id gives 0xBFF60015.
template <typename Work>
int32_t WithUnit(uint32_t id, Work&& work, Normalization normalization = Normalization::Normalized,
                 bool accessFlag = true)
{
    return WithUnitOrElse(
        id, [] { return int32_t{kErrInvalidInterfaceOrSession}; }, std::forward<Work>(work), normalization, accessFlag);
}

/// The frame of an export that changes a unit's camera model or loads a configuration into it: only a preinitialized
/// unit may be changed; any other state gives 0xBFF600F1 and runs nothing.
template <typename Work>
int32_t WithEditableUnit(uint32_t id, Work&& work, bool accessFlag = true)
{
    return WithUnit(
        id,
        [&](ExportCall& call, int32_t& status) {
            if (call.unit().GetExecutionState() != ExecutionState::Preinitialized)
                return SetError(status, kErrCameraModelNotEditable);
            work(call, status);
        },
        Normalization::Normalized, accessFlag);
}

/// The frame without an id: the work's status, normalised, and no exception out.
template <typename Work>
int32_t WithoutId(Work&& work, Normalization normalization = Normalization::Normalized)
{
    return RunGuarded([&]() -> int32_t {
        int32_t status = 0;
        work(status);
        return normalization == Normalization::Normalized ? NormalizeStatus(status) : status;
    });
}

} // namespace vexa
