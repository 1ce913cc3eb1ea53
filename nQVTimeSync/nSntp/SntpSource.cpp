#include "nQVTimeSync/nSntp/SntpSource.h"

#include "nQVTimeSync/nSntp/NtpPacket.h"
#include "nQVTimeSync/nSntp/SntpTrace.h"
#include "platform/os/Network.h"
#include "platform/os/Task.h"

#include <mutex>
#include <string>

namespace nQVTimeSync::nSntp {
namespace {

const std::string sc_sSource = "source";
const std::string sc_sSourceName = "sntp";
const std::string sc_sAddress = "address";
const std::string sc_sPort = "port";
const std::string sc_sInterval = "interval";
const std::string sc_sVerbose = "verbose";
constexpr const char* sc_szInvalidAddress = "0.0.0.0";

constexpr int32_t kDefaultPort = 123;
constexpr int32_t kDefaultInterval = 10;
constexpr uint32_t kAllOnes = 0xFFFFFFFF;
constexpr unsigned short kFirstInterface = 1;

} // namespace

tSntpSource::tSntpSource() : m_requestLength(kNtpAuthenticatedLength)
{
    if (m_socket.bind(ip_address()) == -1)
        throw socket_error(-1, true);
    SetBroadcastAddresses();
    sntpTrace(kTraceEntry, "tSntpSource::tSntpSource\n");

    // A host name is looked up, and a text that is no address is said with its line and asks no server.
    const std::string address = nConfigUtil::getConfigAddress(sc_sSourceName, sc_sAddress, sc_szInvalidAddress);
    // The reader gives the default, and says so, for a value that is no port.
    const int32_t port = nConfigUtil::getConfigInt(sc_sSourceName, sc_sPort, kDefaultPort, nConfigUtil::kFirstPort,
                                                   nConfigUtil::kLastPort);
    m_interval = nConfigUtil::getConfigInt(sc_sSourceName, sc_sInterval, kDefaultInterval);
    const int32_t verbose = nConfigUtil::getConfigInt(sc_sSourceName, sc_sVerbose, 0);
    nConfigUtil::reportOtherKeys(sc_sSourceName, {sc_sAddress, sc_sPort, sc_sInterval, sc_sVerbose});
    sntpTrace(kTraceDetail, "Loading sntp settings from qv-rt.ini\n");
    sntpTrace(kTraceDetail, "%s.%s.%s=%s\n", sc_sSource.c_str(), sc_sSourceName.c_str(), sc_sAddress.c_str(),
              address.c_str());
    sntpTrace(kTraceDetail, "%s.%s.%s=%d\n", sc_sSource.c_str(), sc_sSourceName.c_str(), sc_sPort.c_str(), int(port));
    sntpTrace(kTraceDetail, "%s.%s.%s=%d\n", sc_sSource.c_str(), sc_sSourceName.c_str(), sc_sInterval.c_str(),
              int(m_interval));
    sntpTrace(kTraceDetail, "%s.%s.%s=%d\n", sc_sSource.c_str(), sc_sSourceName.c_str(), sc_sVerbose.c_str(),
              int(verbose));

    m_serverAddress = ip_address(address.c_str(), uint16_t(port));
    if (verbose != 0)
        s_warnLevel = kTracePrinted;
    Thread::start(kStackSize);
    m_threadRunning.wait();
}

void tSntpSource::SetBroadcastAddresses()
{
    for (unsigned short index = kFirstInterface;; ++index) {
        os::InterfaceRequest request;
        if (ifIndexToIfName(index, request.name) == ERROR)
            break;
        request.address = os::InetSocketAddress::Make(kAllOnes);
        os::ioctl(m_socket.get_handle(), os::kSetBroadcastAddress, &request);
    }
}

tSntpSource::~tSntpSource()
{
    sntpTrace(kTraceEntry, "tSntpSource::~tSntpSource\n");
    stop();
    m_stopping = true;
    m_wakeup.set();
    const int task = taskId();
    waitForCompletion();
    cleanup();
    // The body has returned, but its task may still be on its way out through this module's code; the module may be
    // unloaded right after this destructor, so wait until the platform has let the task go.
    TASK_DESC description;
    while (task != 0 && taskInfoGet(task, &description) == OK)
        taskDelay(1);
}

void tSntpSource::start(iWBusTimingEngine* engine)
{
    sntpTrace(kTraceEntry, "tSntpSource::start(%p)\n", static_cast<void*>(engine));
    const std::lock_guard guard(m_lock);
    m_running = true;
    m_engine = engine;
    m_syncAlgorithm.start(engine);
}

void tSntpSource::stop()
{
    sntpTrace(kTraceEntry, "tSntpSource::stop\n");
    const std::lock_guard guard(m_lock);
    m_syncAlgorithm.stop();
    m_running = false;
    m_engine = nullptr;
}

bool tSntpSource::isRunning()
{
    const bool running = m_running;
    sntpTrace(kTraceEntry, "tSntpSource::isRunning = %d\n", int(running));
    return running;
}

bool tSntpSource::isOnline()
{
    const bool online = m_online;
    sntpTrace(kTraceEntry, "tSntpSource::isOnline = %d\n", int(online));
    return online;
}

int tSntpSource::proc()
{
    m_threadRunning.set();
    sntpTrace(kTraceEntry, "tSntpSource::proc\n");
    int32_t failures = 0;
    int32_t cycle = 0;
    bool pacing = false;
    while (!m_stopping) {
        const bool wasOnline = m_online;
        if (wasOnline)
            pacing = true;
        {
            const std::lock_guard guard(m_lock);
            if (cycle == 0) {
                tSntpSample sample;
                if (getTimestamp(sample)) {
                    if (m_running)
                        m_syncAlgorithm.update(sample);
                    failures = 0;
                    m_online = true;
                } else if (++failures > kFailuresBeforeOffline) {
                    pacing = true;
                    m_online = false;
                }
            }
            if (m_running)
                m_syncAlgorithm.adjust();
            if (pacing && ++cycle >= m_interval)
                cycle = 0;
        }
        const bool online = m_online;
        if (online != wasOnline) {
            sntpTrace(kTraceDetail, "sntp source online state is now %d\n", int(online));
            trigger();
        }
        if (pacing)
            m_wakeup.wait(kCycleMilliseconds);
    }
    return 0;
}

} // namespace nQVTimeSync::nSntp
