// The user session on whose behalf a host connects; the core asks it for the security domain's session.
#pragma once

#include "qv/sarvoXT/IUnknown.h"

class ISarvoSession : public IUnknown
{
protected:
    ~ISarvoSession() = default;
};
