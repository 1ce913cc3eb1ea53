// The session's attribute map against the driver: building it from the driver's keys, single reads and writes,
// validation, and the camera configuration saved to and loaded from files and texts.
#include "vexacfgs/source/Driver/LocalVEXAConfigSession.h"

#include "vexacfgs/source/Driver/ExecutionState.h"

#include "vexa/vexa.h"

namespace {

constexpr const char* kInterfaceFileExtension = ".vif";

ConfigStatus ReadText(uint32_t session, uint32_t attribute, std::string& text)
{
    char buffer[kNameBufferSize] = {};
    const ConfigStatus status = VEXA_CALL(imgGetAttribute, session, attribute, static_cast<void*>(buffer));
    buffer[sizeof buffer - 1] = '\0';
    text = buffer;
    return status;
}

} // namespace

ConfigStatus LocalVEXAConfigSession::GetAttribute(Attribute& attribute)
{
    return Guarded([&] {
        void* value = attribute.GetAsVoidPtr();
        if (!value)
            return kCfgErrUnknownAttributeType;
        // Reading marks nothing changed; a text is what lies before the NUL that the driver wrote.
        return VEXA_CALL(imgGetAttribute, sessionId.load(), attribute.GetKey(), value);
    });
}

ConfigStatus LocalVEXAConfigSession::SetAttribute(Attribute& attribute)
{
    return Guarded([&] {
        const uint32_t session = sessionId.load();
        ConfigStatus status = VEXA_CALL(imgSetAttribute, session, attribute.GetKey(), attribute.SetFromU32());
        if (status == kErrAttributeNotWritable) {
            if (VEXA_BOUND(qvvexauChangeExecutionState))
                VEXA_CALL(qvvexauChangeExecutionState, session, uint32_t{kStatePreinitialized});
            status = VEXA_CALL(imgSetAttribute, session, attribute.GetKey(), attribute.SetFromU32());
            if (status == kCfgOk)
                status = VEXA_CALL(qvvexauChangeExecutionState, session, uint32_t{kStateInitialized});
        }
        if (status == kCfgOk)
            attribute.SetDirty(0);
        return status;
    });
}

ConfigStatus LocalVEXAConfigSession::GetAttributeMap()
{
    return Guarded([&] {
        attributeMap.clear();
        const uint32_t session = sessionId.load();
        if (VEXA_BOUND(imgSetAttribute))
            VEXA_CALL(imgSetAttribute, session, uint32_t{kAttrRoiCompatibilityMode}, uintptr_t{1});
        uint32_t count = 0;
        ConfigStatus status =
            VEXA_CALL(qvvexauGetAttributeKeys, session, static_cast<VexaAttributeKey*>(nullptr), &count);
        if (status != kCfgOk || count == 0)
            return status;
        std::vector<VexaAttributeKey> entries(count);
        status = VEXA_CALL(qvvexauGetAttributeKeys, session, entries.data(), &count);
        if (status != kCfgOk)
            return status;
        entries.resize(std::min<size_t>(count, entries.size()));
        for (const VexaAttributeKey& entry : entries) {
            std::unique_ptr<Attribute> attribute;
            const auto type =
                static_cast<VEXAcfgAttrType>(ConvertDriverAttributeType(static_cast<int32_t>(entry.type)));
            if (const ConfigStatus created = CreateAttribute(attribute, type, false); created != kCfgOk) {
                if (status == kCfgOk)
                    status = created;
                continue;
            }
            attribute->SetKey(entry.id);
            const ConfigStatus read = GetAttribute(*attribute);
            if (read == kCfgOk || read == kErrAttributeNotReadable)
                attributeMap.emplace(entry.id, std::shared_ptr<Attribute>(std::move(attribute)));
        }
        return status;
    });
}

ConfigStatus LocalVEXAConfigSession::ValidateAttributeMap()
{
    return Guarded([&] {
        const uint32_t session = sessionId.load();
        uint32_t state = kStateConstructed;
        ConfigStatus status = VEXA_CALL(qvvexauGetExecutionState, session, &state);
        if (!IsAcquiring(state)) {
            uint32_t width = 0;
            if (VEXA_CALL(imgGetAttribute, session, uint32_t{kAttrAcqWindowWidth}, static_cast<void*>(&width)) ==
                kCfgOk)
                VEXA_CALL(imgSetAttribute, session, uint32_t{kAttrRowPixels}, uintptr_t{width});
        }
        if (status == kCfgOk)
            status = VEXA_CALL(qvvexauValidate, session);
        return status;
    });
}

ConfigStatus LocalVEXAConfigSession::SaveAttributeMap(const char* cameraFile)
{
    return Guarded([&] {
        const uint32_t session = sessionId.load();
        uint32_t withInterfaceFile = 0;
        ConfigStatus status = VEXA_CALL(imgGetAttribute, session, uint32_t{kAttrOldStyleCameraFiles},
                                        static_cast<void*>(&withInterfaceFile));
        if (status == kCfgOk && withInterfaceFile != 0) {
            std::string name;
            status = ReadText(session, kAttrInterfaceName, name);
            if (status == kCfgOk)
                status = VEXA_CALL(qvvexauStoreInterfaceConfig, session, (name + kInterfaceFileExtension).c_str());
        }
        if (status == kCfgOk)
            status = VEXA_CALL(qvvexauStoreCameraConfig, session, cameraFile ? cameraFile : "");
        return status;
    });
}

ConfigStatus LocalVEXAConfigSession::LoadAttributeMap(const char* cameraFile)
{
    if (!cameraFile || !*cameraFile)
        return kCfgOk;
    return Guarded([&] {
        const uint32_t session = sessionId.load();
        std::string name;
        ConfigStatus status = ReadText(session, kAttrInterfaceName, name);
        if (VEXA_BOUND(qvvexauChangeExecutionState)) {
            VEXA_CALL(qvvexauChangeExecutionState, session, uint32_t{kStateConstructed});
            VEXA_CALL(qvvexauChangeExecutionState, session, uint32_t{kStatePreinitialized});
        }
        if (showAllPhantomBoards == 0 && status == kCfgOk && !name.empty())
            status = VEXA_CALL(qvvexauLoadInterfaceConfig, session, (name + kInterfaceFileExtension).c_str());
        if (status == kCfgOk)
            status = VEXA_CALL(qvvexauLoadCameraConfig, session, cameraFile);
        if (status == kCfgOk)
            status = VEXA_CALL(qvvexauChangeExecutionState, session, uint32_t{kStateInitialized});
        return status;
    });
}

ConfigStatus LocalVEXAConfigSession::ReadAttributesFromString(const char* text)
{
    return Guarded([&] { return VEXA_CALL(imgLoadCameraConfigFromString, sessionId.load(), text ? text : ""); });
}

ConfigStatus LocalVEXAConfigSession::WriteAttributesToString(SuperKSLString& text)
{
    return Guarded([&] {
        char* buffer = nullptr;
        const ConfigStatus status = VEXA_CALL(imgStoreCameraConfigToString, sessionId.load(), &buffer);
        if (status != kCfgOk)
            return status;
        ConfigStatus result = kCfgOk;
        try {
            text = SuperKSLString(buffer ? buffer : "");
        } catch (const std::bad_alloc&) {
            result = kCfgErrOutOfMemory;
        }
        if (VEXA_BOUND(imgDisposeBuffer))
            VEXA_CALL(imgDisposeBuffer, static_cast<void*>(buffer));
        return result;
    });
}
