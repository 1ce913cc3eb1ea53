/*
 * Reads and writes the properties of two kinds of store object, the item class and the named class
 * value, under fixed property ids. Neither class keeps a field of its own, so a getter asks the
 * store object and a setter writes straight to it. Nothing here commits, so changes stay pending
 * until the configuration's commit. The static copies fill an existing destination by passing each
 * value through the getter and setter pair.
 */
#include "qv/rovova/plugin/tqs/model/Class.h"

#include "qv/rovova/config/tqs/PropertyAccess.h"
#include "qv/rovova/plugin/tqs/model/ClassIds.h"
#include "qv/rovova/plugin/tqs/model/DirectAccess.h"

namespace qv::tagger::config::tqs {

namespace {

constexpr const char* kClassSource = "qv/rovova/config/tqs/Class";
constexpr const char* kConfigurationSource = "qv/rovova/config/tqs/ClassConfiguration";

namespace property {
constexpr uint32_t kString06 = 0xB8C00006;
constexpr uint32_t kStringList07 = 0xE2C08007;
constexpr uint32_t kString08 = 0xB8C00008;
constexpr uint32_t kNumber09 = 0x58C00009;
constexpr uint32_t kString0A = 0xB8C0000A;

// Ids count only within one store class: kName repeats the number of kString06, yet the two are
// used on different classes and never meet on one object.
constexpr uint32_t kName = 0xB8C00006;
constexpr uint32_t kValue = 0xE2C00007;
} // namespace property

} // namespace

Class::Class(Configuration& configuration) : Object(configuration, TgrClassID) {}

bxl::WideString Class::getString06() const
{
    return GetString(getInterface(), property::kString06);
}

void Class::setString06(const bxl::WideString& text)
{
    // `__LINE__` expands here, so a failure names this accessor; moving it into a shared helper
    // would give every failure the helper's line.
    direct::SetString(*this, property::kString06, text, {kClassSource, __LINE__});
}

std::vector<bxl::WideString> Class::getStringList07() const
{
    std::vector<bxl::WideString> texts;
    GetStringArray(getInterface(), property::kStringList07, texts);
    return texts;
}

void Class::setStringList07(const std::vector<bxl::WideString>& texts)
{
    // The list accessors pass no Site, unlike the direct:: ones, so this file and line are not
    // handed on for a failure.
    SetStringArray(getInterface(), property::kStringList07, texts);
}

bxl::WideString Class::getString08() const
{
    return GetString(getInterface(), property::kString08);
}

void Class::setString08(const bxl::WideString& text)
{
    direct::SetString(*this, property::kString08, text, {kClassSource, __LINE__});
}

uint32_t Class::getNumber09() const
{
    return direct::GetU32(*this, property::kNumber09, {kClassSource, __LINE__});
}

void Class::setNumber09(uint32_t value)
{
    direct::SetU32(*this, property::kNumber09, value, {kClassSource, __LINE__});
}

bxl::WideString Class::getString0A() const
{
    return GetString(getInterface(), property::kString0A);
}

void Class::setString0A(const bxl::WideString& text)
{
    direct::SetString(*this, property::kString0A, text, {kClassSource, __LINE__});
}

void Class::copy(const Class& source, Configuration& configuration, Class& destination)
{
    // The configuration serves only this id step; the values below go from one object to the other
    // without it. A failure part way raises and leaves the values already written in the
    // destination.
    readID(source, configuration, destination);
    destination.setString06(source.getString06());
    destination.setStringList07(source.getStringList07());
    destination.setString08(source.getString08());
    destination.setNumber09(source.getNumber09());
    destination.setString0A(source.getString0A());
}

ClassConfiguration::ClassConfiguration(Configuration& configuration) : Object(configuration, TgrClassConfigurationID) {}

bxl::WideString ClassConfiguration::getName() const
{
    return GetString(getInterface(), property::kName);
}

void ClassConfiguration::setName(const bxl::WideString& name)
{
    direct::SetString(*this, property::kName, name, {kConfigurationSource, __LINE__});
}

VarData ClassConfiguration::getValue() const
{
    return GetVarData(getInterface(), property::kValue);
}

void ClassConfiguration::setValue(const VarData& value)
{
    SetVarData(getInterface(), property::kValue, value);
}

void ClassConfiguration::copy(const ClassConfiguration& source, Configuration& configuration,
                              ClassConfiguration& destination)
{
    readID(source, configuration, destination);
    destination.setName(source.getName());
    destination.setValue(source.getValue());
}

} // namespace qv::tagger::config::tqs
