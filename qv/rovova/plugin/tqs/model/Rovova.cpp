#include "qv/rovova/plugin/tqs/model/Rovova.h"

#include "qv/bxl/OperationExceptions.h"
#include "qv/rovova/config/tqs/GetReferenceArray.h"
#include "qv/rovova/config/tqs/PropertyAccess.h"
#include "qv/rovova/config/tqs/_SetReferenceArray.h"
#include "qv/rovova/plugin/tqs/model/Class.h"
#include "qv/rovova/plugin/tqs/model/ClassIds.h"
#include "qv/rovova/plugin/tqs/model/CopyEach.h"
#include "qv/rovova/plugin/tqs/model/Monad.h"
#include "qv/rovova/plugin/tqs/model/Node.h"
#include "qv/rovova/plugin/tqs/model/Process.h"
#include "qv/rovova/plugin/tqs/model/Project.h"
#include "qv/rovova/plugin/tqs/model/TreePath.h"

#include <algorithm>

namespace qv::tagger::config::tqs {

namespace {

constexpr const char* kSource = "qv/rovova/config/tqs/Rovova";

namespace property {
constexpr uint32_t kClasses = 0xEEC00006;
constexpr uint32_t kProjects = 0xEEC00007;
constexpr uint32_t kProcesses = 0xEEC00008;
constexpr uint32_t kACL = 0xE2C00009;
} // namespace property

/// The text 0x0b that makes a monad a tag.
constexpr const char16_t* kTagText = u"tag";

[[noreturn]] void RaiseMissing(const char* kind, const bxl::WideString& name, uint32_t line)
{
    // The exception's text puts "The object does not exist: " before this detail.
    throw bxl::exception::NonexistentException2(kSource, line,
                                                bxl::NarrowString(kind) + bxl::NarrowString(" \"") +
                                                    bxl::WideToAnsi(name) + bxl::NarrowString("\""));
}

/// Takes the first element equal to `element` out of the list and writes the rest; nothing when none is.
template <typename T, typename Write>
void RemoveFrom(std::vector<T> list, const Object& element, Write&& write)
{
    const auto found = std::find(list.begin(), list.end(), element);
    if (found == list.end())
        return;
    list.erase(found);
    write(list);
}

} // namespace

Rovova::Rovova(ItqsObject* object) : Object(object) {}
Rovova::Rovova(const ItqsObjectPtr& object) : Object(object) {}
Rovova::Rovova(Configuration& configuration) : Object(configuration, TgrRovovaID) {}
Rovova::Rovova(const Object& object) : Object(object) {}

security::ACL Rovova::getACL() const
{
    return GetACL(getInterface(), property::kACL);
}

void Rovova::setACL(const security::ACL& acl)
{
    SetACL(getInterface(), property::kACL, acl);
}

std::vector<Class> Rovova::getClasses() const
{
    return ReadReferenceArray<Class>(getInterface(), TgrClassID, property::kClasses);
}

void Rovova::setClasses(const std::vector<Class>& classes)
{
    SetReferenceArray(getInterface(), property::kClasses, classes);
}

std::vector<Project> Rovova::getProjects() const
{
    return ReadReferenceArray<Project>(getInterface(), TgrProjectID, property::kProjects);
}

void Rovova::setProjects(const std::vector<Project>& projects)
{
    SetReferenceArray(getInterface(), property::kProjects, projects);
}

std::vector<Process> Rovova::getProcesses() const
{
    return ReadReferenceArray<Process>(getInterface(), TgrProcessID, property::kProcesses);
}

void Rovova::setProcesses(const std::vector<Process>& processes)
{
    SetReferenceArray(getInterface(), property::kProcesses, processes);
}

Process Rovova::getProcess(const bxl::WideString& name) const
{
    for (const Process& process : getProcesses()) {
        if (process.getName() == name)
            return process;
    }
    RaiseMissing("Process", name, __LINE__);
}

Project Rovova::getProject(const bxl::WideString& name) const
{
    for (const Project& project : getProjects()) {
        if (project.getName() == name)
            return project;
    }
    RaiseMissing("Project", name, __LINE__);
}

Node Rovova::getNode(const bxl::SarvoURL& url) const
{
    if (url.size() == 0)
        throw bxl::exception::OutOfRange(kSource, __LINE__);
    Node node(getProcess(url.at(0).text()));
    for (uint32_t i = 1; i < url.size(); ++i)
        node = node.findChild(url.at(i).text());
    return node;
}

bool Rovova::hasNode(const bxl::SarvoURL& url) const
{
    try {
        getNode(url);
        return true;
    } catch (const bxl::exception::NonexistentException&) {
        return false;
    }
}

bool Rovova::hasProject(const bxl::WideString& name) const
{
    try {
        getProject(name);
        return true;
    } catch (const bxl::exception::NonexistentException&) {
        return false;
    }
}

bxl::SarvoURL Rovova::findTagIn(const std::vector<Node>& nodes, const bxl::WideString& name)
{
    for (const Node& node : nodes) {
        const TreePathStep step(node.getID());
        if (node.getName() == name && node.getType() == Object::k_Monad &&
            Monad(node).getString0B() == bxl::WideString(kTagText))
            return node.getURL();
        bxl::SarvoURL found = findTagIn(node.getChildren(), name);
        if (found.size() != 0)
            return found;
    }
    return {};
}

bxl::SarvoURL Rovova::findTag(const bxl::WideString& name, const bxl::SarvoURL& scope, bool includeDisabled) const
{
    if (scope.size() == 0) {
        for (const Process& process : getProcesses()) {
            if (!includeDisabled && !process.isEnabled())
                continue;
            const TreePathStep step(process.getID());
            bxl::SarvoURL found = findTagIn(process.getChildren(), name);
            if (found.size() != 0)
                return found;
        }
    } else {
        const Node node = getNode(scope);
        const TreePathStep step(node.getID());
        bxl::SarvoURL found = findTagIn(node.getChildren(), name);
        if (found.size() != 0)
            return found;
    }
    RaiseMissing("Tag", name, __LINE__);
}

void Rovova::removeProcess(const Process& process)
{
    RemoveFrom(getProcesses(), process, [this](const std::vector<Process>& list) { setProcesses(list); });
}

void Rovova::removeProject(const Project& project)
{
    RemoveFrom(getProjects(), project, [this](const std::vector<Project>& list) { setProjects(list); });
}

void Rovova::copy(const Rovova& source, Configuration& configuration, Rovova& destination)
{
    Object::readID(source, configuration, destination);
    destination.setClasses(CopyEach(source.getClasses(), configuration));
    destination.setProjects(CopyEach(source.getProjects(), configuration));
    destination.setProcesses(CopyEach(source.getProcesses(), configuration));
    destination.setACL(source.getACL());
}

void Rovova::removeTree()
{
    for (Class& item : getClasses())
        item.remove();
    for (Project& project : getProjects())
        project.remove();
    for (Process& process : getProcesses())
        process.remove();
    removeFromStorage();
}

} // namespace qv::tagger::config::tqs
