#include "platform/rpc/Ndr.h"
#include "platform/rpc/ByteStreamNdr.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

using rpc::NdrReader;
using rpc::NdrWriter;
using test::Hex;
using util::ByteOrder;

TEST(Ndr, AlignsEachScalarToItsSizeInEitherOrder)
{
    const std::pair<ByteOrder, const char*> cases[] = {
        {ByteOrder::little, "07 00 02 01 04 03 02 01 09 00 00 00 00 00 00 00 08 07 06 05 04 03 02 01"},
        {ByteOrder::big, "07 00 01 02 01 02 03 04 09 00 00 00 00 00 00 00 01 02 03 04 05 06 07 08"},
    };
    for (const auto& [order, hex] : cases) {
        NdrWriter writer(order);
        writer.Write<uint8_t>(7);
        writer.Write<uint16_t>(0x0102);
        writer.Write<uint32_t>(0x01020304);
        writer.Write<uint8_t>(9);
        writer.Write<uint64_t>(0x0102030405060708);
        EXPECT_EQ(writer.Take(), Hex(hex));

        const auto bytes = Hex(hex);
        NdrReader reader(bytes, order);
        EXPECT_EQ(reader.Read<uint8_t>(), 7);
        EXPECT_EQ(reader.Read<uint16_t>(), 0x0102);
        EXPECT_EQ(reader.Read<uint32_t>(), 0x01020304u);
        EXPECT_EQ(reader.Read<uint8_t>(), 9);
        EXPECT_EQ(reader.Read<uint64_t>(), 0x0102030405060708u);
        EXPECT_TRUE(reader.Ok());
    }
}

TEST(Ndr, ReadsAStringOnlyWithItsTerminatorInsideItsCounts)
{
    NdrWriter writer;
    writer.WriteString("img0");
    EXPECT_EQ(writer.Take(), Hex("05 00 00 00 00 00 00 00 05 00 00 00 69 6d 67 30 00"));

    const struct
    {
        const char* hex;
        bool ok;
        const char* text;
    } cases[] = {
        {"05 00 00 00 00 00 00 00 05 00 00 00 69 6d 67 30 00", true, "img0"},
        {"01 00 00 00 00 00 00 00 01 00 00 00 00", true, ""},
        {"03 00 00 00 00 00 00 00 03 00 00 00 61 00 62", false, ""}, // no terminator at the end
        {"02 00 00 00 00 00 00 00 03 00 00 00 61 62 00", false, ""}, // more than the maximum
        {"05 00 00 00 01 00 00 00 03 00 00 00 61 62 00", false, ""}, // an offset
        {"00 00 00 00 00 00 00 00 00 00 00 00", false, ""},          // not even the terminator
        {"ff ff ff 7f 00 00 00 00 ff ff ff 7f 61 62 00", false, ""}, // more than arrived
    };
    for (const auto& [hex, ok, text] : cases) {
        const auto bytes = Hex(hex);
        NdrReader reader(bytes, ByteOrder::little);
        EXPECT_EQ(reader.ReadString(), text) << hex;
        EXPECT_EQ(reader.Ok(), ok) << hex;
    }
}

TEST(Ndr, WritesUuidsAndSyntaxesWithTheirIntegerFieldsInOrder)
{
    const auto syntax = rpc::SyntaxId{*rpc::Uuid::Parse("3DFB19D3-55b8-49a2-bc76-139c0bbd5969"), 1, 3};
    EXPECT_EQ(syntax.uuid.Text(), "3dfb19d3-55b8-49a2-bc76-139c0bbd5969");
    const std::pair<ByteOrder, const char*> cases[] = {
        {ByteOrder::little, "d3 19 fb 3d b8 55 a2 49 bc 76 13 9c 0b bd 59 69 01 00 03 00"},
        {ByteOrder::big, "3d fb 19 d3 55 b8 49 a2 bc 76 13 9c 0b bd 59 69 00 03 00 01"},
    };
    for (const auto& [order, hex] : cases) {
        NdrWriter writer(order);
        writer.WriteSyntax(syntax);
        EXPECT_EQ(writer.Take(), Hex(hex));
        const auto bytes = Hex(hex);
        NdrReader reader(bytes, order);
        EXPECT_EQ(reader.ReadSyntax(), syntax);
    }
    for (const char* text : {"", "3dfb19d3-55b8-49a2-bc76-139c0bbd596", "3dfb19d3x55b8-49a2-bc76-139c0bbd5969",
                             "3dfb19d3-55b8-49a2-bc76-139c0bbd596g"})
        EXPECT_FALSE(rpc::Uuid::Parse(text)) << text;
}

