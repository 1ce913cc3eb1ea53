/*
 * Supplies the attribute tables of a test unit and its board, typed reads of what was stored in
 * them, and a way to capture printed text. Each table function fills a static vector on its first
 * call, beginning with the rows that CatchAlls gives for the invalid ids of five value types. The
 * ModelUnit constructor builds one map from each table, after which Word reads the unit's map and
 * Number the board's. Printed stands apart from the maps and needs no unit.
 */
#include "tests/vexa/cameramodel/ModelUnit.h"

#include "vexa/source/User/Attributes/AcqUnitAttribute.h"
#include "vexa/source/User/Attributes/Policies/SimpleManagers.h"

#include "vexa/VexaAttributes.h"

#include <gtest/gtest.h>

#include <vector>

namespace cammodel {

namespace {

// Called without an argument, the value is value-initialized, so a uint32_t attribute starts at 0
// and a string or vector starts empty.
template <typename T>
Attribute* Stored(T value = {})
{
    using Manager = AttributeManagers::Simple<T, AttributeValidators::True<T>>;
    return AcqUnitAttribute<T, Manager>::Create(Manager{value, {}}, 0xFFFFFFFF, 0xFFFFFFFF);
}

template <typename T>
Attribute* Invalid()
{
    return AcqUnitAttribute<T, AttributeManagers::InvalidAttribute<T>>::Create({}, 0xFFFFFFFF, 0xFFFFFFFF);
}

std::vector<DefaultAttributeEntry> CatchAlls()
{
    return {
        {kAttrInvalidU32, Invalid<uint32_t>()},
        {kAttrInvalidDouble, Invalid<double>()},
        {kAttrInvalidString, Invalid<KPString>()},
        {kAttrInvalidVector32, Invalid<AttrVector32>()},
        {kAttrInvalidRect, Invalid<QVVEXAShared::Rect>()},
    };
}

} // namespace

// The lambda runs once, on the first call, so the attributes behind the raw pointers are created
// once and later calls are served from the same rows.
DefaultAttributeTable ModelUnitTable()
{
    static const std::vector<DefaultAttributeEntry> table = [] {
        std::vector<DefaultAttributeEntry> rows = CatchAlls();
        for (uint32_t id : {kAttrPgMode, kAttrPgClockSource, kAttrPgGate, kAttrPgGatePolarity, kAttrCaptureFollowsPg,
                            kAttrPgPulseMode, kAttrPgMinWaveformTicks, kAttrSerialDisabled})
            rows.push_back({id, Stored<uint32_t>()});
        for (uint32_t line = 0; line < 8; ++line) {
            rows.push_back({kAttrPgWaveform0 + line, Stored<AttrVector32>()});
            rows.push_back({kAttrPgInitialState0 + line, Stored<uint32_t>()});
            rows.push_back({kAttrPgIdleState0 + line, Stored<uint32_t>()});
        }
        // This is the one word that starts at 1. The other words start at 0, kAttrSerialDisabled
        // among them, so a new unit has a serial port that is switched on.
        rows.push_back({kAttrSerialPortPresent, Stored<uint32_t>(1)});
        rows.push_back({kAttrSerialTermChars, Stored<KPString>(KPString(""))});
        return rows;
    }();
    return table;
}

DefaultAttributeTable ModelBoardTable()
{
    static const std::vector<DefaultAttributeEntry> table = [] {
        std::vector<DefaultAttributeEntry> rows = CatchAlls();
        rows.push_back({kAttrInternalClockFrequency, Stored<double>()});
        return rows;
    }();
    return table;
}

// One status runs through both builds and is checked once at the end, so a failure in either map
// fails the test that made the unit.
ModelUnit::ModelUnit()
{
    int32_t status = 0;
    map.Build(static_cast<AcqUnitAttributeOwner*>(this), ModelUnitTable(), &DefaultAttributeEntry::zavenna, status);
    boardMap.Build(static_cast<AcqUnitAttributeOwner*>(this), ModelBoardTable(), &DefaultAttributeEntry::zavenna,
                   status);
    EXPECT_EQ(status, 0);
}

// The id must belong to a uint32_t row of the unit's table, because the result of the lookup is
// dereferenced at once.
uint32_t ModelUnit::Word(uint32_t id)
{
    int32_t status = 0;
    const uint32_t value = map.LookupTyped<uint32_t>(id)->Get(status);
    EXPECT_EQ(status, 0);
    return value;
}

// Looks in the board's map, not the unit's. The one double stored there by the table is
// kAttrInternalClockFrequency.
double ModelUnit::Number(uint32_t id)
{
    int32_t status = 0;
    const double value = boardMap.LookupTyped<double>(id)->Get(status);
    EXPECT_EQ(status, 0);
    return value;
}

std::string Printed(const std::function<void(FILE*)>& print)
{
    char* text = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&text, &size);
    print(file);
    // The stream must be closed before text and size are read, since a memory stream brings both
    // up to date only on a flush or close. The buffer was allocated by the stream and is the
    // caller's to free, which happens once the string has its copy.
    std::fclose(file);
    std::string result(text, size);
    std::free(text);
    return result;
}

} // namespace cammodel
