// Programs of driver calls over two boards, run through the loaded driver as an application runs them: interfaces
// and sessions, buffers the driver makes and buffers the caller owns, lists and their elements, rings, sequences,
// snaps and grabs, starts and stops, waits, copies and examinations queued with occurrences, host images, disposes
// and closes, in any order, on one thread or two. Every call must answer a status that its documentation gives it,
// and never kErrInvalidInterfaceOrSession for an id that is open; a frame that the driver reports as acquired must be
// whole; no call may wait longer than the bound on a wait; a buffer the caller has not given up stays the caller's;
// and once the program has closed everything no driver buffer may be left.
//
// What the caller holds is kept as the buffers' documentation gives it, call by call (each step says which), never as
// the driver happens to do it: a driver that frees what the caller still holds, or writes what the caller has freed,
// is a finding. The caller frees its own memory as soon as a call has given it up: once a stop, an abort, a cancel
// or a close has returned, nothing may write what only the stopped list or the unit's queued copies named, and the
// program frees it there and then, and names it to no call after. Nor does the caller hand a buffer that a running
// list or a queued copy writes to a second writer: a call that would is left out, and the trace says so. A Together row
// runs the two calls after it at once, the first on a second thread: element writes, disposes, cancels, stops and
// closes against starts, copies and grabs, in whatever order they meet. Its checks hold for every order: frames are not
// compared, a dispose's answer is judged once both calls have returned, and what either call gave up is freed then. An
// Unload row takes the driver away with everything open and loads it again; the fuzzer, which keeps the coverage of the
// module it saw loaded, leaves it out, and the replays of the other builds make it.
//
// Input format. A program is a run of calls of four bytes each, `call a b c`; a last record shorter than four bytes
// is left out, and at most kMaxCalls run. `call` modulo the number of rows picks a row of the CALLS list below (the
// first row is 0); a, b and c are read as that row says. Things the program made go into slots, filled in turn and
// never emptied, so a closed session or a disposed buffer is still there to be named again:
//   S  session slots (kSessions)       I  interface slots (kInterfaces)   L  list slots (kLists)
//   B  buffer slots (kBuffers): buffers that the driver made or handed out, and the caller's own
//   P  pointer variables (kPointers), handed to snaps and grabs   A  buffer arrays (kArrays of kArrayLength entries)
//   H  host images (kImages)           O  occurrence slots (kOccurrences) of the queued requests
// A slot argument is taken modulo the number of slots of its kind; a slot never filled names id 0 or a null buffer.
// A buffer-number argument n gives, for n % 8, the buffer number 0, 1, 2, 5, 40, next, last or oldest. Rows are only
// ever added at the end of the list, so a call byte below the row count keeps its meaning; the corpus keeps to such
// bytes, as one at or above the count names another row once a row is added.
//
// Frames come as fast as the board's clock allows. A free-running unit bounds its waits for a frame by its longest
// frame period and a second (84,333 ms), whatever the session asked for; a unit paced by the software trigger (the
// Trigger row) keeps to the sessions' 20 ms, and takes a frame for each FireTrigger. So a wait in a free-running unit
// for a frame that no running acquisition will bring (a stopped or ended acquisition, a ring whose only free buffer
// is held) lasts 84 s and ends with the timeout's status. A ring stops at a buffer that an examine or an extract
// holds until a release, so in a free-running unit that may hold one the program leaves out the rows that wait for
// a frame (Examine, Grab, GrabImage, CopyImage, ExtractImage but for a release, CopyByNumber), and the trace says so:
// only the bound could end them, and the paced units make the same calls with waits that end. A unit may hold a
// buffer from an examine or an extract that succeeded, or from an examine queued on it, until a release through
// any of its sessions, the stop of an acquisition in progress or the close of its interface; a new setup keeps it.
// The host's releases (ReleaseImage, ExtractImage without a number) let it go only while a host's extract has set
// the interface's extracted-buffer flag, and answer 0 without releasing otherwise.
// A wait ends at the first frame timeout in which no buffer came. A WaitBuffer or WaitBufferWithOccur for next, last
// or oldest waits for that number with its top bits cleared, some 2^28 buffers on, which a free-running unit's frames
// would take hours to reach: those are left out in free-running units too. The
// program ends at the first call that took longer than kLongCallMs (10 s), so that an input waits so long once at most:
// runs of this target take a time limit per input above the bound and the close after it (-timeout=200), and an
// input that runs longer is a hang. A long wait may still be one that the driver should have ended with a frame: with
// QV_DRIVER_CALLS_LONG_WAITS naming a folder, each input that had one is written there, to be read. With the
// environment variable QV_DRIVER_CALLS_TRACE set, each call is printed with its arguments and its status, which is
// how a crash file is read; scripts/driver-calls writes and reads programs as lines of call names and numbers.
#include "fuzz/Input.h"
#include "fuzz/Root.h"

#include "vexa/vexa.h"

#include "hosts/image/ImageLibrary.h"
#include "hosts/wirebench/RealTimeHost.h"
#include "platform/board/Boards.h"
#include "platform/ksl/MemBlock.h"
#include "platform/ksl/Sync.h"
#include "platform/os/Loader.h"
#include "platform/os/SymbolTable.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr size_t kMaxCalls = 64;
constexpr uint32_t kSessions = 4;
constexpr uint32_t kInterfaces = 4;
constexpr uint32_t kLists = 4;
constexpr uint32_t kBuffers = 16;
constexpr uint32_t kPointers = 4;
constexpr uint32_t kArrays = 2;
constexpr uint32_t kArrayLength = 4;
constexpr uint32_t kImages = 4;
constexpr uint32_t kOccurrences = 8;
constexpr uint32_t kBoards = 2;

constexpr uint32_t kColumns = 640;
constexpr uint32_t kLines = 480;
constexpr uint32_t kFrameBytes = kColumns * kLines;
/// The time limit per buffer that each session asks for, in milliseconds. A unit keeps to it only while a trigger
/// paces its frames; a free-running one waits the longest frame period and a second, so a program that waits for a
/// buffer that no running acquisition will bring can take that long.
constexpr uint32_t kFrameTimeoutMs = 20;
/// How long a queued request may take to fire once it could have run.
constexpr uint32_t kRequestMs = 2000;
/// Longer than any call takes that ends without the free-running bound on a wait, and far below that bound.
constexpr std::chrono::milliseconds kLongCallMs{10000};
/// The longest that a wait may last: the longest frame period and a second, with room for a loaded machine. Two
/// calls run together wait one after the other at most.
constexpr std::chrono::milliseconds kBoundMs{2 * 84333 + 10000};
constexpr uint32_t kNoOverride = 0xFFFFFFFF;
/// The actions of an acquisition trigger that the programs configure: none, which takes the trigger off, and one
/// frame for each trigger.
constexpr uint32_t kTriggerOff = 0;
constexpr uint32_t kTriggerEachBuffer = 3;
/// An argument byte from here up names no buffer: a null entry.
constexpr uint8_t kNullFrom = 0xF0;
/// The keys in the program's record of a list that a setup made for a unit, and of a snap's own list, beside the
/// lists the program made, which are known by their ids.
constexpr uint64_t kUnitNamer = uint64_t{1} << 32;
constexpr uint64_t kSnapNamer = uint64_t{1} << 33;
/// The two session buffers of a unit, in the program's record of them.
constexpr size_t kGrabBuffer = 0;
constexpr size_t kSnapBuffer = 1;

bool Tracing()
{
    static const bool tracing = std::getenv("QV_DRIVER_CALLS_TRACE") != nullptr;
    return tracing;
}

template <typename Function>
Function* Bind(const char* name)
{
    char* value = nullptr;
    if (symFindByName(sysSymTbl, name, &value, nullptr) != OK)
        fuzz::Fail(name);
    return reinterpret_cast<Function*>(value);
}

/// The program's own record of what it made is kept by one thread at a time: each call of a program runs holding
/// it, and lets it go for the length of every driver call, so that the calls of two threads meet in the driver while
/// their bookkeeping never does.
std::mutex g_record;
thread_local bool t_recording = false;

/// Set on the thread whose every take of a lock in the driver is held up, so that the other thread's call runs
/// between the steps of this one.
thread_local bool t_widened = false;

