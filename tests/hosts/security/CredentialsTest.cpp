#include "hosts/security/credentials/Credentials.h"
#include "qv/bxl/Exception.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::security;
using host::Credentials;

namespace {

const bxl::Guid k_Domain{0x01020304, 0x0506, 0x0708, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}};

std::vector<uint8_t> Serialize(const ICredentials& credentials)
{
    std::vector<uint8_t> bytes(credentials.serializedSize());
    char* cursor = reinterpret_cast<char*>(bytes.data());
    credentials.serialize(cursor, cursor + bytes.size());
    EXPECT_EQ(cursor, reinterpret_cast<char*>(bytes.data() + bytes.size()));
    return bytes;
}

} // namespace

TEST(Credentials, WireFormIsLittleEndianFieldByField)
{
    const Credentials credentials(u"ab", k_Domain, 0x0A000002, {0xEE, 0xFF}, true);
    EXPECT_EQ(Serialize(credentials), test::Hex("21 00 00 00"
                                                " 02 00 00 00 61 62"
                                                " 04 03 02 01 06 05 08 07 09 0a 0b 0c 0d 0e 0f 10"
                                                " 02 00 00 0a"
                                                " 01"
                                                " 02 00 00 00 ee ff"));
    EXPECT_EQ(Serialize(Credentials()), test::Hex("00 00 00 00"));

    const auto bytes = Serialize(credentials);
    Credentials read;
    const unsigned char* position = bytes.data();
    read.deserialize(position, bytes.data() + bytes.size());
    EXPECT_EQ(position, bytes.data() + bytes.size());
    EXPECT_EQ(read.userName(), bxl::WideString(u"ab"));
    EXPECT_EQ(read.domain(), k_Domain);
    EXPECT_EQ(read.machineAddress(), 0x0A000002u);
    EXPECT_TRUE(read.isDirect());
    EXPECT_EQ(read.proof().size, 2u);
}

TEST(Credentials, MalformedFormsAreRefusedAndChangeNothing)
{
    const std::vector<std::string> cases = {
        "21 00 00",                                              // cut size
        "21 00 00 00 02 00 00 00 61",                            // rest shorter than announced
        "0e 00 00 00 05 00 00 00 61 62 00 00 00 00 00 00 00 00", // name beyond the rest
        "1f 00 00 00 02 00 00 00 ff fe 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 7f 00 00 00 00 00",
        "1f 00 00 00 02 00 00 00 61 62 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 7f 02 00 00 00 00",
        "21 00 00 00 02 00 00 00 61 62 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 7f 00 01 00 00 00 00 "
        "00",
        "15 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"};
    for (const auto& text : cases) {
        const auto bytes = test::Hex(text);
        Credentials read(u"kept", k_Domain, 5, {1}, false);
        const unsigned char* position = bytes.data();
        EXPECT_THROW(read.deserialize(position, bytes.data() + bytes.size()), bxl::exception::Exception) << text;
        EXPECT_EQ(position, bytes.data()) << text;
        EXPECT_EQ(read.userName(), bxl::WideString(u"kept")) << text;
        EXPECT_EQ(read.machineAddress(), 5u) << text;
    }
}

TEST(Credentials, ProofIsOneWayAndIgnoresTheCaseOfTheName)
{
    const auto proof = host::DeriveProof(u"Alice", "secret");
    EXPECT_EQ(proof, host::DeriveProof(u"ALICE", "secret"));
    EXPECT_NE(proof, host::DeriveProof(u"Alice", "Secret"));
    EXPECT_NE(proof, host::DeriveProof(u"Bob", "secret"));
    const std::string text(proof.begin(), proof.end());
    EXPECT_EQ(text.find("secret"), std::string::npos);
}
