// What a server offers: an interface, named by its syntax id, with one stub per operation number.
#pragma once

#include "platform/rpc/Ndr.h"
#include "platform/rpc/Status.h"

#include <functional>
#include <vector>

namespace rpc {

/// A server stub: reads the [in] parameters from `in`, runs the manager routine and writes the [out] parameters and
/// the result to `out`, in the byte order of the request. It throws Fault to answer with a fault PDU; any other
/// exception answers with fault::kCallFailed.
using Procedure = std::function<void(NdrReader& in, NdrWriter& out)>;

struct ServerInterface
{
    SyntaxId id;
    std::vector<Procedure> procedures; // by operation number
};

/// For a stub once it has read its parameters: the stub data ended early or was malformed, so the manager routine
/// must not run.
inline void RequireComplete(const NdrReader& in)
{
    if (!in.Ok())
        throw Fault(fault::kBadStubData);
}

} // namespace rpc
