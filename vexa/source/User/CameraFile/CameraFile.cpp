/*
 * Supplies the defaults for a kind of camera file: each optional operation refuses with
 * kErrNotSupported, so a derived class overrides just those it offers.
 */
#include "vexa/source/User/CameraFile/CameraFile.h"

#include <new>

#include "vexa/source/Kernel/StatusRules.h"

using vexa::SetError;

CameraFile::CameraFile(const char* path, int32_t& status)
{
    try {
        // A null path becomes an empty name, and a failed allocation ends in the status instead of
        // leaving the constructor as an exception.
        m_name = path ? path : "";
    } catch (const std::bad_alloc&) {
        SetError(status, kKslStatusOutOfMemory);
    }
}

void CameraFile::AddInterface(VEXAAcqUnit&, int32_t& status)
{
    SetError(status, kErrNotSupported);
}

void CameraFile::RemoveInterface(VEXAAcqUnit&, int32_t& status)
{
    SetError(status, kErrNotSupported);
}

void CameraFile::GetErrorText(uint32_t*, char*, int32_t& status) const
{
    SetError(status, kErrNotSupported);
}

void CameraFile::LoadFromDisk(bool, int32_t& status)
{
    SetError(status, kErrNotSupported);
}
