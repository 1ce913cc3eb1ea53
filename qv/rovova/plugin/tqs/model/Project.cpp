#include "qv/rovova/plugin/tqs/model/Project.h"

#include "qv/rovova/config/tqs/GetReferenceArray.h"
#include "qv/rovova/config/tqs/PropertyAccess.h"
#include "qv/rovova/config/tqs/_SetReferenceArray.h"
#include "qv/rovova/plugin/tqs/model/ClassIds.h"
#include "qv/rovova/plugin/tqs/model/CopyEach.h"
#include "qv/rovova/plugin/tqs/model/DirectAccess.h"
#include "qv/rovova/plugin/tqs/model/TripleAccess.h"

namespace qv::tagger::config::tqs {

namespace {

constexpr const char* kSource = "qv/rovova/config/tqs/Project";

namespace property {
constexpr uint32_t kClassConfigurations = 0xEEC00006;
constexpr TripleProperties kTriple{0xB8C00007, 0xB8C00011, 0xB8C00008};
constexpr uint32_t kSerialPorts = 0xEEC00009;
constexpr uint32_t kFlag0A = 0x5AC0000A;
constexpr uint32_t kProcesses = 0xEEC0000B;
constexpr uint32_t kEnabled = 0x5AC0000C;
constexpr uint32_t kName = 0xB8C0000D;
constexpr uint32_t kACL = 0xE2C0000E;
constexpr uint32_t kCredentials0F = 0xE2C0000F;
constexpr uint32_t kString10 = 0xB8C00010;
constexpr uint32_t kCredentials12 = 0xE2C00012;
} // namespace property

} // namespace

Project::Project(Configuration& configuration) : Object(configuration, TgrProjectID) {}

bxl::WideString Project::getName() const
{
    return GetString(getInterface(), property::kName);
}

void Project::setName(const bxl::WideString& name)
{
    direct::SetString(*this, property::kName, name, {kSource, __LINE__});
}

StringTriple Project::getTriple() const
{
    return ReadTriple(*this, property::kTriple);
}

void Project::setTriple(const StringTriple& triple)
{
    WriteTriple(*this, property::kTriple, triple, {kSource, __LINE__});
}

bxl::WideString Project::getString10() const
{
    return GetString(getInterface(), property::kString10);
}

void Project::setString10(const bxl::WideString& text)
{
    direct::SetString(*this, property::kString10, text, {kSource, __LINE__});
}

bool Project::getFlag0A() const
{
    return GetBoolean(getInterface(), property::kFlag0A);
}

void Project::setFlag0A(bool flag)
{
    SetBoolean(getInterface(), property::kFlag0A, flag);
}

bool Project::isEnabled() const
{
    return GetBoolean(getInterface(), property::kEnabled);
}

void Project::setEnabled(bool enabled)
{
    SetBoolean(getInterface(), property::kEnabled, enabled);
}

security::ACL Project::getACL() const
{
    return GetACL(getInterface(), property::kACL);
}

void Project::setACL(const security::ACL& acl)
{
    SetACL(getInterface(), property::kACL, acl);
}

Project::Credentials Project::getCredentials0F(const Credentials& factory) const
{
    return GetCredentials(getInterface(), property::kCredentials0F, factory);
}

void Project::setCredentials0F(const Credentials& credentials)
{
    SetCredentials(getInterface(), property::kCredentials0F, credentials);
}

void Project::copyCredentials0F(const Project& other)
{
    CopyBlobData(other.getInterface(), getInterface(), property::kCredentials0F);
}

Project::Credentials Project::getCredentials12(const Credentials& factory) const
{
    return GetCredentials(getInterface(), property::kCredentials12, factory);
}

void Project::setCredentials12(const Credentials& credentials)
{
    SetCredentials(getInterface(), property::kCredentials12, credentials);
}

void Project::copyCredentials12(const Project& other)
{
    CopyBlobData(other.getInterface(), getInterface(), property::kCredentials12);
}

std::vector<Process> Project::getProcesses() const
{
    return ReadReferenceArray<Process>(getInterface(), TgrProcessID, property::kProcesses);
}

void Project::setProcesses(const std::vector<Process>& processes)
{
    SetReferenceArray(getInterface(), property::kProcesses, processes);
}

std::vector<SerialPort> Project::getSerialPorts() const
{
    return ReadReferenceArray<SerialPort>(getInterface(), TgrSerialPortID, property::kSerialPorts);
}

void Project::setSerialPorts(const std::vector<SerialPort>& ports)
{
    SetReferenceArray(getInterface(), property::kSerialPorts, ports);
}

std::vector<ClassConfiguration> Project::getClassConfigurations() const
{
    return ReadReferenceArray<ClassConfiguration>(getInterface(), TgrClassConfigurationID,
                                                  property::kClassConfigurations);
}

void Project::setClassConfigurations(const std::vector<ClassConfiguration>& configurations)
{
    SetReferenceArray(getInterface(), property::kClassConfigurations, configurations);
}

void Project::removeTree()
{
    for (SerialPort port : getSerialPorts())
        port.remove();
    for (ClassConfiguration configuration : getClassConfigurations())
        configuration.remove();
    removeFromStorage();
}

void Project::copy(const Project& source, Configuration& configuration, Project& destination)
{
    readID(source, configuration, destination);
    destination.setClassConfigurations(CopyEach(source.getClassConfigurations(), configuration));
    destination.setSerialPorts(CopyEach(source.getSerialPorts(), configuration));
    destination.setName(source.getName());
    destination.setTriple(source.getTriple());
    destination.setFlag0A(source.getFlag0A());
    destination.setEnabled(source.isEnabled());
    destination.setACL(source.getACL());
    destination.copyCredentials0F(source);
    destination.copyCredentials12(source);
    destination.setString10(source.getString10());
}

} // namespace qv::tagger::config::tqs
