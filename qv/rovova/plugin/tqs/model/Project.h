// A project deployed to the tag engine, in the store: its name, access list and credentials, the serial ports and
// class configurations it owns, and the processes it lists without owning them.
#pragma once

#include "qv/rovova/plugin/tqs/model/Class.h"
#include "qv/rovova/plugin/tqs/model/Process.h"
#include "qv/rovova/plugin/tqs/model/SerialPort.h"
#include "qv/rovova/plugin/tqs/model/StringTriple.h"
#include "qv/sarvoXT/ICredentials.h"
#include "qv/security/ACL.h"

#include <vector>

namespace qv::tagger::config::tqs {

class Project : public Object
{
public:
    explicit Project(ItqsObject* object) : Object(object) {}
    explicit Project(const ItqsObjectPtr& object) : Object(object) {}
    explicit Project(Configuration& configuration);
    Project(const Project& other) = default;
    explicit Project(const Object& object) : Object(object) {}
    Project& operator=(const Project& other) = default;

    using Credentials = bxl::SmartPtr<security::ICredentials>;

    bxl::WideString getName() const;
    void setName(const bxl::WideString& name);
    /// Properties 0x07, 0x11 and 0x08, in that order.
    StringTriple getTriple() const;
    void setTriple(const StringTriple& triple);
    bxl::WideString getString10() const;
    void setString10(const bxl::WideString& text);
    bool getFlag0A() const;
    void setFlag0A(bool flag);
    bool isEnabled() const;
    void setEnabled(bool enabled);
    security::ACL getACL() const;
    void setACL(const security::ACL& acl);
    /// Built from the security's prototype; the default credentials when none are stored.
    Credentials getCredentials0F(const Credentials& factory) const;
    void setCredentials0F(const Credentials& credentials);
    /// The raw bytes of `other`'s set; an empty set copies nothing.
    void copyCredentials0F(const Project& other);
    Credentials getCredentials12(const Credentials& factory) const;
    void setCredentials12(const Credentials& credentials);
    void copyCredentials12(const Project& other);
    std::vector<Process> getProcesses() const;
    void setProcesses(const std::vector<Process>& processes);
    std::vector<SerialPort> getSerialPorts() const;
    void setSerialPorts(const std::vector<SerialPort>& ports);
    std::vector<ClassConfiguration> getClassConfigurations() const;
    void setClassConfigurations(const std::vector<ClassConfiguration>& configurations);

    /// The serial ports and class configurations, then the project; the processes stay in the tree.
    void removeTree();
    /// New serial ports and class configurations and every setting; the process list is not copied.
    static void copy(const Project& source, Configuration& configuration, Project& destination);
};

} // namespace qv::tagger::config::tqs
