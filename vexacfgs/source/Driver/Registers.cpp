// Registers, register blocks and the small device utilities.
#include "vexacfgs/source/Driver/LocalVEXAConfigSession.h"

#include "vexa/vexa.h"

namespace {

constexpr uint32_t kRegisterWidth = 4;

} // namespace

ConfigStatus LocalVEXAConfigSession::ReadU32(uint32_t chip, uint32_t offset, uint32_t count, uint32_t* values)
{
    return Guarded([&] {
        uint32_t serial = 0;
        ConfigStatus status =
            VEXA_CALL(imgGetAttribute, sessionId.load(), uint32_t{kAttrSerialNumber}, static_cast<void*>(&serial));
        for (uint32_t i = 0; status == kCfgOk && i < count; ++i)
            status = VEXA_CALL(imgRead, serial, chip, offset, kRegisterWidth, static_cast<void*>(&values[i]));
        return status;
    });
}

ConfigStatus LocalVEXAConfigSession::WriteU32(uint32_t chip, uint32_t offset, uint32_t count, const uint32_t* values)
{
    return Guarded([&] {
        uint32_t serial = 0;
        ConfigStatus status =
            VEXA_CALL(imgGetAttribute, sessionId.load(), uint32_t{kAttrSerialNumber}, static_cast<void*>(&serial));
        for (uint32_t i = 0; status == kCfgOk && i < count; ++i)
            status = VEXA_CALL(imgWrite, serial, chip, offset, kRegisterWidth, static_cast<const void*>(&values[i]));
        return status;
    });
}

ConfigStatus LocalVEXAConfigSession::ReadBlock(uint64_t serialNumber, uint32_t chip, uint32_t offset, uint32_t width,
                                               uint32_t count, void* data)
{
    return Guarded([&] {
        return VEXA_CALL(qvvexauReadBlock, static_cast<uint32_t>(serialNumber), chip, offset, width, count, data);
    });
}

ConfigStatus LocalVEXAConfigSession::WriteBlock(uint64_t serialNumber, uint32_t chip, uint32_t offset, uint32_t width,
                                                uint32_t count, const void* data)
{
    return Guarded([&] {
        return VEXA_CALL(qvvexauWriteBlock, static_cast<uint32_t>(serialNumber), chip, offset, width, count, data);
    });
}

ConfigStatus LocalVEXAConfigSession::IsFPGAClassNumSupported(uint32_t classNumber, uint32_t& supported)
{
    return Guarded(
        [&] { return VEXA_CALL(qvvexauIsFPGAClassNumberSupported, sessionId.load(), classNumber, &supported); });
}

ConfigStatus LocalVEXAConfigSession::GetSerialErrorText(SuperKSLString& text)
{
    return Guarded([&] {
        const uint32_t session = sessionId.load();
        uint32_t length = 0;
        ConfigStatus status = VEXA_CALL(qvvexauShowSerialError, session, static_cast<char*>(nullptr), &length);
        if (status != kCfgOk)
            return status;
        std::vector<char> buffer(size_t{length} + 1, '\0');
        status = VEXA_CALL(qvvexauShowSerialError, session, buffer.data(), &length);
        if (status != kCfgOk)
            return status;
        buffer.back() = '\0';
        text = SuperKSLString(buffer.data());
        return kCfgOk;
    });
}

ConfigStatus LocalVEXAConfigSession::GetDataFilePath(SuperKSLString& path)
{
    return Guarded([&] {
        char* buffer = path.Reserve(kNameBufferSize);
        const ConfigStatus status = VEXA_CALL(qvvexauGetInterfaceFilePathA, buffer);
        buffer[kNameBufferSize - 1] = '\0';
        path.Remeasure();
        return status;
    });
}

ConfigStatus LocalVEXAConfigSession::AutoExposure(double* whiteLevel, double* blackLevel)
{
    return Guarded([&] { return VEXA_CALL(qvvexauAutoExposureNonSamsung, sessionId.load(), blackLevel, whiteLevel); });
}

ConfigStatus LocalVEXAConfigSession::CalculateBayerGains(uint32_t, double* red, double* green, double* blue)
{
    *red = 0.0;
    *green = 0.0;
    *blue = 0.0;
    return kCfgOk;
}
