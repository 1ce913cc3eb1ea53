// The exports that build and edit the pattern-generator actions of a unit's camera model: the generator's own
// settings, the start state of each control line, and the expression lists whose values time the line's waveform.
#include "vexa/source/User/CameraAttributes/CameraActionPG.h"
#include "vexa/source/User/CameraAttributes/PGExpression.h"
#include "vexa/source/User/Interface/CameraModelFrame.h"

#include "vexa/vexa.h"

#include <cstdint>
#include <utility>

using vexa::DefaultList;
using vexa::ModelGate;
using vexa::SetError;

namespace {

/// The action of `actionId` in the list of `listId`, which is the unit's default list for 0 unless `defaultList`
/// says otherwise.
template <typename Work>
int32_t WithPG(uint32_t id, uint32_t listId, uint32_t actionId, ModelGate gate, Work&& work,
               DefaultList defaultList = DefaultList::Allowed)
{
    // The type argument makes the work receive a CameraActionPG. The work also gets the status,
    // through which it can report a failure of its own.
    return vexa::WithAction<CameraActionPG>(id, listId, actionId, gate, defaultList, std::forward<Work>(work));
}

/// The expression list of `expressionId` on the line; a line above 7 gives 0xBFF600FD, an id that the line does
/// not hold 0xBFF6009D.
template <typename Work>
int32_t WithExpression(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t line, uint32_t expressionId,
                       ModelGate gate, Work&& work)
{
    // The default-list argument is left out, so list id 0 stands for the unit's default list in
    // the exports that go through here.
    return WithPG(id, listId, actionId, gate, [&](CameraActionPG& action, int32_t& status) {
        PGExpressionList* expression = action.FindExpressionListFromId(line, expressionId, status);
        // On a failed lookup the status already holds the reason, and the pointer must not be
        // used.
        if (vexa::Failed(status))
            return;
        // A null pointer with a clean status is a case of its own. It needs an error set here,
        // since otherwise the caller would see success although the work never ran.
        if (expression == nullptr)
            return SetError(status, kErrInvalidArgument);
        work(*expression, status);
    });
}

} // namespace

