#include "qv/sarvoXT/qvsxtcor/ModuleVersion.h"

namespace qv::sarvoXT::XTCore {

namespace {
const char* const nQVVersion_versionStringArray[] = {
    "nQVVersion_CompanyName=QV Controller Project",
    "nQVVersion_LegalCopyright=Copyright the QV Controller Project authors",
    "nQVVersion_ProductName=QVSXTCOR",
    "nQVVersion_OriginalFilename=qvsxtcor.out",
    "nQVVersion_FileDescription=qvsxtcor",
    "nQVVersion_ProductVersion=4.9.0f3",
    "nQVVersion_FileVersion=4.9.0f3",
    "nQVVersion_InternalName=QVSXTCOR 4.9.0f3",
    "nQVVersion_Comments=2007/07/16 14:25:49, messaging core on ACE's thread-pool reactor",
    nullptr,
};
} // namespace

const char* const* moduleVersionStrings()
{
    return nQVVersion_versionStringArray;
}

} // namespace qv::sarvoXT::XTCore
