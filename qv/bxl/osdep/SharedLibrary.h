// One module loaded by path through the host's loader functions, which are found by name when they are needed.
#pragma once

#include "qv/bxl/StringBase.h"

#include <cstdint>

namespace qv::bxl::osdep {

class SharedLibrary
{
public:
    /// Nothing loaded.
    SharedLibrary();
    /// Loads the path, with ".out" added to a file name without a dot. A module that cannot be loaded leaves the
    /// object unloaded; a missing loader raises `PosixError`.
    explicit SharedLibrary(const WideString& path, bool unloadOnDestroy = true, bool secondFlag = false);
    explicit SharedLibrary(const NarrowString& path, bool unloadOnDestroy = true, bool secondFlag = false);
    /// Loads the module once more when the source has it loaded.
    SharedLibrary(const SharedLibrary& other);
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    virtual ~SharedLibrary();

    void swap(SharedLibrary& other) noexcept;

    bool isLoaded() const noexcept { return m_handle != 0; }
    void load();
    /// Frees the module only when the object was made to; otherwise the handle stays.
    void unload();

    /// Searches the whole system symbol table. Null for an unknown name when `noThrow`, else `PosixError`.
    void* getFunctionPointer(const char* name, bool noThrow) const;
    void* getFunctionPointer(const WideString& name, bool noThrow) const;

    const WideString& path() const noexcept { return m_path; }
    uint32_t handle() const noexcept { return m_handle; }

    static WideString withDefaultExtension(const WideString& path);

private:
    WideString m_path;
    uint32_t m_handle = 0;
    bool m_unloadOnDestroy = true;
    bool m_secondFlag = false;
};

} // namespace qv::bxl::osdep