extern "C" {

// Building starts here: the id written to newActionId is what the other exports take as actionId.
// Expression lists are then created on a line of that action and filled one operation at a time.
VEXA_API int32_t qvvexauCameraActionPGCreate(uint32_t id, uint32_t listId, uint32_t* newActionId)
{
    if (newActionId == nullptr)
        return kErrInvalidArgument;
    // There is no action to look up yet, so this works on the action list itself instead of going
    // through WithPG. The new id is stored whatever status CreateAction leaves, so it means
    // something only when the export returns success.
    return vexa::WithModelObject<CameraActionList>(
        id, listId, true, ModelGate::Edit,
        [&](CameraActionList& list, CameraAttributeList&, int32_t& status) {
            *newActionId = list.CreateAction(CameraActionKind::PG, status);
        },
        DefaultList::Allowed);
}

// The generator's settings: each setter also marks its setting as given, which is what the camera file writes.

VEXA_API int32_t qvvexauCameraActionPGSetMode(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t mode)
{
    // DefaultList::None means that list id 0 is not taken as the unit's default list, whereas the
    // source setter below accepts it. The mode is passed on without a range check, and the work
    // leaves the status alone.
    return WithPG(
        id, listId, actionId, ModelGate::Edit, [&](CameraActionPG& action, int32_t&) { action.SetMode(mode); },
        DefaultList::None);
}

VEXA_API int32_t qvvexauCameraActionPGSetSource(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t source)
{
    // The value is not checked here, and the work ignores the status, so an unexpected source is
    // not reported by this export.
    return WithPG(id, listId, actionId, ModelGate::Edit,
                  [&](CameraActionPG& action, int32_t&) { action.SetSource(source); });
}

VEXA_API int32_t qvvexauCameraActionPGGetSource(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t* source)
{
    if (source == nullptr)
        return kErrInvalidArgument;
    // The output is written inside the work, which needs an action to run on. When the action is
    // not found, the caller's variable keeps its old value.
    return WithPG(id, listId, actionId, ModelGate::Read,
                  [&](CameraActionPG& action, int32_t&) { *source = action.GetSource(); });
}

VEXA_API int32_t qvvexauCameraActionPGSetMinWaveformTicks(uint32_t id, uint32_t listId, uint32_t actionId,
                                                          uint32_t ticks)
{
    // A count of 0 is passed on like any other. Taking the setting back is a separate call,
    // qvvexauCameraActionPGClearMinWaveformTicks.
    return WithPG(id, listId, actionId, ModelGate::Edit,
                  [&](CameraActionPG& action, int32_t&) { action.SetMinWaveformTicks(ticks); });
}

VEXA_API int32_t qvvexauCameraActionPGGetMinWaveformTicks(uint32_t id, uint32_t listId, uint32_t actionId,
                                                          uint32_t* ticks)
{
    if (ticks == nullptr)
        return kErrInvalidArgument;
    return WithPG(id, listId, actionId, ModelGate::Read,
                  [&](CameraActionPG& action, int32_t&) { *ticks = action.GetMinWaveformTicks(); });
}

VEXA_API int32_t qvvexauCameraActionPGClearMinWaveformTicks(uint32_t id, uint32_t listId, uint32_t actionId)
{
    // Only the mark goes: the count is kept, and is no longer written.
    return WithPG(id, listId, actionId, ModelGate::Read,
                  [&](CameraActionPG& action, int32_t&) { action.ClearMinWaveformTicks(); });
}

VEXA_API int32_t qvvexauCameraActionPGSetCaptureFollowsPG(uint32_t id, uint32_t listId, uint32_t actionId,
                                                          int32_t follows)
{
    // Only positive values count as true: 5 becomes 1, while 0 and -1 both become 0.
    return WithPG(id, listId, actionId, ModelGate::Edit,
                  [&](CameraActionPG& action, int32_t&) { action.SetCaptureFollowsPG(follows > 0 ? 1 : 0); });
}

VEXA_API int32_t qvvexauCameraActionPGGetCaptureFollowsPG(uint32_t id, uint32_t listId, uint32_t actionId,
                                                          uint8_t* follows)
{
    if (follows == nullptr)
        return kErrInvalidArgument;
    // The result is a single byte, although the setter takes an int32_t. A caller that reads it
    // through a wider variable has to clear that variable first, because the other bytes are not
    // written.
    return WithPG(id, listId, actionId, ModelGate::Read,
                  [&](CameraActionPG& action, int32_t&) { *follows = action.GetCaptureFollowsPG() ? 1 : 0; });
}

VEXA_API int32_t qvvexauCameraActionPGSetGate(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t gate)
{
    // The `gate` parameter is the generator's own setting and has nothing to do with ModelGate,
    // which decides whether the call is allowed. List id 0 does not select the default list here.
    return WithPG(
        id, listId, actionId, ModelGate::Edit, [&](CameraActionPG& action, int32_t&) { action.SetGate(gate); },
        DefaultList::None);
}

VEXA_API int32_t qvvexauCameraActionPGSetGatePolarity(uint32_t id, uint32_t listId, uint32_t actionId,
                                                      uint32_t polarity)
{
    // As with the gate itself, the list has to be named by its own id.
    return WithPG(
        id, listId, actionId, ModelGate::Edit,
        [&](CameraActionPG& action, int32_t&) { action.SetGatePolarity(polarity); }, DefaultList::None);
}

// Control lines.

VEXA_API int32_t qvvexauCameraActionPGGetCtrlLinesInAction(uint32_t id, uint32_t listId, uint32_t actionId,
                                                           uint32_t* count, uint32_t* lines)
{
    // Only the count is required; `lines` is handed on unchecked, null included.
    if (count == nullptr)
        return kErrInvalidArgument;
    // A reader that needs the edit state, as callers have always seen it.
    return WithPG(id, listId, actionId, ModelGate::Edit,
                  [&](CameraActionPG& action, int32_t&) { action.GetCtrlLinesInAction(*count, lines); });
}

VEXA_API int32_t qvvexauCameraActionPGGetInitialState(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t line,
                                                      uint32_t* state)
{
    if (state == nullptr)
        return kErrInvalidArgument;
    return WithPG(id, listId, actionId, ModelGate::Read, [&](CameraActionPG& action, int32_t& status) {
        // The state is read into a local first, so that a failed read, such as one for a bad line,
        // leaves the caller's variable untouched.
        const uint32_t read = action.GetInitialState(line, status);
        if (!vexa::Failed(status))
            *state = read;
    });
}

VEXA_API int32_t qvvexauCameraActionPGSetInitialState(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t line,
                                                      uint32_t state)
{
    // The line and the state are not checked here; the action gets the status so that it can
    // refuse them.
    return WithPG(id, listId, actionId, ModelGate::Read,
                  [&](CameraActionPG& action, int32_t& status) { action.SetInitialState(line, state, status); });
}

// Expression lists of a line.

VEXA_API int32_t qvvexauCameraActionPGCreateExpression(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t line,
                                                       uint32_t* newExpressionListId)
{
    if (newExpressionListId == nullptr)
        return kErrInvalidArgument;
    // The id belongs to this line of this action: the exports that add to or read a list need the
    // same line along with it, or WithExpression does not find the list. It is stored even when
    // creation fails, so the status has to be read first.
    return WithPG(id, listId, actionId, ModelGate::Edit, [&](CameraActionPG& action, int32_t& status) {
        *newExpressionListId = action.CreateExpression(line, status);
    });
}

VEXA_API int32_t qvvexauCameraActionPGDeleteExpressions(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t line)
{
    // Works on a whole line and takes no expression id. An id that the line no longer holds
    // afterwards is refused by the lookup in WithExpression.
    return WithPG(id, listId, actionId, ModelGate::Edit,
                  [&](CameraActionPG& action, int32_t& status) { action.DeleteExpressions(line, status); });
}

VEXA_API int32_t qvvexauCameraActionPGGetExpressionIds(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t line,
                                                       uint32_t* count, uint32_t* ids)
{
    if (count == nullptr)
        return kErrInvalidArgument;
    // The count is required, while `ids` is handed on without a null check. The line is judged by
    // the action, which reports through the status.
    return WithPG(id, listId, actionId, ModelGate::Read,
                  [&](CameraActionPG& action, int32_t& status) { action.GetExpressionIds(line, *count, ids, status); });
}

VEXA_API int32_t qvvexauCameraActionPGAddExpressionString(uint32_t id, uint32_t listId, uint32_t actionId,
                                                          uint32_t line, uint32_t expressionListId, uint32_t operation,
                                                          const char* attributeName)
{
    if (attributeName == nullptr)
        return kErrInvalidArgument;
    // The name is looked up only when the value is computed.
    return WithExpression(id, listId, actionId, line, expressionListId, ModelGate::Edit,
                          [&](PGExpressionList& expression, int32_t& status) {
                              // The operation code is not checked here; the list gets the status
                              // to report a failure.
                              expression.AddStringExpression(operation, attributeName, status);
                          });
}

VEXA_API int32_t qvvexauCameraActionPGAddExpressionNumeric(uint32_t id, uint32_t listId, uint32_t actionId,
                                                           uint32_t line, uint32_t expressionListId, uint32_t operation,
                                                           uint32_t constant)
{
    // There is no pointer among the arguments, so nothing is checked before the lookup. Every
    // 32-bit constant is passed on, 0 included.
    return WithExpression(id, listId, actionId, line, expressionListId, ModelGate::Edit,
                          [&](PGExpressionList& expression, int32_t& status) {
                              expression.AddNumericExpression(operation, constant, status);
                          });
}

VEXA_API int32_t qvvexauCameraActionPGGetMaxNumLines(uint32_t* count)
{
    // Takes no id and touches no unit: the answer is a compile-time constant, so it is the same
    // for every camera model and needs no gate.
    if (count == nullptr)
        return kErrInvalidArgument;
    *count = CameraActionPG::kNumLines;
    return 0;
}

// Reading an expression list. An operation index past the end writes nothing and is no error.

VEXA_API int32_t qvvexauCameraActionPGExpressionGetValue(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t line,
                                                         uint32_t expressionListId, uint32_t* value)
{
    if (value == nullptr)
        return kErrInvalidArgument;
    // Attribute names in the list are looked up at this point, so a name that was accepted when it
    // was added can first fail here. The value is stored whatever the status, so it counts only
    // when the export returns success.
    return WithExpression(id, listId, actionId, line, expressionListId, ModelGate::Read,
                          [&](PGExpressionList& expression, int32_t& status) { *value = expression.GetValue(status); });
}

VEXA_API int32_t qvvexauCameraActionPGExpressionGetNumOperations(uint32_t id, uint32_t listId, uint32_t actionId,
                                                                 uint32_t line, uint32_t expressionListId,
                                                                 uint32_t* count)
{
    if (count == nullptr)
        return kErrInvalidArgument;
    // The count is the bound for the `index` of the exports below: with 3 operations the indexes
    // run from 0 to 2.
    return WithExpression(id, listId, actionId, line, expressionListId, ModelGate::Read,
                          [&](PGExpressionList& expression, int32_t&) { *count = expression.GetNumOperations(); });
}

VEXA_API int32_t qvvexauCameraActionPGExpressionGetType(uint32_t id, uint32_t listId, uint32_t actionId, uint32_t line,
                                                        uint32_t expressionListId, uint32_t index, uint32_t* type)
{
    if (type == nullptr)
        return kErrInvalidArgument;
    return WithExpression(id, listId, actionId, line, expressionListId, ModelGate::Read,
                          [&](PGExpressionList& expression, int32_t& status) {
                              // Without this test an index past the end would reach GetType. With
                              // 3 operations, index 3 returns success and leaves *type as it was,
                              // so a caller has to loop by the count and cannot wait for an error
                              // to stop.
                              if (index < expression.GetNumOperations())
                                  *type = expression.GetType(index, status);
                          });
}

VEXA_API int32_t qvvexauCameraActionPGExpressionGetStringOperation(uint32_t id, uint32_t listId, uint32_t actionId,
                                                                   uint32_t line, uint32_t expressionListId,
                                                                   uint32_t index, uint32_t* operation,
                                                                   uint32_t* nameLength, char* name)
{
    // `name` may be null as far as this check goes; it is passed on as it is, while the other two
    // outputs are bound to references and must exist.
    if (operation == nullptr || nameLength == nullptr)
        return kErrInvalidArgument;
    return WithExpression(id, listId, actionId, line, expressionListId, ModelGate::Read,
                          [&](PGExpressionList& expression, int32_t& status) {
                              // The index is not compared with the count here, unlike in the type
                              // export; the list receives it as given and has the status to report
                              // with.
                              expression.GetStringOperation(index, *operation, *nameLength, name, status);
                          });
}

VEXA_API int32_t qvvexauCameraActionPGExpressionGetNumericOperation(uint32_t id, uint32_t listId, uint32_t actionId,
                                                                    uint32_t line, uint32_t expressionListId,
                                                                    uint32_t index, uint32_t* operation,
                                                                    uint32_t* operand)
{
    // Both outputs are dereferenced to form references for the call, so neither may be null.
    if (operation == nullptr || operand == nullptr)
        return kErrInvalidArgument;
    return WithExpression(id, listId, actionId, line, expressionListId, ModelGate::Read,
                          [&](PGExpressionList& expression, int32_t& status) {
                              // The index goes to the list unchecked, as in the string export. A
                              // caller that wants to know whether anything was written has to
                              // compare the index with the count itself.
                              expression.GetNumericOperation(index, *operation, *operand, status);
                          });
}

} // extern "C"
