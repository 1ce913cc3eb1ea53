// The model's accessors that call the store object themselves: a store failure leaves as `TQSException` from the
// accessor's own source and line.
#pragma once

#include "qv/rovova/plugin/tqs/model/Object.h"

namespace qv::tagger::config::tqs::direct {

/// Where an accessor is written, recorded in its failures.
struct Site
{
    const char* file;
    uint32_t line;
};

void SetString(const Object& object, uint32_t property, const bxl::WideString& text, Site site);
uint32_t GetU32(const Object& object, uint32_t property, Site site);
void SetU32(const Object& object, uint32_t property, uint32_t value, Site site);
double GetF64(const Object& object, uint32_t property, Site site);
void SetF64(const Object& object, uint32_t property, double value, Site site);
/// A null target empties the reference.
void SetReference(const Object& object, uint32_t property, const Object* target, Site site);

} // namespace qv::tagger::config::tqs::direct
