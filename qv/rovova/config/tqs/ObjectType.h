// The kinds of store object, as the configuration model numbers them; the typed property access keys its tables by
// them.
#pragma once

#include <cstdint>

namespace qv::tagger::config::tqs {

/// From the objects' class ids. No class maps to 3 or 9.
enum ObjectType : uint32_t
{
    k_Error = 0, ///< a class that is none of the model's
    k_Node = 1,
    k_Process = 2,
    k_Connection = 4,
    k_Rovova = 5,
    k_Class = 6,
    k_Monad = 7,
    k_SerialPort = 8,
    k_ClassConfiguration = 10,
    k_Project = 11,
    k_Folder = 12,
    k_StoreFailure = 13, ///< the class could not be read
};

} // namespace qv::tagger::config::tqs
