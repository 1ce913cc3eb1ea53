// The platform's password check, which the configuration server offers to remote tools.
#pragma once

#include <cstdint>

namespace rpc {

/// The result of a check whose values differ from the setting, or when no password is set.
inline constexpr int32_t kPasswordRejected = 5;

} // namespace rpc

/// 0 when the two values equal the two numbers of `password` under [rpc] in platform.ini ("first, second", each
/// decimal or 0x-hexadecimal, signed or unsigned 32-bit); rpc::kPasswordRejected otherwise, and always when no
/// password is set.
int32_t D262(int32_t first, int32_t second);
