#include "qv/rovova/plugin/tqs/model/SerialPort.h"

#include "qv/rovova/config/tqs/PropertyAccess.h"
#include "qv/rovova/plugin/tqs/model/ClassIds.h"
#include "qv/rovova/plugin/tqs/model/DirectAccess.h"

#include <variant>

namespace qv::tagger::config::tqs {

namespace {

constexpr const char* kSource = "qv/rovova/config/tqs/SerialPort";

namespace property {
constexpr uint32_t kNumber19 = 0x58C00019;
constexpr uint32_t kString1A = 0xB8C0001A;
} // namespace property

/// One setting: its store property and its field; the field's type gives the kind of store value.
struct Setting
{
    uint32_t property;
    std::variant<uint32_t SerialPortSettings::*, bxl::WideString SerialPortSettings::*, bool SerialPortSettings::*>
        field;
};

// In property order, which is the order of reading and writing.
const Setting kSettings[] = {
    {0x58C00006, &SerialPortSettings::number06},        {0xB8C00007, &SerialPortSettings::modemInit},
    {0xB8C00008, &SerialPortSettings::modemAnswerInit}, {0xB8C00009, &SerialPortSettings::dialPrefix},
    {0x58C0000A, &SerialPortSettings::number0A},        {0x58C0000B, &SerialPortSettings::number0B},
    {0x58C0000C, &SerialPortSettings::number0C},        {0x58C0000D, &SerialPortSettings::number0D},
    {0x5AC0000E, &SerialPortSettings::flag0E},          {0x58C0000F, &SerialPortSettings::number0F},
    {0xB8C00010, &SerialPortSettings::escapeSequence},  {0xB8C00011, &SerialPortSettings::hangUpCommand},
    {0x58C00012, &SerialPortSettings::number12},        {0x5AC00013, &SerialPortSettings::flag13},
    {0x58C00014, &SerialPortSettings::number14},        {0x58C00015, &SerialPortSettings::number15},
    {0xB8C00016, &SerialPortSettings::string16},        {0x5AC00017, &SerialPortSettings::flag17},
    {0x58C00018, &SerialPortSettings::number18},
};

template <typename... F>
struct Overloaded : F...
{
    using F::operator()...;
};
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

} // namespace

SerialPort::SerialPort(Configuration& configuration) : Object(configuration, TgrSerialPortID) {}

SerialPortSettings SerialPort::getSettings() const
{
    SerialPortSettings settings;
    for (const Setting& setting : kSettings) {
        std::visit(Overloaded{
                       [&](uint32_t SerialPortSettings::*field) {
                           settings.*field = direct::GetU32(*this, setting.property, {kSource, __LINE__});
                       },
                       [&](bxl::WideString SerialPortSettings::*field) {
                           settings.*field = GetString(getInterface(), setting.property);
                       },
                       [&](bool SerialPortSettings::*field) {
                           settings.*field = GetBoolean(getInterface(), setting.property);
                       },
                   },
                   setting.field);
    }
    return settings;
}

void SerialPort::setSettings(const SerialPortSettings& settings)
{
    for (const Setting& setting : kSettings) {
        std::visit(
            Overloaded{
                [&](uint32_t SerialPortSettings::*field) {
                    direct::SetU32(*this, setting.property, settings.*field, {kSource, __LINE__});
                },
                [&](bxl::WideString SerialPortSettings::*field) {
                    direct::SetString(*this, setting.property, settings.*field, {kSource, __LINE__});
                },
                [&](bool SerialPortSettings::*field) { SetBoolean(getInterface(), setting.property, settings.*field); },
            },
            setting.field);
    }
}

SerialPortNumber SerialPort::getNumber19() const
{
    return {1, direct::GetU32(*this, property::kNumber19, {kSource, __LINE__})};
}

void SerialPort::setNumber19(const SerialPortNumber& number)
{
    direct::SetU32(*this, property::kNumber19, number.value, {kSource, __LINE__});
}

bxl::WideString SerialPort::getString1A() const
{
    return GetString(getInterface(), property::kString1A);
}

void SerialPort::setString1A(const bxl::WideString& text)
{
    direct::SetString(*this, property::kString1A, text, {kSource, __LINE__});
}

void SerialPort::copy(const SerialPort& source, Configuration& configuration, SerialPort& destination)
{
    readID(source, configuration, destination);
    destination.setNumber19(source.getNumber19());
    destination.setSettings(source.getSettings());
    destination.setString1A(source.getString1A());
}

} // namespace qv::tagger::config::tqs