TEST(Ndr, ReadsTheDataRepresentationLabel)
{
    const struct
    {
        std::array<uint8_t, 4> label;
        ByteOrder order;
        bool supported;
    } cases[] = {
        {{0x10, 0, 0, 0}, ByteOrder::little, true},
        {{0x00, 0, 0, 0}, ByteOrder::big, true},
        {{0x11, 0, 0, 0}, ByteOrder::little, false}, // EBCDIC
        {{0x10, 1, 0, 0}, ByteOrder::little, false}, // VAX floating point
    };
    for (const auto& [label, order, supported] : cases) {
        const auto representation = rpc::DataRepresentation::FromLabel(label);
        EXPECT_EQ(representation.integers, order);
        EXPECT_EQ(representation.Supported(), supported);
    }
    EXPECT_EQ(rpc::DataRepresentation{}.Label(), (std::array<uint8_t, 4>{0x10, 0, 0, 0}));
}

TEST(ByteStreamNdr, WritesTheStructureAndItsDeferredBytes)
{
    const auto data = Hex("61 62 63");
    const struct
    {
        std::span<const uint8_t> bytes;
        bool hasData;
        std::optional<uint8_t> cursor;
        const char* hex;
    } cases[] = {
        {{}, false, std::nullopt, "00 00 00 00 00 00 00 00 00 00 00 00"}, // the empty reply
        {data, true, std::nullopt, "03 00 00 00 00 00 02 00 00 00 00 00 03 00 00 00 61 62 63"},
        {data, true, 0x61, "03 00 00 00 00 00 02 00 04 00 02 00 03 00 00 00 61 62 63 61"},
        {{}, true, std::nullopt, "00 00 00 00 00 00 02 00 00 00 00 00 00 00 00 00"},
    };
    for (const auto& [bytes, hasData, cursor, hex] : cases) {
        NdrWriter writer;
        rpc::WriteByteStream(writer, bytes, hasData, cursor);
        EXPECT_EQ(writer.Take(), Hex(hex)) << hex;

        const auto wire = Hex(hex);
        NdrReader reader(wire, ByteOrder::little);
        const auto view = rpc::ReadByteStream(reader);
        EXPECT_TRUE(reader.Ok()) << hex;
        EXPECT_EQ(std::vector(view.bytes.begin(), view.bytes.end()), std::vector(bytes.begin(), bytes.end()));
        EXPECT_EQ(view.hasData, hasData);
        EXPECT_EQ(view.cursorByte, cursor);
    }
}

TEST(ByteStreamNdr, RefusesAStreamWhoseCountsDisagreeOrWhoseBytesNeverCame)
{
    for (const char* hex : {
             "04 00 00 00 00 00 02 00 00 00 00 00 03 00 00 00 61 62 63", // count differs from size
             "03 00 00 00 00 00 00 00 00 00 00 00",                      // a size without data
             "ff ff ff 7f 00 00 02 00 00 00 00 00 ff ff ff 7f 61 62",    // more than arrived
             "03 00 00 00 00 00 02 00 04 00 02 00 03 00 00 00 61 62 63", // the cursor's byte is missing
             "03 00 00 00 00 00 02 00",                                  // cut short
         }) {
        const auto wire = Hex(hex);
        NdrReader reader(wire, ByteOrder::little);
        EXPECT_TRUE(rpc::ReadByteStream(reader).bytes.empty()) << hex;
        EXPECT_FALSE(reader.Ok()) << hex;
    }
}
