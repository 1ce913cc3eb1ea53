// Converts a variant into the Wirebench host's type descriptor (16-bit words) and big-endian flattened data, and
// writes the flattened variant with attributes that stands for a dictionary.
#pragma once

#include "qv/bxl/StringBase.h"
#include "qv/bxl/VarData.h"

#include <cstdint>

/// What a dictionary becomes; any other mode makes it a void element.
enum : uint32_t
{
    k_dictionariesRefused = 0,
    k_dictionariesAsClusters = 1,
    k_dictionariesAsAttributes = 2,
};

/// The descriptor words and data bytes that `VarDataToWBVariant` writes for the value under that name.
void VarDataToWBVariantSize(const VarData& value, const qv::bxl::NarrowString& name, uint32_t mode, uint32_t& words,
                            uint32_t& bytes);
/// Writes one descriptor element and its data from the start of the two areas; raises `UnableToConvert` for a value
/// that has no form and `BufferOverflow` when an area is too small.
void VarDataToWBVariant(const VarData& value, const qv::bxl::NarrowString& name, uint32_t mode,
                        uint16_t* descriptorFirst, uint16_t* descriptorEnd, uint8_t* dataFirst, uint8_t* dataEnd);

/// The byte size of the flattened variant of `value` with the entries of `attributes`.
uint32_t flattenedVariantSize(const VarData& value, const VarData& attributes, uint32_t mode);
/// Writes it at the cursor, which it advances; the attributes go in ascending order of their names, compared exactly.
void writeFlattenedVariant(const VarData& value, const VarData& attributes, uint32_t mode, uint8_t*& cursor,
                           uint8_t* end);
