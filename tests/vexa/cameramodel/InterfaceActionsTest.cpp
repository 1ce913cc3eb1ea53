// Interface actions: their header and settings, applying them to a matching board, making actions by kind, and how
// an action list follows the interface types of a camera file.
#include "tests/vexa/cameramodel/ModelUnit.h"

#include "vexa/source/User/CameraAttributes/CameraActionInterface.h"
#include "vexa/source/User/CameraAttributes/CameraActionPG.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeString.h"
#include "vexa/source/User/CameraFile/InterfaceInfo.h"

#include "vexa/VexaAttributes.h"
#include "vexa/VexaStatus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace cammodel {
namespace {

// GoogleTest builds the fixture anew for each test, so the unit and the status start fresh.
// Actions and lists made in a test body are destroyed before the unit they point to.
class InterfaceActions : public ::testing::Test
{
protected:
    /// The type of each interface action of the list, as its header writes it.
    static std::vector<std::string> Types(const CameraActionList& list)
    {
        std::vector<std::string> types;
        // Actions of other kinds are skipped, so a position in the result need not be the position
        // in the list.
        for (uint32_t i = 0; i < list.GetNumActions(); ++i)
            if (const auto* action = dynamic_cast<const CameraActionInterface*>(list.GetAction(i)))
                types.push_back(action->GetInterfaceTypeText());
        return types;
    }
    CameraActionInterface* Add(CameraActionList& list, InterfaceType type)
    {
        // CreateAction returns an id, not a pointer. The static cast holds because the kind asked
        // for is Interface. The list keeps the action, and callers must not delete it.
        auto* action = static_cast<CameraActionInterface*>(
            list.FindActionFromId(list.CreateAction(CameraActionKind::Interface, status)));
        action->SetInterfaceType(type);
        return action;
    }

