// The tag engine's credentials factory: the prototype from which a plug-in builds credentials objects, those of the
// security domain's stand-in, which hold a proof and never a password.
#pragma once

#include "qv/bxl/SmartPtr.h"
#include "qv/sarvoXT/ICredentials.h"

namespace qv::tagger::host {

bxl::SmartPtr<security::ICredentials> MakeCredentialsFactory();

} // namespace qv::tagger::host
