// The commands of the configuration server's driver session as a remote tool sends them: a run of command codes, each
// with its input stream, on one session over a driver that opens and closes and exports nothing else.
#include "fuzz/Input.h"

#include "vexacfgs/source/Driver/DriverCall.h"
#include "vexacfgs/source/Driver/LocalVEXAConfigSession.h"
#include "vexacfgs/source/Sessions/ConfigSession.h"
#include "vexacfgs/source/Sessions/LocalDeviceConfigSession.h"

#include "tests/vexacfgs/support/OpeningDriver.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

/// The driver's exports that opening a session needs, and the start-up that the module's entry does.
bool Start()
{
    static test::Exports exports;
    test::ExportOpening(exports);
    StartDriverLibrary();
    ConfigSession::RegisterErrorHandler(&LocalVEXAConfigSession::GetErrorText);
    return true;
}

/// Each record: the command code (taken modulo the codes there are, and one beyond), two bytes of input length
/// (little-endian), the input.
constexpr uint32_t kCodes = kCommandLast + 2;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    (void)started;
    ConfigSession::Reference session;
    int32_t id = 0;
    if (ConfigSession::Open(&session, &id, SESSION_TYPE_VEXA, "fuzz", nullptr, "img0") != kCfgOk)
        fuzz::Fail("a session opens over the driver's opening exports");
    std::span<const uint8_t> rest(data, size);
    while (rest.size() >= 3) {
        const uint32_t code = rest[0] % kCodes;
        const size_t length = std::min<size_t>(rest[1] | (rest[2] << 8), rest.size() - 3);
        const std::span<const uint8_t> bytes = rest.subspan(3, length);
        rest = rest.subspan(3 + length);

        // The stream as the remote stub hands it over: a block of exactly its size, and no read position.
        ByteStream_struct in;
        if (!bytes.empty()) {
            in.data = static_cast<uint8_t*>(std::malloc(bytes.size()));
            std::memcpy(in.data, bytes.data(), bytes.size());
            in.size = uint32_t(bytes.size());
        }
        ByteStream_struct out;
        session->Command(code, &in, &out);
        std::free(in.data);
        std::free(out.data);
    }
    session.reset();
    ConfigSession::CloseId(id);
    return 0;
}
