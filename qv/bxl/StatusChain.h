// The status out-parameter of interface operations: a code, an optional wide message and earlier statuses.
#pragma once

#include "qv/bxl/ErrorCodes.h"
#include "qv/bxl/StringBase.h"
#include "qv/bxl/Vector.h"

#include <cstdint>
#include <memory>

namespace qv::bxl {

class StatusChain
{
public:
    /// One status: a code and a message, which may be absent. An absent and an empty message serialise alike.
    struct Entry
    {
        Entry() = default;
        Entry(const Entry& other) { *this = other; }
        Entry& operator=(const Entry& other);
        Entry(Entry&&) noexcept = default;
        Entry& operator=(Entry&&) noexcept = default;

        uint32_t serializedSize() const;
        void serialize(char*& cursor, char* end) const;
        void deserialize(const char*& cursor, const char* end);

        int32_t code = 0;
        std::unique_ptr<WideString> message;
    };

    StatusChain() = default;
    StatusChain(const StatusChain& other) { *this = other; }
    /// Deep; assigning a chain to itself changes nothing.
    StatusChain& operator=(const StatusChain& other);
    StatusChain(StatusChain&&) noexcept = default;
    StatusChain& operator=(StatusChain&&) noexcept = default;

    /// What every interface operation does on entry: no chain, code 0, no message.
    void reset();
    /// Writes the code and the text; the chain stays.
    void setStatus(int32_t code, const WideString& text);
    /// Writes the code, without a message and without earlier statuses.
    void setCode(int32_t code);
    /// Writes the code, without a message; the earlier statuses of the chain stay.
    void replaceCode(int32_t code) noexcept
    {
        m_own.code = code;
        clearMessage();
    }
    /// Gives the status an empty message when it has none, and answers it.
    WideString& allocMessage();
    void clearMessage() noexcept { m_own.message.reset(); }
    void clearChain() noexcept { m_chain.reset(); }
    /// Appends a copy of the current code and message to the chain; they stay current.
    void pushStatus();
    /// Keeps this status unless the other one says more: a failure replaces anything (the latest wins), a warning
    /// replaces success, and the generic failure that a caller starts with is always replaced.
    void merge(const StatusChain& other);

    int32_t code() const noexcept { return m_own.code; }
    bool failed() const noexcept { return error::Failed(m_own.code); }
    const WideString* message() const noexcept { return m_own.message.get(); }
    const Vector<Entry>* chain() const noexcept { return m_chain.get(); }

    /// The exact size of the serialised form.
    uint32_t serializedSize() const;
    void serialize(char*& cursor, char* end) const;
    /// Reads code, message, then the chain; the chain keeps its former content when its entries cannot be read.
    void deserialize(const char*& cursor, const char* end);

private:
    Entry m_own;
    std::unique_ptr<Vector<Entry>> m_chain;
};

} // namespace qv::bxl
