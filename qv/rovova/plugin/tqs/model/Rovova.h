// The root of the tag engine's configuration in the store: its item classes, projects and processes, and the
// look-ups by name and by URL that reach a process, a project, any node or a tag.
#pragma once

#include "qv/bxl/SarvoURL.h"
#include "qv/rovova/plugin/tqs/model/Object.h"
#include "qv/security/ACL.h"

#include <vector>

namespace qv::tagger::config::tqs {

class Class;
class Configuration;
class Node;
class Process;
class Project;

class Rovova : public Object
{
public:
    explicit Rovova(ItqsObject* object);
    explicit Rovova(const ItqsObjectPtr& object);
    /// Creates a new root object in the configuration; nothing is committed.
    explicit Rovova(Configuration& configuration);
    Rovova(const Rovova& other) = default;
    /// Views a generic handle as the root; the type is not checked.
    explicit Rovova(const Object& object);
    Rovova& operator=(const Rovova& other) = default;

    security::ACL getACL() const;
    void setACL(const security::ACL& acl);
    std::vector<Class> getClasses() const;
    void setClasses(const std::vector<Class>& classes);
    std::vector<Project> getProjects() const;
    void setProjects(const std::vector<Project>& projects);
    std::vector<Process> getProcesses() const;
    void setProcesses(const std::vector<Process>& processes);

    /// The first process of that name, letters compared without regard to case; `NonexistentException2` if none.
    Process getProcess(const bxl::WideString& name) const;
    Project getProject(const bxl::WideString& name) const;
    /// The process named by the first element, then each child by the further elements. An empty URL raises
    /// `OutOfRange`.
    Node getNode(const bxl::SarvoURL& url) const;
    bool hasNode(const bxl::SarvoURL& url) const;
    bool hasProject(const bxl::WideString& name) const;

    /// The URL of the tag below the scope (below every process when the scope is empty, the disabled ones only when
    /// asked). `NonexistentException2` when there is none.
    bxl::SarvoURL findTag(const bxl::WideString& name, const bxl::SarvoURL& scope, bool includeDisabled) const;
    /// The URL of the first tag of that name in the nodes or below them, depth first; the empty URL when none.
    /// A stored parent or child cycle raises `InvalidOperation2`.
    static bxl::SarvoURL findTagIn(const std::vector<Node>& nodes, const bxl::WideString& name);

    /// Takes the object out of the list; it stays in the store. Nothing changes when it is not listed.
    void removeProcess(const Process& process);
    void removeProject(const Project& project);

    static void copy(const Rovova& source, Configuration& configuration, Rovova& destination);
    /// Removes every class, project and process of the root, then the root itself.
    void removeTree();
};

} // namespace qv::tagger::config::tqs
