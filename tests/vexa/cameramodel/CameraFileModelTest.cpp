// A camera file read into the camera model and written back: the objects the parser builds, and a second save that
// gives the text of the first.
#include "tests/vexa/cameramodel/ModelUnit.h"

#include "vexa/source/User/CameraAttributes/CameraActionClock.h"
#include "vexa/source/User/CameraAttributes/CameraActionInterface.h"
#include "vexa/source/User/CameraAttributes/CameraActionPG.h"
#include "vexa/source/User/CameraAttributes/CameraActionSerial.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeNumeric.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeString.h"
#include "vexa/source/User/CameraAttributes/CameraFileModel.h"
#include "vexa/source/User/CameraFile/ParseContext.h"

#include "vexa/VexaAttributes.h"
#include "vexa/VexaStatus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace cammodel {
namespace {

// The raw string's delimiter vcf lets parentheses stand unescaped, and the backslashes reach the
// parser as typed: `\r` in a command and `\)` in the units are two characters each. The escaped
// parenthesis belongs to the units text and must not close it.
const char* const kCameraFile = R"vcf(CameraFile (6.00) {
   Manufacturer (Acme)
   Model (M1)
   CreationDate ()
   InterfaceInfo (95x0) {
      BitDepth (8)
   }
   Pattern {
      Action (PG) {
         Clock (0x78) PulseMode (1) RepeatSource (Fixed, 2) CaptureFollowsPG (No)
         Line (0) { Start (Low) Idle (Tristate) 7, (Exposure) * 2 + 10 }
      }
   }
   CameraReset {
      Action (Clock) { Frequency (20) }
      Action (Interface, Digital) { FrameTimeout (1000) }
   }
   Attribute (Mode) {
      Value (List) {
         Name (High) {
            Action (Serial) { Command (MODE H\r) }
            Attribute (Exposure) {
               Value (Integer) {
                  Min (0) Max (1000) Increment (2) Current (100) Default (50)
                  Display { Offset (1.5) Multiplier (0.0000001) Precision (2) Units (m\)s) }
                  Action (Serial) { Command (E%05d\r) Response (OK) Checksum (1) }
                  Action (Clock) { FloatValueFrequency }
               }
            }
         }
         Name (Low) { }
         Default (Low)
         Current (High)
      }
   }
}
)vcf";

/// Parses `text` into a new model; the context keeps it.
std::unique_ptr<ParseContext> Load(const std::string& text, CameraFileModel*& model)
{
    // The model is made without a unit and moved into the context, so `model` is only a borrowed
    // pointer. A caller has to keep the returned context alive for as long as it uses the model.
    int32_t status = 0;
    auto owned = std::make_unique<CameraFileModel>(nullptr, status);
    model = owned.get();
    auto context = std::make_unique<ParseContext>(status, 6.0, std::move(owned));
    EXPECT_EQ(status, 0);
    // The stream reads straight from the string's own buffer. Mode "r" never writes to it, which
    // is what makes the const_cast acceptable, and `text` outlives the stream.
    FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    EXPECT_EQ(context->Parse(file, false), 0) << context->GetErrorText();
    std::fclose(file);
    return context;
}

TEST(CameraFileModel, AFileBecomesTheModelsObjects)
{
    CameraFileModel* model = nullptr;
    // Held in a local although nothing calls it again here: dropping the context would destroy the
    // model.
    const auto context = Load(kCameraFile, model);
    ASSERT_EQ(model->GetNumInterfaceInfos(), 1u);
    CameraActionList& defaults = model->DefaultActions();
    // One action comes from Pattern and two from CameraReset, and they stand in the list in file
    // order: PG, Clock, Interface.
    ASSERT_EQ(defaults.GetNumActions(), 3u);
    auto* pg = dynamic_cast<CameraActionPG*>(defaults.GetAction(0));
    ASSERT_NE(pg, nullptr);
    // The 2 is the second argument of RepeatSource (Fixed, 2).
    EXPECT_EQ(pg->GetSource(), 2u);
    EXPECT_EQ(pg->GetMinWaveformTicks(), 2u);
    EXPECT_NE(dynamic_cast<CameraActionClock*>(defaults.GetAction(1)), nullptr);
    // The action for every interface became one for the file's section.
    auto* interface = dynamic_cast<CameraActionInterface*>(defaults.GetAction(2));
    // The cast gives null for an action of another kind, so the test has to stop here before the
    // pointer is used.
    ASSERT_NE(interface, nullptr);
    EXPECT_EQ(interface->GetInterfaceTypeText(), "95x0");

    CameraAttributeList& attributes = model->Attributes();
    // Only Mode is a root. Exposure belongs to Mode's value High and is reached through it.
    EXPECT_EQ(attributes.GetNumRoots(), 1u);
    int32_t status = 0;
    char current[8];
    // The file spells the name Mode, so this also checks that lookup ignores case. The buffer has
    // room for "High" and its terminator.
    attributes.GetAttributeString("mode", current, sizeof(current), status);
    EXPECT_STREQ(current, "High");
    // The raw value is the file's Current (100), with neither offset nor multiplier applied.
    EXPECT_EQ(attributes.GetAttributeNumericRaw("Exposure", status), 100u);
    EXPECT_EQ(status, 0);
}