    ModelUnit unit;
    int32_t status = 0;
};

TEST_F(InterfaceActions, TheHeaderNamesTheType)
{
    // A type is a number and a mask, and a hex digit with a zero mask prints as x: 0x1234 with
    // 0xFFF0 gives "123x". "Digital" needs both parts to be zero; a zero number with a full mask
    // is "0000", and a nonzero number with no mask is "xxxx".
    const struct
    {
        InterfaceType type;
        const char* text;
    } rows[] = {{{0, 0}, "Digital"},
                {{0x1234, 0xFFFF}, "1234"},
                {{0x1234, 0}, "xxxx"},
                {{0x1234, 0xFFF0}, "123x"},
                {{0, 0xFFFF}, "0000"}};
    for (const auto& row : rows) {
        CameraActionInterface action(&unit, status);
        action.SetInterfaceType(row.type);
        EXPECT_EQ(Printed([&](FILE* f) { action.Print(f, 0); }),
                  "Action (Interface, " + std::string(row.text) + ") {\n}\n");
    }
}

TEST_F(InterfaceActions, AppliesItsSettingsOnlyToAMatchingBoard)
{
    CameraActionInterface action(&unit, status);
    action.AddSetting(kAttrFrameTimeout, 1234, status);
    ASSERT_EQ(action.GetNumKeys(), 1u);
    EXPECT_EQ(action.GetKey(0), static_cast<uint32_t>(kAttrFrameTimeout));

    // The model board is a 0x9560.
    action.SetInterfaceType({0x8356, 0xFFFF});
    // A board of another type is no error: the status stays 0 and the attribute is not written.
    action.Initialize(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(unit.Word(kAttrFrameTimeout), 0u);
    // Masked with 0xFF0F, the board's 0x9560 and the action's type both give 0x9500, so they
    // match. A mask of 0 compares no digit at all and matches whatever the number is.
    for (const InterfaceType type : {InterfaceType{0x9560, 0xFF0F}, InterfaceType{0x1234, 0}}) {
        // A unit of its own for each pass, so that 1234 cannot be left over from the pass before.
        // The copy is bound to it and is destroyed first.
        ModelUnit fresh;
        std::unique_ptr<CameraAction> copy(action.Clone(&fresh, status));
        static_cast<CameraActionInterface&>(*copy).SetInterfaceType(type);
        copy->Initialize(status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(fresh.Word(kAttrFrameTimeout), 1234u);
    }

    // With no board to compare against, the action reports an error instead of treating the case
    // as a mismatch.
    unit.boardMap.Clear();
    action.Initialize(status);
    EXPECT_EQ(status, kErrAttributeNotSupported);
}

TEST_F(InterfaceActions, ActionsAreMadeByKind)
{
    CameraActionList list(&unit, "Fast", status);
    std::vector<uint32_t> ids;
    // Kinds run from 0 to kCount - 1, and the printed blocks below show their order: Clock,
    // Interface, PG, Serial.
    for (uint32_t kind = 0; kind < CameraActionKind::kCount; ++kind)
        ids.push_back(list.CreateAction(kind, status));
    ASSERT_EQ(status, 0);
    ASSERT_EQ(list.GetNumActions(), 4u);
    EXPECT_EQ(Printed([&](FILE* f) {
                  for (uint32_t i = 0; i < 4; ++i)
                      list.GetAction(i)->Print(f, 0);
              }),
              "Action (Clock) {\n   Frequency (0.000000)\n}\n"
              "Action (Interface, Digital) {\n}\n"
              "Action (PG) {\n   Line (0) {\n   }\n}\n"
              "Action (Serial) {\n}\n");
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list.GetAction(i)->GetId(), ids[i]);
        EXPECT_EQ(list.GetAction(i)->m_owner, &list);
    }
    // Ids grow in the order of creation.
    EXPECT_LT(ids[0], ids[1]);
    // An unknown kind returns 0, adds nothing to the list and sets the status.
    EXPECT_EQ(list.CreateAction(4, status), 0u);
    EXPECT_EQ(status, kErrUnknown);
    EXPECT_EQ(list.GetNumActions(), 4u);
}

TEST_F(InterfaceActions, AGenericActionBecomesOnePerSectionAndLikeTypesMerge)
{
    InterfaceInfo first({0x8356, 0xFFFF});
    first.SetValue<uint32_t>(kAttrBitDepth, 10, status);
    InterfaceInfo second({0x9560, 0xFF0F});
    // The array only borrows the two sections, which have to outlive the cleanup call.
    const InterfaceInfo* infos[] = {&first, &second};

    CameraActionList list(&unit, "Defaults", status);
    // The type {0, 0} stands for every interface. The list now starts with this action, followed
    // by a PG action and one made for 95x0.
    CameraActionInterface* generic = Add(list, {0, 0});
    generic->AddSetting(kAttrFrameTimeout, 500, status);
    list.CreateAction(CameraActionKind::PG, status);
    CameraActionInterface* own = Add(list, {0x9560, 0xFF0F});
    own->AddSetting(kAttrFrameTimeout, 700, status);
    own->AddSetting(kAttrScanType, 1, status);
    // Taps and no bit depth of its own: it takes the section's.
    own->AddOldStyleTapPosition(0, TapPosition::Normal);
    // The generic action is expanded into one for 8356 and one for 95x0. The second meets the
    // existing 95x0 action and is merged with it, so two interface actions remain, behind the PG
    // action.
    list.CleanupInterfaceActions(infos, 2, status);
    ASSERT_EQ(status, 0);

    EXPECT_EQ(Types(list), (std::vector<std::string>{"95x0", "8356"}));
    const auto* merged = dynamic_cast<const CameraActionInterface*>(list.GetAction(1));
    ASSERT_NE(merged, nullptr);
    int32_t own32 = 0;
    // Both actions set the timeout. The value of the action made for this type, 700, wins over the
    // generic 500.
    EXPECT_EQ(merged->GetInfo().GetValue<uint32_t>(kAttrFrameTimeout, own32), 700u);
    EXPECT_EQ(merged->GetInfo().GetValue<uint32_t>(kAttrScanType, own32), 1u);
    const auto* expanded = dynamic_cast<const CameraActionInterface*>(list.GetAction(2));
    ASSERT_NE(expanded, nullptr);
    EXPECT_EQ(expanded->GetInfo().GetValue<uint32_t>(kAttrFrameTimeout, own32), 500u);
    // The expanded action has no taps, so the section's bit depth of 10 is not copied into it.
    EXPECT_FALSE(expanded->GetInfo().Holds<uint32_t>(kAttrBitDepth));
    EXPECT_EQ(own32, 0);
}

TEST_F(InterfaceActions, An8348ActionWithTapsTakesItsSectionsBitDepth)
{
    InterfaceInfo section({0x8348, 0xFFFF});
    section.SetValue<uint32_t>(kAttrBitDepth, 12, status);
    const InterfaceInfo* infos[] = {&section};
    CameraActionList list(&unit, "Defaults", status);
    CameraActionInterface* withTaps = Add(list, {0x8348, 0xFFFF});
    withTaps->AddOldStyleTapPosition(0, TapPosition::Normal);
    // A second list with the same taps but a bit depth of its own, to show that the section's 12
    // only fills a gap: 8 stays 8.
    CameraActionList keeps(&unit, "Keeps", status);
    CameraActionInterface* ownDepth = Add(keeps, {0x8348, 0xFFFF});
    ownDepth->AddOldStyleTapPosition(0, TapPosition::Normal);
    ownDepth->AddSetting(kAttrBitDepth, 8, status);
    // Both lists are cleaned up against the same section, so the difference in the results comes
    // from the actions alone.
    list.CleanupInterfaceActions(infos, 1, status);
    keeps.CleanupInterfaceActions(infos, 1, status);
    int32_t own = 0;
    EXPECT_EQ(withTaps->GetInfo().GetValue<uint32_t>(kAttrBitDepth, own), 12u);
    EXPECT_EQ(ownDepth->GetInfo().GetValue<uint32_t>(kAttrBitDepth, own), 8u);
    EXPECT_EQ(own, 0);
}

TEST_F(InterfaceActions, BuildingServesAMissingTypeOnlyOnce)
{
    CameraActionList list(&unit, "Defaults", status);
    const std::vector<AttributeKey> keys;
    // Asked while the list is still empty: there is nothing that could stand in the way of
    // building.
    EXPECT_TRUE(list.CanInterfaceSupportBeBuilt({0x8356, 0xFFFF}, {0x8348, 0xFFFF}, keys));
    Add(list, {0x8348, 0xFFFF});
    list.BuildInterface({0x8356, 0xFFFF}, {0x8348, 0xFFFF}, keys, status);
    // The 8348 action was already there. Building adds neither a second one nor one for 8356.
    EXPECT_EQ(Types(list), std::vector<std::string>{"8348"});
    // Neither type: nothing to convert.
    EXPECT_TRUE(list.CanInterfaceSupportBeBuilt({0x1111, 0xFFFF}, {0x2222, 0xFFFF}, keys));
}

TEST_F(InterfaceActions, AListValuedAttributeCleansUpItsValuesToo)
{
    InterfaceInfo section({0x9560, 0xFF0F});
    const InterfaceInfo* infos[] = {&section};
    CameraAttributeString mode(&unit, "Mode", status);
    mode.CreateValue("High", status);
    // The value "High" is an action list of its own beside the attribute's, and each gets a
    // generic action.
    Add(*mode.GetValue(0), {0, 0});
    Add(mode, {0, 0});
    // One call on the attribute has to reach both lists. With a single section, each generic
    // action becomes exactly one action, for 95x0.
    mode.CleanupInterfaceActions(infos, 1, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Types(mode), std::vector<std::string>{"95x0"});
    EXPECT_EQ(Types(*mode.GetValue(0)), std::vector<std::string>{"95x0"});
}

} // namespace
} // namespace cammodel
