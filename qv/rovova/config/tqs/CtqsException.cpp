#include "qv/rovova/config/tqs/CtqsException.h"

CtqsException::CtqsException(const std::string& operation, const void*, const qv::bxl::Guid&, int32_t result)
    : std::runtime_error(operation), code(uint32_t(result))
{}

CtqsException::~CtqsException() = default;
