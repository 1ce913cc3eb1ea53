#include "vexa/source/User/Attributes/Attribute.h"

namespace {

AttributePool pool;

} // namespace

AttributePool& Attribute::Pool()
{
    return pool;
}

void Attribute::Validate(int32_t&) {}
