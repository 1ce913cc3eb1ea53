// Libraries loaded by address: a module of the controller, named by a URL of the platform loader's own scheme,
// "kslltp://localhost/qvpixsvc". Only modules of the local machine can be loaded.
#pragma once

#include "platform/ksl/Status.h"

#include <cstdint>

inline constexpr char kKslLibraryScheme[] = "kslltp://";

class iLibrary
{
public:
    /// The address of one of the library's own exports; null when it has none of that name.
    virtual void* getSymbol(const char* name) = 0;

protected:
    ~iLibrary() = default;
};

struct tLibLoadParam
{
    static constexpr uint32_t kVersion = 1;
    uint32_t version = kVersion;
    /// "kslltp://<host>/<module>", the host "localhost", "127.0.0.1" or empty; ".out" may be left off the module.
    const char* address = nullptr;
    uint32_t flags = 0;
};

/// Loads the module (counted, as the module loader counts), or null: kKslStatusBadParameter for an address that does
/// not name a module of this machine, kKslStatusFileError when the module cannot be loaded.
iLibrary* libLoad(const tLibLoadParam& param, tStatus* status = nullptr);
/// Counts one load less; the last one unloads the module. Once the process has begun to exit, it only frees the
/// library object: the exit unloads the module, and the loader may be gone already.
void libUnload(iLibrary* library, tStatus* status = nullptr);
