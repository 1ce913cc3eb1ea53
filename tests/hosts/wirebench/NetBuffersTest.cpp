#include "hosts/wirebench/NetBuffers.h"
#include "qv/bxl/VarData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

/// The engine's buffers hold values in the host's own byte order.
template <typename T>
std::vector<uint8_t> NativeBytes(std::initializer_list<T> values)
{
    std::vector<uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), std::data(values), bytes.size());
    return bytes;
}

using wirebench::NBType;

std::vector<uint8_t> ToEngine(const VarData& value, NBType type, uint32_t p1 = 0, uint32_t p2 = 0)
{
    const uint32_t size = uint32_t(wirebench::NBTypeSize(uint32_t(type), p1, p2));
    std::vector<uint8_t> bytes(size, 0xEE);
    EXPECT_EQ(ConvertToNBStructure(bytes.data(), &value, uint32_t(type), size, p1, p2), 0);
    return bytes;
}

VarData FromEngine(const std::vector<uint8_t>& bytes, NBType type, uint32_t p1 = 0, uint32_t p2 = 0)
{
    VarData value;
    EXPECT_EQ(ConvertToVarData(&value, bytes.data(), uint32_t(type), uint32_t(bytes.size()), p1, p2), 0);
    return value;
}

template <typename T>
std::vector<uint8_t> BytesOf(T value)
{
    std::vector<uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

TEST(NetBufferConversion, NumbersSaturateIntoIntegersAndComeBackWithTheirRepresentation)
{
    struct Row
    {
        double in;
        NBType type;
        std::vector<uint8_t> bytes;
        uint32_t representation;
    };
    const Row rows[] = {
        {300.7, NBType::Int8, BytesOf<int8_t>(127), k_nrInt8},
        {-1e20, NBType::UInt16, BytesOf<uint16_t>(0), k_nrUInt16},
        {-2.9, NBType::Int32, BytesOf<int32_t>(-2), k_nrInt32},
        {1e10, NBType::UInt32, BytesOf<uint32_t>(0xFFFFFFFF), k_nrUInt32},
        {0.5, NBType::Single, BytesOf<float>(0.5f), k_nrSingle},
        {2.0, NBType::Boolean, BytesOf<uint16_t>(1), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(uint32_t(row.type));
        EXPECT_EQ(ToEngine(VarData(row.in, k_nrDouble), row.type), row.bytes);
        const VarData back = FromEngine(row.bytes, row.type);
        if (row.type == NBType::Boolean) {
            EXPECT_EQ(back.typeCode(), k_vtBoolean);
            EXPECT_TRUE(back.toBool());
        } else {
            EXPECT_EQ(back.typeCode(), k_vtNumber);
            EXPECT_EQ(back.representation(), row.representation);
        }
    }
    VarData truth;
    truth = true;
    EXPECT_EQ(ToEngine(truth, NBType::Int16), BytesOf<int16_t>(1));
}

TEST(NetBufferConversion, TextsAndArraysAreCutToTheirRoom)
{
    const std::vector<uint8_t> text = ToEngine(VarData(u"hello"), NBType::Text, 0, 3);
    ASSERT_EQ(text.size(), 24u + 6);
    uint32_t count = 0;
    std::memcpy(&count, text.data(), 4);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::memcmp(text.data() + 24, u"hel", 6), 0);
    EXPECT_EQ(FromEngine(text, NBType::Text, 0, 3).unicodeString(), qv::bxl::WideString(u"hel"));

    VarData numbers;
    for (uint32_t i = 0; i < 3; ++i)
        numbers.setElement(i, VarData(double(i + 1), k_nrDouble));
    const std::vector<uint8_t> waveform = ToEngine(numbers, NBType::NumberArray, 0, 2);
    std::memcpy(&count, waveform.data(), 4);
    EXPECT_EQ(count, 2u);
    double second = 0;
    std::memcpy(&second, waveform.data() + 24 + 8, 8);
    EXPECT_EQ(second, 2.0);

    // An array of four 16-bit integers from three numbers: the fourth stays zero.
    const std::vector<uint8_t> array = ToEngine(numbers, NBType(12 + uint32_t(NBType::Int16)), 4);
    EXPECT_EQ(array, NativeBytes<uint16_t>({1, 2, 3, 0}));
    const VarData back = FromEngine(array, NBType(12 + uint32_t(NBType::Int16)), 4);
    EXPECT_EQ(back.count(), 4u);
    EXPECT_EQ(back.element(2).toDouble(), 3.0);
}

TEST(NetBufferConversion, AValueOfTheWrongKindOrSizeLeavesTheBufferAlone)
{
    std::vector<uint8_t> bytes(8, 0xEE);
    const VarData text(u"x");
    EXPECT_NE(ConvertToNBStructure(bytes.data(), &text, uint32_t(NBType::Double), 8, 0, 0), 0);
    const VarData number(1.0, k_nrDouble);
    EXPECT_NE(ConvertToNBStructure(bytes.data(), &number, uint32_t(NBType::Double), 4, 0, 0), 0);
    EXPECT_NE(ConvertToNBStructure(bytes.data(), &number, 24, 0, 0, 0), 0);
    EXPECT_EQ(bytes, std::vector<uint8_t>(8, 0xEE));
    EXPECT_EQ(wirebench::NBTypeSize(24, 1, 1), 0u);
    EXPECT_EQ(wirebench::NBTypeSize(33, 1, 1), 0u);
}

TEST(NetBuffers, AFullFifoDropsItsOldestForTheModulesAndRefusesTheEngine)
{
    const wirebench::NBRef ref = wirebench::NBCreateFIFO(1, 2);
    uint32_t overflowed = 9;
    for (uint8_t v : {1, 2, 3}) {
        const wirebench::WBTime time{v, 0};
        EXPECT_EQ(WBNBFIFOWriteInternal(ref.first, ref.second, 1, &v, &time, &overflowed, false), 0);
        EXPECT_EQ(overflowed, v == 3 ? 1u : 0u);
    }
    EXPECT_EQ(wirebench::NBEngineRead(ref)->bytes, std::vector<uint8_t>{2});
    const auto third = wirebench::NBEngineRead(ref);
    EXPECT_EQ(third->bytes, std::vector<uint8_t>{3});
    EXPECT_EQ(third->time.seconds, 3);
    EXPECT_FALSE(wirebench::NBEngineRead(ref));

    const uint8_t a = 7, b = 8, c = 9;
    EXPECT_EQ(wirebench::NBEngineWrite(ref, &a, 1), 0);
    EXPECT_EQ(wirebench::NBEngineWrite(ref, &b, 1), 0);
    EXPECT_NE(wirebench::NBEngineWrite(ref, &c, 1), 0);
    uint8_t out = 0;
    uint32_t empty = 9;
    EXPECT_EQ(WBNBFIFOReadInternal(ref.first, ref.second, 0, &out, nullptr, &empty, false), 0);
    EXPECT_EQ(empty, 0u);
    EXPECT_EQ(out, 7);
    EXPECT_EQ(WBNBFIFOReadInternal(ref.first, ref.second, 0, &out, nullptr, &empty, false), 0);
    EXPECT_EQ(WBNBFIFOReadInternal(ref.first, ref.second, 0, &out, nullptr, &empty, false), 0);
    EXPECT_EQ(empty, 1u);
    EXPECT_EQ(out, 8);

    EXPECT_EQ(WBNBFIFOWriteStoredErrorCode(ref.first, ref.second, -5), 0);
    EXPECT_EQ(wirebench::NBStoredErrorCode(ref), -5);
    // A single-point call does not reach a FIFO.
    EXPECT_NE(WBNBSinglePointDelete(ref.first, ref.second), 0);
    EXPECT_EQ(WBNBFIFODelete(ref.first, ref.second), 0);
    EXPECT_FALSE(wirebench::NBExists(ref));
    EXPECT_NE(WBNBFIFOWriteInternal(ref.first, ref.second, 0, &a, nullptr, &overflowed, false), 0);
}

TEST(NetBuffers, ASinglePointReportsEmptyUntilWrittenAndNewOnlyOnce)
{
    const wirebench::NBRef ref = wirebench::NBCreateSinglePoint(2);
    uint16_t out = 0;
    uint32_t empty = 0, isNew = 0;
    EXPECT_EQ(WBNBSinglePointReadInternal(ref.first, ref.second, 0, &out, nullptr, &empty, &isNew, false), 0);
    EXPECT_EQ(empty, 1u);
    const uint16_t value = 513;
    wirebench::NBEngineWrite(ref, &value, 2);
    EXPECT_EQ(WBNBSinglePointReadInternal(ref.first, ref.second, 0, &out, nullptr, &empty, &isNew, false), 0);
    EXPECT_EQ(empty, 0u);
    EXPECT_EQ(isNew, 1u);
    EXPECT_EQ(out, 513);
    EXPECT_EQ(WBNBSinglePointReadInternal(ref.first, ref.second, 0, &out, nullptr, &empty, &isNew, false), 0);
    EXPECT_EQ(isNew, 0u);

    const uint16_t server = 7;
    EXPECT_EQ(WBNBSinglePointWriteInternal(ref.first, ref.second, 0, &server, nullptr, false), 0);
    EXPECT_EQ(wirebench::NBEngineRead(ref)->bytes, NativeBytes<uint16_t>({7}));
    EXPECT_FALSE(wirebench::NBEngineRead(ref)); // seen already
}

} // namespace
