// The exports on the model board with the board fixture's stand-ins, plus the buffer manager, the list container and
// the thread pool, and a few unit attributes of each value type for the attribute exports.
#pragma once

#include "tests/vexa/board/BoardFixture.h"

#include "vexa/source/User/Attributes/AcqUnitAttribute.h"
#include "vexa/source/User/Attributes/Policies/SimpleManagers.h"

#include "vexa/vexa.h"

#include <cstdint>

namespace apitest {

using boardtest::kHeight;
using boardtest::kImage;
using boardtest::kSerial;
using boardtest::kWidth;

/// Unit attributes beyond the fixture's table: a text, a double and a rectangle, each stored as written.
inline constexpr uint32_t kTextAttribute = kAttrCameraManufacturer;
inline constexpr uint32_t kDoubleAttribute = kAttrExposure;
inline constexpr uint32_t kRectAttribute = kAttrUserRect;

/// A unit attribute that stores what is written, every value valid, readable and writable in every state.
template <typename T>
Attribute* Stored(const T& value)
{
    using Manager = AttributeManagers::Simple<T, AttributeValidators::True<T>>;
    return AcqUnitAttribute<T, Manager>::Create(Manager{value, {}}, 0xFFFFFFFF, 0xFFFFFFFF);
}

class ExportTest : public boardtest::BoardTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// Opens unit 0 by board index and one session on it; the test fails when either refuses.
    void OpenSession();

    uint32_t interfaceId = 0;
    uint32_t sessionId = 0;
};

} // namespace apitest
