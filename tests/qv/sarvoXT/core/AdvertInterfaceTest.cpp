// A service's announcement through an advertising service found by name.
#include "qv/sarvoXT/qvsxtcor/AdvertInterface.h"
#include "qv/sarvoXT/Status.h"

#include "platform/os/SymbolTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qv::sarvoXT;
using namespace qv::sarvoXT::XTCore;

class Advertisement : public IUnknown
{
public:
    int32_t QueryInterface(const qv::bxl::Guid&, void**) override { return status::k_NoInterface; }
    uint32_t AddRef() override { return ++count; }
    uint32_t Release() override { return --count; }
    uint32_t count = 1;
};

Advertisement s_ad;
int32_t s_result = 0;
struct Call
{
    std::u16string name, type, vendor, version;
    uint8_t reserved[8];
    uint32_t kind, port;
    ISarvoPublisher* publisher;
} s_call;

int32_t Advertise(const char16_t* name, const char16_t* type, const char16_t* vendor, const char16_t* version,
                  const uint8_t* reserved, uint32_t kind, uint32_t port, ISarvoPublisher* publisher,
                  IUnknown** advertisement)
{
    s_call = {name, type, vendor, version, {}, kind, port, publisher};
    std::copy(reserved, reserved + 8, s_call.reserved);
    if (s_result >= 0)
        *advertisement = &s_ad;
    return s_result;
}

TEST(AdvertInterface, OffersOnlyItsTwoInterfacesAndCountsTheirReferences)
{
    AdvertInterface advert(59110);
    void* object = &advert;
    EXPECT_EQ(advert.QueryInterface(IID_ISARVOPUBLISHER, &object), 0);
    EXPECT_EQ(object, static_cast<void*>(advert.publisher()));
    EXPECT_EQ(advert.AddRef(), 3u);
    EXPECT_EQ(advert.QueryInterface(qv::bxl::Guid(u"{6ED1A083-1641-495B-93D4-BD61CB100702}"), &object),
              status::k_NoInterface);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(advert.Release(), 2u);
    EXPECT_EQ(advert.Release(), 1u);

    ISarvoSocketReceiver* receiver = reinterpret_cast<ISarvoSocketReceiver*>(&advert);
    EXPECT_EQ(advert.Subscribe(nullptr, receiver), 0);
    EXPECT_EQ(receiver, reinterpret_cast<ISarvoSocketReceiver*>(&advert));
    EXPECT_EQ(advert.OnConnectionChange(nullptr), 0);
}

TEST(AdvertInterface, RegistersWithTheAdvertisingServiceAndReleasesItsAdvertisementOnce)
{
    os::SymbolRegistration registration(k_AdvertiseNonSarvoServiceSymbol, os::SymbolAddress(&Advertise));
    AdvertInterface advert(59110);
    qv::bxl::StatusChain status;
    advert.registerServiceWithQJAds(59111, u"Alpha", u"Beta", u"Maker", u"1.0", status);
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(s_call.name, u"Alpha");
    EXPECT_EQ(s_call.version, u"1.0");
    EXPECT_EQ(s_call.kind, 2u);
    EXPECT_EQ(s_call.port, 59111u);
    EXPECT_EQ(s_call.publisher, advert.publisher());
    EXPECT_EQ(std::count(s_call.reserved, s_call.reserved + 8, 0), 8);
    EXPECT_TRUE(advert.advertised());

    advert.unregisterServiceWithQJAds();
    advert.unregisterServiceWithQJAds();
    EXPECT_EQ(s_ad.count, 0u);
    EXPECT_FALSE(advert.advertised());
}

TEST(AdvertInterface, AFailedAnnouncementLeavesItsCodeAndNothingToRelease)
{
    os::SymbolRegistration registration(k_AdvertiseNonSarvoServiceSymbol, os::SymbolAddress(&Advertise));
    s_result = int32_t(0x80070005);
    s_ad.count = 1;
    AdvertInterface advert(59110);
    qv::bxl::StatusChain status;
    advert.registerServiceWithQJAds(59110, u"Alpha", u"Beta", u"Maker", u"1.0", status);
    EXPECT_EQ(status.code(), int32_t(0x80070005));
    EXPECT_FALSE(advert.advertised());
    advert.unregisterServiceWithQJAds();
    EXPECT_EQ(s_ad.count, 1u);
    s_result = 0;
}

TEST(AdvertInterface, WithoutAnAdvertisingServiceTheRegistrationFails)
{
    AdvertInterface advert(59110);
    qv::bxl::StatusChain status;
    advert.registerServiceWithQJAds(59110, u"Alpha", u"Beta", u"Maker", u"1.0", status);
    EXPECT_EQ(status.code(), status::k_GenericFailure);
    EXPECT_FALSE(advert.advertised());
}

} // namespace
