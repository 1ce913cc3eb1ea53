#include "hosts/tags/CredentialsFactory.h"

#include "hosts/security/credentials/Credentials.h"

namespace qv::tagger::host {

bxl::SmartPtr<security::ICredentials> MakeCredentialsFactory()
{
    return bxl::SmartPtr<security::ICredentials>(new security::host::Credentials());
}

} // namespace qv::tagger::host
