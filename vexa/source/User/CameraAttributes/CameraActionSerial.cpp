#include "vexa/source/User/CameraAttributes/CameraActionSerial.h"

#include "vexa/source/User/Board/VEXAAcqUnit.h"
#include "vexa/source/User/CameraAttributes/CameraAttributeNumeric.h"
#include "vexa/source/User/CameraAttributes/CameraUnitAccess.h"
#include "vexa/source/User/CameraAttributes/SerialCommand.h"
#include "vexa/source/User/CameraFile/CameraFileText.h"

#include "vexa/VexaAttributes.h"

#include "platform/ksl/Thread.h"

#include <cstring>
#include <memory>
#include <new>

CameraAction* CameraActionSerial::Clone(AcqUnitAttributeOwner* unit, int32_t& status) const
{
    if (vexa::Failed(status))
        return nullptr;
    std::unique_ptr<CameraActionSerial> copy(new (std::nothrow) CameraActionSerial(unit));
    if (copy == nullptr)
        return vexa::SetError(status, kErrOutOfMemory), nullptr;
    try {
        copy->m_command = m_command;
        copy->m_response = m_response;
    } catch (const std::bad_alloc&) {
        return vexa::SetError(status, kErrOutOfMemory), nullptr;
    }
    copy->m_commandText = m_commandText;
    copy->m_responseText = m_responseText;
    if (copy->m_commandText.failed() || copy->m_responseText.failed())
        return vexa::SetError(status, kErrOutOfMemory), nullptr;
    copy->m_timeout = m_timeout;
    copy->m_delay = m_delay;
    copy->m_checksum = m_checksum;
    copy->m_commandSet = m_commandSet;
    copy->m_responseSet = m_responseSet;
    copy->m_timeoutSet = m_timeoutSet;
    copy->m_delaySet = m_delaySet;
    copy->m_checksumSet = m_checksumSet;
    return copy.release();
}

void CameraActionSerial::SetText(const char* text, uint32_t length, KPString& written, std::string& bytes, bool& isSet,
                                 int32_t& status)
{
    // Text and bytes change together: whatever fails, the old bytes are not kept beside a new text.
    bytes.clear();
    isSet = true;
    KPString next;
    next.assign(text != nullptr ? text : "", length);
    if (next.failed())
        return vexa::SetError(status, kErrOutOfMemory);
    written = next;
    if (written.failed())
        return vexa::SetError(status, kErrOutOfMemory);
    try {
        bytes = SerialCommand::DecodeEscapes(std::string_view(TextOf(written), written.length()));
    } catch (const std::bad_alloc&) {
        vexa::SetError(status, kErrOutOfMemory);
    }
}

void CameraActionSerial::SetCommand(const char* text, uint32_t length, int32_t& status)
{
    SetText(text, length, m_commandText, m_command, m_commandSet, status);
}

void CameraActionSerial::SetResponse(const char* text, uint32_t length, int32_t& status)
{
    SetText(text, length, m_responseText, m_response, m_responseSet, status);
}

void CameraActionSerial::SetTimeout(uint32_t timeout)
{
    m_timeout = timeout;
    m_timeoutSet = true;
}

void CameraActionSerial::SetDelay(uint32_t delay)
{
    m_delay = delay;
    m_delaySet = true;
}

void CameraActionSerial::ClearDelay()
{
    m_delay = 0;
    m_delaySet = false;
}

void CameraActionSerial::SetChecksum(uint32_t kind)
{
    m_checksum = kind;
    m_checksumSet = true;
}

