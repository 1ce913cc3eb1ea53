// Opening and closing interfaces and sessions: the way into the driver.
#include "vexa/source/User/Buffer/BufferManager.h"
#include "vexa/source/User/Buffer/WirebenchHelper.h"
#include "vexa/source/User/Interface/ExportFrame.h"
#include "vexa/source/User/Interface/InterfaceName.h"

#include "vexa/source/Kernel/KernelCall.h"

#include "vexa/vexa.h"

#include <optional>
#include <string>
#include <strings.h>

using namespace vexa;

namespace {

bool IsInterfaceFileRefusal(int32_t status)
{
    return status == kErrDeviceInUse || status == kErrBadAcqUnitNumber || status == kErrSensorMismatch;
}

ScopedBoardReference OpenByNumber(InterfaceName::Form form, uint32_t number, uint32_t unit, int32_t& status)
{
    switch (form) {
    case InterfaceName::Form::SerialNumber: return VEXABoard::OpenBySerialNumber(number, unit, status);
    case InterfaceName::Form::BoardIndex: return VEXABoard::OpenByBoardIndex(number, unit, status);
    default: return VEXABoard::OpenByInterfaceType(number, unit, status);
    }
}

void RecordInterfaceFile(VEXABoard& board, const char* fileName, int32_t& status)
{
    const KPString name(fileName);
    if (name.failed())
        return SetError(status, kErrOutOfMemory);
    board.SetAssociatedInterfaceFilename(name);
}

/// A fresh controller has no interface file yet: img0 then opens the first board and writes its file anew.
void OpenFirstBoardForDefaultInterface(std::optional<ScopedBoardReference>& board, uint32_t unit, int32_t& status)
{
    int32_t countStatus = 0;
    if (Kernel::GetDeviceCount(countStatus) == 0)
        return;
    uint32_t serial = 0;
    status = 0;
    Kernel::GetSerialNumbers(&serial, 1, status);
    board.reset();
    board.emplace(VEXABoard::OpenBySerialNumber(serial, unit, status));
    if (!*board)
        return;
    if (!Failed(status))
        RecordInterfaceFile(*board->board(), InterfaceName::kDefaultInterface, status);
    VEXAAcqUnit& opened = *board->GetAcqUnit();
    opened.ChangeExecutionState(ExecutionState::Initialized, status);
    if (status == 0)
        status = qvvexauStoreConfiguration(opened.GetInterfaceId(), InterfaceName::kDefaultInterface);
    if (Failed(status))
        board->board()->CloseAcqUnit(unit, true, status);
}

int32_t OpenInterface(const char* interfaceName, uint32_t& interfaceId)
{
    std::string name(interfaceName);
    std::string number;
    const InterfaceName::Form form = InterfaceName::Classify(name, number);
    int32_t status = 0;
    std::optional<ScopedBoardReference> board;
    std::string fileName;
    uint32_t unit = 0;

    if (form != InterfaceName::Form::InterfaceFile) {
        unit = InterfaceName::StripUnitNumber(number);
        const std::optional<uint32_t> value = InterfaceName::ParseHex(number);
        // An index of 0xFFFFFFFF would leave no room for index + 1 serial numbers.
        if (!value || (form == InterfaceName::Form::BoardIndex && *value == UINT32_MAX))
            return kErrInvalidInterfaceOrSession;
        board.emplace(OpenByNumber(form, *value, unit, status));
        if (Failed(status))
            return status;
    } else {
        unit = InterfaceName::StripUnitNumber(name);
        const std::optional<std::string> file = InterfaceName::FileNameOf(name);
        if (!file)
            return kErrInvalidInterfaceOrSession;
        fileName = *file;
        board.emplace(VEXABoard::OpenByInterfaceName(fileName.c_str(), unit, status));
        if (!*board && IsInterfaceFileRefusal(status))
            return status;
        if (*board) {
            VEXAAcqUnit& opened = *board->GetAcqUnit();
            status = qvvexauLoadConfiguration(opened.GetInterfaceId(), fileName.c_str());
            if (!Failed(status))
                RecordInterfaceFile(*board->board(), fileName.c_str(), status);
            else
                board->board()->CloseAcqUnit(unit, true, status);
        }
    }

    if (!*board)
        status = kErrInvalidInterfaceOrSession;
    if (*board && !Failed(status)) {
        board->GetAcqUnit()->ChangeExecutionState(ExecutionState::Initialized, status);
        if (Failed(status))
            board->board()->CloseAcqUnit(unit, true, status);
    }

    if ((!*board || Failed(status)) && strcasecmp(fileName.c_str(), InterfaceName::kDefaultInterface) == 0 &&
        status != kErrDeviceInUse)
        OpenFirstBoardForDefaultInterface(board, unit, status);

    if (board && *board && !Failed(status))
        interfaceId = board->GetAcqUnit()->GetInterfaceId();
    return status;
}

/// The session and interface exports that fill an out-parameter: 0 there for an id that is not known.
template <typename Work>
int32_t WithUnitOrClear(uint32_t id, uint32_t* out, Work&& work)
{
    if (out == nullptr)
        return kErrInvalidArgument;
    *out = 0;
    return WithUnit(id, [&](ExportCall& call, int32_t& status) { *out = work(call, status); });
}

} // namespace

