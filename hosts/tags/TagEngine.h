// The tag engine's stand-in towards a configuration plug-in: it answers the plug-in's interface lookups, hands out
// item ids, keeps the items the plug-in gives it and records every call, in order and with the thread it came on.
#pragma once

#include "hosts/tags/ItemIds.h"
#include "hosts/tags/MessageQueues.h"
#include "hosts/tags/PlugInInterfaces.h"

#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace qv::tagger::host {

/// One item of the engine.
struct EngineItem
{
    enum class Kind
    {
        Process,
        Folder,
        Monad,
        Connection,
    };

    Kind kind;
    uint32_t parent = plugin::kNoItem;
    bxl::WideString name;
    /// A monad's text; a connection's two URLs as the plug-in passed them, in that order.
    bxl::WideString text;
    bxl::WideString firstURL;
    bxl::WideString secondURL;
    bool hasACL = false;
};

class TagEngine final : public plugin::IPlugInRx2, public plugin::IConfigurationRx, public IGetInterface
{
public:
    /// What the engine offers; a plug-in of an engine without them has to cope.
    struct Offer
    {
        bool plugInRx2 = true;
        bool security = true;
    };

    TagEngine() : TagEngine(Offer{}) {}
    explicit TagEngine(Offer offer);
    ~TagEngine() override;
    TagEngine(const TagEngine&) = delete;
    TagEngine& operator=(const TagEngine&) = delete;

    /// The records that `getClassRecords` lists.
    bxl::Vector<plugin::ClassRecord>& classRecords() { return m_classRecords; }
    MessageQueues& queues() { return m_queues; }
    /// Delivers what the plug-in's queues hold, on the calling thread: the engine's.
    uint32_t serve() { return m_queues.serveAll(); }

    /// Every call of the plug-in, one line each, such as "addFolder 1 Folder" or "renameItem 3 New".
    const std::vector<std::string>& calls() const { return m_calls; }
    /// The threads the calls came on, one per line of `calls`.
    const std::vector<std::thread::id>& callThreads() const { return m_callThreads; }
    /// The reports, as "level: text".
    const std::vector<std::string>& reports() const { return m_reports; }
    /// Is given each report as it comes, as "level: text", on the thread that reports.
    void onReport(std::function<void(const std::string&)> sink) { m_reportSink = std::move(sink); }
    const std::map<uint32_t, EngineItem>& items() const { return m_items; }
    /// The first item of that name, or 0.
    uint32_t itemNamed(const bxl::WideString& name) const;
    /// The user names of the credentials applied through the security interface, in order.
    const std::vector<std::string>& appliedCredentials() const { return m_credentials; }
    const std::vector<VarData>& projectConfigurations() const { return m_projectConfigurations; }
    void clearCalls();

    // IGetInterface
    bxl::Interface* getInterface(unsigned long id) override;

    // IPlugInRx and IPlugInRx2
    message::IQueueFactory* getQueueFactory() override { return &m_queues; }
    uint32_t getQueueContext() override { return kEngineThread; }
    bxl::WideString getHostName() override { return u"tag engine"; }
    uint32_t getHostVersion() override { return kVersion; }
    uint32_t getPlugInCount() override { return 1; }
    plugin::ISecurity* getSecurity() override;
    uint32_t allocateItemId() override { return m_ids.allocate(); }
    void releaseItemId(uint32_t item) override { m_ids.release(item); }
    bool isRunning() override { return true; }
    void report(uint32_t level, const bxl::WideString& text) override;
    uint32_t getPlugInRxVersion() override { return kVersion; }
    plugin::IConfigurationRx* getConfigurationRx() override { return this; }

    // IConfigurationRx
    const bxl::Vector<plugin::ClassRecord>* getClassRecords() override { return &m_classRecords; }
    void beginObservation(uint32_t plugInId) override;
    void endObservation(uint32_t plugInId) override;
    uint32_t addProcess(const bxl::WideString& name, bool enabled, const bxl::WideString& text1,
                        const bxl::WideString& text2, const bxl::WideString& text3, bool secondEnabled,
                        const bxl::WideString& text4, const bxl::WideString& text5, const bxl::WideString& text6,
                        const nQVKP100::tFixedPoint128& period, uint32_t serverKind, uint32_t number,
                        uint32_t plugInId) override;
    void modifyProcess(uint32_t item, bool enabled, const bxl::WideString& text1, const bxl::WideString& text2,
                       const bxl::WideString& text3, bool secondEnabled, const bxl::WideString& text4,
                       const bxl::WideString& text5, const bxl::WideString& text6,
                       const nQVKP100::tFixedPoint128& period, uint32_t serverKind, uint32_t number,
                       uint32_t plugInId) override;
    uint32_t addMonad(uint32_t parent, const bxl::WideString& name, const bxl::WideString& text, const VarData& value,
                      const VarData& state, uint32_t plugInId, uint32_t options) override;
    void modifyMonad(uint32_t item, const bxl::WideString& text, const VarData& value, const VarData& state,
                     uint32_t plugInId) override;
    uint32_t addFolder(uint32_t parent, const bxl::WideString& name, uint32_t plugInId) override;
    uint32_t addConnection(const bxl::SarvoURL& first, uint32_t monad, const bxl::SarvoURL& second,
                           uint32_t plugInId) override;
    void dropItem(uint32_t item, uint32_t flag, uint32_t plugInId) override;
    void removeItem(uint32_t item, uint32_t plugInId) override;
    void moveItem(uint32_t item, uint32_t parent, uint32_t plugInId) override;
    void renameItem(uint32_t item, const bxl::WideString& name, uint32_t plugInId) override;
    void setItemACL(uint32_t item, const security::ACL& acl, uint32_t plugInId) override;
    void setProjectConfiguration(const VarData& classConfigurations, const security::ACL& acl,
                                 uint32_t plugInId) override;

private:
    class Security;

    static constexpr uint32_t kEngineThread = 1;
    static constexpr uint32_t kVersion = 2;

    void record(std::string line);
    uint32_t add(EngineItem item);
    /// Drops the item and everything below it.
    void drop(uint32_t item);

    Offer m_offer;
    MessageQueues m_queues;
    ItemIds m_ids;
    std::unique_ptr<Security> m_security;
    bxl::Vector<plugin::ClassRecord> m_classRecords;
    std::map<uint32_t, EngineItem> m_items;
    std::vector<std::string> m_calls;
    std::vector<std::thread::id> m_callThreads;
    std::vector<std::string> m_reports;
    std::function<void(const std::string&)> m_reportSink;
    std::vector<std::string> m_credentials;
    std::vector<VarData> m_projectConfigurations;
};

} // namespace qv::tagger::host
