#include "ServedFixture.h"

#include "platform/os/SymbolTable.h"
#include "qv/bxl/AutoBuffer.h"
#include "tests/support/Environment.h"

#include <stdexcept>

namespace served {

namespace {

constexpr uint8_t kServiceConnect = 0xE3;
constexpr uint8_t kServiceConnectResponse = 0xE4;
constexpr uint16_t kRawConnection = 9;
constexpr uint16_t kRawSocket = 0x0102;
constexpr uint8_t kAskedVersion = 3;
constexpr size_t kHeaderSize = 14;

using GetInterfaceFunction = qv::sarvoXT::dhvServer::IDHVXT* (*)(unsigned long, qv::bxl::StatusChain&);

} // namespace

Bytes U16(uint16_t value)
{
    return {uint8_t(value), uint8_t(value >> 8)};
}

Bytes U32(uint32_t value)
{
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Name(const std::string& text)
{
    return Join({U32(uint32_t(text.size())), Bytes(text.begin(), text.end())});
}

Bytes TextValue(const std::string& text)
{
    const uint32_t count = uint32_t(text.size());
    Bytes value = Join({U32(8 + 2 * count), U32(0x1006), U32(count)});
    for (const char c : text)
        value.insert(value.end(), {uint8_t(c), 0});
    return value;
}

Bytes SubscribeBody(uint32_t handle, const std::string& name, uint16_t flags)
{
    return Join({U32(handle), Name(name), U16(flags)});
}

Bytes AddressBody(uint32_t pointId, uint32_t handle)
{
    return Join({U32(pointId), U32(handle)});
}

uint32_t Message::u32(size_t offset) const
{
    return uint32_t(payload.at(offset)) | uint32_t(payload.at(offset + 1)) << 8 |
           uint32_t(payload.at(offset + 2)) << 16 | uint32_t(payload.at(offset + 3)) << 24;
}

bool Client::askForService(uint16_t port, int receiveBuffer)
{
    if (!peer.connect(port, receiveBuffer))
        return false;
    peer.send(fixture::Frame(0xE0, kRawConnection, 0));
    const std::optional<Bytes> auth = peer.readMessage();
    if (!auth || (*auth)[8] != 0xE1)
        return false;
    m_connection = uint16_t((*auth)[10] << 8 | (*auth)[11]);
    peer.send(fixture::Frame(kServiceConnect, kRawConnection, m_connection,
                             fixture::ServiceConnectBody("Controller/CONTROLENV_REALTIME", kRawSocket, kAskedVersion)));
    return true;
}

bool Client::open(uint16_t port, int receiveBuffer)
{
    if (!askForService(port, receiveBuffer))
        return false;
    const std::optional<Bytes> grant = peer.readMessage();
    // Result 0 (little-endian at 14), then the asking socket, the core's socket and the version granted.
    if (!grant || grant->size() != 23 || (*grant)[8] != kServiceConnectResponse || (*grant)[14] != 0 ||
        (*grant)[15] != 0 || (*grant)[16] != 0 || (*grant)[17] != 0)
        return false;
    m_coreSocket = uint16_t((*grant)[20] | (*grant)[21] << 8);
    grantedVersion = (*grant)[22];
    return true;
}

void Client::send(uint8_t type, const Bytes& payload, uint8_t flags)
{
    peer.send(fixture::Frame(type, kRawSocket, m_coreSocket, payload, flags));
}

std::optional<Message> Client::next()
{
    const std::optional<Bytes> frame = peer.readMessage();
    if (!frame)
        return std::nullopt;
    Message message;
    message.type = (*frame)[8];
    message.flags = (*frame)[7];
    message.payload.assign(frame->begin() + kHeaderSize, frame->end());
    return message;
}

std::optional<uint32_t> Client::subscribe(uint32_t handle, const std::string& name, uint16_t flags)
{
    send(kSubscribe, SubscribeBody(handle, name, flags));
    const std::optional<Message> reply = next();
    if (!reply || reply->type != kSubscribeReply || reply->flags != 1 || reply->u32(0) != handle)
        return std::nullopt;
    return reply->u32(4);
}

Served::Served(const Options& options) : port(test::FreePort())
{
    std::string ini = "[sarvoXT]\nSarvoXT_PortBase=" + std::to_string(port) +
                      "\nSarvoXT_NumPortsToCheck=1\nSarvoXT_NumWorkerThreads=" + std::to_string(options.workers) + "\n";
    // Raw clients answer no heartbeats; they are given all the time they need.
    ini += "Heartbeat_SendTimeoutSecs=600\n";
    if (options.maxBytesToEnqueue != 0)
        ini += "Xmitter_MaxBytesToEnqueue=" + std::to_string(options.maxBytesToEnqueue) + "\n";
    test::WriteRootFile("disk/qv-rt.ini", ini);

    m_module = VxLoadLibraryFromPath("/c/qv-rt/system/qvdhvxts.out", 0);
    if (!m_module)
        throw std::runtime_error("qvdhvxts.out: " + os::LoadError());
    char* address = nullptr;
    if (symFindByName(sysSymTbl, qv::sarvoXT::dhvServer::k_GetInterfaceSymbol, &address, nullptr) != OK)
        throw std::runtime_error("qvdhvxts.out exports no GetInterface");
    qv::bxl::StatusChain status;
    m_library =
        reinterpret_cast<GetInterfaceFunction>(address)(qv::sarvoXT::dhvServer::k_DHVXT_INTERFACE_VERSION, status);
    if (!m_library)
        throw std::runtime_error("no library object");
    server = m_library->registerControlEnvironment(
        realtime::kControllerName, u"QV", u"1.0",
        qv::bxl::SmartPtr<qv::sarvoXT::dhvServer::IDHVXTControlEnvironment>(environment.get()), status);
    if (!server)
        throw std::runtime_error("the control environment was refused: " + std::to_string(status.code()));
    environment->attach(server);
}

Served::~Served()
{
    environment->attach(nullptr);
    if (server) {
        qv::bxl::StatusChain status;
        server->shutdown(status);
    }
    server.reset();
    m_library.reset();
    VxFreeLibrary(m_module, 0);
}

} // namespace served