void CameraActionSerial::Print(FILE* file, uint32_t level) const
{
    PrintIndent(file, level);
    std::fprintf(file, "Action (Serial) {\n");
    if (m_commandSet) {
        PrintIndent(file, level + 1);
        PrintTextStatement(file, "Command", GetCommand());
        std::fprintf(file, "\n");
    }
    if (m_responseSet) {
        PrintIndent(file, level + 1);
        PrintTextStatement(file, "Response", GetResponse());
        std::fprintf(file, "\n");
    }
    if (m_timeoutSet) {
        PrintIndent(file, level + 1);
        std::fprintf(file, "Timeout (%ld)\n", static_cast<long>(static_cast<int32_t>(m_timeout)));
    }
    if (m_delaySet) {
        PrintIndent(file, level + 1);
        std::fprintf(file, "Delay (%ld)\n", static_cast<long>(static_cast<int32_t>(m_delay)));
    }
    if (m_checksumSet) {
        PrintIndent(file, level + 1);
        std::fprintf(file, "Checksum (%d)\n", static_cast<int>(m_checksum));
    }
    PrintIndent(file, level);
    std::fprintf(file, "}\n");
}

bool CameraActionSerial::InsertValue(const std::string& bytes, std::string& out, int32_t& status) const
{
    const auto* owner = dynamic_cast<const CameraAttributeNumeric*>(m_owner);
    if (owner == nullptr || bytes.find('%') == std::string::npos) {
        out = bytes;
        return true;
    }
    // The bytes come from a camera file or a remote caller, so the value is put in by our own rules, never by handing
    // them to a formatter.
    std::optional<std::string> formatted =
        SerialCommand::InsertValue(bytes, static_cast<uint32_t>(owner->GetCurrent()));
    if (!formatted) {
        vexa::SetError(status, kErrFileFormat);
        return false;
    }
    out = std::move(*formatted);
    return true;
}

void CameraActionSerial::ReportMismatch(const std::string& sent, const std::string& expected, const std::string& actual,
                                        int32_t& status) const
{
    VEXAAcqUnit* unit = AsAcqUnit(m_unit);
    const std::string report = "Command Sent: " + SerialCommand::Readable(sent) + "\n" +
                               "Expected Response: " + SerialCommand::Readable(expected) + "\n" +
                               "Actual Response: " + SerialCommand::Readable(actual);
    int32_t own = 0;
    if (unit != nullptr)
        unit->SetSerialErrorMessage(KPString(report.c_str()), own);
    vexa::SetError(status, kErrSerialResponse);
}

void CameraActionSerial::ConfigureBoard(int32_t& status)
{
    if (vexa::Failed(status))
        return;
    if (GetCameraTarget<uint32_t>(UnitAttributes(m_unit), kAttrSerialDisabled, status) != 0 || vexa::Failed(status))
        return;
    VEXAAcqUnit* unit = AsAcqUnit(m_unit);
    if (unit == nullptr)
        return vexa::SetError(status, kErrNoSerialPort);

    std::string command;
    std::string response;
    try {
        if (!InsertValue(m_command, command, status) || !InsertValue(m_response, response, status))
            return;
        if (m_checksum == kChecksumAppended) {
            const uint16_t check = SerialCommand::Checksum(command);
            command += static_cast<char>(check >> 8);
            command += static_cast<char>(check & 0xFF);
        }
    } catch (const std::bad_alloc&) {
        return vexa::SetError(status, kErrOutOfMemory);
    }

    unit->SerialFlush(status);
    auto sent = static_cast<uint32_t>(command.size());
    unit->SerialWrite(command.data(), sent, m_timeout, status);
    if (vexa::Failed(status))
        return;

    if (!response.empty()) {
        std::string answer;
        try {
            answer.assign(response.size(), '\0');
        } catch (const std::bad_alloc&) {
            return vexa::SetError(status, kErrOutOfMemory);
        }
        const KPString terminator = GetCameraTarget<KPString>(UnitAttributes(m_unit), kAttrSerialTermChars, status);
        auto count = static_cast<uint32_t>(answer.size());
        unit->SerialRead(answer.data(), count, m_timeout, !terminator.empty(), status);
        if (!vexa::Failed(status)) {
            answer.resize(std::min<size_t>(count, answer.size()));
            if (answer != response)
                ReportMismatch(command, response, answer, status);
        }
    }
    if (m_delay != 0)
        tThreadUtility::sleep(m_delay);
}
