#include "CoreFixture.h"

#include "qv/bxl/Exception.h"
#include "qv/sarvoXT/Status.h"
#include "qv/sarvoXT/qvsxtcor/connection/SarvoXTSocket.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Options.h"
#include "qv/sarvoXT/qvsxtcor/protocol/Trace.h"
#include "tests/support/Environment.h"

#include <cstdio>
#include <cstdlib>

namespace fixture {

using namespace qv::sarvoXT;
using qv::bxl::SmartPtr;
using qv::bxl::StatusChain;

void LoadOptions(const CoreOptions& options)
{
    // QV_TEST_TRACE=1 shows every trace line of the core on the standard error, for reading a failure. The tags are
    // set once, before any core's threads read them.
    static bool traced = false;
    if (!traced && std::getenv("QV_TEST_TRACE")) {
        traced = true;
        char logFile[XTCore::k_LogFileNameSize] = {};
        for (int tag = 0; tag < XTCore::k_TraceTagCount; ++tag)
            XTCore::traceTags().applyLine(
                ("tag" + std::to_string(tag) + " : " + std::to_string(tag) + " : yes").c_str(), logFile);
        XTCore::setTraceLineSink([](const char* line, const timespec&) { std::fprintf(stderr, "%s\n", line); });
    }
    std::map<std::string, std::string> values = {
        {"Heartbeat_SendTimeoutSecs", std::to_string(options.heartbeatSeconds)},
        {"Heartbeat_AbsenceDetectCount", std::to_string(options.absenceCount)},
        {"Xmitter_MaxBytesToEnqueue", std::to_string(options.maxBytesToEnqueue)},
        {"Connection_AuthMessageInactivitityTimeout", std::to_string(options.authSeconds)},
        {"SarvoXT_NumWorkerThreads", std::to_string(options.workers)},
        {"SarvoXT_PortBase", std::to_string(options.portBase)},
        {"SarvoXT_NumPortsToCheck", "1"},
    };
    XTCore::Options::instance(); // the module's own load, from "/qv-rt.ini", comes first
    XTCore::Options::load([values](const char* key) -> std::optional<std::string> {
        auto found = values.find(key);
        if (found == values.end())
            return std::nullopt;
        return found->second;
    });
}

bool EchoDirectory::connectToService(const qv::bxl::WideString& serviceName, const SocketMaker& makeSocket,
                                     uint8_t requestedVersion, uint8_t& serviceVersion, StatusChain& status)
{
    if (serviceName.compare(qv::bxl::AnsiToWide("echo/test")) != 0) {
        status.setCode(status::k_GenericFailure);
        return false;
    }
    XTCore::SarvoXTSocket* socket = makeSocket(status);
    if (!socket)
        return false;
    SmartPtr<RecordingOwner> owner(new RecordingOwner(true));
    owner->setSocket(SmartPtr<ISocket>(socket));
    socket->owner(SmartPtr<ISocketOwner>(owner.get()));
    serviceVersion = requestedVersion;
    status.setCode(status::k_Success);
    std::lock_guard guard(lock_);
    owners_.push_back(owner);
    return true;
}

std::vector<SmartPtr<RecordingOwner>> EchoDirectory::owners()
{
    std::lock_guard guard(lock_);
    return owners_;
}

void RefusingAuthenticator::authenticate(XTCore::SarvoXTSocket&, const SmartPtr<qv::security::ICredentials>&,
                                         StatusChain& status)
{
    status.setCode(status::k_NoAccessToken);
}

void RefusingAuthenticator::authenticateHost(XTCore::SarvoXTSocket&, uint32_t peerAddress, StatusChain& status)
{
    lastPeerAddress = peerAddress;
    status.setCode(status::k_NoAccessToken);
}

void RefusingAuthenticator::readCredentials(SmartPtr<qv::security::ICredentials>&, const unsigned char*&,
                                            const unsigned char*)
{
    throw qv::bxl::exception::DeserializationError();
}

Core::Core(const CoreOptions& options, XTCore::SocketAuthenticator* authenticator)
    : manager_(std::make_unique<XTCore::ConnectionManager>())
{
    LoadOptions(options);
    manager_->setServices(&directory_, authenticator, nullptr);
    manager_->init();
    if (options.portBase != 0) {
        int port = 0;
        manager_->startListening(port);
    }
}

Core::~Core()
{
    manager_.reset();
}

SmartPtr<RecordingOwner> Core::connect(uint16_t port, StatusChain& status)
{
    SmartPtr<RecordingOwner> owner(new RecordingOwner(false));
    ServiceInfo service;
    service.name = qv::bxl::AnsiToWide("echo");
    service.type = qv::bxl::AnsiToWide("test");
    service.address = 0x7F000001; // 127.0.0.1
    service.port = port;
    SmartPtr<ISocket> socket;
    manager_->connectToRemoteService(service, 1, {}, SmartPtr<ISocketOwner>(owner.get()), socket, status);
    owner->setSocket(socket);
    return owner;
}

} // namespace fixture
