#include "hosts/tags/TagEngine.h"

#include "hosts/tags/CredentialsFactory.h"

namespace qv::tagger::host {

namespace {

std::string Narrow(const bxl::WideString& text)
{
    return bxl::WideToAnsi(text).c_str();
}

} // namespace

/// The engine's security interface: it records the credentials applied.
class TagEngine::Security final : public plugin::ISecurity2, public IGetInterface
{
public:
    explicit Security(TagEngine& engine) : m_engine(engine), m_factory(MakeCredentialsFactory()) {}

    bxl::Interface* getInterface(unsigned long id) override
    {
        return id == interface_id::kSecurity2 ? static_cast<plugin::ISecurity2*>(this) : nullptr;
    }
    void applyCredentials0F(const bxl::SmartPtr<security::ICredentials>& credentials) override
    {
        apply("applyCredentials0F", credentials);
    }
    void applyCredentials12(const bxl::SmartPtr<security::ICredentials>& credentials) override
    {
        apply("applyCredentials12", credentials);
    }
    bxl::SmartPtr<security::ICredentials> getCredentialsFactory() override { return m_factory; }

private:
    void apply(const char* operation, const bxl::SmartPtr<security::ICredentials>& credentials)
    {
        const std::string user = credentials ? Narrow(credentials->userName()) : std::string();
        m_engine.m_credentials.push_back(user);
        m_engine.record(std::string(operation) + " " + user);
    }

    TagEngine& m_engine;
    bxl::SmartPtr<security::ICredentials> m_factory;
};

TagEngine::TagEngine(Offer offer) : m_offer(offer), m_security(std::make_unique<Security>(*this)) {}

TagEngine::~TagEngine() = default;

uint32_t TagEngine::itemNamed(const bxl::WideString& name) const
{
    for (const auto& [id, item] : m_items) {
        if (item.name == name)
            return id;
    }
    return plugin::kNoItem;
}

void TagEngine::clearCalls()
{
    m_calls.clear();
    m_callThreads.clear();
}

bxl::Interface* TagEngine::getInterface(unsigned long id)
{
    if (id == interface_id::kPlugInRx2 && m_offer.plugInRx2)
        return static_cast<plugin::IPlugInRx2*>(this);
    return nullptr;
}

plugin::ISecurity* TagEngine::getSecurity()
{
    return m_offer.security ? static_cast<plugin::ISecurity*>(m_security.get()) : nullptr;
}

void TagEngine::report(uint32_t level, const bxl::WideString& text)
{
    m_reports.push_back(std::to_string(level) + ": " + Narrow(text));
    if (m_reportSink)
        m_reportSink(m_reports.back());
}

void TagEngine::record(std::string line)
{
    m_calls.push_back(std::move(line));
    m_callThreads.push_back(std::this_thread::get_id());
}

uint32_t TagEngine::add(EngineItem item)
{
    const uint32_t id = m_ids.allocate();
    m_items.emplace(id, std::move(item));
    return id;
}

void TagEngine::drop(uint32_t item)
{
    std::vector<uint32_t> below;
    for (const auto& [id, other] : m_items) {
        if (other.parent == item)
            below.push_back(id);
    }
    for (uint32_t id : below)
        drop(id);
    if (m_items.erase(item))
        m_ids.release(item);
}

void TagEngine::beginObservation(uint32_t)
{
    record("beginObservation");
}

void TagEngine::endObservation(uint32_t)
{
    record("endObservation");
}

uint32_t TagEngine::addProcess(const bxl::WideString& name, bool, const bxl::WideString&, const bxl::WideString&,
                               const bxl::WideString&, bool, const bxl::WideString&, const bxl::WideString&,
                               const bxl::WideString&, const nQVKP100::tFixedPoint128&, uint32_t serverKind,
                               uint32_t number, uint32_t)
{
    const uint32_t id = add({EngineItem::Kind::Process, plugin::kNoItem, name});
    record("addProcess " + Narrow(name) + " " + std::to_string(serverKind) + " " + std::to_string(number) + " -> " +
           std::to_string(id));
    return id;
}

void TagEngine::modifyProcess(uint32_t item, bool, const bxl::WideString&, const bxl::WideString&,
                              const bxl::WideString&, bool, const bxl::WideString&, const bxl::WideString&,
                              const bxl::WideString&, const nQVKP100::tFixedPoint128&, uint32_t serverKind,
                              uint32_t number, uint32_t)
{
    record("modifyProcess " + std::to_string(item) + " " + std::to_string(serverKind) + " " + std::to_string(number));
}

uint32_t TagEngine::addMonad(uint32_t parent, const bxl::WideString& name, const bxl::WideString& text, const VarData&,
                             const VarData&, uint32_t, uint32_t)
{
    const uint32_t id = add({EngineItem::Kind::Monad, parent, name, text});
    record("addMonad " + std::to_string(parent) + " " + Narrow(name) + " " + Narrow(text) + " -> " +
           std::to_string(id));
    return id;
}

void TagEngine::modifyMonad(uint32_t item, const bxl::WideString& text, const VarData&, const VarData&, uint32_t)
{
    if (auto found = m_items.find(item); found != m_items.end())
        found->second.text = text;
    record("modifyMonad " + std::to_string(item) + " " + Narrow(text));
}

uint32_t TagEngine::addFolder(uint32_t parent, const bxl::WideString& name, uint32_t)
{
    const uint32_t id = add({EngineItem::Kind::Folder, parent, name});
    record("addFolder " + std::to_string(parent) + " " + Narrow(name) + " -> " + std::to_string(id));
    return id;
}

uint32_t TagEngine::addConnection(const bxl::SarvoURL& first, uint32_t monad, const bxl::SarvoURL& second, uint32_t)
{
    EngineItem item{EngineItem::Kind::Connection, monad};
    item.firstURL = first.toString();
    item.secondURL = second.toString();
    const uint32_t id = add(item);
    record("addConnection " + Narrow(item.firstURL) + " " + std::to_string(monad) + " " + Narrow(item.secondURL) +
           " -> " + std::to_string(id));
    return id;
}

void TagEngine::dropItem(uint32_t item, uint32_t flag, uint32_t)
{
    drop(item);
    record("dropItem " + std::to_string(item) + " " + std::to_string(flag));
}

void TagEngine::removeItem(uint32_t item, uint32_t)
{
    drop(item);
    record("removeItem " + std::to_string(item));
}

void TagEngine::moveItem(uint32_t item, uint32_t parent, uint32_t)
{
    if (auto found = m_items.find(item); found != m_items.end())
        found->second.parent = parent;
    record("moveItem " + std::to_string(item) + " " + std::to_string(parent));
}

void TagEngine::renameItem(uint32_t item, const bxl::WideString& name, uint32_t)
{
    if (auto found = m_items.find(item); found != m_items.end())
        found->second.name = name;
    record("renameItem " + std::to_string(item) + " " + Narrow(name));
}

void TagEngine::setItemACL(uint32_t item, const security::ACL&, uint32_t)
{
    if (auto found = m_items.find(item); found != m_items.end())
        found->second.hasACL = true;
    record("setItemACL " + std::to_string(item));
}

void TagEngine::setProjectConfiguration(const VarData& classConfigurations, const security::ACL&, uint32_t)
{
    m_projectConfigurations.push_back(classConfigurations);
    record("setProjectConfiguration");
}

} // namespace qv::tagger::host