void HoldUpWidened()
{
    if (!t_widened)
        return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
    while (std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}

/// Takes the record for one call of a program.
class Recording
{
public:
    Recording() : m_lock(g_record) { t_recording = true; }
    ~Recording() { t_recording = false; }

private:
    std::unique_lock<std::mutex> m_lock;
};

/// Lets the record go for the length of a driver call, when this thread holds it.
class DriverCall
{
public:
    DriverCall() : m_held(t_recording)
    {
        if (m_held)
            g_record.unlock();
    }
    ~DriverCall()
    {
        if (m_held)
            g_record.lock();
    }

private:
    bool m_held;
};

template <typename Function>
struct Export;

template <typename Result, typename... Arguments>
struct Export<Result(Arguments...)>
{
    Result (*function)(Arguments...);
    template <typename... Given>
    Result operator()(Given&&... given) const
    {
        DriverCall call;
        return function(std::forward<Given>(given)...);
    }
};

template <typename Result, typename... Arguments>
struct Export<Result(Arguments..., ...)>
{
    Result (*function)(Arguments..., ...);
    template <typename... Given>
    Result operator()(Given&&... given) const
    {
        DriverCall call;
        return function(std::forward<Given>(given)...);
    }
};

#define EXPORT(name)                                                                                                   \
    Export<decltype(::name)> name                                                                                      \
    {                                                                                                                  \
        Bind<decltype(::name)>(#name)                                                                                  \
    }

constexpr const char* kDriverPath = "/c/qv-rt/system/vexa.out";
/// The loaded driver, which a program may unload and load again.
MODULE_HANDLE g_driverModule = 0;

/// The driver's exports that the programs call, bound by name once the module is loaded.
struct Driver
{
    EXPORT(imgInterfaceOpen);
    EXPORT(imgInterfaceOpen_WB);
    EXPORT(imgSessionOpen);
    EXPORT(imgClose);
    EXPORT(imgClose_WB);
    EXPORT(qvvexauGetNumOpenedInterfaces);
    EXPORT(imgCreateBuffer);
    EXPORT(imgDisposeBuffer);
    EXPORT(imgCreateBufList);
    EXPORT(imgCreateBufList_WB);
    EXPORT(imgDisposeBufList);
    EXPORT(imgDisposeBufList_WB);
    EXPORT(imgSetBufferElement2);
    EXPORT(imgSessionConfigure);
    EXPORT(qvvexauSessionConfigure);
    EXPORT(imgRingSetup);
    EXPORT(imgSequenceSetup);
    EXPORT(imgGrabSetup);
    EXPORT(imgSnap);
    EXPORT(imgSnapArea);
    EXPORT(imgGrab);
    EXPORT(imgSessionStartAcquisition);
    EXPORT(imgSessionStopAcquisition);
    EXPORT(imgSetAttribute2);
    EXPORT(imgGetAttribute);
    EXPORT(imgSessionExamineBuffer2);
    EXPORT(imgSessionReleaseBuffer);
    EXPORT(imgSessionWaitBuffer);
    EXPORT(imgSessionCopyAreaWithOccur);
    EXPORT(imgSessionExamineBufferWithOccur);
    EXPORT(imgSessionWaitBufferWithOccur);
    EXPORT(imgSessionWaitSignalWithOccur);
    EXPORT(imgGetOccurData);
    EXPORT(imgSessionCancelOccurrences);
    EXPORT(imgConfigureBuffer_WB);
    EXPORT(imgGrabAcquire_WB);
    EXPORT(imgCopyAcquiredBuffer_WB);
    EXPORT(imgExtractBuffer_WB);
    EXPORT(imgSessionReleaseBuffer_WB);
    EXPORT(imgSessionCopyBufferByNumber);
    EXPORT(imgSessionClearBuffer);
    EXPORT(imgSessionTriggerConfigure2);
    EXPORT(imgSessionAbort);
    EXPORT(imgSessionAcquire);
    EXPORT(qvvexauCloseAll);
    EXPORT(imgGetBufferElement);
    EXPORT(imgSessionCopyBuffer);
    EXPORT(imgSessionCopyArea);
    EXPORT(imgSessionCopyAreaByNumber);
    EXPORT(imgGrabArea);
    EXPORT(imgSessionGetLostFramesList);
    EXPORT(imgSessionWaitSignal2);
    EXPORT(imgSessionTriggerDrive2);
    EXPORT(imgSessionTriggerRoute2);
    EXPORT(imgSessionTriggerRead2);
    EXPORT(imgGetBufList_WB);
    EXPORT(imgAssociateBufListWithInterface_WB);
    EXPORT(imgSetBufferElement_WB);
    EXPORT(imgGetImageFromBufList_WB);
    EXPORT(imgSessionCopyAreaWithOccur2);
};

#undef EXPORT

// The statuses a call may answer besides 0, as its documentation gives them. Every export that takes an id answers
// kErrInvalidInterfaceOrSession for one that is not open; those that touch a list that a running session uses answer
// kErrAcquisitionInProgress; a driver buffer too small for an image is refused with kErrBufferTooSmall.
using Statuses = std::initializer_list<int32_t>;
constexpr Statuses kOpenStatuses = {kErrInvalidInterfaceOrSession, kErrOutOfMemory, kErrDeviceInUse};
constexpr Statuses kIdStatuses = {kErrInvalidInterfaceOrSession};
// A region that a session set is checked when the unit is validated, as its buffer size is worked out: the offsets
// may take it off the sensor.
#define REGION_REFUSALS kErrRegionOutOfRange, kErrWindowOutsideMaxImage, kErrBadSensorRegion
constexpr Statuses kCreateBufferStatuses = {kErrInvalidInterfaceOrSession, kErrBufferTooSmall, kErrOutOfMemory,
                                            REGION_REFUSALS};
constexpr Statuses kDisposeBufferStatuses = {kErrUnknownBufferAddress};
constexpr Statuses kCreateListStatuses = {kErrInvalidInterfaceOrSession, kErrOutOfMemory, kErrAcquisitionInProgress};
constexpr Statuses kDisposeListStatuses = {kErrBufferListNotFound, kErrInvalidInterfaceOrSession,
                                           kErrAcquisitionInProgress};
constexpr Statuses kElementStatuses = {kErrBufferListNotFound, kErrNoBufferAtPosition, kErrAcquisitionInProgress};
// What validating and configuring a session's list refuses, as the acquisition's own checks of a list give it.
#define ACQUISITION_REFUSALS                                                                                           \
    kErrInvalidInterfaceOrSession, kErrAcquisitionInProgress, kErrBufferTooSmall, kErrNoBufferList,                    \
        kErrBufferListNotFound, kErrNoBufferAtPosition, kErrBufferKey2TooLarge, kErrTooManyBufferElements,             \
        kErrBufferMisaligned, kErrRowPixelsTooSmall, kErrRowBytesMisaligned, kErrZeroImageSize, kErrOutOfMemory,       \
        kErrBufferAbove4GB, kErrBuffersAlreadyLocked, kErrOnboardMemoryTooSmall, kErrNoOnboardMemory,                  \
        kErrNoBuffersLocked, kErrBadChannel, kErrInvalidArgument, REGION_REFUSALS
// The platform's own codes, which imgSessionAcquire (and so imgSessionStartAcquisition) and imgSnap pass on as they
// are when the unit does not reach the running state.
#define PLATFORM_STATUSES -50352, -50550, -50353, -50004, -50007
constexpr Statuses kConfigureStatuses = {ACQUISITION_REFUSALS};
constexpr Statuses kStartStatuses = {ACQUISITION_REFUSALS, PLATFORM_STATUSES};
constexpr Statuses kSetupStatuses = {ACQUISITION_REFUSALS, kErrInvalidArgument, kErrBufferNotAvailable, kErrTimeout};
constexpr Statuses kSnapStatuses = {ACQUISITION_REFUSALS, kErrBufferNotAvailable, kErrTimeout, kErrInvalidArgument,
                                    PLATFORM_STATUSES};
// What a call that reads or copies an acquired buffer refuses, as the unit's buffer lookup gives it.
#define BUFFER_REFUSALS                                                                                                \
    kErrInvalidInterfaceOrSession, kErrTimeout, kErrBufferOverwritten, kErrBufferNotAvailable, kErrNoBufferList,       \
        kErrUnitNotInitialized, kErrBufferTooSmall, kErrBuffersAlreadyLocked, kErrNoBuffersLocked,                     \
        kErrAcquisitionInProgress, kErrIndexOutOfRange, kErrBufferAlreadyExtracted
constexpr Statuses kBufferStatuses = {BUFFER_REFUSALS};
constexpr Statuses kGrabAreaStatuses = {BUFFER_REFUSALS, kErrRegionOutOfRange, kErrInvalidArgument};
constexpr Statuses kTriggerLineStatuses = {kErrInvalidInterfaceOrSession,
                                           kErrAcquisitionInProgress,
                                           kErrBadTriggerLine,
                                           kErrBadSignalType,
                                           kErrBadTriggerSignalType,
                                           kErrBadTriggerPolarity,
                                           kErrTriggerLineInUse,
                                           kErrResourceUnavailable,
                                           kErrNotLineScan,
                                           kErrEncoderUnavailable,
                                           kErrTriggerDelayNotSupported,
                                           kErrOutOfMemory,
                                           kErrInvalidArgument,
                                           kErrBadDriveSource};
constexpr Statuses kWaitSignalStatuses = {
    kErrInvalidInterfaceOrSession, kErrTimeout,        kErrBadTriggerLine, kErrBadSignalType, kErrOutOfMemory,
    kErrBadTriggerSignalType,      kErrInvalidArgument};
constexpr Statuses kHostListStatuses = {kErrInvalidInterfaceOrSession,
                                        kErrBufferListNotFound,
                                        kErrNoBufferAtPosition,
                                        kErrOutOfMemory,
                                        kErrAcquisitionInProgress,
                                        kErrImageAlreadyBuffer,
                                        kErrZeroImageSize,
                                        kErrImageServicesArgument,
                                        kErrRegistry,
                                        kErrBufferTooSmall,
                                        kErrNoBufferList,
                                        kErrInvalidArgument};
constexpr Statuses kRegionStatuses = {kErrInvalidInterfaceOrSession, kErrAcquisitionInProgress, kErrRegionOutOfRange,
                                      kErrWindowOutsideMaxImage, kErrBadSensorRegion};
constexpr Statuses kQueueStatuses = {kErrInvalidInterfaceOrSession, kErrOutOfMemory};
constexpr Statuses kSignalStatuses = {kErrInvalidInterfaceOrSession, kErrOutOfMemory, kErrBadSignalType,
                                      kErrBadTriggerLine, kErrBadTriggerSignalType};
constexpr Statuses kHostImageStatuses = {
    kErrInvalidInterfaceOrSession, kErrImageAlreadyBuffer, kErrNoBufferAtPosition, kErrZeroImageSize,
    kErrAcquisitionInProgress,     kErrNoBufferList,       kErrBufferListNotFound, kErrOutOfMemory,
    kErrImageServicesArgument,     kErrRegistry,           kErrBufferTooSmall};
constexpr Statuses kHostCopyStatuses = {ACQUISITION_REFUSALS,       kErrTimeout,
                                        kErrBufferOverwritten,      kErrBufferNotAvailable,
                                        kErrUnitNotInitialized,     kErrImageAlreadyBuffer,
                                        kErrImageServicesArgument,  kErrRegistry,
                                        kErrIndexOutOfRange,        kErrNoBuffersLocked,
                                        kErrBufferAlreadyExtracted, kErrRegionOutOfRange};
constexpr Statuses kClearStatuses = {
    kErrInvalidInterfaceOrSession, kErrInvalidArgument, kErrNotSystemMemory, kErrNoBufferAtPosition,
    kErrBufferListNotFound,        kErrBufferTooSmall,  kErrNoBufferList};
// What a queued request reports through imgGetOccurData: its work's own status, or that it has not fired.
constexpr Statuses kCollectStatuses = {
    kErrOccurrenceNotFired, kErrInvalidInterfaceOrSession, kErrBufferListNotFound,   kErrTimeout,
    kErrBufferOverwritten,  kErrBufferNotAvailable,        kErrNoBufferList,         kErrUnitNotInitialized,
    kErrBufferTooSmall,     kErrInvalidArgument,           kErrBuffersAlreadyLocked, kErrAcquisitionInProgress,
    kErrIndexOutOfRange,    kErrBufferAlreadyExtracted,    kErrNoBuffersLocked,      kErrBadSignalType,
    kErrBadTriggerLine,     kErrBadTriggerSignalType,      kErrCopyImageInUse,       kErrImageServicesArgument,
    kErrRegistry,           kErrRegionOutOfRange};
// Configuring the acquisition trigger lowers the unit and is refused while it runs. Firing the software trigger on
// a configured unit whose trigger list has none is refused by the attribute, and one that reaches the board without
// a reserved destination by the trigger map.
constexpr Statuses kTriggerStatuses = {kErrInvalidInterfaceOrSession, kErrAcquisitionInProgress, kErrBadSignalType};
constexpr Statuses kFireStatuses = {kErrInvalidInterfaceOrSession, kErrNoSoftwareTrigger, kErrTriggerLineInUse};
#undef ACQUISITION_REFUSALS
#undef BUFFER_REFUSALS
#undef REGION_REFUSALS
#undef PLATFORM_STATUSES

/// One host image with the name the host gives it.
struct HostImage
{
    GRImage_struct* image = nullptr;
    WB_GRImage cluster{};
};

/// A buffer that a program may hand to the driver, and whether its frames can be checked: a buffer that some list
/// or array has named may be written by a board at any time.
struct Buffer
{
    void* address = nullptr;
    uint32_t size = 0;
    bool callers = false;
    bool listed = false;
    /// Made by imgCreateBuffer for the caller, who gives it up by a dispose, by disposing of a list that names it
    /// for release, or by closing the board it was made for; the driver's own buffers were never the caller's.
    bool callersToGiveUp = false;
    bool disposed = false;
    /// The interface whose unit the buffer was made for; -1 for none, and once that unit was closed without freeing
    /// its resources; -2 once it was closed with them freed.
    int64_t unit = -1;
    /// Disposed of by the caller, who hands the address to no call but another dispose.
    bool dead = false;
};

/// What the program wrote into one element of a list, itself or through the host's configure of a buffer.
struct Element
{
    void* address = nullptr;
    void* freeAddress = nullptr;
    bool release = false;
    /// The address came from the host's configure: the pixels of a host image or the onboard marker, memory that
    /// the driver never allocated and so never frees with the list.
    bool host = false;
    /// The Together row (by when it began, in the order of events) that last wrote each item, and the items that
    /// both calls of one row wrote: either may have been last, so those read back as either wrote them.
    std::map<uint32_t, uint64_t> writtenInPair;
    std::set<uint32_t> raced;

    /// Records a write of an item, by a call of the Together row that began at `pair`, or by none.
    void Wrote(uint32_t item, std::optional<uint64_t> pair)
    {
        if (pair && writtenInPair[item] == *pair)
            raced.insert(item);
        else
            raced.erase(item);
        if (pair)
            writtenInPair[item] = *pair;
        else
            writtenInPair.erase(item);
    }
};

struct List
{
    uint32_t id = 0;
    std::vector<Element> elements;
    bool disposedWithRelease = false;
    /// The interfaces a host list is associated with, each of which disposes of it with its buffers. An association
    /// takes the place of the list that the interface had before, never of another interface's: one list may be
    /// the host's list of two interfaces, whose configures both write its elements.
    std::set<uint32_t> hostInterfaces;
};

enum class Request
{
    None,
    Copy,
    Examine,
    Other,
};

struct Occurrence
{
    uint32_t value = 0;
    Request request = Request::None;
    uint32_t session = 0;
    void* destination = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    /// The unit of the session, and the first of its acquisitions whose frame a copy may read: the one before the
    /// request was queued, or any started since.
    uint32_t unit = 0;
    size_t fromAcquisition = 0;
    /// When the copy was queued, in the order of m_events, and whether a call that gives its destination up has
    /// returned since: a stop, an abort or a cancel on its unit, the close of its session or of its interface. Its
    /// destination is then the caller's again, to free.
    uint64_t queuedAt = 0;
    bool gated = false;
    /// The host image that a copy holds while it runs.
    const WB_GRImage* image = nullptr;
};

/// The calls that give the caller's memory back. Once a stop or an abort has returned, the board no longer writes
/// the unit's list, and once any of them has, no queued copy of the unit (of the session, for a session's close)
/// writes its destination: the caller may free that memory as the call returns.
enum class GivingUp
{
    Stop,
    Abort,
    Cancel,
    SessionClose,
    Close,
};

/// The region of a unit's acquisition, with which its buffers were written.
struct Shape
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowPixels = 0;
    bool operator==(const Shape&) const = default;
};

/// A snap's or a grab's write into a buffer that the caller handed it, which may be a buffer of another unit's list:
/// the frame in it is then the writer's, not that unit's.
struct Write
{
    uint32_t unit = 0;
    /// When it happened, in the order of acquisitions and writes.
    uint64_t at = 0;
    /// The region it wrote with; none when that is not known, as for a grab's copy or a snap that failed.
    std::optional<Shape> shape;
    /// Whether another unit was acquiring then, and so may have written the buffer since.
    bool othersAcquiring = false;
};

struct Session
{
    uint32_t id = 0;
    uint32_t interfaceId = 0;
    uint32_t width = kColumns;
    uint32_t height = kLines;
    /// Which opening of its interface the session belongs to: a session of an interface closed and opened again
    /// is not counted as open.
    uint32_t opening = 0;
};

class Program;
using Call = void (Program::*)(uint8_t a, uint8_t b, uint8_t c);

class Program
{
public:
    Program(Driver& driver, std::vector<HostImage>& images) : m_driver(driver), m_images(images) {}

    void Run(std::span<const uint8_t> input, bool counting = true);

    // The calls, in the order of the CALLS list.
    void Open(uint8_t a, uint8_t b, uint8_t c);
    void OpenSession(uint8_t a, uint8_t b, uint8_t c);
    void CloseSession(uint8_t a, uint8_t b, uint8_t c);
    void CloseInterface(uint8_t a, uint8_t b, uint8_t c);
    void CreateBuffer(uint8_t a, uint8_t b, uint8_t c);
    void CallerBuffer(uint8_t a, uint8_t b, uint8_t c);
    void DisposeBuffer(uint8_t a, uint8_t b, uint8_t c);
    void CreateList(uint8_t a, uint8_t b, uint8_t c);
    void DisposeList(uint8_t a, uint8_t b, uint8_t c);
    void SetElement(uint8_t a, uint8_t b, uint8_t c);
    void Configure(uint8_t a, uint8_t b, uint8_t c);
    void RingSetup(uint8_t a, uint8_t b, uint8_t c);
    void SequenceSetup(uint8_t a, uint8_t b, uint8_t c);
    void FillArray(uint8_t a, uint8_t b, uint8_t c);
    void GrabSetup(uint8_t a, uint8_t b, uint8_t c);
    void Snap(uint8_t a, uint8_t b, uint8_t c);
    void Grab(uint8_t a, uint8_t b, uint8_t c);
    void SetPointer(uint8_t a, uint8_t b, uint8_t c);
    void Start(uint8_t a, uint8_t b, uint8_t c);
    void Stop(uint8_t a, uint8_t b, uint8_t c);
    void Region(uint8_t a, uint8_t b, uint8_t c);
    void Examine(uint8_t a, uint8_t b, uint8_t c);
    void Release(uint8_t a, uint8_t b, uint8_t c);
    void WaitBuffer(uint8_t a, uint8_t b, uint8_t c);
    void CopyWithOccur(uint8_t a, uint8_t b, uint8_t c);
    void ExamineWithOccur(uint8_t a, uint8_t b, uint8_t c);
    void WaitBufferWithOccur(uint8_t a, uint8_t b, uint8_t c);
    void WaitSignalWithOccur(uint8_t a, uint8_t b, uint8_t c);
    void Collect(uint8_t a, uint8_t b, uint8_t c);
    void Cancel(uint8_t a, uint8_t b, uint8_t c);
    void ConfigureImage(uint8_t a, uint8_t b, uint8_t c);
    void GrabImage(uint8_t a, uint8_t b, uint8_t c);
    void CopyImage(uint8_t a, uint8_t b, uint8_t c);
    void ExtractImage(uint8_t a, uint8_t b, uint8_t c);
    void ReleaseImage(uint8_t a, uint8_t b, uint8_t c);
    void CopyByNumber(uint8_t a, uint8_t b, uint8_t c);
    void Clear(uint8_t a, uint8_t b, uint8_t c);
    void Trigger(uint8_t a, uint8_t b, uint8_t c);
    void FireTrigger(uint8_t a, uint8_t b, uint8_t c);
    void Together(uint8_t a, uint8_t b, uint8_t c);
    void Abort(uint8_t a, uint8_t b, uint8_t c);
    void Acquire(uint8_t a, uint8_t b, uint8_t c);
    void CloseAll(uint8_t a, uint8_t b, uint8_t c);
    void GetElement(uint8_t a, uint8_t b, uint8_t c);
    void CopyBuffer(uint8_t a, uint8_t b, uint8_t c);
    void CopyAreaByNumber(uint8_t a, uint8_t b, uint8_t c);
    void GrabArea(uint8_t a, uint8_t b, uint8_t c);
    void LostFrames(uint8_t a, uint8_t b, uint8_t c);
    void SystemMemory(uint8_t a, uint8_t b, uint8_t c);
    void WaitSignal(uint8_t a, uint8_t b, uint8_t c);
    void TriggerLine(uint8_t a, uint8_t b, uint8_t c);
    void HostList(uint8_t a, uint8_t b, uint8_t c);
    void CopyImageWithOccur(uint8_t a, uint8_t b, uint8_t c);
    void RegionOffset(uint8_t a, uint8_t b, uint8_t c);
    void Unload(uint8_t a, uint8_t b, uint8_t c);

private:
    void Expect(const char* call, int32_t status, Statuses allowed);
    void CloseEverything();

    Session& SessionAt(uint8_t a) { return m_sessions[a % kSessions]; }
    /// The session with the region its unit has now: sessions of one unit share it.
    Session& CurrentSession(uint8_t a);
    uint32_t SessionId(uint8_t a) { return SessionAt(a).id; }
    Buffer* BufferAt(uint8_t c) { return c >= kNullFrom ? nullptr : &m_buffers[c % kBuffers]; }
    const Buffer* BufferAt(uint8_t c) const { return c >= kNullFrom ? nullptr : &m_buffers[c % kBuffers]; }
    /// A buffer the caller has disposed of, one that a disposed list frees, or one that the driver made for a
    /// setup's list and has freed with that list, is memory the caller no longer has: null stands in its place.
    void* AddressAt(uint8_t c)
    {
        Buffer* buffer = BufferAt(c);
        return buffer && !buffer->dead && buffer->unit != -2 && !m_freedWithList.contains(buffer->address) &&
                       !m_mayGoTogether.contains(buffer->address)
                   ? buffer->address
                   : nullptr;
    }
    /// The driver buffers that a list the caller has just disposed of frees when it goes, at once or when the last
    /// session lets go of it: no array entry or pointer names them any more, until the driver hands one out again.
    void FreedWith(const List& list);
    /// Records an address the driver handed out, unless a slot already holds it: a session buffer goes with the
    /// unit it was made for when that is closed with its resources freed.
    void Keep(void* address, uint32_t size, int64_t unit = -1);
    /// The next buffer slot; a buffer of the caller's that it held is still tracked until the end.
    Buffer& NextBufferSlot();
    void MarkListed(void* address);
    /// Records the buffers of a setup's array, which the driver may have written back.
    void NameAll(const std::array<void*, kArrayLength>& array, uint32_t count, const Session& session, bool configured);
    bool Checkable(const void* address) const;
    /// Whether the caller has given up a buffer that imgCreateBuffer made for it, as the buffers' documentation
    /// says: a dispose, a list that releases it, or the close of the board it was made for.
    bool GivenUp(const Buffer& buffer) const;
    void CheckDispose(Buffer& buffer, int32_t status);
    /// The buffers made for a unit's sessions go with the unit when it is closed with its resources freed.
    void UnitClosed(uint32_t interfaceId);
    /// Records the close of an interface: with freeResources the driver frees what it allocated for the unit, and
    /// without it that stays allocated and the caller's.
    void Closed(uint32_t id, bool host, bool freeResources);
    /// Runs `change` on every record of the buffer at `address`, making one when there is none.
    void ForEachTracked(void* address, const std::function<void(Buffer&)>& change);
    /// Frees the caller's memory that a call has just given up, at once, or once both calls have returned when two
    /// run together.
    void GiveUp(GivingUp kind, uint32_t unit, uint32_t session);
    void FreeGivenUp(GivingUp kind, uint32_t unit, uint32_t session, uint64_t queuedBefore);
    /// Leaves out a call that would start or read the list of a unit whose memory the caller has freed.
    bool LeftOutPoisoned(const char* call, const Session& session) const;
    /// Whether an id names a session or an interface that the program opened and has not closed; with `host`, one
    /// that the host's open opened, which the host's calls know.
    bool IsOpen(uint32_t id, bool host = false) const;
    /// kErrInvalidInterfaceOrSession answers an id that is not open, never one that is.
    void ExpectOpenId(const char* call, int32_t status, uint32_t id, bool host = false);
    /// Runs two records at once, the first on a second thread.
    void RunTogether(std::span<const uint8_t, 8> records, uint8_t offset, uint8_t how);
    void RunRecord(std::span<const uint8_t, 4> record);
    /// Adds to m_mayGoTogether what the call of a record may free.
    void MayFree(std::span<const uint8_t, 4> record);
    /// What the call of a record writes of the caller's buffers: while it runs (a snap, a grab, a copy, a clear),
    /// from its start until a stop (a list that it starts) or until it has run (a queued copy).
    struct Writes
    {
        std::set<const void*> buffers;
        /// The unit whose list it starts, which may run already, or whose paced list a trigger moves on; none for a
        /// copy.
        std::optional<uint32_t> starts;
        bool queued = false;
    };
    Writes WritesOf(std::span<const uint8_t, 4> record) const;
    /// The buffers that the lists which may be the unit's own name now.
    std::set<const void*> NamedByListsOf(uint32_t unit) const;
    /// Leaves out a call that would hand a buffer to a second writer.
    bool LeftOutSecondWriter(std::span<const uint8_t, 4> record);
    /// The caller's buffers that the call of a record may give the list of the unit, or name in it.
    std::set<const void*> GivenToListOf(std::span<const uint8_t, 4> record, uint32_t unit) const;
    /// Records that a call started the unit's list, which writes what it names until a stop.
    void StartedList(uint32_t unit);
    /// Whether the unit's running list writes now: a list paced by the software trigger a buffer each writes only
    /// while a trigger it was sent has not been waited for.
    bool WritesNow(uint32_t unit) const;
    /// The host's list of an interface is disposed of with the release of its buffers.
    void HostListDisposed(uint32_t interfaceId);
    /// Runs the host's configure of one element of the session's host list (imgConfigureBuffer_WB and
    /// imgSetBufferElement_WB), and records the address it gives the element.
    int32_t ConfigureHostElement(const Session& session, uint32_t element, WB_GRImage* image,
                                 const std::function<int32_t()>& configure);
    /// Runs a ring or sequence setup over an array, and follows the buffers that the driver writes back into it.
    void BufferListSetup(const char* call, uint8_t a, uint8_t b, bool start, bool async,
                         const std::function<int32_t(void**, uint32_t)>& setup);
    /// A call that may give the unit another list, or close it, may have freed the buffers that the driver made
    /// for the list it had; the program counts them as freed, whether or not something else still holds them.
    void ListMayBeGone(uint32_t interfaceId);
    void Forget(std::array<void*, kArrayLength>& array);
    void CheckWhole(const char* what, const void* image, uint32_t width, uint32_t height, uint32_t pitch);
    /// Checks the frame that a grab or a copy wrote into `destination` with the session's region and row pixels,
    /// `in` lines and columns into the frame, when nothing but the unit's acquisition can have written its source:
    /// no clear, no buffer named twice, no copy into a listed buffer, and one region since the unit's last start.
    void CheckCopiedFrame(const char* what, Session& session, const void* destination, uint32_t in, uint32_t pitch = 0);
    /// The whole-frame check of a host image that a host call wrote a frame into, at the image's own line width.
    void CheckHostImage(const char* what, Session& session, const WB_GRImage* cluster);
    /// Records the region of the acquisition that a call started on the session's unit: the unit's region cannot
    /// change while it acquires, but can once it has stopped, while its buffers still hold what it wrote.
    void Acquired(const Session& session);
    /// The region that the unit's buffers were written with, if one acquisition alone since `from` can have
    /// written the buffer that a call reads.
    std::optional<Shape> AcquiredSince(uint32_t unit, size_t from) const;
    /// Records a snap's or a grab's write into a buffer that the caller handed it.
    void Wrote(const Session& session, const void* address, std::optional<Shape> shape);
    /// The region of what a buffer of the unit holds, which the unit's last acquisition wrote, unless a snap or a
    /// grab of another unit wrote it since: then the region of that write, if nothing can have written it after.
    std::optional<Shape> HeldIn(uint32_t unit, const void* address) const;
    /// Whether one writer alone names the buffer at one element: a list at two of its elements, two lists, or one
    /// list configured on two units let a board write it for another element while the caller reads it.
    bool NamedOnce(const void* address) const;
    /// Whether a copy may have written the buffer since the unit's last start: one still queued may write it at any
    /// time, while one that ran before that start was written over by the frames that the unit brought since.
    bool CopiedSinceStart(const void* address, uint32_t unit) const;
    bool SharedBuffers() const;
    /// A free-running unit stops its ring at the buffer that an examine holds, and bounds a wait for a later frame
    /// only by its longest frame period and a second for each frame waited for, whatever the session asked for: a
    /// wait that can end no other way is left out, and made in paced units, whose waits keep to the session's time.
    bool OnlyTheBoundEndsAWait(const Session& session) const;
    /// Leaves out the call, saying so, when only the bound could end its wait.
    bool LeftOut(const char* call, const Session& session) const;
    /// A wait for a buffer number with its top bits set waits for the number with those bits cleared, some 2^28
    /// buffers on: in a free-running unit, whose frames keep coming, it would last for hours, so it is left out.
    bool LeftOutFarWait(const char* call, const Session& session, uint8_t b) const;
    /// Frees the caller's buffers once the driver has let go of everything.
    void FreeCallersBuffers();
    /// Writes an input that had a wait as long as a free-running unit's bound where its runner asked for them.
    static void KeepLongWait(std::span<const uint8_t> input);
    Occurrence& NextOccurrence();
    /// The next occurrence slot, recorded as a copy of the session's region into `destination` from before it is
    /// queued: a call that gives memory up at the same time may come before it.
    Occurrence& QueuedCopy(const Session& session, void* destination);
    void ImageOf(uint8_t c, WB_GRImage*& cluster) { cluster = &m_images[c % kImages].cluster; }

    Driver& m_driver;
    std::vector<HostImage>& m_images;
    std::array<Session, kSessions> m_sessions{};
    std::array<uint32_t, kInterfaces> m_interfaces{};
    std::array<bool, kInterfaces> m_hostInterfaces{};
    /// The lists made, with those disposed of: their elements say which buffers the caller gave up.
    std::array<List, kLists> m_lists{};
    std::vector<List> m_oldLists;
    struct Opened
    {
        uint32_t id;
        bool host;
    };
    /// Every interface opened, for the close at the end.
    std::vector<Opened> m_opened;
    std::array<Buffer, kBuffers> m_buffers{};
    std::vector<Buffer> m_retired;
    /// The lists and the units whose setups have named each buffer, with the element that names it.
    std::map<const void*, std::set<std::pair<uint64_t, uint32_t>>> m_namers;
    /// The units whose sessions each list was configured in.
    std::map<uint64_t, std::set<uint32_t>> m_configuredOn;
    /// The regions of each unit's acquisitions, in the order they started.
    std::map<uint32_t, std::vector<Shape>> m_acquisitions;
    /// When each unit's last acquisition started, and any unit's, in the order of m_events.
    std::map<uint32_t, uint64_t> m_acquiredAt;
    uint64_t m_lastAcquiredAt = 0;
    uint64_t m_events = 0;
    /// The last snap's or grab's write into each buffer.
    std::map<const void*, Write> m_lastWrite;
    /// The units where an examine or an extract may hold a buffer: a unit holds one until a release through any of
    /// its sessions or the stop of an acquisition in progress; an acquisition that ended by itself keeps it.
    std::set<uint32_t> m_holding;
    /// The interfaces whose extracted-buffer flag is set for certain: a host's extract with a buffer number that
    /// succeeded sets it, and every extract and every host release clears it. Only while it is set do the host's
    /// releases (imgSessionReleaseBuffer_WB, imgExtractBuffer_WB without a number) let go of the unit's buffer,
    /// whichever call locked it; otherwise they answer 0 and leave it held. A queued examine sets it too, but it
    /// may have been cleared again before the program collects it, so it counts as not set, which keeps the hold.
    std::set<uint32_t> m_extracted;
    /// The buffers that a copy wrote beside the board, with the event when the copy had run, in the order of m_events.
    std::map<const void*, uint64_t> m_copiedInto;
    bool m_cleared = false;
    std::array<void*, kPointers> m_pointers{};
    std::array<std::array<void*, kArrayLength>, kArrays> m_arrays{};
    /// The buffers that a ring or sequence setup made for its list, by the interface of the unit whose list holds
    /// them, and those that may have gone with such a list or that a list the caller disposed of frees.
    std::map<void*, uint32_t> m_madeForList;
    std::set<void*> m_freedWithList;
    std::array<Occurrence, kOccurrences> m_occurrences{};
    std::vector<Occurrence> m_pending;
    /// The caller's own memory, by its address, until the caller frees it.
    std::map<void*, std::unique_ptr<uint8_t[]>> m_callersMemory;
    /// The caller's memory freed after a call gave it up: a list that still names it is not configured again.
    std::set<void*> m_freedCallers;
    /// The units whose list named memory that the caller freed after a stop: the caller starts and reads that list
    /// no more, until a setup, a configure or a snap gives the unit another.
    std::set<uint32_t> m_poisoned;
    std::set<uint32_t> m_closedInterfaces;
    /// How many times each interface id has been opened.
    std::map<uint32_t, uint32_t> m_openings;
    std::set<uint32_t> m_closedSessions;
    /// While two calls run at once: the giving-up calls made, whose memory is freed once both have returned, and
    /// the disposes whose answer is checked then, against the record of both calls.
    bool m_together = false;
    bool m_pairMayClose = false;
    uint64_t m_togetherSince = 0;
    struct GiveUpCall
    {
        GivingUp kind;
        uint32_t unit;
        uint32_t session;
    };
    std::vector<GiveUpCall> m_givenUpTogether;
    /// What one of the two calls may free: the caller hands none of it to the other, which would be the caller's
    /// own race.
    std::set<void*> m_mayGoTogether;
    std::vector<std::pair<Buffer*, int32_t>> m_disposedTogether;
    /// The lists that may be each unit's own now, by their keys in m_namers, and the buffer that a snap's list names.
    std::map<uint32_t, std::set<uint64_t>> m_unitLists;
    std::map<uint32_t, const void*> m_snapped;
    /// Each unit's session buffers, which a grab or a snap given a null variable writes: the unit keeps one for its
    /// grabs and one for its snaps, and hands the same again while it is large enough, so a null variable names
    /// the one handed out last as much as that address does.
    std::map<uint32_t, std::array<const void*, 2>> m_sessionBuffers;
    /// The buffers that each unit's running list writes, from a start until a stop, an abort or a close returned.
    std::map<uint32_t, std::set<const void*>> m_writing;
    /// The units whose trigger captures each buffer on a software trigger, as their last trigger configure set.
    std::set<uint32_t> m_triggerEachBuffer;
    /// Of a unit whose running list the software trigger paces a buffer each: the triggers sent since its start, and
    /// how many of them may still have a buffer to write. A unit started without that trigger runs free, and is not
    /// here.
    struct Paced
    {
        uint64_t fired = 0;
        uint64_t outstanding = 0;
    };
    std::map<uint32_t, Paced> m_paced;
    /// While two calls run at once: what each of them may write, in either order. A call that starts a list may
    /// start it with what the other names in it or gives it; the second hands the first's to no writer.
    std::array<std::set<const void*>, 2> m_pairWrites;
    uint32_t m_nextSession = 0, m_nextInterface = 0, m_nextList = 0, m_nextBuffer = 0, m_nextOccurrence = 0;
    /// The units that made an imgGrabSetup list and are not closed yet. Its buffers reach the caller only
    /// through an examine or an extract, so the program cannot give them back; a close without freeResources
    /// leaves them allocated, and only the unload frees them.
    std::set<uint32_t> m_grabListOn;
    /// A close without freeResources left buffers that only the unload frees: the count of blocks waits for one.
    bool m_leftForUnload = false;
    /// The driver's memory blocks before the program, or after its last unload and the warm-up after it.
    size_t m_liveBefore = 0;
};

/// The call that this thread runs, for the messages.
thread_local const char* t_call = "";
/// Of two calls at once, which this thread runs: 0 the first, 1 the second.
thread_local size_t t_pairIndex = 0;

struct Row
{
    const char* name;
    Call call;
};

#define CALLS(X)                                                                                                       \
    X(Open)                /* a: board a % 2; b & 1: the host's variant; c: unused */                                  \
    X(OpenSession)         /* a: I */                                                                                  \
    X(CloseSession)        /* a: S */                                                                                  \
    X(CloseInterface)      /* a: I; b & 1: the host's variant; c & 1: free resources */                                \
    X(CreateBuffer)        /* a: S, or no session when a >= 0x80; b % 4: size 0, a frame, half a frame, a line         \
                              short of a frame; c & 1: onboard */                                                      \
    X(CallerBuffer)        /* a caller's buffer of a frame */                                                          \
    X(DisposeBuffer)       /* a: B */                                                                                  \
    X(CreateList)          /* a: 1 + a % 4 elements; b & 1: the host's variant, for session c */                       \
    X(DisposeList)         /* a: L; b & 1: free resources; c & 1: the host's variant, for session a */                 \
    X(SetElement)          /* a: L; b % 4: element (4 is out of range when b & 4); b >> 3 % 7: address, command,       \
                              free address, release flag, value A, list buffer size, element count; c: B, a            \
                              command (1, 2, 8, 16)[c % 4], a flag c & 1 or a size */                                  \
    X(Configure)           /* a: S; b: L; c & 1: the variant with ownership, owned when c & 2 */                       \
    X(RingSetup)           /* a: S; b % 2: A; 1 + (b >> 1) % 4 buffers; c & 1: start */                                \
    X(SequenceSetup)       /* a: S; b % 2: A; 1 + (b >> 1) % 4 buffers; c & 1: start; c & 2: asynchronous */           \
    X(FillArray)           /* a % 2: A; b % 4: entry; c: B or null */                                                  \
    X(GrabSetup)           /* a: S; b & 1: start */                                                                    \
    X(Snap)                /* a: S; b: P; c & 1: the area variant over the whole region */                             \
    X(Grab)                /* a: S; b: P; c & 1: wait for the next */                                                  \
    X(SetPointer)          /* a: P; b: B or null */                                                                    \
    X(Start)               /* a: S */                                                                                  \
    X(Stop)                /* a: S */                                                                                  \
    X(Region)              /* a: S; b % 4: height 480, 240, 120, 479; c % 4: width 640, 320, 64, 640 */                \
    X(Examine)             /* a: S; b: buffer number; c & 1: release at once */                                        \
    X(Release)             /* a: S */                                                                                  \
    X(WaitBuffer)          /* a: S; b: buffer number; c % 3: 0, 5 or 20 ms */                                          \
    X(CopyWithOccur)       /* a: S; b: buffer number; c % 16: B; c >> 4 % 4: overwrite mode */                         \
    X(ExamineWithOccur)    /* a: S; b: buffer number; c % 4: overwrite mode */                                         \
    X(WaitBufferWithOccur) /* a: S; b: buffer number; c % 3: 0, 5 or 20 ms */                                          \
    X(WaitSignalWithOccur) /* a: S; b % 18: signal; c % 3: 0, 5 or 20 ms; results kept */                              \
    X(Collect)             /* a: O */                                                                                  \
    X(Cancel)              /* a: S; b & 1: fire */                                                                     \
    X(ConfigureImage)      /* a: S; b % 5: element; c: H */                                                            \
    X(GrabImage)           /* a: S; b: H; c & 1: wait for the next */                                                  \
    X(CopyImage)           /* a: S; b: buffer number; c: H; c >> 2 % 4: overwrite mode */                              \
    X(ExtractImage)        /* a: S; b: buffer number, or release only when b >= 0xF0; c % 4: overwrite mode */         \
    X(ReleaseImage)        /* a: S */                                                                                  \
    X(CopyByNumber)        /* a: S; b: buffer number; c: B; c >> 4 % 4: overwrite mode */                              \
    X(Clear)               /* a: S; b % 4: element; c: pixel value */                                                  \
    X(Trigger)             /* a: S; b & 1: pace the unit by the software trigger, a frame each, else take it off */    \
    X(FireTrigger)         /* a: S; 1 + b % 4 software triggers */                                                     \
    X(Together)            /* the next two calls run at once, the first on a second thread; a * 10 us before the       \
                              first call when b & 1, else before the second; every lock that the first call takes in   \
                              the driver held up 200 us when b & 2, and the second's when b & 4 */                     \
    X(Abort)               /* a: S */                                                                                  \
    X(Acquire)             /* a: S; b & 1: asynchronous */                                                             \
    X(CloseAll)            /* qvvexauCloseAll */                                                                       \
    X(GetElement)          /* a: L; b % 5: element; c % 6: address, command, free address, release flag, value A,      \
                              list value */                                                                            \
    X(CopyBuffer)          /* a: S; b % 4: element; c: B; c >> 4 & 1: wait for the next; c >> 5 & 1: the area variant  \
                              over the whole region */                                                                 \
    X(CopyAreaByNumber)    /* a: S; b: buffer number; c: B; c >> 4 % 4: overwrite mode; a region at (b >> 3) % 2 * 8   \
                              lines and columns in */                                                                  \
    X(GrabArea)            /* a: S; b: P; c & 1: wait for the next; c >> 1 % 2: the whole region or its top half */    \
    X(LostFrames)          /* a: S; the lost-frame count and list */                                                   \
    X(SystemMemory)        /* a: S; b & 1: acquire to system memory */                                                 \
    X(WaitSignal)          /* a: S; b % 2: a trigger line (type (b >> 1) % 3, line b >> 3 % 4) or a status signal      \
                              (b >> 1 % 4: acquisition done, frame start, frame done, buffer complete); c % 3: 0, 5    \
                              or 20 ms */                                                                              \
    X(TriggerLine)         /* a: S; b % 3: drive (signal c >> 4 % 4), route from isolated input c % 4 to line          \
                              c >> 2 % 4, read; line c % 4 of type c >> 6: external, QLNK, isolated in, out */         \
    X(HostList)            /* a: S; b % 4: get the interface's list, associate list L c, give element c % 4 host       \
                              image c >> 2, export the image of element c % 4 of the interface's list */               \
    X(CopyImageWithOccur)  /* a: S; b: buffer number; c: H; c >> 2 % 4: overwrite mode; queued into a buffer too:      \
                              B c >> 4 when c & 2 */                                                                   \
    X(RegionOffset)        /* a: S; b % 4: left 0, 8, 16, 32; c % 4: top 0, 4, 8, 16 */                                \
    X(Unload)              /* the driver unloaded with whatever is open, and loaded again */

#define ROW(name) {#name, &Program::name},
constexpr Row kCalls[] = {CALLS(ROW)};
#undef ROW

uint32_t Number(uint8_t b)
{
    constexpr uint32_t kNumbers[] = {0,
                                     1,
                                     2,
                                     5,
                                     40,
                                     static_cast<uint32_t>(kImgBufferNext),
                                     static_cast<uint32_t>(kImgBufferLast),
                                     static_cast<uint32_t>(kImgBufferOldest)};
    return kNumbers[b % 8];
}

uint32_t ShortWaitMs(uint8_t c)
{
    constexpr uint32_t kWaits[] = {0, 5, 20};
    return kWaits[c % 3];
}

void Program::Expect(const char* call, int32_t status, Statuses allowed)
{
    if (Tracing())
        std::fprintf(stderr, "    -> %s 0x%08X\n", call, static_cast<unsigned>(status));
    if (status == 0 || std::find(allowed.begin(), allowed.end(), status) != allowed.end())
        return;
    std::fprintf(stderr, "%s (in %s) answered 0x%08X, which its documentation does not give it\n", call, t_call,
                 static_cast<unsigned>(status));
    fuzz::Fail("every status is one the call may answer");
}

Buffer& Program::NextBufferSlot()
{
    Buffer& slot = m_buffers[m_nextBuffer++ % kBuffers];
    if (slot.address != nullptr)
        m_retired.push_back(slot);
    return slot;
}

void Program::Keep(void* address, uint32_t size, int64_t unit)
{
    if (address == nullptr)
        return;
    for (const Buffer& buffer : m_buffers)
        if (buffer.address == address)
            return;
    NextBufferSlot() = {address, size, false, false, false, false, unit};
}

void Program::MarkListed(void* address)
{
    for (Buffer& buffer : m_buffers)
        if (address != nullptr && buffer.address == address)
            buffer.listed = true;
}

bool Program::Checkable(const void* address) const
{
    if (address == nullptr)
        return false;
    for (const Buffer& buffer : m_buffers)
        if (buffer.address == address)
            return !buffer.listed && !(buffer.callersToGiveUp ? GivenUp(buffer) : buffer.unit == -2);
    for (const auto& array : m_arrays)
        if (std::find(array.begin(), array.end(), address) != array.end())
            return false;
    return true;
}

void Program::CheckWhole(const char* what, const void* image, uint32_t width, uint32_t height, uint32_t pitch)
{
    // The camera writes x + 3y + 7n at column x of line y of frame n, from the region's first pixel on.
    // Two calls at once may meet in either order: another element, another region, a copy over it.
    if (m_together)
        return;
    if (Tracing())
        std::fprintf(stderr, "    (%s checked whole: %u by %u, %u pixels a row)\n", what, width, height, pitch);
    const auto* pixels = static_cast<const uint8_t*>(image);
    const uint8_t first = pixels[0];
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            if (pixels[size_t{y} * pitch + x] != static_cast<uint8_t>(first + x + 3 * y)) {
                std::fprintf(stderr, "%s (in %s): line %u column %u reads %u, not %u\n", what, t_call, y, x,
                             pixels[size_t{y} * pitch + x], static_cast<uint8_t>(first + x + 3 * y));
                fuzz::Fail("a frame that the driver reports is whole");
            }
}

void Program::CheckHostImage(const char* what, Session& session, const WB_GRImage* cluster)
{
    // An image whose pixels an acquisition writes from outside (one that a list element names) may hold a later
    // frame in part.
    const auto* image = static_cast<const GRImage_struct*>(cluster->image);
    if (image == nullptr || image->pixels == nullptr || image->external != 0 || image->bytesPerPixel != 1 ||
        image->width != session.width || image->height != session.height)
        return;
    CheckCopiedFrame(what, session, image->pixels, 0, image->lineWidth);
}

void Program::CheckCopiedFrame(const char* what, Session& session, const void* destination, uint32_t in, uint32_t pitch)
{
    if (destination == nullptr || m_cleared || SharedBuffers())
        return;
    const auto listed = [&](const void* address) { return m_namers.contains(address); };
    for (const auto& [address, at] : m_copiedInto)
        if (listed(address))
            return;
    const auto intoListed = [&](const Occurrence& slot) {
        return slot.request == Request::Copy && !slot.gated && listed(slot.destination);
    };
    if (std::any_of(m_occurrences.begin(), m_occurrences.end(), intoListed) ||
        std::any_of(m_pending.begin(), m_pending.end(), intoListed))
        return;
    // A snap of another unit into a buffer of this unit's list may hold that unit's frame.
    for (const auto& [address, write] : m_lastWrite)
        if (listed(address) && write.unit != session.interfaceId)
            return;
    const auto acquired = m_acquisitions.find(session.interfaceId);
    if (acquired == m_acquisitions.end() || acquired->second.empty())
        return;
    const std::optional<Shape> shape = AcquiredSince(session.interfaceId, acquired->second.size() - 1);
    uint32_t rowPixels = 0;
    if (!shape || m_driver.imgGetAttribute(session.id, kAttrRowPixels, &rowPixels) != 0 ||
        shape->width != session.width || shape->height != session.height || shape->rowPixels != rowPixels ||
        in >= shape->width || in >= shape->height)
        return;
    CheckWhole(what, destination, shape->width - in, shape->height - in, (pitch != 0 ? pitch : rowPixels) - in);
}

Occurrence& Program::QueuedCopy(const Session& session, void* destination)
{
    Occurrence& slot = NextOccurrence();
    slot = {slot.value, Request::Copy, session.id, destination, session.width, session.height, session.interfaceId};
    slot.queuedAt = ++m_events;
    return slot;
}

Occurrence& Program::NextOccurrence()
{
    Occurrence& slot = m_occurrences[m_nextOccurrence++ % kOccurrences];
    // A request still pending keeps its occurrence, and is waited for at the end.
    if (slot.request != Request::None)
        m_pending.push_back(slot);
    if (slot.value == 0 || slot.request != Request::None)
        slot = {wirebench::NewOccurrence()};
    return slot;
}

Session& Program::CurrentSession(uint8_t a)
{
    Session& session = SessionAt(a);
    uint32_t value = 0;
    if (m_driver.imgGetAttribute(session.id, kAttrRoiHeight, &value) == 0)
        session.height = value;
    if (m_driver.imgGetAttribute(session.id, kAttrRoiWidth, &value) == 0)
        session.width = value;
    return session;
}

void Program::Open(uint8_t a, uint8_t b, uint8_t c)
{
    // The names of one board: its interface file with and without the extension and in capitals, with a unit
    // number, and by its index.
    const std::string board = std::to_string(a % kBoards);
    const std::string names[] = {"img" + board, "IMG" + board + ".VIF", "img" + board + "::0", "boardIndex:" + board};
    const std::string& name = names[c % 4];
    uint32_t id = 0;
    const bool host = (b & 1) != 0;
    const int32_t status =
        host ? m_driver.imgInterfaceOpen_WB(name.c_str(), &id) : m_driver.imgInterfaceOpen(name.c_str(), &id);
    Expect("imgInterfaceOpen", status, kOpenStatuses);
    if (status == 0) {
        m_closedInterfaces.erase(id);
        ++m_openings[id];
        m_interfaces[m_nextInterface % kInterfaces] = id;
        m_hostInterfaces[m_nextInterface % kInterfaces] = host;
        m_opened.push_back({id, host});
        ++m_nextInterface;
    }
}

void Program::OpenSession(uint8_t a, uint8_t, uint8_t)
{
    uint32_t id = 0;
    const int32_t status = m_driver.imgSessionOpen(m_interfaces[a % kInterfaces], &id);
    Expect("imgSessionOpen", status, kIdStatuses);
    if (status != 0)
        return;
    // A unit that another session runs keeps its settings, the frame timeout set by the first session among them.
    Expect("imgSetAttribute2 (frame timeout)", m_driver.imgSetAttribute2(id, kAttrFrameTimeout, kFrameTimeoutMs),
           {kErrAcquisitionInProgress});
    uint32_t timeout = 0;
    if (Tracing() && m_driver.imgGetAttribute(id, kAttrFrameTimeout, &timeout) == 0)
        std::fprintf(stderr, "    (frame timeout %u ms)\n", timeout);
    const uint32_t interfaceId = m_interfaces[a % kInterfaces];
    m_closedSessions.erase(id);
    m_sessions[m_nextSession++ % kSessions] = {id, interfaceId, kColumns, kLines, m_openings[interfaceId]};
}

void Program::CloseSession(uint8_t a, uint8_t, uint8_t)
{
    // imgClose of a session id only counts the session out: the unit, its acquisition, its list and its buffers stay
    // as they are. The copies queued through that session write no more once it returns.
    const Session& session = SessionAt(a);
    const int32_t status = m_driver.imgClose(session.id, 0);
    Expect("imgClose (session)", status, kIdStatuses);
    if (status == 0 && session.id != 0) {
        m_closedSessions.insert(session.id);
        GiveUp(GivingUp::SessionClose, session.interfaceId, session.id);
    }
}

void Program::CloseInterface(uint8_t a, uint8_t b, uint8_t c)
{
    const uint32_t id = m_interfaces[a % kInterfaces];
    const bool freeResources = (c & 1) != 0;
    const int32_t status = (b & 1) ? m_driver.imgClose_WB(id, c & 1) : m_driver.imgClose(id, c & 1);
    Expect("imgClose (interface)", status, kIdStatuses);
    if (status != 0)
        return;
    Closed(id, (b & 1) != 0, freeResources);
    GiveUp(GivingUp::Close, id, 0);
}

void Program::Closed(uint32_t id, bool host, bool freeResources)
{
    m_closedInterfaces.insert(id);
    // imgClose_WB disposes of the interface's host list, with its buffers, before it closes.
    if (host)
        HostListDisposed(id);
    m_holding.erase(id);
    m_extracted.erase(id);
    m_poisoned.erase(id);
    m_unitLists.erase(id);
    m_snapped.erase(id);
    m_sessionBuffers.erase(id);
    // The unit goes with this close. An open of the same interface id later, as when the board is still held
    // elsewhere and comes back with its public id, gives another unit, which inherits nothing of this one: its grab
    // list, its buffers.
    const bool grabList = m_grabListOn.erase(id) != 0;
    if (freeResources) {
        // imgClose with freeResources: every buffer that the driver allocated for the unit is freed with it, the
        // buffers of its setups with the rest.
        ListMayBeGone(id);
        UnitClosed(id);
        return;
    }
    // imgClose with freeResources 0: the buffers that the driver allocated for the unit stay allocated, and the
    // caller's, made for no unit from now on (imgClose: "with 0 those buffers stay allocated"; imgCreateBuffer's
    // buffer lives until imgDisposeBuffer, a list that releases it, or the close of its own unit with the resources
    // freed, which this close was not), so that no later unit of the same interface id frees them at its close. The
    // buffers that a setup wrote back into the caller's array were allocated for the unit's list: the caller holds
    // their addresses, may hand them to any call, and disposes of them; unload frees what is left. A grab setup's
    // buffers stay as well, though the program holds no address to give them back with.
    if (grabList)
        m_leftForUnload = true;
    const auto leftToTheCaller = [id](Buffer& buffer) {
        if (buffer.unit == id)
            buffer.unit = -1;
    };
    std::for_each(m_buffers.begin(), m_buffers.end(), leftToTheCaller);
    std::for_each(m_retired.begin(), m_retired.end(), leftToTheCaller);
    for (auto made = m_madeForList.begin(); made != m_madeForList.end();) {
        if (made->second != id) {
            ++made;
            continue;
        }
        ForEachTracked(made->first, [](Buffer& buffer) {
            buffer.callersToGiveUp = true;
            buffer.disposed = false;
            buffer.unit = -1;
        });
        made = m_madeForList.erase(made);
    }
}

void Program::HostListDisposed(uint32_t interfaceId)
{
    const auto disposed = [&](List& list) {
        if (list.hostInterfaces.contains(interfaceId)) {
            list.disposedWithRelease = true;
            list.hostInterfaces.clear();
            FreedWith(list);
        }
    };
    std::for_each(m_lists.begin(), m_lists.end(), disposed);
    std::for_each(m_oldLists.begin(), m_oldLists.end(), disposed);
}

void Program::FreedWith(const List& list)
{
    // An element's release flag hands the buffer at its free address to the list, which frees it when it goes;
    // imgDisposeBufList with freeResources sets the flag on every element, taking the address where no free address
    // was written. The caller's own memory the driver never frees.
    const auto callers = [&](void* address) {
        const auto names = [address](const Buffer& buffer) { return buffer.callers && buffer.address == address; };
        return std::any_of(m_buffers.begin(), m_buffers.end(), names) ||
               std::any_of(m_retired.begin(), m_retired.end(), names);
    };
    for (const Element& element : list.elements) {
        void* freed = element.freeAddress;
        if (freed == nullptr && list.disposedWithRelease)
            freed = element.address;
        if ((element.release || list.disposedWithRelease) && freed != nullptr && !callers(freed) &&
            !(element.host && freed == element.address))
            m_freedWithList.insert(freed);
    }
    for (auto& array : m_arrays)
        Forget(array);
    for (void*& pointer : m_pointers)
        if (m_freedWithList.contains(pointer))
            pointer = nullptr;
}

void Program::UnitClosed(uint32_t interfaceId)
{
    const auto closed = [&](Buffer& buffer) {
        if (buffer.unit == interfaceId)
            buffer.unit = -2;
    };
    std::for_each(m_buffers.begin(), m_buffers.end(), closed);
    std::for_each(m_retired.begin(), m_retired.end(), closed);
    // What the driver freed with the unit is named by no array entry or pointer any more.
    const auto forget = [&](const Buffer& buffer) {
        if (buffer.unit != -2 || buffer.address == nullptr)
            return;
        for (auto& array : m_arrays)
            std::replace(array.begin(), array.end(), buffer.address, static_cast<void*>(nullptr));
        std::replace(m_pointers.begin(), m_pointers.end(), buffer.address, static_cast<void*>(nullptr));
    };
    std::for_each(m_buffers.begin(), m_buffers.end(), forget);
    std::for_each(m_retired.begin(), m_retired.end(), forget);
}

void Program::CreateBuffer(uint8_t a, uint8_t b, uint8_t c)
{
    constexpr uint32_t kSizes[] = {0, kFrameBytes, kFrameBytes / 2, kFrameBytes - kColumns};
    const uint32_t session = a >= 0x80 ? 0 : SessionId(a);
    const int64_t unit = a >= 0x80 ? -1 : int64_t{SessionAt(a).interfaceId};
    void* address = nullptr;
    const uint32_t where = (c & 1) ? kImgOnboardMemory : kImgHostMemory;
    // imgCreateBuffer: a host buffer is the caller's, made for the session's unit (for none with id 0); onboard
    // memory gives the marker and allocates nothing.
    const int32_t status = m_driver.imgCreateBuffer(session, where, kSizes[b % 4], &address);
    Expect("imgCreateBuffer", status, kCreateBufferStatuses);
    ExpectOpenId("imgCreateBuffer", status, session);
    if (status == 0 && where == kImgHostMemory) {
        m_freedWithList.erase(address);
        NextBufferSlot() = {address, kSizes[b % 4], false, false, true, false, unit};
    }
}

void Program::CallerBuffer(uint8_t, uint8_t, uint8_t)
{
    auto memory = std::make_unique<uint8_t[]>(kFrameBytes);
    void* const address = memory.get();
    m_callersMemory[address] = std::move(memory);
    m_freedCallers.erase(address);
    NextBufferSlot() = {address, kFrameBytes, true, false};
}

void Program::DisposeBuffer(uint8_t a, uint8_t, uint8_t)
{
    Buffer& buffer = m_buffers[a % kBuffers];
    // imgDisposeBuffer takes back a buffer that the caller still holds, and answers kErrUnknownBufferAddress for an
    // address the driver does not know: the caller's own memory, or what was freed already.
    const int32_t status = m_driver.imgDisposeBuffer(buffer.address);
    Expect("imgDisposeBuffer", status, kDisposeBufferStatuses);
    if (m_together && status != 0)
        m_disposedTogether.emplace_back(&buffer, status);
    else
        CheckDispose(buffer, status);
}

bool Program::GivenUp(const Buffer& buffer) const
{
    if (!buffer.callersToGiveUp || buffer.disposed || buffer.unit == -2)
        return true;
    const auto releases = [&](const List& list) {
        for (const Element& element : list.elements) {
            void* freed = element.freeAddress;
            if (freed == nullptr && list.disposedWithRelease)
                freed = element.address;
            if ((element.release || list.disposedWithRelease) && freed == buffer.address)
                return true;
        }
        return false;
    };
    return std::any_of(m_lists.begin(), m_lists.end(), releases) ||
           std::any_of(m_oldLists.begin(), m_oldLists.end(), releases);
}

void Program::CheckDispose(Buffer& buffer, int32_t status)
{
    if (status == kErrUnknownBufferAddress && !GivenUp(buffer)) {
        std::fprintf(stderr, "imgDisposeBuffer (in %s) does not know the buffer %p that the caller never gave up\n",
                     t_call, buffer.address);
        fuzz::Fail("a driver buffer stays the caller's until the caller gives it up");
    }
    if (status == 0 && buffer.callersToGiveUp)
        buffer.disposed = true;
    if (status != 0)
        return;
    buffer.dead = true;
    // A buffer that a setup made for its list is gone once the caller disposed of it: no close hands it back.
    m_madeForList.erase(buffer.address);
    // The caller hands memory it gave up to no call: an array entry or a pointer that named it names nothing now.
    for (auto& array : m_arrays)
        std::replace(array.begin(), array.end(), buffer.address, static_cast<void*>(nullptr));
    std::replace(m_pointers.begin(), m_pointers.end(), buffer.address, static_cast<void*>(nullptr));
}

void Program::CreateList(uint8_t a, uint8_t b, uint8_t c)
{
    uint32_t id = 0;
    const uint32_t elements = 1 + a % 4;
    const uint32_t host = (b & 1) ? SessionAt(c).interfaceId : 0;
    const int32_t status =
        (b & 1) ? m_driver.imgCreateBufList_WB(SessionId(c), elements, &id) : m_driver.imgCreateBufList(elements, &id);
    Expect("imgCreateBufList", status, kCreateListStatuses);
    if (status != 0)
        return;
    // A new list of the interface takes the place of the one before, which goes with its buffers.
    if (host != 0)
        HostListDisposed(host);
    List& slot = m_lists[m_nextList++ % kLists];
    if (slot.id != 0)
        m_oldLists.push_back(slot);
    slot = {id, std::vector<Element>(elements), false, {}};
    if (host != 0)
        slot.hostInterfaces.insert(host);
}

void Program::DisposeList(uint8_t a, uint8_t b, uint8_t c)
{
    if (c & 1) {
        const int32_t status = m_driver.imgDisposeBufList_WB(SessionId(a));
        Expect("imgDisposeBufList_WB", status, kDisposeListStatuses);
        if (status == 0)
            HostListDisposed(SessionAt(a).interfaceId);
    } else {
        List& list = m_lists[a % kLists];
        const int32_t status = m_driver.imgDisposeBufList(list.id, b & 1);
        Expect("imgDisposeBufList", status, kDisposeListStatuses);
        if (status == 0 && (b & 1))
            list.disposedWithRelease = true;
        if (status == 0)
            FreedWith(list);
        // The host's interface disposes of its list by the id, which names nothing now: its dispose, its close and
        // a new list of its own release none of the buffers.
        if (status == 0)
            list.hostInterfaces.clear();
    }
}

void Program::SetElement(uint8_t a, uint8_t b, uint8_t c)
{
    List& list = m_lists[a % kLists];
    const uint32_t element = (b & 4) ? 4 : b % 4;
    Element written;
    Element& held = element < list.elements.size() ? list.elements[element] : written;
    Element changed = held;
    constexpr uint32_t kCommands[] = {kImgCommandNext, kImgCommandLoop, kImgCommandStop, kImgCommandNone};
    int32_t status = 0;
    switch ((b >> 3) % 7) {
    case 0:
        MarkListed(AddressAt(c));
        m_namers[AddressAt(c)].insert({list.id, element});
        changed.address = AddressAt(c);
        status = m_driver.imgSetBufferElement2(list.id, element, kBufItemAddress, AddressAt(c));
        break;
    case 1: status = m_driver.imgSetBufferElement2(list.id, element, kBufItemCommand, kCommands[c % 4]); break;
    case 2:
        changed.freeAddress = AddressAt(c);
        status = m_driver.imgSetBufferElement2(list.id, element, kBufItemFreeAddress, AddressAt(c));
        break;
    case 3:
        changed.release = (c & 1) != 0;
        status = m_driver.imgSetBufferElement2(list.id, element, kBufItemReleaseFlag, uint32_t{c & 1u});
        break;
    case 4: status = m_driver.imgSetBufferElement2(list.id, element, kBufItemValueA, uint32_t{c % 4u}); break;
    case 5:
        status = m_driver.imgSetBufferElement2(list.id, element, kBufItemListBufferSize,
                                               (c & 1) ? kFrameBytes : kFrameBytes / 2);
        break;
    default: status = m_driver.imgSetBufferElement2(list.id, element, kBufItemElementCount, uint32_t{c}); break;
    }
    Expect("imgSetBufferElement2", status, kElementStatuses);
    if (status != 0)
        return;
    // Only the item written changes: the other call of a Together row may have written another since the copy.
    const uint32_t row = (b >> 3) % 7;
    constexpr uint32_t kRecorded[] = {kBufItemAddress, kBufItemCommand, kBufItemFreeAddress, kBufItemReleaseFlag};
    if (row >= std::size(kRecorded))
        return;
    if (row == 0) {
        held.address = changed.address;
        held.host = false;
    }
    if (row == 2)
        held.freeAddress = changed.freeAddress;
    if (row == 3)
        held.release = changed.release;
    held.Wrote(kRecorded[row], m_together ? std::optional(m_togetherSince) : std::nullopt);
}

void Program::Configure(uint8_t a, uint8_t b, uint8_t c)
{
    const uint32_t list = m_lists[b % kLists].id;
    // A list that names memory the caller freed is not given to a session again.
    for (void* freed : m_freedCallers)
        if (const auto named = m_namers.find(freed); named != m_namers.end())
            for (const auto& naming : named->second)
                if (naming.first == list) {
                    if (Tracing())
                        std::fprintf(stderr, "    (imgSessionConfigure left out: the list names freed memory)\n");
                    return;
                }
    ListMayBeGone(SessionAt(a).interfaceId);
    const int32_t status = (c & 1) ? m_driver.qvvexauSessionConfigure(SessionId(a), list, (c >> 1) & 1)
                                   : m_driver.imgSessionConfigure(SessionId(a), list);
    Expect("imgSessionConfigure", status, kConfigureStatuses);
    if (status == 0 && list != 0)
        m_configuredOn[list].insert(SessionAt(a).interfaceId);
    // The session's unit has the list now; one that failed to configure may have taken it still.
    if (status == 0)
        m_unitLists[SessionAt(a).interfaceId] = {list};
    else if (list != 0)
        m_unitLists[SessionAt(a).interfaceId].insert(list);
    // The session's new list takes the place of the one that named freed memory.
    if (status == 0)
        m_poisoned.erase(SessionAt(a).interfaceId);
}

void Program::NameAll(const std::array<void*, kArrayLength>& array, uint32_t count, const Session& session,
                      bool configured)
{
    // The lists that setups make are the unit's; sessions of one unit share them. A setup that configured its list
    // replaced the unit's list before, whose elements name nothing any more; one that failed may have left it.
    const uint64_t unit = kUnitNamer | session.interfaceId;
    if (configured)
        for (auto& [address, namers] : m_namers)
            std::erase_if(namers, [&](const auto& naming) { return naming.first == unit; });
    for (uint32_t i = 0; i < count; ++i) {
        Keep(array[i], 0);
        MarkListed(array[i]);
        m_namers[array[i]].insert({unit, i});
    }
}

bool Program::NamedOnce(const void* address) const
{
    const auto named = m_namers.find(address);
    if (named == m_namers.end())
        return true;
    size_t writers = 0;
    for (const auto& [namer, element] : named->second) {
        const auto configured = m_configuredOn.find(namer);
        writers += configured == m_configuredOn.end() ? 1 : std::max<size_t>(1, configured->second.size());
    }
    return writers <= 1;
}

bool Program::CopiedSinceStart(const void* address, uint32_t unit) const
{
    const auto queued = [&](const Occurrence& slot) {
        return slot.request == Request::Copy && slot.destination == address;
    };
    if (std::any_of(m_occurrences.begin(), m_occurrences.end(), queued) ||
        std::any_of(m_pending.begin(), m_pending.end(), queued))
        return true;
    const auto copied = m_copiedInto.find(address);
    if (copied == m_copiedInto.end())
        return false;
    const auto started = m_acquiredAt.find(unit);
    return started == m_acquiredAt.end() || copied->second > started->second;
}

bool Program::SharedBuffers() const
{
    return std::any_of(m_namers.begin(), m_namers.end(),
                       [&](const auto& named) { return named.first != nullptr && !NamedOnce(named.first); });
}

void Program::Acquired(const Session& session)
{
    Shape shape;
    if (m_driver.imgGetAttribute(session.id, kAttrRoiWidth, &shape.width) != 0 ||
        m_driver.imgGetAttribute(session.id, kAttrRoiHeight, &shape.height) != 0 ||
        m_driver.imgGetAttribute(session.id, kAttrRowPixels, &shape.rowPixels) != 0)
        shape = {};
    // A region that cannot be read leaves no frame of the acquisition that a check could compare.
    m_acquisitions[session.interfaceId].push_back(shape);
    m_acquiredAt[session.interfaceId] = m_lastAcquiredAt = ++m_events;
}

void Program::Wrote(const Session& session, const void* address, std::optional<Shape> shape)
{
    if (address == nullptr)
        return;
    Write write{session.interfaceId, ++m_events, shape};
    for (const Session& other : m_sessions) {
        uint32_t acquiring = 0;
        if (other.id != 0 && other.interfaceId != session.interfaceId &&
            m_driver.imgGetAttribute(other.id, kAttrAcqInProgress, &acquiring) == 0 && acquiring != 0)
            write.othersAcquiring = true;
    }
    m_lastWrite[address] = write;
}

std::optional<Shape> Program::HeldIn(uint32_t unit, const void* address) const
{
    const auto acquired = m_acquisitions.find(unit);
    if (acquired == m_acquisitions.end())
        return std::nullopt;
    const auto written = m_lastWrite.find(address);
    const auto started = m_acquiredAt.find(unit);
    if (written == m_lastWrite.end() || written->second.unit == unit ||
        (started != m_acquiredAt.end() && written->second.at < started->second))
        return AcquiredSince(unit, acquired->second.size() - 1);
    const Write& write = written->second;
    if (write.othersAcquiring || write.at < m_lastAcquiredAt || !write.shape)
        return std::nullopt;
    return write.shape;
}

std::optional<Shape> Program::AcquiredSince(uint32_t unit, size_t from) const
{
    const auto found = m_acquisitions.find(unit);
    if (found == m_acquisitions.end() || from >= found->second.size())
        return std::nullopt;
    const std::vector<Shape>& shapes = found->second;
    const Shape shape = shapes[from];
    if (shape.width == 0 || shape.rowPixels < shape.width ||
        !std::all_of(shapes.begin() + from, shapes.end(), [&](const Shape& other) { return other == shape; }))
        return std::nullopt;
    return shape;
}

bool Program::OnlyTheBoundEndsAWait(const Session& session) const
{
    uint32_t timeout = 0;
    if (session.id == 0 || m_driver.imgGetAttribute(session.id, kAttrFrameTimeout, &timeout) != 0 ||
        timeout <= kFrameTimeoutMs)
        return false;
    // A queued examine that has not been collected may have fired and hold its buffer.
    const auto examines = [&](const Occurrence& slot) {
        return slot.request == Request::Examine && slot.unit == session.interfaceId;
    };
    return m_holding.contains(session.interfaceId) ||
           std::any_of(m_occurrences.begin(), m_occurrences.end(), examines) ||
           std::any_of(m_pending.begin(), m_pending.end(), examines);
}

bool Program::LeftOut(const char* call, const Session& session) const
{
    if (!OnlyTheBoundEndsAWait(session))
        return false;
    if (Tracing())
        std::fprintf(stderr, "    (%s left out: a buffer of the free-running unit may be held)\n", call);
    return true;
}

bool Program::LeftOutFarWait(const char* call, const Session& session, uint8_t b) const
{
    uint32_t timeout = 0;
    if (Number(b) < static_cast<uint32_t>(kImgBufferNext) || session.id == 0 ||
        m_driver.imgGetAttribute(session.id, kAttrFrameTimeout, &timeout) != 0 || timeout <= kFrameTimeoutMs)
        return false;
    if (Tracing())
        std::fprintf(stderr, "    (%s left out: a wait for a buffer some 2^28 on in a free-running unit)\n", call);
    return true;
}

void Program::ListMayBeGone(uint32_t interfaceId)
{
    for (auto made = m_madeForList.begin(); made != m_madeForList.end();)
        if (made->second == interfaceId) {
            m_freedWithList.insert(made->first);
            made = m_madeForList.erase(made);
        } else
            ++made;
    for (auto& array : m_arrays)
        Forget(array);
    for (void*& pointer : m_pointers)
        if (m_freedWithList.contains(pointer))
            pointer = nullptr;
}

void Program::Forget(std::array<void*, kArrayLength>& array)
{
    for (void*& entry : array)
        if (m_freedWithList.contains(entry))
            entry = nullptr;
}

void Program::BufferListSetup(const char* call, uint8_t a, uint8_t b, bool start, bool async,
                              const std::function<int32_t(void**, uint32_t)>& setup)
{
    // Ring and sequence setup: a null entry receives a buffer made for the unit, written back into the caller's
    // array, with the release flag, so that it goes with the list; an entry of the caller's gets no flag and is never
    // freed. The session owns the list and disposes of the one it had when this one takes its place.
    auto& array = m_arrays[b % kArrays];
    const uint32_t count = 1 + (b >> 1) % kArrayLength;
    const uint32_t unit = SessionAt(a).interfaceId;
    const std::array<void*, kArrayLength> before = array;
    for (uint32_t i = 0; i < count; ++i)
        MarkListed(array[i]);
    const int32_t status = setup(array.data(), count);
    Expect(call, status, kSetupStatuses);
    ExpectOpenId(call, status, SessionAt(a).id);
    // The setup configures the session with its list before it starts, and the start's status is the setup's: a
    // synchronous start that timed out, or a sequence whose acquisition did not reach its last buffer, leaves the
    // list the session's, with the buffers it made in the caller's array as after a setup that succeeded. Those are
    // the caller's, and a close without freeing leaves them allocated for the caller to give back.
    const bool configured =
        status == 0 || (start && !async && (status == kErrTimeout || status == kErrBufferNotAvailable));
    if (configured)
        m_poisoned.erase(unit);
    if (configured && start)
        Acquired(SessionAt(a));
    // The new list holds what it names, so the old list of the unit frees only what the new one does not name. A
    // setup that failed before its list was configured frees the buffers it made, and may have replaced the old
    // list. An entry that the setup wrote back, in place of none or of a buffer too small for the region, is a
    // buffer it made for its list.
    std::set<void*> named;
    for (uint32_t i = 0; i < count; ++i) {
        if (array[i] == nullptr)
            continue;
        const bool made = array[i] != before[i];
        if (made)
            m_freedWithList.erase(array[i]);
        // A buffer made for another unit's list stays that list's: this list names it without releasing it.
        const auto madeFor = m_madeForList.find(array[i]);
        if (configured && (made || (madeFor != m_madeForList.end() && madeFor->second == unit)))
            named.insert(array[i]);
        else if (made)
            m_freedWithList.insert(array[i]);
    }
    for (void* address : named)
        m_madeForList.erase(address);
    ListMayBeGone(unit);
    for (void* address : named)
        m_madeForList[address] = unit;
    NameAll(array, count, SessionAt(a), configured);
    // The unit's list is the setup's now; one that failed may have taken the place of the one before.
    if (configured)
        m_unitLists[unit] = {kUnitNamer | unit};
    else
        m_unitLists[unit].insert(kUnitNamer | unit);
    if (configured && start && async)
        StartedList(unit);
    Forget(array);
}

void Program::RingSetup(uint8_t a, uint8_t b, uint8_t c)
{
    BufferListSetup("imgRingSetup", a, b, c & 1, true, [&](void** array, uint32_t count) {
        return m_driver.imgRingSetup(SessionId(a), count, array, 0, c & 1);
    });
}

void Program::SequenceSetup(uint8_t a, uint8_t b, uint8_t c)
{
    uint32_t values[kArrayLength] = {};
    BufferListSetup("imgSequenceSetup", a, b, c & 1, (c >> 1) & 1, [&](void** array, uint32_t count) {
        return m_driver.imgSequenceSetup(SessionId(a), count, array, values, c & 1, (c >> 1) & 1);
    });
}

void Program::FillArray(uint8_t a, uint8_t b, uint8_t c)
{
    m_arrays[a % kArrays][b % kArrayLength] = AddressAt(c);
}

void Program::GrabSetup(uint8_t a, uint8_t b, uint8_t)
{
    // imgGrabSetup's buffers belong to its list and never reach the caller; the session owns the list, and the one
    // it had goes with what it alone named.
    if ((b & 1) && LeftOutPoisoned("imgGrabSetup", SessionAt(a)))
        return;
    ListMayBeGone(SessionAt(a).interfaceId);
    const int32_t status = m_driver.imgGrabSetup(SessionId(a), b & 1);
    Expect("imgGrabSetup", status, kSetupStatuses);
    ExpectOpenId("imgGrabSetup", status, SessionId(a));
    if (status == 0) {
        m_poisoned.erase(SessionAt(a).interfaceId);
        m_grabListOn.insert(SessionAt(a).interfaceId);
        // Its list names none of the caller's buffers.
        m_unitLists[SessionAt(a).interfaceId].clear();
    }
    if (status == 0 && (b & 1)) {
        Acquired(SessionAt(a));
        StartedList(SessionAt(a).interfaceId);
    }
}

void Program::Snap(uint8_t a, uint8_t b, uint8_t c)
{
    Session& session = CurrentSession(a);
    void*& pointer = m_pointers[b % kPointers];
    ListMayBeGone(session.interfaceId);
    // A null pointer receives the unit's session buffer, which the unit owns and frees with itself; the snap's own
    // list is disposed of without release, so a buffer of the caller's stays the caller's.
    const bool provided = pointer == nullptr;
    void* const given = pointer;
    const int32_t status = (c & 1) ? m_driver.imgSnapArea(session.id, &pointer, 0, 0, session.height, session.width, 0)
                                   : m_driver.imgSnap(session.id, &pointer);
    Expect("imgSnap", status, kSnapStatuses);
    ExpectOpenId("imgSnap", status, session.id);
    // The snap's own list stays the unit's, naming the buffer it wrote, which a start writes again; one that failed
    // may have left the list before.
    const uint64_t snapList = kSnapNamer | session.interfaceId;
    if (status == 0)
        m_unitLists[session.interfaceId] = {snapList};
    else
        m_unitLists[session.interfaceId].insert(snapList);
    m_snapped[session.interfaceId] = given != nullptr ? given : pointer;
    if (provided && pointer != nullptr)
        m_sessionBuffers[session.interfaceId][kSnapBuffer] = pointer;
    // The snap's own list took the place of the unit's list.
    if (status == 0)
        m_poisoned.erase(session.interfaceId);
    if (status != 0) {
        // A snap that failed may have written part of a frame.
        if (!provided)
            Wrote(session, pointer, std::nullopt);
        return;
    }
    Acquired(session);
    if (provided)
        m_freedWithList.erase(pointer);
    // A plain snap takes the unit's region, which another session of the unit may have set since.
    uint32_t width = session.width, height = session.height, rowPixels = 0;
    if ((c & 1) == 0 && (m_driver.imgGetAttribute(session.id, kAttrRoiWidth, &width) != 0 ||
                         m_driver.imgGetAttribute(session.id, kAttrRoiHeight, &height) != 0)) {
        Wrote(session, pointer, std::nullopt);
        return;
    }
    if (m_driver.imgGetAttribute(session.id, kAttrRowPixels, &rowPixels) != 0 || rowPixels < width) {
        Wrote(session, pointer, std::nullopt);
        return;
    }
    Wrote(session, pointer, Shape{width, height, rowPixels});
    const bool known = Checkable(pointer);
    Keep(pointer, height * rowPixels, provided ? int64_t{session.interfaceId} : -1);
    if (known)
        CheckWhole("the snapped image", pointer, width, height, rowPixels);
}

void Program::Grab(uint8_t a, uint8_t b, uint8_t c)
{
    if (LeftOutPoisoned("imgGrab", SessionAt(a)) || LeftOut("imgGrab", SessionAt(a)))
        return;
    void*& pointer = m_pointers[b % kPointers];
    // A null pointer receives the unit's session buffer, which the unit owns.
    const bool provided = pointer == nullptr;
    const bool checkable = !provided && Checkable(pointer);
    const int32_t status = m_driver.imgGrab(SessionId(a), &pointer, c & 1);
    if (provided && pointer != nullptr)
        m_sessionBuffers[SessionAt(a).interfaceId][kGrabBuffer] = pointer;
    Expect("imgGrab", status, kBufferStatuses);
    ExpectOpenId("imgGrab", status, SessionId(a));
    if (status == 0 && (provided || checkable))
        CheckCopiedFrame("the grabbed image", CurrentSession(a), pointer, 0);
    if (!provided)
        Wrote(SessionAt(a), pointer, std::nullopt);
    if (provided)
        m_freedWithList.erase(pointer);
    Keep(pointer, 0, provided ? int64_t{SessionAt(a).interfaceId} : -1);
}

void Program::SetPointer(uint8_t a, uint8_t b, uint8_t)
{
    m_pointers[a % kPointers] = AddressAt(b);
}

void Program::Start(uint8_t a, uint8_t, uint8_t)
{
    if (LeftOutPoisoned("imgSessionStartAcquisition", SessionAt(a)))
        return;
    const int32_t status = m_driver.imgSessionStartAcquisition(SessionId(a));
    Expect("imgSessionStartAcquisition", status, kStartStatuses);
    ExpectOpenId("imgSessionStartAcquisition", status, SessionId(a));
    if (status == 0) {
        Acquired(SessionAt(a));
        StartedList(SessionAt(a).interfaceId);
    }
}

void Program::Stop(uint8_t a, uint8_t, uint8_t)
{
    // Stopping an acquisition in progress lets go of the buffer that the unit held for an examine or an extract.
    uint32_t acquiring = 0;
    if (m_driver.imgGetAttribute(SessionId(a), kAttrAcqInProgress, &acquiring) != 0)
        acquiring = 0;
    const int32_t status = m_driver.imgSessionStopAcquisition(SessionId(a));
    Expect("imgSessionStopAcquisition", status, kIdStatuses);
    ExpectOpenId("imgSessionStopAcquisition", status, SessionId(a));
    if (status == 0 && acquiring != 0)
        m_holding.erase(SessionAt(a).interfaceId);
    if (status == 0)
        GiveUp(GivingUp::Stop, SessionAt(a).interfaceId, SessionId(a));
}

void Program::Region(uint8_t a, uint8_t b, uint8_t c)
{
    constexpr uint32_t kHeights[] = {kLines, kLines / 2, kLines / 4, kLines - 1};
    constexpr uint32_t kWidths[] = {kColumns, kColumns / 2, kColumns / 10, kColumns};
    Session& session = SessionAt(a);
    const int32_t height = m_driver.imgSetAttribute2(session.id, kAttrRoiHeight, kHeights[b % 4]);
    Expect("imgSetAttribute2 (region height)", height, kRegionStatuses);
    const int32_t width = m_driver.imgSetAttribute2(session.id, kAttrRoiWidth, kWidths[c % 4]);
    Expect("imgSetAttribute2 (region width)", width, kRegionStatuses);
}

void Program::Examine(uint8_t a, uint8_t b, uint8_t c)
{
    Session& session = CurrentSession(a);
    if (LeftOutPoisoned("imgSessionExamineBuffer2", session) || LeftOut("imgSessionExamineBuffer2", session))
        return;
    uint32_t number = 0;
    void* address = nullptr;
    const int32_t status = m_driver.imgSessionExamineBuffer2(session.id, Number(b), &number, &address);
    Expect("imgSessionExamineBuffer2", status, kBufferStatuses);
    if (status == 0)
        m_holding.insert(session.interfaceId);
    // A buffer that two lists or two elements name, or that a clear or a copy wrote over, may hold what another
    // acquisition or the caller put there. The buffer was written with the region of the unit's last acquisition, which
    // a session may have changed since it stopped, or by another unit's snap into it since.
    const bool ours = !m_cleared && NamedOnce(address) && !CopiedSinceStart(address, session.interfaceId);
    const std::optional<Shape> shape = HeldIn(session.interfaceId, address);
    if (status == 0 && address != nullptr && ours && shape)
        CheckWhole("the examined buffer", address, shape->width, shape->height, shape->rowPixels);
    if (status == 0 && (c & 1))
        Release(a, 0, 0);
}

void Program::Release(uint8_t a, uint8_t, uint8_t)
{
    const int32_t status = m_driver.imgSessionReleaseBuffer(SessionId(a));
    Expect("imgSessionReleaseBuffer", status, kBufferStatuses);
    if (status == 0)
        m_holding.erase(SessionAt(a).interfaceId);
}

void Program::WaitBuffer(uint8_t a, uint8_t b, uint8_t c)
{
    if (LeftOutFarWait("imgSessionWaitBuffer", SessionAt(a), b))
        return;
    const uint32_t number = Number(b);
    const int32_t status = m_driver.imgSessionWaitBuffer(SessionId(a), number, ShortWaitMs(c));
    Expect("imgSessionWaitBuffer", status, kBufferStatuses);
    // A wait that answers 0 has seen the buffer of that number written whole. Of a unit that captures a buffer on
    // each trigger, the triggers up to that buffer have written theirs. While another call runs, the program cannot
    // tell which of them came first, and keeps the unit writing.
    const auto paced = m_paced.find(SessionAt(a).interfaceId);
    if (status != 0 || m_together || paced == m_paced.end() || (number & ~uint32_t{kImgBufferNumberMask}) != 0)
        return;
    const uint64_t written = uint64_t{number} + 1;
    paced->second.outstanding =
        std::min(paced->second.outstanding, paced->second.fired > written ? paced->second.fired - written : 0);
}

void Program::CopyWithOccur(uint8_t a, uint8_t b, uint8_t c)
{
    Session& session = CurrentSession(a);
    if (LeftOutPoisoned("imgSessionCopyAreaWithOccur", session))
        return;
    void* const destination = AddressAt(c % kBuffers);
    Occurrence& slot = QueuedCopy(session, destination);
    const int32_t status =
        m_driver.imgSessionCopyAreaWithOccur(session.id, Number(b), 0, 0, session.height, session.width, destination,
                                             session.width, (c >> 4) % 4, &slot.value);
    Expect("imgSessionCopyAreaWithOccur", status, kQueueStatuses);
    const auto acquired = m_acquisitions.find(session.interfaceId);
    const size_t acquisitions = acquired == m_acquisitions.end() ? 0 : acquired->second.size();
    if (status == 0)
        slot.fromAcquisition = acquisitions == 0 ? 0 : acquisitions - 1;
    else
        slot.request = Request::None;
}

void Program::ExamineWithOccur(uint8_t a, uint8_t b, uint8_t c)
{
    if (LeftOutPoisoned("imgSessionExamineBufferWithOccur", SessionAt(a)))
        return;
    Occurrence& slot = NextOccurrence();
    const int32_t status = m_driver.imgSessionExamineBufferWithOccur(SessionId(a), Number(b), c % 4, &slot.value);
    Expect("imgSessionExamineBufferWithOccur", status, kQueueStatuses);
    if (status == 0)
        slot = {slot.value, Request::Examine, SessionId(a), nullptr, 0, 0, SessionAt(a).interfaceId};
}

void Program::WaitBufferWithOccur(uint8_t a, uint8_t b, uint8_t c)
{
    if (LeftOutFarWait("imgSessionWaitBufferWithOccur", SessionAt(a), b))
        return;
    Occurrence& slot = NextOccurrence();
    const int32_t status = m_driver.imgSessionWaitBufferWithOccur(SessionId(a), Number(b), ShortWaitMs(c), &slot.value);
    Expect("imgSessionWaitBufferWithOccur", status, kQueueStatuses);
    if (status == 0)
        slot = {slot.value, Request::Other, SessionId(a), nullptr, 0, 0};
}

void Program::WaitSignalWithOccur(uint8_t a, uint8_t b, uint8_t c)
{
    Occurrence& slot = NextOccurrence();
    const int32_t status = m_driver.imgSessionWaitSignalWithOccur(SessionId(a), b % 18, IMG_SIGNAL_STATE(2),
                                                                  ShortWaitMs(c), 1, 1, &slot.value);
    Expect("imgSessionWaitSignalWithOccur", status, kSignalStatuses);
    if (status == 0)
        slot = {slot.value, Request::Other, SessionId(a), nullptr, 0, 0};
}

void Program::Collect(uint8_t a, uint8_t, uint8_t)
{
    Occurrence& slot = m_occurrences[a % kOccurrences];
    if (slot.value == 0)
        return;
    if (slot.request != Request::None) {
        DriverCall waiting;
        wirebench::WaitOnOccurrence(slot.value, 0, kRequestMs);
    }
    uint32_t first = 0, second = 0, notReady = 0;
    WB_GRImage image{};
    const int32_t status = m_driver.imgGetOccurData(&slot.value, &first, &second, &image, &notReady);
    Expect("imgGetOccurData", status, kCollectStatuses);
    DSDisposeHandle(static_cast<UHandle>(image.name));
    fuzz::Check((notReady == 1) == (status == kErrOccurrenceNotFired), "the not-ready flag says what the status says");
    if (status == kErrOccurrenceNotFired)
        return;
    const Occurrence done = slot;
    // A fired occurrence is made again, so that a count of firings always starts at 0.
    wirebench::DisposeOccurrence(slot.value);
    slot = {};
    // A copy has run once its occurrence fired, whatever it answers.
    if (done.request == Request::Copy && done.destination != nullptr)
        m_copiedInto[done.destination] = ++m_events;
    // An examine that found its buffer holds it whatever the steps after it answer (the interface may track no host
    // image for it); one that found none holds nothing.
    if (done.request == Request::Examine && first != static_cast<uint32_t>(kImgBufferNone))
        m_holding.insert(done.unit);
    // A destination the caller disposed of after queuing the copy is no longer the caller's to read.
    const auto disposed = [&](const Buffer& buffer) { return buffer.dead && buffer.address == done.destination; };
    if (std::any_of(m_buffers.begin(), m_buffers.end(), disposed) ||
        std::any_of(m_retired.begin(), m_retired.end(), disposed))
        return;
    if (status != 0 || done.request != Request::Copy || !Checkable(done.destination) || m_cleared || SharedBuffers())
        return;
    for (const Occurrence& other : m_occurrences)
        if (other.request == Request::Copy && other.destination == done.destination)
            return;
    // The copy asked for the region the session had when it was queued, of a frame written with the region of the
    // acquisition that brought it; what lies outside the frame is not the camera's.
    const std::optional<Shape> shape = AcquiredSince(done.unit, done.fromAcquisition);
    if (!shape)
        return;
    CheckWhole("the copied image", done.destination, std::min(done.width, shape->width),
               std::min(done.height, shape->height), done.width);
}

void Program::Cancel(uint8_t a, uint8_t b, uint8_t)
{
    const int32_t status = m_driver.imgSessionCancelOccurrences(SessionId(a), b & 1);
    Expect("imgSessionCancelOccurrences", status, kIdStatuses);
    if (status == 0 && SessionId(a) != 0)
        GiveUp(GivingUp::Cancel, SessionAt(a).interfaceId, SessionId(a));
}

void Program::ConfigureImage(uint8_t a, uint8_t b, uint8_t c)
{
    WB_GRImage* image = nullptr;
    ImageOf(c, image);
    if (LeftOutPoisoned("imgConfigureBuffer_WB", SessionAt(a)))
        return;
    const int32_t status = ConfigureHostElement(SessionAt(a), b % 5, image, [&] {
        return m_driver.imgConfigureBuffer_WB(SessionId(a), b % 5, image, kNoOverride, 0);
    });
    Expect("imgConfigureBuffer_WB", status, kHostImageStatuses);
}

int32_t Program::ConfigureHostElement(const Session& session, uint32_t element, WB_GRImage* image,
                                      const std::function<int32_t()>& configure)
{
    // The host's configure gives the element of the interface's list a buffer and writes its address last, only
    // once every item before it was written: the host image's pixels when the session acquires into system memory
    // (the image as the configure left it, reshaped or not), else an onboard buffer, whose address is the marker.
    // An element it wrote reads back that address, as one the program wrote itself does.
    uint32_t toSystemMemory = 0;
    const bool known = m_driver.imgGetAttribute(session.id, kAttrAcquireToSystemMemory, &toSystemMemory) == 0;
    const int32_t status = configure();
    const auto list = std::find_if(m_lists.begin(), m_lists.end(), [&](const List& candidate) {
        return candidate.id != 0 && candidate.hostInterfaces.contains(session.interfaceId);
    });
    if (status != 0 || !known || session.interfaceId == 0 || list == m_lists.end() || element >= list->elements.size())
        return status;
    Element& written = list->elements[element];
    written.address = toSystemMemory != 0 ? static_cast<GRImage_struct*>(image->image)->pixels
                                          : reinterpret_cast<void*>(VEXA_ONBOARD_BUFFER_MARKER);
    written.host = true;
    written.Wrote(kBufItemAddress, m_together ? std::optional(m_togetherSince) : std::nullopt);
    return status;
}

void Program::GrabImage(uint8_t a, uint8_t b, uint8_t c)
{
    WB_GRImage* image = nullptr;
    ImageOf(b, image);
    if (LeftOutPoisoned("imgGrabAcquire_WB", SessionAt(a)) || LeftOut("imgGrabAcquire_WB", SessionAt(a)))
        return;
    uint32_t number = 0;
    const int32_t status = m_driver.imgGrabAcquire_WB(SessionId(a), c & 1, image, &number);
    Expect("imgGrabAcquire_WB", status, kHostCopyStatuses);
    if (status == 0)
        CheckHostImage("the host's grabbed image", CurrentSession(a), image);
}

void Program::CopyImage(uint8_t a, uint8_t b, uint8_t c)
{
    WB_GRImage* image = nullptr;
    ImageOf(c, image);
    if (LeftOutPoisoned("imgCopyAcquiredBuffer_WB", SessionAt(a)) || LeftOut("imgCopyAcquiredBuffer_WB", SessionAt(a)))
        return;
    // The whole image: a descriptor of another kind than a rectangle.
    UHandle rectangle = DSNewHandle(5 * sizeof(uint32_t));
    std::fill_n(static_cast<uint32_t*>(*rectangle), 5, 0u);
    uint32_t number = 0, index = 0;
    const int32_t status =
        m_driver.imgCopyAcquiredBuffer_WB(SessionId(a), Number(b), (c >> 2) % 4, rectangle, image, &number, &index);
    Expect("imgCopyAcquiredBuffer_WB", status, kHostCopyStatuses);
    DSDisposeHandle(rectangle);
    if (status == 0)
        CheckHostImage("the host's copied image", CurrentSession(a), image);
}

void Program::ExtractImage(uint8_t a, uint8_t b, uint8_t c)
{
    WB_GRImage out{};
    uint32_t number = 0, width = 0, height = 0;
    const uint32_t requested = b >= kNullFrom ? static_cast<uint32_t>(kImgBufferNone) : Number(b);
    const bool releaseOnly = requested == static_cast<uint32_t>(kImgBufferNone);
    if (!releaseOnly &&
        (LeftOutPoisoned("imgExtractBuffer_WB", SessionAt(a)) || LeftOut("imgExtractBuffer_WB", SessionAt(a))))
        return;
    const uint32_t unit = SessionAt(a).interfaceId;
    const bool extracted = m_extracted.erase(unit) != 0;
    const int32_t status = m_driver.imgExtractBuffer_WB(SessionId(a), requested, c % 4, &out, &number, &width, &height);
    Expect("imgExtractBuffer_WB", status, kHostCopyStatuses);
    // The extracted image wraps the buffer it locked, which holds one whole frame as an examined buffer does.
    if (const auto* image = static_cast<const GRImage_struct*>(out.image);
        status == 0 && !releaseOnly && image != nullptr && image->pixels != nullptr && !m_cleared &&
        NamedOnce(image->pixels) && !CopiedSinceStart(image->pixels, unit))
        if (const std::optional<Shape> shape = HeldIn(unit, image->pixels))
            CheckWhole("the extracted image", image->pixels, shape->width, shape->height, shape->rowPixels);
    DSDisposeHandle(static_cast<UHandle>(out.name));
    // Without a buffer number the extract releases the unit's buffer only while an extract's flag is set: a buffer
    // that an examine locked with the flag clear stays held. A failed extract may have released the buffer before,
    // or not: the unit counts as holding it still.
    if (status == 0 && releaseOnly && extracted)
        m_holding.erase(unit);
    else if (status == 0 && !releaseOnly) {
        m_holding.insert(unit);
        m_extracted.insert(unit);
    }
}

void Program::ReleaseImage(uint8_t a, uint8_t, uint8_t)
{
    const uint32_t unit = SessionAt(a).interfaceId;
    const bool extracted = m_extracted.erase(unit) != 0;
    const int32_t status = m_driver.imgSessionReleaseBuffer_WB(SessionId(a));
    Expect("imgSessionReleaseBuffer_WB", status, kBufferStatuses);
    // Like an extract without a number, it answers 0 and releases nothing while the extract's flag is clear.
    if (status == 0 && extracted)
        m_holding.erase(unit);
}

void Program::CopyByNumber(uint8_t a, uint8_t b, uint8_t c)
{
    Session& session = SessionAt(a);
    if (LeftOutPoisoned("imgSessionCopyBufferByNumber", session) || LeftOut("imgSessionCopyBufferByNumber", session))
        return;
    uint32_t copied = 0, index = 0;
    void* const destination = AddressAt(c % kBuffers);
    const bool checkable = Checkable(destination);
    const int32_t status =
        m_driver.imgSessionCopyBufferByNumber(session.id, Number(b), destination, (c >> 4) % 4, &copied, &index);
    ExpectOpenId("imgSessionCopyBufferByNumber", status, session.id);
    if (status == 0 && checkable)
        CheckCopiedFrame("the copied image", CurrentSession(a), destination, 0);
    // A copy that failed may have written part of the buffer.
    if (destination != nullptr)
        m_copiedInto[destination] = ++m_events;
    Expect("imgSessionCopyBufferByNumber", status,
           {kErrInvalidArgument, kErrInvalidInterfaceOrSession, kErrTimeout, kErrBufferOverwritten,
            kErrBufferNotAvailable, kErrNoBufferList, kErrUnitNotInitialized, kErrBufferTooSmall, kErrIndexOutOfRange,
            kErrNoBuffersLocked, kErrBufferAlreadyExtracted});
}

void Program::Clear(uint8_t a, uint8_t b, uint8_t c)
{
    if (LeftOutPoisoned("imgSessionClearBuffer", SessionAt(a)))
        return;
    m_cleared = true;
    Expect("imgSessionClearBuffer", m_driver.imgSessionClearBuffer(SessionId(a), b % 4, c), kClearStatuses);
}

void Program::Trigger(uint8_t a, uint8_t b, uint8_t)
{
    // The trigger's timeout becomes the unit's frame timeout, which applies once a trigger paces the frames.
    const uint32_t action = (b & 1) ? kTriggerEachBuffer : kTriggerOff;
    const int32_t status = m_driver.imgSessionTriggerConfigure2(SessionId(a), kImgSignalSoftware, 0, kImgPolarityAsIs,
                                                                kFrameTimeoutMs, action);
    Expect("imgSessionTriggerConfigure2", status, kTriggerStatuses);
    // Whatever the answer, a trigger taken off (or one that may not have been set) no longer paces a running list:
    // the unit then counts as running free. One set now paces only the lists started after it.
    const uint32_t unit = SessionAt(a).interfaceId;
    if (action == kTriggerEachBuffer && status == 0 && !m_together) {
        m_triggerEachBuffer.insert(unit);
        return;
    }
    m_triggerEachBuffer.erase(unit);
    m_paced.erase(unit);
}

void Program::FireTrigger(uint8_t a, uint8_t b, uint8_t)
{
    // Each trigger sent may capture a buffer, whether or not it answers 0.
    const auto paced = m_paced.find(SessionAt(a).interfaceId);
    for (uint32_t i = 0; i <= b % 4u; ++i) {
        if (paced != m_paced.end()) {
            ++paced->second.fired;
            ++paced->second.outstanding;
        }
        Expect("imgSetAttribute2 (software trigger)",
               m_driver.imgSetAttribute2(SessionId(a), kAttrSendSoftwareTrigger, 1), kFireStatuses);
    }
}

void Program::StartedList(uint32_t unit)
{
    m_writing[unit] = NamedByListsOf(unit);
    // A trigger that captures each buffer paces the list started under it: the board writes a buffer only for a
    // trigger, and the buffer numbers count again from 0. A start beside another call may meet a trigger that call
    // sends after the run began, which no count here has: that run counts as running free.
    if (m_triggerEachBuffer.contains(unit) && !m_together)
        m_paced[unit] = {};
    else
        m_paced.erase(unit);
}

bool Program::WritesNow(uint32_t unit) const
{
    const auto paced = m_paced.find(unit);
    return paced == m_paced.end() || paced->second.outstanding != 0;
}

void Program::FreeCallersBuffers()
{
    m_callersMemory.clear();
}

void Program::ForEachTracked(void* address, const std::function<void(Buffer&)>& change)
{
    if (address == nullptr)
        return;
    bool found = false;
    for (Buffer& buffer : m_buffers)
        if (buffer.address == address) {
            change(buffer);
            found = true;
        }
    for (Buffer& buffer : m_retired)
        if (buffer.address == address) {
            change(buffer);
            found = true;
        }
    if (!found) {
        Buffer& slot = NextBufferSlot();
        slot = {address, 0};
        change(slot);
    }
}

void Program::GiveUp(GivingUp kind, uint32_t unit, uint32_t session)
{
    // While another call runs, that call may start the unit again after this one returned, or queue a copy into the
    // memory: what this call gave up is known once both have returned.
    if (m_together) {
        m_givenUpTogether.push_back({kind, unit, session});
        return;
    }
    FreeGivenUp(kind, unit, session, ++m_events);
}

void Program::FreeGivenUp(GivingUp kind, uint32_t unit, uint32_t session, uint64_t queuedBefore)
{
    const bool listsToo = kind == GivingUp::Stop || kind == GivingUp::Abort || kind == GivingUp::Close;
    // A stop that another call undid by a start leaves the unit writing its list.
    uint32_t acquiring = 0;
    const bool stillRuns = kind != GivingUp::Close &&
                           m_driver.imgGetAttribute(unit, kAttrAcqInProgress, &acquiring) == 0 && acquiring != 0;
    // Once a stop, an abort or a close has returned, the unit's board writes its list no more.
    if (listsToo && !stillRuns) {
        m_writing.erase(unit);
        m_paced.erase(unit);
    }
    const auto gates = [&](const Occurrence& slot) {
        if (slot.request != Request::Copy || slot.queuedAt >= queuedBefore)
            return false;
        return kind == GivingUp::SessionClose ? slot.session == session : slot.unit == unit;
    };
    for (Occurrence& slot : m_occurrences)
        slot.gated = slot.gated || gates(slot);
    for (Occurrence& slot : m_pending)
        slot.gated = slot.gated || gates(slot);

    std::vector<void*> freed;
    bool fromTheList = false;
    for (const auto& [address, memory] : m_callersMemory) {
        bool released = false, held = false;
        const auto copies = [&, address = address](const Occurrence& slot) {
            if (slot.request != Request::Copy || slot.destination != address)
                return;
            (slot.gated ? released : held) = true;
        };
        std::for_each(m_occurrences.begin(), m_occurrences.end(), copies);
        std::for_each(m_pending.begin(), m_pending.end(), copies);
        bool listed = false;
        if (const auto named = m_namers.find(address); named != m_namers.end())
            for (const auto& [namer, element] : named->second) {
                std::set<uint32_t> users;
                if (namer & kUnitNamer)
                    users.insert(static_cast<uint32_t>(namer));
                else if (const auto configured = m_configuredOn.find(namer); configured != m_configuredOn.end())
                    users = configured->second;
                for (const List& list : m_lists)
                    if (list.id == namer)
                        users.insert(list.hostInterfaces.begin(), list.hostInterfaces.end());
                for (uint32_t user : users) {
                    if (m_closedInterfaces.contains(user))
                        continue;
                    if (listsToo && !stillRuns && user == unit) {
                        released = listed = true;
                        continue;
                    }
                    held = true;
                }
            }
        if (released && !held) {
            freed.push_back(address);
            fromTheList = fromTheList || listed;
        }
    }
    for (void* address : freed) {
        if (Tracing())
            std::fprintf(stderr, "    (the caller frees its memory %p)\n", address);
        m_callersMemory.erase(address);
        m_freedCallers.insert(address);
        ForEachTracked(address, [](Buffer& buffer) { buffer.dead = true; });
        for (auto& array : m_arrays)
            std::replace(array.begin(), array.end(), address, static_cast<void*>(nullptr));
        std::replace(m_pointers.begin(), m_pointers.end(), address, static_cast<void*>(nullptr));
    }
    // The caller that freed memory its unit's list names starts that list no more, nor reads it.
    if (fromTheList && kind != GivingUp::Close)
        m_poisoned.insert(unit);
}

bool Program::LeftOutPoisoned(const char* call, const Session& session) const
{
    if (!m_poisoned.contains(session.interfaceId))
        return false;
    if (Tracing())
        std::fprintf(stderr, "    (%s left out: the unit's list names memory the caller freed)\n", call);
    return true;
}

bool Program::IsOpen(uint32_t id, bool host) const
{
    if (id == 0)
        return false;
    // The last open of an interface id says whether the host's open made it.
    const auto interfaceOpen = [&](uint32_t interfaceId) {
        const auto last =
            std::find_if(m_opened.rbegin(), m_opened.rend(), [&](const Opened& o) { return o.id == interfaceId; });
        return last != m_opened.rend() && (!host || last->host) && !m_closedInterfaces.contains(interfaceId);
    };
    if (interfaceOpen(id))
        return true;
    for (const Session& session : m_sessions)
        if (session.id == id && !m_closedSessions.contains(id) && interfaceOpen(session.interfaceId)) {
            const auto opening = m_openings.find(session.interfaceId);
            return opening != m_openings.end() && opening->second == session.opening;
        }
    return false;
}

void Program::ExpectOpenId(const char* call, int32_t status, uint32_t id, bool host)
{
    // Two calls at once: only a close among them may take the id away under the other.
    if (status != kErrInvalidInterfaceOrSession || (m_together && m_pairMayClose) || !IsOpen(id, host))
        return;
    std::fprintf(stderr, "%s (in %s) answered 0x%08X for the id 0x%08X, which is open\n", call, t_call,
                 static_cast<unsigned>(status), id);
    fuzz::Fail("an open id is never answered as unknown");
}

void Program::Together(uint8_t, uint8_t, uint8_t)
{
    // Run() takes the two records that follow.
}

void Program::RunRecord(std::span<const uint8_t, 4> record)
{
    const Row& row = kCalls[record[0] % std::size(kCalls)];
    t_call = row.name;
    if (Tracing())
        std::fprintf(stderr, "%s %u %u %u\n", row.name, record[1], record[2], record[3]);
    // A Together inside a pair runs nothing.
    if (row.call != &Program::Together && !LeftOutSecondWriter(record))
        (this->*row.call)(record[1], record[2], record[3]);
}

void Program::MayFree(std::span<const uint8_t, 4> record)
{
    const Call call = kCalls[record[0] % std::size(kCalls)].call;
    const uint8_t a = record[1], b = record[2], c = record[3];
    const auto unitGoes = [&](uint32_t unit) {
        for (const auto& [address, madeFor] : m_madeForList)
            if (madeFor == unit)
                m_mayGoTogether.insert(address);
        const auto made = [&](const Buffer& buffer) {
            if (buffer.unit == unit)
                m_mayGoTogether.insert(buffer.address);
        };
        std::for_each(m_buffers.begin(), m_buffers.end(), made);
        std::for_each(m_retired.begin(), m_retired.end(), made);
    };
    const auto listGoes = [&](const List& list) {
        for (const Element& element : list.elements) {
            m_mayGoTogether.insert(element.address);
            m_mayGoTogether.insert(element.freeAddress);
        }
    };
    const auto hostListsGo = [&](uint32_t unit) {
        for (const List& list : m_lists)
            if (list.hostInterfaces.contains(unit))
                listGoes(list);
        for (const List& list : m_oldLists)
            if (list.hostInterfaces.contains(unit))
                listGoes(list);
    };
    if (call == &Program::DisposeBuffer)
        m_mayGoTogether.insert(m_buffers[a % kBuffers].address);
    else if (call == &Program::DisposeList)
        (c & 1) ? hostListsGo(SessionAt(a).interfaceId) : listGoes(m_lists[a % kLists]);
    else if (call == &Program::CreateList && (b & 1))
        hostListsGo(SessionAt(c).interfaceId);
    else if (call == &Program::CloseInterface) {
        unitGoes(m_interfaces[a % kInterfaces]);
        hostListsGo(m_interfaces[a % kInterfaces]);
    } else if (call == &Program::CloseAll)
        for (const Opened& opened : m_opened)
            unitGoes(opened.id);
    // A call that gives the unit another list frees the buffers made for the list it had.
    else if (call == &Program::Configure || call == &Program::RingSetup || call == &Program::SequenceSetup ||
             call == &Program::GrabSetup || call == &Program::Snap)
        unitGoes(SessionAt(a).interfaceId);
    m_mayGoTogether.erase(nullptr);
}

std::set<const void*> Program::NamedByListsOf(uint32_t unit) const
{
    std::set<const void*> named;
    const auto lists = m_unitLists.find(unit);
    if (lists == m_unitLists.end())
        return named;
    for (const uint64_t key : lists->second) {
        if (key == (kSnapNamer | unit)) {
            if (const auto snapped = m_snapped.find(unit); snapped != m_snapped.end())
                named.insert(snapped->second);
            continue;
        }
        for (const auto& [address, namers] : m_namers)
            if (std::any_of(namers.begin(), namers.end(), [&](const auto& naming) { return naming.first == key; }))
                named.insert(address);
    }
    named.erase(nullptr);
    return named;
}

Program::Writes Program::WritesOf(std::span<const uint8_t, 4> record) const
{
    const Call call = kCalls[record[0] % std::size(kCalls)].call;
    const uint8_t a = record[1], b = record[2], c = record[3];
    const auto address = [&](uint8_t slot) {
        const Buffer* buffer = BufferAt(slot);
        return buffer && !buffer->dead ? static_cast<const void*>(buffer->address) : nullptr;
    };
    const uint32_t unit = m_sessions[a % kSessions].interfaceId;
    // A null variable receives the unit's session buffer of the call's kind.
    const auto pointer = [&](size_t kind) -> const void* {
        if (const void* given = m_pointers[b % kPointers])
            return given;
        const auto kept = m_sessionBuffers.find(unit);
        return kept == m_sessionBuffers.end() ? nullptr : kept->second[kind];
    };
    Writes writes;
    if (call == &Program::Start || call == &Program::Acquire) {
        writes.starts = unit;
        writes.buffers = NamedByListsOf(unit);
    } else if ((call == &Program::RingSetup || call == &Program::SequenceSetup) && (c & 1)) {
        // A null entry receives a buffer made for the list, which no other writer has.
        writes.starts = unit;
        const auto& array = m_arrays[b % kArrays];
        writes.buffers.insert(array.begin(), array.begin() + 1 + (b >> 1) % kArrayLength);
    } else if (call == &Program::Snap) {
        writes.starts = unit;
        writes.buffers.insert(pointer(kSnapBuffer));
    } else if (call == &Program::Grab || call == &Program::GrabArea)
        writes.buffers.insert(pointer(kGrabBuffer));
    else if (call == &Program::CopyByNumber || call == &Program::CopyBuffer || call == &Program::CopyAreaByNumber)
        writes.buffers.insert(address(c % kBuffers));
    else if (call == &Program::FireTrigger && m_paced.contains(unit)) {
        // A trigger sent to a unit that it paces makes the unit's board write the buffers of its running list again.
        writes.starts = unit;
        if (const auto running = m_writing.find(unit); running != m_writing.end())
            writes.buffers = running->second;
    } else if (call == &Program::Clear)
        // A clear writes a buffer of the unit's list, which the unit's board writes while it runs.
        writes.buffers = NamedByListsOf(unit);
    else if (call == &Program::CopyWithOccur || (call == &Program::CopyImageWithOccur && (c & 2))) {
        writes.queued = true;
        writes.buffers.insert(address(call == &Program::CopyWithOccur ? c % kBuffers : (c >> 4) % kBuffers));
    }
    writes.buffers.erase(nullptr);
    return writes;
}

std::set<const void*> Program::GivenToListOf(std::span<const uint8_t, 4> record, uint32_t unit) const
{
    const Call call = kCalls[record[0] % std::size(kCalls)].call;
    const uint8_t a = record[1], b = record[2], c = record[3];
    std::set<const void*> given;
    const bool ofUnit = m_sessions[a % kSessions].interfaceId == unit;
    if (call == &Program::Configure && ofUnit) {
        const uint64_t list = m_lists[b % kLists].id;
        for (const auto& [address, namers] : m_namers)
            if (std::any_of(namers.begin(), namers.end(), [&](const auto& naming) { return naming.first == list; }))
                given.insert(address);
    } else if ((call == &Program::RingSetup || call == &Program::SequenceSetup) && ofUnit)
        given.insert(m_arrays[b % kArrays].begin(), m_arrays[b % kArrays].end());
    else if (call == &Program::Snap && ofUnit)
        given.insert(m_pointers[b % kPointers]);
    else if (call == &Program::SetElement && (b >> 3) % 7 == 0) {
        const auto lists = m_unitLists.find(unit);
        if (const Buffer* buffer = BufferAt(c);
            buffer && !buffer->dead && lists != m_unitLists.end() && lists->second.contains(m_lists[a % kLists].id))
            given.insert(buffer->address);
    }
    given.erase(nullptr);
    return given;
}

bool Program::LeftOutSecondWriter(std::span<const uint8_t, 4> record)
{
    // A buffer that a running list names, or that a queued copy has for its destination and has not yet written,
    // is being written: the caller hands it to no other writer (another list it starts, a snap, a grab, a copy, a
    // clear) until the call that ends that writing has returned. That would be the caller's own race, whatever the
    // driver does. Queued copies are not writers to one another: the one worker runs them one after another.
    Writes writes = WritesOf(record);
    // Of two calls at once, either may come first: what this one writes is judged as it may be in either order.
    if (m_together)
        writes.buffers.insert(m_pairWrites[t_pairIndex].begin(), m_pairWrites[t_pairIndex].end());
    const auto queuedInto = [&](const void* address) {
        const auto into = [&](const Occurrence& slot) {
            return slot.request == Request::Copy && !slot.gated && slot.destination == address;
        };
        return std::any_of(m_occurrences.begin(), m_occurrences.end(), into) ||
               std::any_of(m_pending.begin(), m_pending.end(), into);
    };
    for (const void* address : writes.buffers) {
        bool written = !writes.queued && queuedInto(address);
        for (const auto& [unit, buffers] : m_writing)
            written = written || (unit != writes.starts && WritesNow(unit) && buffers.contains(address));
        // The second of two calls at once yields to the first.
        written = written || (m_together && t_pairIndex == 1 && m_pairWrites[0].contains(address));
        if (!written)
            continue;
        if (Tracing())
            std::fprintf(stderr, "    (%s left out: it would write the buffer %p, which another writer has)\n",
                         kCalls[record[0] % std::size(kCalls)].name, address);
        return true;
    }
    return false;
}

void Program::RunTogether(std::span<const uint8_t, 8> records, uint8_t offset, uint8_t how)
{
    const bool firstWaits = (how & 1) != 0;
    // The offset moves one call against the other, so that the search reaches the orders that a window of a few
    // microseconds allows; the checks hold for every order.
    const auto delay = [offset] {
        DriverCall waiting;
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(10 * offset);
        while (std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    };
    // The two calls may meet in any order, so the frames they bring are not compared, a dispose's answer is checked
    // once both have returned, and what either gave up is freed then.
    MayFree(records.first<4>());
    MayFree(records.last<4>());
    for (size_t i = 0; i < 2; ++i) {
        const auto record = i == 0 ? records.first<4>() : records.last<4>();
        const Writes writes = WritesOf(record);
        m_pairWrites[i] = writes.buffers;
        if (writes.starts) {
            const std::set<const void*> given =
                GivenToListOf(i == 0 ? records.last<4>() : records.first<4>(), *writes.starts);
            m_pairWrites[i].insert(given.begin(), given.end());
        }
    }
    const auto closes = [](uint8_t record) {
        const Call call = kCalls[record % std::size(kCalls)].call;
        return call == &Program::CloseSession || call == &Program::CloseInterface || call == &Program::CloseAll ||
               call == &Program::Unload;
    };
    m_pairMayClose = closes(records[0]) || closes(records[4]);
    m_together = true;
    m_togetherSince = ++m_events;
    std::thread second([&] {
        Recording recording;
        if (firstWaits)
            delay();
        t_widened = (how & 2) != 0;
        RunRecord(records.first<4>());
        t_widened = false;
    });
    t_pairIndex = 1;
    if (!firstWaits)
        delay();
    t_widened = (how & 4) != 0;
    RunRecord(records.last<4>());
    t_widened = false;
    t_pairIndex = 0;
    {
        DriverCall joining;
        second.join();
    }
    m_together = false;
    m_pairWrites = {};
    m_mayGoTogether.clear();
    t_call = "Together";
    for (auto [buffer, status] : std::exchange(m_disposedTogether, {}))
        CheckDispose(*buffer, status);
    for (const GiveUpCall& given : std::exchange(m_givenUpTogether, {}))
        FreeGivenUp(given.kind, given.unit, given.session, m_togetherSince);
}

void Program::Abort(uint8_t a, uint8_t, uint8_t)
{
    const Session& session = SessionAt(a);
    uint32_t acquiring = 0;
    if (m_driver.imgGetAttribute(session.id, kAttrAcqInProgress, &acquiring) != 0)
        acquiring = 0;
    uint32_t last = 0;
    const int32_t status = m_driver.imgSessionAbort(session.id, &last);
    Expect("imgSessionAbort", status, kStartStatuses);
    ExpectOpenId("imgSessionAbort", status, session.id);
    if (status != 0)
        return;
    // imgSessionAbort stops the acquisition as a stop does, so it lets go of a held buffer too.
    if (acquiring != 0)
        m_holding.erase(session.interfaceId);
    GiveUp(GivingUp::Abort, session.interfaceId, session.id);
}

void Program::Acquire(uint8_t a, uint8_t b, uint8_t)
{
    Session& session = SessionAt(a);
    if (LeftOutPoisoned("imgSessionAcquire", session))
        return;
    const bool async = (b & 1) != 0;
    // A synchronous acquisition returns when the unit stops, or after the frame timeout for each element: in a
    // free-running unit, whose timeout is the bound, a ring would hold it that long.
    uint32_t timeout = 0;
    if (!async && (session.id == 0 || m_driver.imgGetAttribute(session.id, kAttrFrameTimeout, &timeout) != 0 ||
                   timeout > kFrameTimeoutMs)) {
        if (Tracing())
            std::fprintf(stderr, "    (imgSessionAcquire left out: synchronous in a free-running unit)\n");
        return;
    }
    const int32_t status = m_driver.imgSessionAcquire(session.id, async ? 1 : 0, nullptr);
    Expect("imgSessionAcquire", status, kSnapStatuses);
    ExpectOpenId("imgSessionAcquire", status, session.id);
    if (status == 0)
        Acquired(session);
    // A synchronous acquisition has stopped when it returns; an asynchronous one runs until a stop.
    if (status == 0 && async)
        StartedList(session.interfaceId);
}

void Program::CloseAll(uint8_t, uint8_t, uint8_t)
{
    Expect("qvvexauCloseAll", m_driver.qvvexauCloseAll(), {});
    // qvvexauCloseAll closes every board, and a board closes each of its units with their resources freed: what the
    // driver allocated for a unit goes with it, as after imgClose with freeResources.
    for (const Opened& opened : m_opened)
        if (!m_closedInterfaces.contains(opened.id)) {
            Closed(opened.id, false, true);
            GiveUp(GivingUp::Close, opened.id, 0);
        }
    uint32_t open = 1;
    fuzz::Check(m_driver.qvvexauGetNumOpenedInterfaces(&open) == 0 && (m_together || open == 0),
                "qvvexauCloseAll leaves no board open");
}

void Program::GetElement(uint8_t a, uint8_t b, uint8_t c)
{
    constexpr uint32_t kItems[] = {kBufItemAddress,     kBufItemCommand, kBufItemFreeAddress,
                                   kBufItemReleaseFlag, kBufItemValueA,  kBufItemListBufferSize};
    const List& list = m_lists[a % kLists];
    const uint32_t element = b % 5;
    uintptr_t value = 0xA5A5;
    const int32_t status = m_driver.imgGetBufferElement(list.id, element, kItems[c % 6], &value);
    Expect("imgGetBufferElement", status, {kErrBufferListNotFound, kErrNoBufferAtPosition});
    // An element that the program wrote, itself or through the host's configure, of a list that no setup or session
    // changes, reads back as written.
    if (status != 0 || m_together || element >= list.elements.size() ||
        list.elements[element].raced.contains(kItems[c % 6]))
        return;
    const Element& written = list.elements[element];
    if (Tracing() && kItems[c % 6] == kBufItemAddress)
        std::fprintf(stderr, "    (element %u reads %p, written %p)\n", element, reinterpret_cast<void*>(value),
                     written.address);
    if (kItems[c % 6] == kBufItemAddress)
        fuzz::Check(value == reinterpret_cast<uintptr_t>(written.address), "an element reads back its address");
    if (kItems[c % 6] == kBufItemFreeAddress && written.freeAddress != nullptr)
        fuzz::Check(value == reinterpret_cast<uintptr_t>(written.freeAddress),
                    "an element reads back its free address");
    if (kItems[c % 6] == kBufItemReleaseFlag && !list.disposedWithRelease)
        fuzz::Check(value == (written.release ? 1u : 0u), "an element reads back its release flag");
}

void Program::CopyBuffer(uint8_t a, uint8_t b, uint8_t c)
{
    Session& session = CurrentSession(a);
    const bool wait = (c >> 4) & 1;
    if (LeftOutPoisoned("imgSessionCopyBuffer", session) || (wait && LeftOut("imgSessionCopyBuffer", session)))
        return;
    void* const destination = AddressAt(c % kBuffers);
    const int32_t status = (c >> 5) & 1 ? m_driver.imgSessionCopyArea(session.id, b % 4, 0, 0, session.height,
                                                                      session.width, destination, session.width, wait)
                                        : m_driver.imgSessionCopyBuffer(session.id, b % 4, destination, wait);
    if (destination != nullptr)
        m_copiedInto[destination] = ++m_events;
    Expect("imgSessionCopyBuffer", status,
           {kErrInvalidArgument, kErrInvalidInterfaceOrSession, kErrTimeout, kErrBufferOverwritten,
            kErrBufferNotAvailable, kErrNoBufferList, kErrUnitNotInitialized, kErrBufferTooSmall, kErrIndexOutOfRange,
            kErrNoBuffersLocked, kErrBufferAlreadyExtracted, kErrNoBufferAtPosition, kErrRegionOutOfRange,
            kErrAcquisitionInProgress});
    ExpectOpenId("imgSessionCopyBuffer", status, session.id);
}

void Program::CopyAreaByNumber(uint8_t a, uint8_t b, uint8_t c)
{
    Session& session = CurrentSession(a);
    if (LeftOutPoisoned("imgSessionCopyAreaByNumber", session) || LeftOut("imgSessionCopyAreaByNumber", session) ||
        LeftOutFarWait("imgSessionCopyAreaByNumber", session, b))
        return;
    const uint32_t in = (b >> 3) % 2 * 8;
    void* const destination = AddressAt(c % kBuffers);
    uint32_t number = 0, index = 0;
    const uint32_t width = session.width > in ? session.width - in : 0;
    const uint32_t height = session.height > in ? session.height - in : 0;
    const bool checkable = Checkable(destination);
    const int32_t status = m_driver.imgSessionCopyAreaByNumber(session.id, Number(b), in, in, height, width,
                                                               destination, width, (c >> 4) % 4, &number, &index);
    // The area, `in` lines and columns into the frame, lands at the destination's first pixel, `width` a row.
    if (status == 0 && checkable)
        CheckCopiedFrame("the copied area", session, destination, in, session.width);
    if (destination != nullptr)
        m_copiedInto[destination] = ++m_events;
    Expect("imgSessionCopyAreaByNumber", status,
           {kErrInvalidArgument, kErrInvalidInterfaceOrSession, kErrTimeout, kErrBufferOverwritten,
            kErrBufferNotAvailable, kErrNoBufferList, kErrUnitNotInitialized, kErrBufferTooSmall, kErrIndexOutOfRange,
            kErrNoBuffersLocked, kErrBufferAlreadyExtracted, kErrRegionOutOfRange});
    ExpectOpenId("imgSessionCopyAreaByNumber", status, session.id);
}

void Program::GrabArea(uint8_t a, uint8_t b, uint8_t c)
{
    Session& session = CurrentSession(a);
    if (LeftOutPoisoned("imgGrabArea", session) || LeftOut("imgGrabArea", session))
        return;
    void*& pointer = m_pointers[b % kPointers];
    const bool provided = pointer == nullptr;
    const uint32_t height = (c >> 1) % 2 ? session.height / 2 : session.height;
    const bool checkable = !provided && Checkable(pointer);
    const int32_t status = m_driver.imgGrabArea(session.id, &pointer, c & 1, 0, 0, height, session.width, 0);
    if (provided && pointer != nullptr)
        m_sessionBuffers[session.interfaceId][kGrabBuffer] = pointer;
    Expect("imgGrabArea", status, kGrabAreaStatuses);
    ExpectOpenId("imgGrabArea", status, session.id);
    // The whole region at the unit's row pixels is the frame as imgGrab copies it.
    if (status == 0 && height == session.height && (provided || checkable))
        CheckCopiedFrame("the grabbed area", session, pointer, 0);
    if (!provided)
        Wrote(session, pointer, std::nullopt);
    if (provided)
        m_freedWithList.erase(pointer);
    Keep(pointer, 0, provided ? int64_t{session.interfaceId} : -1);
}

void Program::LostFrames(uint8_t a, uint8_t, uint8_t)
{
    const Session& session = SessionAt(a);
    uint32_t count = 0;
    const int32_t counted = m_driver.imgGetAttribute(session.id, kAttrLostFrames, &count);
    Expect("imgGetAttribute (lost frames)", counted, kIdStatuses);
    ExpectOpenId("imgGetAttribute (lost frames)", counted, session.id);
    std::array<uint32_t, 130> list;
    list.fill(0xFEEDFACE);
    const int32_t status = m_driver.imgSessionGetLostFramesList(session.id, list.data(), 128);
    Expect("imgSessionGetLostFramesList", status, kIdStatuses);
    ExpectOpenId("imgSessionGetLostFramesList", status, session.id);
    fuzz::Check(list[128] == 0xFEEDFACE && list[129] == 0xFEEDFACE, "the lost-frame list stays within its count");
}

void Program::WaitSignal(uint8_t a, uint8_t b, uint8_t c)
{
    constexpr IMG_SIGNAL_TYPE kLineTypes[] = {kImgSignalExternal, kImgSignalQlnk, kImgSignalIsoIn};
    constexpr uint32_t kStatusSignals[] = {kImgAcquisitionDone, kImgFrameStart, kImgFrameDone, kImgBufferComplete};
    const Session& session = SessionAt(a);
    const bool line = (b & 1) == 0;
    const IMG_SIGNAL_TYPE type = line ? kLineTypes[(b >> 1) % 3] : IMG_SIGNAL_TYPE{kImgSignalStatus};
    const uint32_t identifier = line ? (b >> 3) % 4 : kStatusSignals[(b >> 1) % 4];
    const int32_t status =
        m_driver.imgSessionWaitSignal2(session.id, type, identifier, IMG_SIGNAL_STATE(kImgSignalHigh), ShortWaitMs(c));
    Expect("imgSessionWaitSignal2", status, kWaitSignalStatuses);
    ExpectOpenId("imgSessionWaitSignal2", status, session.id);
}

void Program::TriggerLine(uint8_t a, uint8_t b, uint8_t c)
{
    const Session& session = SessionAt(a);
    constexpr IMG_SIGNAL_TYPE kTypes[] = {kImgSignalExternal, kImgSignalQlnk, kImgSignalIsoIn, kImgSignalIsoOut};
    const IMG_SIGNAL_TYPE type = kTypes[(c >> 6) % 4];
    const uint32_t number = c % 4;
    int32_t status = 0;
    const char* call = "";
    switch (b % 3) {
    case 0:
        call = "imgSessionTriggerDrive2";
        status = m_driver.imgSessionTriggerDrive2(session.id, type, number, kImgPolarityAsIs, (c >> 4) % 4);
        break;
    case 1:
        call = "imgSessionTriggerRoute2";
        status = m_driver.imgSessionTriggerRoute2(session.id, kImgSignalIsoIn, number, type, (c >> 2) % 4);
        break;
    default: {
        call = "imgSessionTriggerRead2";
        uint32_t value = 0xA5;
        status = m_driver.imgSessionTriggerRead2(session.id, type, number, kImgPolarityAsIs, &value);
        if (status == 0)
            fuzz::Check(value <= 1, "a line reads 0 or 1");
        break;
    }
    }
    Expect(call, status, kTriggerLineStatuses);
    ExpectOpenId(call, status, session.id);
}

void Program::HostList(uint8_t a, uint8_t b, uint8_t c)
{
    const Session& session = SessionAt(a);
    int32_t status = 0;
    const char* call = "";
    switch (b % 4) {
    case 0: {
        call = "imgGetBufList_WB";
        uint32_t list = 0;
        status = m_driver.imgGetBufList_WB(session.id, &list);
        break;
    }
    case 1: {
        // The interface's list before goes, with release of its buffers, and the caller's list becomes the host's.
        call = "imgAssociateBufListWithInterface_WB";
        if (LeftOutPoisoned(call, session))
            return;
        List& list = m_lists[c % kLists];
        status = m_driver.imgAssociateBufListWithInterface_WB(session.id, list.id);
        if (status == 0 && session.interfaceId != 0) {
            HostListDisposed(session.interfaceId);
            list.hostInterfaces.insert(session.interfaceId);
        }
        break;
    }
    case 2: {
        call = "imgSetBufferElement_WB";
        if (LeftOutPoisoned(call, session))
            return;
        WB_GRImage* image = nullptr;
        ImageOf(c >> 2, image);
        status = ConfigureHostElement(session, c % 4, image, [&] {
            return m_driver.imgSetBufferElement_WB(session.id, c % 4, image, kNoOverride, 0);
        });
        break;
    }
    default: {
        call = "imgGetImageFromBufList_WB";
        uint32_t list = 0;
        if (m_driver.imgGetBufList_WB(session.id, &list) != 0)
            list = 0;
        WB_GRImage out{};
        status = m_driver.imgGetImageFromBufList_WB(list, c % 4, &out);
        DSDisposeHandle(static_cast<UHandle>(out.name));
        break;
    }
    }
    Expect(call, status, kHostListStatuses);
    // The host's calls know only the interfaces that the host's open opened.
    ExpectOpenId(call, status, session.id, true);
}

void Program::CopyImageWithOccur(uint8_t a, uint8_t b, uint8_t c)
{
    Session& session = CurrentSession(a);
    if (LeftOutPoisoned("imgSessionCopyAreaWithOccur2", session))
        return;
    WB_GRImage* image = nullptr;
    ImageOf(c, image);
    // The host makes the image the copy's shape, as the copy asks of it: the region at the session's image type,
    // a row of the region's width. An image that serves a list, that a queued copy may still use or that the other
    // of two calls at once may reshape keeps its own.
    auto* const pixels = static_cast<GRImage_struct*>(image->image);
    const auto usesImage = [&](const Occurrence& other) {
        return other.request != Request::None && other.image == image;
    };
    uint32_t type = 0;
    if (!m_together && pixels->external == 0 && std::none_of(m_occurrences.begin(), m_occurrences.end(), usesImage) &&
        std::none_of(m_pending.begin(), m_pending.end(), usesImage) &&
        m_driver.imgGetAttribute(session.id, kAttrImageType, &type) == 0 &&
        (pixels->width != session.width || pixels->height != session.height || pixels->type != type)) {
        DriverCall shaping;
        grimage::ResizeAndCastImage(pixels, session.width, session.height, type);
    }
    void* const destination = (c & 2) ? AddressAt((c >> 4) % kBuffers) : nullptr;
    Occurrence& slot = QueuedCopy(session, destination);
    slot.image = image;
    const int32_t status =
        m_driver.imgSessionCopyAreaWithOccur2(session.id, Number(b), 0, 0, session.height, session.width, image,
                                              destination, session.width, (c >> 2) % 4, &slot.value);
    Expect("imgSessionCopyAreaWithOccur2", status, kQueueStatuses);
    ExpectOpenId("imgSessionCopyAreaWithOccur2", status, session.id);
    // The host image is only held for the copy, which writes the destination as a copy without one does, and its
    // frame is checked when it is collected.
    if (status == 0)
        slot.request = destination != nullptr ? Request::Copy : Request::Other;
    else
        slot.request = Request::None;
}

void Program::RegionOffset(uint8_t a, uint8_t b, uint8_t c)
{
    constexpr uint32_t kLefts[] = {0, 8, 16, 32};
    constexpr uint32_t kTops[] = {0, 4, 8, 16};
    const Session& session = SessionAt(a);
    const int32_t left = m_driver.imgSetAttribute2(session.id, kAttrRoiLeft, kLefts[b % 4]);
    Expect("imgSetAttribute2 (region left)", left, kRegionStatuses);
    ExpectOpenId("imgSetAttribute2 (region left)", left, session.id);
    const int32_t top = m_driver.imgSetAttribute2(session.id, kAttrRoiTop, kTops[c % 4]);
    Expect("imgSetAttribute2 (region top)", top, kRegionStatuses);
}

void Program::Unload(uint8_t, uint8_t, uint8_t)
{
    // Two calls at once never include an unload: the other would call into a module that is going.
    if (m_together)
        return;
#ifdef QV_DRIVER_CALLS_UNDER_FUZZER
    if (Tracing())
        std::fprintf(stderr, "    (the unload left out: the fuzzer holds the coverage of the loaded driver)\n");
    return;
#endif
    {
        DriverCall unloading;
        if (VxFreeLibrary(g_driverModule, 0) != 0)
            fuzz::Fail("the driver unloads with everything open");
        g_driverModule = VxLoadLibraryFromPath(kDriverPath, 0);
        if (g_driverModule == 0)
            fuzz::Fail("the driver loads again after an unload");
    }
    m_driver = Driver{};
    // Unload frees what is left: every id is closed, every buffer the driver made is gone, with the caller's lists
    // and their elements; no queued request fires any more. The caller's own memory stays the caller's, and
    // nothing writes it now.
    for (const Opened& opened : m_opened)
        m_closedInterfaces.insert(opened.id);
    const auto gone = [](Buffer& buffer) {
        if (!buffer.callers) {
            buffer.unit = -2;
            buffer.dead = true;
        }
    };
    std::for_each(m_buffers.begin(), m_buffers.end(), gone);
    std::for_each(m_retired.begin(), m_retired.end(), gone);
    for (auto& array : m_arrays)
        std::fill(array.begin(), array.end(), nullptr);
    std::fill(m_pointers.begin(), m_pointers.end(), nullptr);
    m_madeForList.clear();
    m_unitLists.clear();
    m_snapped.clear();
    m_sessionBuffers.clear();
    m_writing.clear();
    m_triggerEachBuffer.clear();
    m_paced.clear();
    m_holding.clear();
    m_extracted.clear();
    m_poisoned.clear();
    m_grabListOn.clear();
    m_leftForUnload = false;
    for (Occurrence& slot : m_occurrences)
        slot.request = Request::None;
    for (Occurrence& slot : m_pending)
        slot.request = Request::None;
    // The ids of the lists, which the driver loaded again hands out afresh, name none of them now.
    m_lists = {};
    m_oldLists.clear();
    m_namers.clear();
    m_configuredOn.clear();
    // What the driver makes once for a board is made again on its first use: both boards once through a snap, as
    // the run began, and the count of blocks starts from there.
    for (uint32_t board = 0; board < kBoards; ++board) {
        uint32_t interfaceId = 0, sessionId = 0;
        void* image = nullptr;
        const std::string name = "img" + std::to_string(board);
        if (m_driver.imgInterfaceOpen(name.c_str(), &interfaceId) != 0 ||
            m_driver.imgSessionOpen(interfaceId, &sessionId) != 0 || m_driver.imgSnap(sessionId, &image) != 0 ||
            m_driver.imgClose(interfaceId, 1) != 0)
            fuzz::Fail("both boards snap after the driver is loaded again");
    }
    m_liveBefore = ksl::LiveBlocks();
}

void Program::SystemMemory(uint8_t a, uint8_t b, uint8_t)
{
    const Session& session = SessionAt(a);
    const int32_t status = m_driver.imgSetAttribute2(session.id, kAttrAcquireToSystemMemory, uint32_t{b & 1u});
    Expect("imgSetAttribute2 (acquire to system memory)", status,
           {kErrInvalidInterfaceOrSession, kErrAcquisitionInProgress});
    ExpectOpenId("imgSetAttribute2 (acquire to system memory)", status, session.id);
}

void Program::CloseEverything()
{
    t_call = "the close at the end";
    for (const Session& session : m_sessions)
        if (session.id != 0) {
            m_driver.imgSessionCancelOccurrences(session.id, 0);
            m_driver.imgSessionStopAcquisition(session.id);
        }
    for (const Session& session : m_sessions)
        if (session.id != 0)
            Expect("imgClose (session)", m_driver.imgClose(session.id, 0), kIdStatuses);
    for (const Opened& opened : m_opened) {
        const int32_t status = opened.host ? m_driver.imgClose_WB(opened.id, 1) : m_driver.imgClose(opened.id, 1);
        Expect("imgClose (interface)", status, kIdStatuses);
        if (status == 0)
            Closed(opened.id, opened.host, true);
    }
    for (const List& list : m_oldLists)
        Expect("imgDisposeBufList", m_driver.imgDisposeBufList(list.id, 0), kDisposeListStatuses);
    for (const List& list : m_lists)
        if (list.id != 0)
            Expect("imgDisposeBufList", m_driver.imgDisposeBufList(list.id, 0), kDisposeListStatuses);
    uint32_t open = 1;
    fuzz::Check(m_driver.qvvexauGetNumOpenedInterfaces(&open) == 0 && open == 0, "every interface is closed");

    // Every queued request has an id that is closed now, so it ends at once; then the worker is done with the
    // memory that the requests were handed.
    m_pending.insert(m_pending.end(), m_occurrences.begin(), m_occurrences.end());
    for (Occurrence& slot : m_pending) {
        if (slot.request == Request::None)
            continue;
        if (!wirebench::WaitOnOccurrence(slot.value, 0, kRequestMs))
            fuzz::Fail("a queued request ends once its interface is closed");
        uint32_t first = 0, second = 0, notReady = 0;
        WB_GRImage image{};
        Expect("imgGetOccurData", m_driver.imgGetOccurData(&slot.value, &first, &second, &image, &notReady),
               kCollectStatuses);
        DSDisposeHandle(static_cast<UHandle>(image.name));
    }
    for (Occurrence& slot : m_pending)
        if (slot.value != 0)
            wirebench::DisposeOccurrence(slot.value);

    // What imgCreateBuffer made that the caller has not given up is still there, and the caller's to give back.
    std::vector<Buffer*> all;
    for (Buffer& buffer : m_buffers)
        all.push_back(&buffer);
    for (Buffer& buffer : m_retired)
        all.push_back(&buffer);
    std::set<void*> disposed;
    for (Buffer* tracked : all)
        if (Buffer& buffer = *tracked;
            buffer.address != nullptr && !GivenUp(buffer) && disposed.insert(buffer.address).second) {
            const int32_t status = m_driver.imgDisposeBuffer(buffer.address);
            Expect("imgDisposeBuffer", status, kDisposeBufferStatuses);
            CheckDispose(buffer, status);
        }
    // Every other buffer the driver made or handed out is one of three kinds at an address. Freed, by the model's
    // reading of the calls: disposed of by the caller, freed with the unit by imgClose with freeResources 1, freed
    // with a list that held it for release (imgDisposeBufList, a setup's list taken over by the next), or given up
    // by the caller; the driver knows none of them, and a dispose of one answers kErrUnknownBufferAddress. Still
    // the caller's: checked above. Unknown to the model, and disposed of here whatever the answer: a buffer the
    // driver handed out for a session or a plain snap, which the session's close may free or leave; a buffer left
    // allocated by imgClose with freeResources 0, which stays until a dispose or the unload; and an address that
    // more than one tracked buffer had, one of them not freed, since the driver may have made the later at the
    // place of the earlier. A close without freeResources that left buffers the program holds no address for (a
    // grab setup's) may have made any freed address live again, so with those left nothing freed is checked.
    // The buffers that a list which may have gone would have freed (a call that may have replaced the unit's list,
    // and failed) are not known to be freed, and are not checked.
    const auto freed = [&](const Buffer& buffer) {
        if (buffer.callersToGiveUp)
            return GivenUp(buffer);
        return buffer.dead || buffer.unit == -2;
    };
    std::map<void*, bool> allFreed;
    for (const Buffer* tracked : all)
        if (tracked->address != nullptr && !tracked->callers) {
            bool& every = allFreed.try_emplace(tracked->address, true).first->second;
            every = every && freed(*tracked);
        }
    for (const Buffer* tracked : all)
        if (const Buffer& buffer = *tracked; buffer.address != nullptr && !buffer.callers &&
                                             (!buffer.callersToGiveUp || GivenUp(buffer)) &&
                                             disposed.insert(buffer.address).second) {
            const int32_t status = m_driver.imgDisposeBuffer(buffer.address);
            Expect("imgDisposeBuffer", status, kDisposeBufferStatuses);
            if (status == 0 && allFreed[buffer.address] && !m_leftForUnload) {
                std::fprintf(stderr, "imgDisposeBuffer (in %s) took back the buffer %p that the driver has freed\n",
                             t_call, buffer.address);
                fuzz::Fail("a buffer the driver should have freed is still there");
            }
        }
    FreeCallersBuffers();
}

void Program::Run(std::span<const uint8_t> input, bool counting)
{
    uint32_t open = 1;
    fuzz::Check(m_driver.qvvexauGetNumOpenedInterfaces(&open) == 0 && open == 0,
                "the program starts with nothing open");
    m_liveBefore = ksl::LiveBlocks();
    Recording recording;
    for (size_t i = 0; i + 4 <= input.size() && i / 4 < kMaxCalls; i += 4) {
        const Row& row = kCalls[input[i] % std::size(kCalls)];
        const auto begun = std::chrono::steady_clock::now();
        const bool together = row.call == &Program::Together && i + 12 <= input.size();
        if (together) {
            if (Tracing())
                std::fprintf(stderr, "Together %u %u %u\n", input[i + 1], input[i + 2], input[i + 3]);
            RunTogether(std::span<const uint8_t, 8>(input.data() + i + 4, 8), input[i + 1], input[i + 2]);
            i += 8;
        } else {
            RunRecord(std::span<const uint8_t, 4>(input.data() + i, 4));
        }
        const auto took = std::chrono::steady_clock::now() - begun;
        // No wait of the driver's lasts longer than its bound: a free-running unit's longest frame period and a
        // second for each frame waited for, which no call here waits for more than once.
        if (took > kBoundMs) {
            std::fprintf(stderr, "%s took %lld ms\n", row.name,
                         static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
            fuzz::Fail("no call waits longer than the bound on a wait");
        }
        if (took > kLongCallMs) {
            std::fprintf(stderr, "%s took %lld ms; the program ends there\n", row.name,
                         static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
            KeepLongWait(input);
            break;
        }
    }
    CloseEverything();
    if (m_leftForUnload) {
#ifdef QV_DRIVER_CALLS_UNDER_FUZZER
        // What a close without freeResources left is freed by the unload alone, which the fuzzer leaves out: the
        // replays of the other builds count it.
        return;
#else
        // The unload frees what closes without freeResources left; the driver loaded again and warmed up holds
        // what it held before the program.
        const size_t before = m_liveBefore;
        Unload(0, 0, 0);
        m_liveBefore = before;
#endif
    }
    const size_t after = ksl::LiveBlocks();
    if (counting && after != m_liveBefore) {
        std::fprintf(stderr, "%zu memory blocks before the program, %zu after everything was closed\n", m_liveBefore,
                     after);
        fuzz::Fail("no driver buffer is left once everything is closed");
    }
}

void Program::KeepLongWait(std::span<const uint8_t> input)
{
    const char* folder = std::getenv("QV_DRIVER_CALLS_LONG_WAITS");
    if (folder == nullptr)
        return;
    const std::string bytes(input.begin(), input.end());
    char name[32];
    std::snprintf(name, sizeof name, "long-wait-%016zx", std::hash<std::string>{}(bytes));
    std::ofstream(std::filesystem::path(folder) / name, std::ios::binary) << bytes;
}

/// The driver loaded once for the run, on two boards whose clocks jump from one event to the next, after one
/// acquisition on each so that what the driver makes once for a board is there before the first program counts.
struct Setup
{
    Setup()
    {
        const std::filesystem::path& root = fuzz::Root::Path();
        std::ofstream(root / "platform.ini") << "[board]\ncount = " << kBoards << "\n";
        for (board::BoardModel* model : board::Boards())
            model->SetClockMode(board::ClockMode::Unpaced);
        g_driverModule = VxLoadLibraryFromPath(kDriverPath, 0);
        if (board::Boards().size() != kBoards || g_driverModule == 0)
            fuzz::Fail("the driver loads on two boards");
        driver = std::make_unique<Driver>();
        syncSetAcquireHookForTests(&HoldUpWidened);
        for (uint32_t i = 0; i < kImages; ++i) {
            HostImage image;
            if (grimage::NewImage(&image.image, 0, 0, 0, 0) != grimage::kOk)
                fuzz::Fail("a host image");
            image.cluster = {wirebench::NewStringHandle("image " + std::to_string(i)), image.image};
            images.push_back(image);
        }
        // Both boards once through a snap, in a program of their own.
        const uint8_t warmUp[] = {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 15, 0, 0, 0, 15, 1, 1, 0};
        Program(*driver, images).Run(warmUp, false);
    }

    std::unique_ptr<Driver> driver;
    std::vector<HostImage> images;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    Program(*setup.driver, setup.images).Run({data, size});
    return 0;
}
