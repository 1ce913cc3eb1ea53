// The action that sends one command over the unit's serial link when the board is configured, compares the answer
// with the expected one, and waits afterwards. Held by a numeric attribute, the command and the response can carry
// that attribute's current value.
#pragma once

#include "vexa/source/User/CameraAttributes/CameraAction.h"

#include "vexa/shared/KPString.h"

#include <cstdint>
#include <cstdio>
#include <string>

class CameraActionSerial final : public CameraAction
{
public:
    /// The serial write and read limit the action uses unless the camera file gives one.
    static constexpr uint32_t kDefaultTimeout = 2000;
    /// The checksum kind that appends the 16-bit check value, high byte first.
    static constexpr uint32_t kChecksumAppended = 1;

    explicit CameraActionSerial(AcqUnitAttributeOwner* unit) : CameraAction(unit) {}

    CameraAction* Clone(AcqUnitAttributeOwner* unit, int32_t& status) const override;
    void Print(FILE* file, uint32_t level) const override;
    /// The exchange; a wrong answer gives 0xBFF6003B and leaves its account with the unit.
    void ConfigureBoard(int32_t& status) override;

    /// Keeps the text as written and its bytes with the escapes decoded.
    void SetCommand(const char* text, uint32_t length, int32_t& status);
    void SetResponse(const char* text, uint32_t length, int32_t& status);
    const char* GetCommand() const { return TextOf(m_commandText); }
    const char* GetResponse() const { return TextOf(m_responseText); }
    uint32_t GetCommandLength() const { return m_commandText.length(); }
    uint32_t GetResponseLength() const { return m_responseText.length(); }
    /// The decoded bytes.
    const std::string& GetCommandBytes() const { return m_command; }
    const std::string& GetResponseBytes() const { return m_response; }

    void SetTimeout(uint32_t timeout);
    uint32_t GetTimeout() const { return m_timeout; }
    void SetDelay(uint32_t delay);
    void ClearDelay();
    uint32_t GetDelay() const { return m_delay; }
    void SetChecksum(uint32_t kind);
    uint32_t GetChecksum() const { return m_checksum; }

private:
    static void SetText(const char* text, uint32_t length, KPString& written, std::string& bytes, bool& isSet,
                        int32_t& status);
    /// The bytes with the owning numeric attribute's value put in; 0xBFF60018 for a format that is not allowed.
    bool InsertValue(const std::string& bytes, std::string& out, int32_t& status) const;
    void ReportMismatch(const std::string& sent, const std::string& expected, const std::string& actual,
                        int32_t& status) const;

    KPString m_commandText;
    KPString m_responseText;
    std::string m_command;
    std::string m_response;
    uint32_t m_timeout = kDefaultTimeout;
    uint32_t m_delay = 0;
    uint32_t m_checksum = 0;
    bool m_commandSet = false;
    bool m_responseSet = false;
    bool m_timeoutSet = false;
    bool m_delaySet = false;
    bool m_checksumSet = false;
};
