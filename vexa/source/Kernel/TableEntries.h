// The check that a table of function pointers, filled at start-up, was given every entry.
#pragma once

#include <cstddef>

struct TableEntry
{
    const char* name;
    bool given;
};

/// The entry of `table` named `field`, given when it is not null.
#define VEXA_TABLE_ENTRY(table, field)                                                                                 \
    TableEntry                                                                                                         \
    {                                                                                                                  \
#field, (table).field != nullptr                                                                               \
    }

/// The name of the first entry that was not given, or null when every one was.
template <std::size_t N>
const char* FirstMissingEntry(const TableEntry (&entries)[N])
{
    for (const TableEntry& entry : entries)
        if (!entry.given)
            return entry.name;
    return nullptr;
}
