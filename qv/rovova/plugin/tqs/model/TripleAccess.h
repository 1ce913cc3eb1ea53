// Reading and writing the three texts of a `StringTriple`, one store property each, in the triple's field order.
#pragma once

#include "qv/rovova/plugin/tqs/model/DirectAccess.h"
#include "qv/rovova/plugin/tqs/model/StringTriple.h"

namespace qv::tagger::config::tqs {

struct TripleProperties
{
    uint32_t first;
    uint32_t second;
    uint32_t third;
};

StringTriple ReadTriple(const Object& object, const TripleProperties& properties);
/// A failure part way leaves the texts before it written.
void WriteTriple(const Object& object, const TripleProperties& properties, const StringTriple& triple,
                 direct::Site site);

} // namespace qv::tagger::config::tqs
