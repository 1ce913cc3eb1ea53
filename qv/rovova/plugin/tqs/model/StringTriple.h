// Three texts that processes and projects read and write as one.
#pragma once

#include "qv/bxl/StringBase.h"

namespace qv::tagger::config::tqs {

struct StringTriple
{
    bxl::WideString first;
    bxl::WideString second;
    bxl::WideString third;
};

} // namespace qv::tagger::config::tqs
