// The camera-attribute tree of the session's camera, flattened into records, and the change of one attribute.
#include "vexacfgs/source/Driver/LocalVEXAConfigSession.h"

#include <cstring>

namespace {

enum CameraAttributeKind : uint32_t
{
    kKindNumeric = 0,
    kKindString = 1,
};

template <size_t N>
void CopyText(char (&field)[N], std::string_view text)
{
    const size_t length = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

/// The attribute's name and kind, the name asked for at its own length first.
ConfigStatus GetInfo(uint32_t session, uint32_t id, std::string& name, uint32_t& kind)
{
    uint32_t size = 0;
    ConfigStatus status =
        VEXA_CALL(qvvexauCameraAttributeGetInfo, session, id, &size, static_cast<char*>(nullptr), &kind);
    if (status != kCfgOk)
        return status;
    std::vector<char> buffer(size_t{size} + 1, '\0');
    status = VEXA_CALL(qvvexauCameraAttributeGetInfo, session, id, &size, buffer.data(), &kind);
    buffer.back() = '\0';
    name = buffer.data();
    return status;
}

ConfigStatus GetIds(uint32_t count, std::vector<uint32_t>& ids)
{
    try {
        ids.assign(count, 0);
    } catch (const std::bad_alloc&) {
        return kCfgErrOutOfMemory;
    }
    return kCfgOk;
}

} // namespace

ConfigStatus LocalVEXAConfigSession::GetCameraAttributeList(CameraAttributeList& list)
{
    return Guarded([&] {
        list.clear();
        list.shrink_to_fit();
        const uint32_t session = sessionId.load();
        uint32_t rootCount = 0;
        ConfigStatus status = VEXA_CALL(qvvexauCameraAttributeGetNumRoots, session, &rootCount);
        std::vector<uint32_t> roots;
        if (status == kCfgOk && GetIds(rootCount, roots) != kCfgOk)
            return kCfgErrOutOfMemory;
        if (status == kCfgOk && rootCount != 0)
            status = VEXA_CALL(qvvexauCameraAttributeGetRootIds, session, roots.data());
        for (size_t i = 0; status == kCfgOk && i < roots.size(); ++i)
            status = AddCameraAttribute(list, roots[i], 0);
        return status;
    });
}

ConfigStatus LocalVEXAConfigSession::AddCameraAttribute(CameraAttributeList& list, uint32_t id, uint32_t level)
{
    const uint32_t session = sessionId.load();
    CameraAttribute record{};
    record.id = id;
    record.level = level;
    std::string name;
    ConfigStatus status = GetInfo(session, id, name, record.kind);
    CopyText(record.name, name);

    if (record.kind == kKindNumeric) {
        uint32_t unitsSize = 0;
        uint32_t raw = 0;
        if (status == kCfgOk)
            status = VEXA_CALL(imgGetCameraAttributeNumeric, session, name.c_str(), &record.currentNumber);
        if (status == kCfgOk)
            status = VEXA_CALL(qvvexauCameraAttributeNumericGetUnitsSize, session, id, &unitsSize);
        if (status == kCfgOk) {
            std::vector<char> units(size_t{unitsSize} + 1, '\0');
            status = VEXA_CALL(qvvexauCameraAttributeNumericGetUnits, session, id, units.data());
            units.back() = '\0';
            CopyText(record.units, units.data());
        }
        if (status == kCfgOk)
            status = VEXA_CALL(qvvexauCameraAttributeNumericGetMin, session, id, &raw);
        if (status == kCfgOk)
            status = VEXA_CALL(qvvexauCameraAttributeNumericGetFormattedValue, session, id, raw, &record.minimum);
        if (status == kCfgOk)
            status = VEXA_CALL(qvvexauCameraAttributeNumericGetMax, session, id, &raw);
        if (status == kCfgOk)
            status = VEXA_CALL(qvvexauCameraAttributeNumericGetFormattedValue, session, id, raw, &record.maximum);
        if (status == kCfgOk)
            status = VEXA_CALL(qvvexauCameraAttributeNumericGetPrecision, session, id, &record.precision);
        if (status == kCfgOk) {
            if (DriverVersion() >= driverVersion350) {
                status = VEXA_CALL(qvvexauCameraAttributeNumericGetIncrementEx, session, id,
                                   static_cast<uint32_t*>(nullptr), &record.increment);
            } else {
                uint32_t increment = 0;
                status = VEXA_CALL(qvvexauCameraAttributeNumericGetIncrement, session, id, &increment);
                record.increment = static_cast<double>(static_cast<int32_t>(increment));
            }
        }
        list.push_back(record);
        return status;
    }
    if (record.kind != kKindString)
        return status != kCfgOk ? status : kCfgErrWrongCameraAttributeType;

    uint32_t valueCount = 0;
    if (status == kCfgOk)
        status = VEXA_CALL(qvvexauCameraAttributeGetNumValues, session, id, &valueCount);
    record.numberOfValues = valueCount;
    std::vector<uint32_t> values;
    if (GetIds(valueCount, values) != kCfgOk)
        return kCfgErrOutOfMemory;
    if (status == kCfgOk && valueCount != 0)
        status = VEXA_CALL(qvvexauCameraAttributeGetValueIds, session, id, values.data());
    std::vector<char> current(kNameBufferSize, '\0');
    if (status == kCfgOk)
        status = VEXA_CALL(imgGetCameraAttributeString, session, name.c_str(), current.data(),
                           static_cast<uint32_t>(current.size()));
    current.back() = '\0';
    CopyText(record.currentText, current.data());
    list.push_back(record);

    for (uint32_t value : values) {
        CameraAttribute valueRecord{};
        valueRecord.id = value;
        valueRecord.owner = id;
        valueRecord.level = level + 1;
        if (status == kCfgOk) {
            std::string valueName;
            status = GetInfo(session, value, valueName, valueRecord.kind);
            CopyText(valueRecord.name, valueName);
        }
        list.push_back(valueRecord);
    }

    uint32_t childCount = 0;
    if (status == kCfgOk)
        status = VEXA_CALL(qvvexauCameraAttributeGetNumChildren, session, id, static_cast<const char*>(current.data()),
                           &childCount);
    if (childCount == 0)
        return status;
    std::vector<uint32_t> children;
    if (GetIds(childCount, children) != kCfgOk)
        return kCfgErrOutOfMemory;
    if (status == kCfgOk)
        status = VEXA_CALL(qvvexauCameraAttributeGetChildrenIds, session, id, static_cast<const char*>(current.data()),
                           children.data());
    for (size_t i = 0; status == kCfgOk && i < children.size(); ++i)
        status = AddCameraAttribute(list, children[i], level + 2);
    return status;
}

ConfigStatus LocalVEXAConfigSession::SetCameraAttribute(uint32_t id, const char* text, double number, bool useDefault)
{
    return Guarded([&] {
        const uint32_t session = sessionId.load();
        std::string name;
        uint32_t kind = 0;
        ConfigStatus status = GetInfo(session, id, name, kind);
        if (status != kCfgOk)
            return status;
        if (kind == kKindNumeric) {
            if (useDefault) {
                uint32_t rawDefault = 0;
                status = VEXA_CALL(qvvexauCameraAttributeNumericGetDefault, session, id, &rawDefault);
                if (status == kCfgOk)
                    status =
                        VEXA_CALL(qvvexauCameraAttributeNumericGetFormattedValue, session, id, rawDefault, &number);
            }
            return status == kCfgOk ? VEXA_CALL(imgSetCameraAttributeNumeric, session, name.c_str(), number) : status;
        }
        if (kind != kKindString)
            return kCfgErrWrongCameraAttributeType;
        std::string defaultText;
        if (useDefault) {
            uint32_t size = 0;
            status = VEXA_CALL(qvvexauCameraAttributeStringGetDefault, session, id, &size, static_cast<char*>(nullptr));
            std::vector<char> buffer(size_t{size} + 1, '\0');
            if (status == kCfgOk)
                status = VEXA_CALL(qvvexauCameraAttributeStringGetDefault, session, id, &size, buffer.data());
            buffer.back() = '\0';
            defaultText = buffer.data();
            text = defaultText.c_str();
        }
        if (!text)
            return kCfgErrBadPointer;
        if (status != kCfgOk)
            return status;
        return VEXA_CALL(imgSetCameraAttributeString, session, name.c_str(), text);
    });
}
