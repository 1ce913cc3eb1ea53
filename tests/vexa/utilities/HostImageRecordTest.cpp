// The driver's records of host images against a recording image-services module: what a record asks of the module
// when it is made, when making it fails and when its last reference goes.
#include "tests/vexa/utilities/RecordingServices.h"

#include "tests/support/Environment.h"
#include "vexa/source/User/Buffer/WirebenchHelper.h"
#include "vexa/source/User/Interface/ImageServices.h"

#include "vexa/VexaStatus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using Image = WirebenchHelper::Image;

pixtest::RecordedCall& Record()
{
    auto* record = reinterpret_cast<RecordedCallFunction*>(GetImageServicesFunction("TestServices_Record"));
    EXPECT_NE(record, nullptr);
    return *record();
}

void Answer(int32_t answer)
{
    auto* set = reinterpret_cast<SetAnswerFunction*>(GetImageServicesFunction("TestServices_SetAnswer"));
    ASSERT_NE(set, nullptr);
    set(answer);
}

class HostImageRecord : public ::testing::Test
{
protected:
    void SetUp() override { setenv("QV_MODULES", test::BuildPath("recording-services").c_str(), 1); }
    void TearDown() override
    {
        KillServicesDLL();
        unsetenv("QV_MODULES");
    }

    uint8_t hostImage[Image::kHeaderBytes] = {};
    VexaHostImage reference{nullptr, hostImage};
};

TEST_F(HostImageRecord, OnlyARecordThatWasMadeIsUnmarked)
{
    constexpr uintptr_t kMarkedElsewhere = 1;
    struct Case
    {
        int32_t answer;
        uintptr_t externalState;
        int32_t status;
        const char* made;     // the calls while the record is made
        const char* released; // and when its last reference goes
    };
    // The module's answer is that of the pixel lookup and of the marking alike. A failed record asked for no mark,
    // or its mark failed: it is not unmarked, which would end another owner's mark.
    const Case cases[] = {
        {0, 0, 0, "GIP Gen_MarkExternalBuffer 1 ", "IsImage Gen_MarkExternalBuffer 0 "},
        {0, kMarkedElsewhere, 0, "GIP ", "IsImage Gen_MarkExternalBuffer 0 "},
        {-1, 0, kErrRegistry, "GIP ", nullptr},
        {-1, kMarkedElsewhere, kErrRegistry, "GIP ", nullptr},
        {-7, 0, -7, "GIP ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("answer " + std::to_string(c.answer) + ", external state " + std::to_string(c.externalState));
        Answer(c.answer);
        Record().sequence.clear();
        int32_t status = 0;
        Image* image = Image::Create(&reference, c.externalState, status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(Record().sequence, c.made);
        EXPECT_EQ(image != nullptr, c.released != nullptr);
        if (image == nullptr)
            continue;
        Answer(0);
        Record().sequence.clear();
        image->Release();
        EXPECT_EQ(Record().sequence, c.released);
    }
}

} // namespace
