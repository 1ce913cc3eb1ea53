// The descriptive attributes of a published item: optional fields, each with a presence bit, and their wire form.
#pragma once

#include "qv/bxl/AutoBuffer.h"
#include "qv/bxl/StringBase.h"
#include "qv/sarvoXT/dhvServer/ITEMDETAILS.h"

#include <cstdint>

namespace qv::sarvoXT::dhvServer {

/// Every field always holds a value: its default while its bit is clear.
struct ItemDetails
{
    ItemDetails() = default;
    explicit ItemDetails(const ITEMDETAILS& record);
    ItemDetails(const ItemDetails&) = default;
    /// Changes nothing when the two are equal in what their masks present.
    ItemDetails& operator=(const ItemDetails& other);

    /// Takes the other's presence bits and the fields they present.
    ItemDetails& merge(const ItemDetails& other);
    /// Equal masks and equal present fields; texts compare without regard to the case of a-z.
    bool operator==(const ItemDetails& other) const;

    /// Fills the fields that the record's mask selects (the default selection when it is 0), keeping the others.
    void exportSelected(ITEMDETAILS* record) const;
    void exportAll(ITEMDETAILS* record) const;

    void serialize(bxl::AutoBuffer& buffer) const;
    /// Reads the wire form sent by a peer; fields whose bit is clear keep their values.
    void deserialize(const char*& cursor, const char* end);

    uint32_t mask = 0;
    uint16_t value0002 = 0;
    uint16_t value0008 = 0;
    uint32_t value0004 = 0;
    double value0010 = 0.0;
    double value0020 = 0.0;
    double value0040 = 0.0;
    bxl::WideString text0080;
    uint16_t value0100 = 0;
    uint32_t maxBufferCount = 1;
    uint32_t maxBufferBytes = 0xFFFFFFFFu;
    bool flag0800 = true;
    bool singleWriter = false;
};

/// A terminated copy of the text behind a 32-bit character count, allocated by the library's heap; null for null.
char16_t* DuplicateCountedText(const char16_t* text);
/// Frees a text from `DuplicateCountedText`; nothing for null.
void FreeCountedText(char16_t* text) noexcept;

} // namespace qv::sarvoXT::dhvServer
