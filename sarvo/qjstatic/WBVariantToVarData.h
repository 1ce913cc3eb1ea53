// Reads a Wirebench type descriptor with its flattened data, or a flattened variant with attributes, back into a
// variant. The input may come from a peer: every read is bounded, and so are nesting and data-less repetition.
#pragma once

#include "qv/bxl/StringBase.h"
#include "qv/bxl/VarData.h"
#include "sarvo/qjstatic/VarDataToWBVariant.h"

#include <cstdint>

/// The element at the start of the descriptor area with its data; its name goes to `name` (unchanged without one).
/// `wideStrings` makes every text wide. Malformed input raises `SyntaxError`, input without a variant form
/// `UnableToConvert`.
VarData WBVariantToVarData(const uint16_t* descriptorFirst, const uint16_t* descriptorEnd, const uint8_t* dataFirst,
                           const uint8_t* dataEnd, uint32_t mode, qv::bxl::NarrowString& name, bool wideStrings);

/// One flattened variant with attributes, read at the cursor, which advances as it reads.
VarData readFlattenedVariant(const uint8_t*& cursor, const uint8_t* end, uint32_t mode, bool wideStrings);
