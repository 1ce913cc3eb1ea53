// A serial port of a project in the store: a serial line with a modem on it, its command strings and settings.
#pragma once

#include "qv/rovova/plugin/tqs/model/Object.h"

namespace qv::tagger::config::tqs {

/// The nineteen main settings of a port, one field per store property 0x06 to 0x18. The defaults are modem commands:
/// echo and automatic answering off, answering on the first ring, extended result codes before tone dialling, the
/// escape to command mode and the hang-up.
struct SerialPortSettings
{
    uint32_t number06 = 0;
    bxl::WideString modemInit = u"ATES0=0\r";
    bxl::WideString modemAnswerInit = u"ATES0=1\r";
    bxl::WideString dialPrefix = u"ATX4MVEDT";
    uint32_t number0A = 3;
    uint32_t number0B = 1000;
    uint32_t number0C = 60;
    uint32_t number0D = 2;
    bool flag0E = false;
    uint32_t number0F = 1000;
    bxl::WideString escapeSequence = u"+++";
    bxl::WideString hangUpCommand = u"ATH\r";
    uint32_t number12 = 100;
    bool flag13 = false;
    uint32_t number14 = 0;
    uint32_t number15 = 1;
    bxl::WideString string16 = u"SerialPorts";
    bool flag17 = true;
    uint32_t number18 = 2;
};

/// A number of the port with a tag that reading always sets to 1.
struct SerialPortNumber
{
    uint32_t tag = 1;
    uint32_t value = 0;
};

class SerialPort : public Object
{
public:
    explicit SerialPort(ItqsObject* object) : Object(object) {}
    explicit SerialPort(const ItqsObjectPtr& object) : Object(object) {}
    explicit SerialPort(Configuration& configuration);
    SerialPort(const SerialPort& other) = default;
    explicit SerialPort(const Object& object) : Object(object) {}
    SerialPort& operator=(const SerialPort& other) = default;

    /// Reads every setting in property order; a failed read raises and gives no record.
    SerialPortSettings getSettings() const;
    /// One store write per setting, in property order.
    void setSettings(const SerialPortSettings& settings);
    SerialPortNumber getNumber19() const;
    /// Writes the value; the tag is not stored.
    void setNumber19(const SerialPortNumber& number);
    bxl::WideString getString1A() const;
    void setString1A(const bxl::WideString& text);

    static void copy(const SerialPort& source, Configuration& configuration, SerialPort& destination);
};

} // namespace qv::tagger::config::tqs