int32_t imgInterfaceOpen(const char* interfaceName, uint32_t* interfaceId)
{
    if (interfaceId == nullptr)
        return kErrInvalidArgument;
    *interfaceId = 0;
    // The name comes from callers such as the configuration server's remote tool.
    if (interfaceName == nullptr)
        return kErrInvalidArgument;
    return RunGuarded([&] { return OpenInterface(interfaceName, *interfaceId); });
}

int32_t imgSessionOpen(uint32_t interfaceId, uint32_t* sessionId)
{
    return WithUnitOrClear(interfaceId, sessionId, [](ExportCall& call, int32_t& status) {
        return call.board().OpenSessionId(call.unitNumber(), status);
    });
}

int32_t imgSessionFromInterface(uint32_t interfaceId, uint32_t* sessionId)
{
    return imgSessionOpen(interfaceId, sessionId);
}

int32_t imgInterfaceFromSession(uint32_t sessionId, uint32_t* interfaceId)
{
    return WithUnitOrClear(sessionId, interfaceId,
                           [](ExportCall& call, int32_t&) { return call.unit().GetInterfaceId(); });
}

int32_t imgClose(uint32_t id, uint32_t freeResources)
{
    // What the requests queued on the id write for the caller is given up with it: an interface's close takes back
    // the memory of every request on the unit, a session's that of its own. Before the frame, as for a stop.
    uint32_t interfaceId = 0;
    if (!Failed(imgInterfaceFromSession(id, &interfaceId))) {
        if (interfaceId == id)
            BufferManager::RevokePinsOfUnit(id);
        else
            BufferManager::RevokePinsQueuedOn(id);
    }
    const int32_t status = WithUnit(id, [&](ExportCall& call, int32_t& status) {
        // A session id only lowers the count: the unit and its acquisition go on.
        if (call.board().IsSessionIdOf(id))
            return call.board().CloseSessionId();
        call.board().CloseAcqUnit(call.unitNumber(), freeResources != 0, status);
    });
    // An interface that the host opened and closes without the host's close gives up its hold on the host's list,
    // which stays the caller's to dispose of by its id.
    if (!Failed(status) && interfaceId == id)
        WirebenchHelper::Get().InterfaceClosed(id);
    return status;
}

int32_t qvvexauCloseAll(void)
{
    return RunGuarded([] {
        // Every interface closes, so every queued write gives its memory back, as each plain close does.
        BufferManager::RevokeAllPins();
        VEXABoard::CloseAll();
        // Each interface that the host opened gives up its hold on the host's list as after its own plain close.
        WirebenchHelper::Get().ForgetClosedInterfaces();
        return 0;
    });
}

int32_t qvvexauGetNumOpenedInterfaces(uint32_t* count)
{
    if (count == nullptr)
        return kErrInvalidArgument;
    *count = VEXABoard::GetNumOpenedInterfaces();
    return 0;
}
