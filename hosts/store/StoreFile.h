// The stored configuration, one file replaced whole at every commit.
//
// Little-endian throughout: the 8 bytes "QVTQSDB1"; 32-bit object count; per object its 16-byte id and 16-byte class
// (32-bit, 16-bit and 16-bit fields, then 8 bytes) and a 32-bit property count, and per property its 32-bit id, one
// byte of kind (the numbering of `Kind`) and the value: a 32-bit number; a 64-bit real as its IEEE bits; a text as a
// 32-bit count of UTF-16 units and the units; a text list as a 32-bit count of texts; a reference as one byte (1 set,
// 0 not) and an id; a reference list as a 32-bit count of ids; a blob as a 32-bit count of bytes. Objects stand in
// the order of their creation. A CRC-32 of everything before it closes the file.
#pragma once

#include "hosts/store/Value.h"

#include <filesystem>
#include <span>
#include <string>

namespace store {

std::string Serialize(const Records& records);

/// Fills `records` and answers true when `bytes` are a whole store, else answers false and says why in `reason`.
bool Parse(std::span<const uint8_t> bytes, Records& records, std::string& reason);

/// $QV_ROOT/store.
std::filesystem::path StorePath();

} // namespace store
