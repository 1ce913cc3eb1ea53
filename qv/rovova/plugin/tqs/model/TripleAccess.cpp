#include "qv/rovova/plugin/tqs/model/TripleAccess.h"

#include "qv/rovova/config/tqs/PropertyAccess.h"

namespace qv::tagger::config::tqs {

StringTriple ReadTriple(const Object& object, const TripleProperties& properties)
{
    StringTriple triple;
    triple.first = GetString(object.getInterface(), properties.first);
    triple.second = GetString(object.getInterface(), properties.second);
    triple.third = GetString(object.getInterface(), properties.third);
    return triple;
}

void WriteTriple(const Object& object, const TripleProperties& properties, const StringTriple& triple,
                 direct::Site site)
{
    direct::SetString(object, properties.first, triple.first, site);
    direct::SetString(object, properties.second, triple.second, site);
    direct::SetString(object, properties.third, triple.third, site);
}

} // namespace qv::tagger::config::tqs