TEST(CameraFileModel, TheSecondSaveGivesTheTextOfTheFirst)
{
    CameraFileModel* first = nullptr;
    const auto context = Load(kCameraFile, first);
    // An expression that starts with another operator than +, as the editing functions can build it.
    int32_t status = 0;
    auto* pg = static_cast<CameraActionPG*>(first->DefaultActions().GetAction(0));
    pg->SetInitialState(1, PGLineState::High, status);
    pg->FindExpressionListFromId(1, pg->CreateExpression(1, status), status)
        ->AddNumericExpression(PGOperation::Subtract, 5, status);
    ASSERT_EQ(status, 0);
    // The first save is the reference, not kCameraFile: loading already changes the text, for
    // example "Interface, Digital" into the section's type.
    const std::string saved = Printed([&](FILE* f) { context->Print(f); });
    CameraFileModel* second = nullptr;
    const auto again = Load(saved, second);
    EXPECT_EQ(Printed([&](FILE* f) { again->Print(f); }), saved);

    // What a plain %f would lose or break survives the save.
    EXPECT_NE(saved.find("7, (Exposure) * 2 + 10"), std::string::npos) << saved;
    auto* reread = static_cast<CameraActionPG*>(second->DefaultActions().GetAction(0));
    uint32_t count = 0;
    uint32_t id = 0;
    reread->GetExpressionIds(1, count, &id, status);
    ASSERT_EQ(count, 1u);
    // Subtracting 5 from nothing wraps in 32 bits: 0 - 5 is 0xFFFFFFFB.
    EXPECT_EQ(reread->FindExpressionListFromId(1, id, status)->GetValue(status), 0xFFFFFFFBu);
    EXPECT_NE(saved.find("0 - 5"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Multiplier (1e-07)"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Units (m\\)s)"), std::string::npos) << saved;
    // The command holds a printf conversion as plain data. It would be lost if the text were ever
    // used as a format string.
    EXPECT_NE(saved.find("Command (E%05d\\r)"), std::string::npos) << saved;
    // The lambda walks from the only root, Mode, to the child under its value "High". One slot for
    // each id is enough because the file has one of each.
    auto* exposure = dynamic_cast<CameraAttributeNumeric*>(second->Attributes().FindActionListFromId([&] {
        uint32_t root = 0;
        second->Attributes().GetRootIds(&root, status);
        uint32_t child = 0;
        second->Attributes().GetChildrenIds(root, "High", &child, status);
        return child;
    }()));
    ASSERT_NE(exposure, nullptr);
    EXPECT_DOUBLE_EQ(exposure->GetMultiplier(), 1e-7);
    // Display names Offset before Multiplier, and that order decides the formula, so it must
    // survive the save as well.
    EXPECT_TRUE(exposure->GetOffsetFirst());
}

TEST(CameraFileModel, AnExpressionOpensWithANumberOrAName)
{
    // Outside an expression an operator is a stray character and is skipped, so a first term with another operator
    // is written after a 0.
    const struct
    {
        const char* body;
        // The result as an unsigned 32-bit number: 0 - 5 + 2 is -3, or 0xFFFFFFFD. "-5" without a
        // space is read as a number, while "- 5" loses its sign and leaves 5.
        uint32_t value;
    } cases[] = {
        {"0 - 5", 0xFFFFFFFB},
        {"Idle (Tristate) 0 - 5", 0xFFFFFFFB},
        {"Start (Low) Idle (High) 0 - 5 + 2", 0xFFFFFFFD},
        {"0 * 5", 0},
        {"-5", 0xFFFFFFFB},
        {"- 5", 5},
        {"Idle (Tristate) - 5", 5},
    };
    for (const auto& c : cases) {
        // Names the body in failures, including those raised inside Load.
        SCOPED_TRACE(c.body);
        const std::string text = std::string("CameraFile (6.00) {\n   InterfaceInfo (95x0) { BitDepth (8) }\n"
                                             "   Pattern {\n      Action (PG) {\n         Line (0) { ") +
                                 c.body + " }\n      }\n   }\n}\n";
        // A new model for each body, so that expressions of earlier cases cannot add to the count.
        CameraFileModel* model = nullptr;
        const auto context = Load(text, model);
        auto* pg = dynamic_cast<CameraActionPG*>(model->DefaultActions().GetAction(0));
        ASSERT_NE(pg, nullptr);
        int32_t status = 0;
        uint32_t count = 0;
        uint32_t id = 0;
        pg->GetExpressionIds(0, count, &id, status);
        // One expression means that the number and the operator after it were read as one term
        // list and not as two entries.
        ASSERT_EQ(count, 1u);
        EXPECT_EQ(pg->FindExpressionListFromId(0, id, status)->GetValue(status), c.value);
        EXPECT_EQ(status, 0);
    }
}

} // namespace
} // namespace cammodel
