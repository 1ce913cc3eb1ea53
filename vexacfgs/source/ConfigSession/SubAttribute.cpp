#include "vexacfgs/source/ConfigSession/SubAttribute.h"

#include <new>

ConfigStatus CreateSubAttribute(std::unique_ptr<SubAttribute>& out, VEXAcfgAttrType type,
                                VEXAcfgAttrComponentType componentType)
{
    out.reset();
    try {
        return VisitAttrTag<true>(
            type,
            [&]<typename Tag>(Tag) {
                out = std::make_unique<TypedSubAttribute<Tag>>(componentType);
                return kCfgOk;
            },
            [] {
                ReportAssertion("subAttribute", kAttributeSource, 368);
                return kCfgErrUnknownAttributeType;
            });
    } catch (const std::bad_alloc&) {
        out.reset();
        return kCfgErrOutOfMemory;
    }
}

ConfigStatus CreateSubAttributeFromStream(std::unique_ptr<SubAttribute>& out, ByteStream_struct& stream)
{
    out.reset();
    if (stream.cursor == nullptr)
        return kCfgErrBadPointer;
    const uint64_t offset = ByteStreamPosition(stream);
    VEXAcfgAttrType type{};
    VEXAcfgAttrComponentType componentType{};
    ConfigStatus status = ByteStreamPeekAt(type, stream, offset);
    if (status == kCfgOk)
        status = ByteStreamPeekAt(componentType, stream, offset + 4);
    if (status != kCfgOk)
        return status;

    std::unique_ptr<SubAttribute> made;
    status = CreateSubAttribute(made, type, componentType);
    if (status == kCfgOk)
        status = made->Load(stream);
    if (status == kCfgOk)
        out = std::move(made);
    return status;
}
