// Network data representation: the label that says how a peer writes numbers, and the aligned reader and writer of
// stub data and PDU bodies.
#pragma once

#include "platform/util/ByteReader.h"
#include "platform/util/ByteWriter.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace rpc {

/// The four-byte data representation label of every PDU. Integers come in either order; this runtime reads and
/// writes characters as ASCII and floating numbers as IEEE 754 only.
struct DataRepresentation
{
    util::ByteOrder integers = util::ByteOrder::little;
    bool ascii = true;
    bool ieee = true;

    static DataRepresentation FromLabel(std::span<const uint8_t, 4> label);
    std::array<uint8_t, 4> Label() const;
    bool Supported() const { return ascii && ieee; }
};

/// A UUID. On the wire its first three fields are integers in the sender's order; the last eight bytes stand as they
/// are.
struct Uuid
{
    std::array<uint8_t, 16> bytes{}; // in the canonical text order

    /// "3dfb19d3-55b8-49a2-bc76-139c0bbd5969", in either case; nothing for anything else.
    static std::optional<Uuid> Parse(std::string_view text);
    std::string Text() const;
    bool IsNil() const;
    bool operator==(const Uuid&) const = default;
};

/// An interface or a transfer syntax: a UUID with a major and a minor version, which travel as one 32-bit word with
/// the major version in its low half.
struct SyntaxId
{
    Uuid uuid;
    uint16_t major = 0;
    uint16_t minor = 0;

    bool operator==(const SyntaxId&) const = default;
};

/// The transfer syntax NDR 2.0, the only one this runtime speaks.
const SyntaxId& NdrSyntax();

/// Reads stub data or a PDU body, aligning each scalar to its size from the first byte. A short or malformed input
/// fails the reader for good (see util::ByteReader), so a stub reads all its fields and then checks `Ok` once.
class NdrReader
{
public:
    NdrReader(std::span<const uint8_t> bytes, util::ByteOrder order) : m_reader(bytes, order), m_order(order) {}

    template <util::Scalar T>
    T Read()
    {
        Align(sizeof(T));
        return m_reader.Read<T>();
    }

    void Align(size_t boundary);
    std::span<const uint8_t> ReadBytes(uint64_t count) { return m_reader.ReadBytes(count); }

    /// A conformant and varying string of characters that ends with its one terminator; the text before it.
    std::string ReadString();
    /// The referent id of a unique or full pointer: 0 for null.
    uint32_t ReadReferent() { return Read<uint32_t>(); }
    Uuid ReadUuid();
    SyntaxId ReadSyntax();

    bool Ok() const { return m_reader.Ok(); }
    void Fail() { m_reader.Fail(); }
    bool Require(uint64_t count) { return m_reader.Require(count); }
    size_t Position() const { return m_reader.Position(); }
    size_t Remaining() const { return m_reader.Remaining(); }
    util::ByteOrder Order() const { return m_order; }

private:
    util::ByteReader m_reader;
    util::ByteOrder m_order;
};

/// Writes stub data or a PDU body with the alignment of NDR, counted from its first byte.
class NdrWriter
{
public:
    explicit NdrWriter(util::ByteOrder order = util::ByteOrder::little) : m_writer(order), m_order(order) {}

    template <util::Scalar T>
    void Write(std::type_identity_t<T> value)
    {
        Align(sizeof(T));
        m_writer.Write<T>(value);
    }

    template <util::Scalar T>
    void Overwrite(size_t position, std::type_identity_t<T> value)
    {
        m_writer.Overwrite<T>(position, value);
    }

    void Align(size_t boundary);
    void WriteBytes(std::span<const uint8_t> bytes) { m_writer.WriteBytes(bytes); }
    /// Writes `text` as a conformant and varying string with its terminator.
    void WriteString(std::string_view text);
    /// A fresh non-zero referent id for a pointer that is not null, else 0.
    void WriteReferent(bool present);
    void WriteUuid(const Uuid& uuid);
    void WriteSyntax(const SyntaxId& syntax);

    size_t Size() const { return m_writer.Size(); }
    std::span<const uint8_t> Bytes() const { return m_writer.Bytes(); }
    std::vector<uint8_t> Take() { return m_writer.Take(); }
    util::ByteOrder Order() const { return m_order; }

private:
    util::ByteWriter m_writer;
    util::ByteOrder m_order;
    uint32_t m_referents = 0;
};

} // namespace rpc
