// The tag engine's plug-in interfaces: what the engine offers a configuration plug-in (its receiver, security and
// configuration receiver) and what a configuration plug-in offers the engine.
#pragma once

#include "hosts/tags/MessageInterfaces.h"
#include "qv/bxl/FixedPoint128.h"
#include "qv/bxl/SarvoURL.h"
#include "qv/bxl/SmartPtr.h"
#include "qv/bxl/StringBase.h"
#include "qv/bxl/VarData.h"
#include "qv/bxl/Vector.h"
#include "qv/sarvoXT/ICredentials.h"
#include "qv/security/ACL.h"

#include <cstdint>

namespace qv::tagger {

/// Interface ids that the engine and its plug-ins answer.
namespace interface_id {
inline constexpr unsigned long kPlugIn = 100;
inline constexpr unsigned long kConfigurationPlugIn = 110;
inline constexpr unsigned long kPlugInRx2 = 210;
inline constexpr unsigned long kSecurity2 = 510;
} // namespace interface_id

class IGetInterface
{
public:
    /// Null when the id is not offered. The id is `unsigned long`, as the engine's entry points are named by it.
    virtual bxl::Interface* getInterface(unsigned long id) = 0;

protected:
    ~IGetInterface() = default;
};

} // namespace qv::tagger

namespace qv::tagger::plugin {

using PlugInType = uint32_t;

/// Levels of `IPlugInRx::report`.
enum class ReportLevel : uint32_t
{
    Information = 0,
    Warning = 1,
    Failure = 2,
};

/// Item id 0 names no item of the engine.
inline constexpr uint32_t kNoItem = 0;

struct PlugInConfigInfo
{
    uint32_t id;
    uint32_t type;
    uint32_t owner;
};

/// One item class of the engine.
struct ClassRecord
{
    bxl::WideString name;
    bxl::WideString description;
    bxl::WideString key;
    bxl::Vector<bxl::WideString> properties;
    uint32_t flags = 0;
    uint32_t version = 0;
};

class ISecurity
{
public:
    virtual ~ISecurity() = default;
};

class ISecurity2 : public bxl::Interface, public ISecurity
{
public:
    virtual void applyCredentials0F(const bxl::SmartPtr<security::ICredentials>& credentials) = 0;
    virtual void applyCredentials12(const bxl::SmartPtr<security::ICredentials>& credentials) = 0;
    /// The prototype from which credentials objects are built.
    virtual bxl::SmartPtr<security::ICredentials> getCredentialsFactory() = 0;
};

/// The engine's receiver of a plug-in's configuration. Every call but `getClassRecords` ends with the plug-in's id.
class IConfigurationRx
{
public:
    virtual const bxl::Vector<ClassRecord>* getClassRecords() = 0;
    virtual void beginObservation(uint32_t plugInId) = 0;
    virtual void endObservation(uint32_t plugInId) = 0;
    virtual uint32_t addProcess(const bxl::WideString& name, bool enabled, const bxl::WideString& text1,
                                const bxl::WideString& text2, const bxl::WideString& text3, bool secondEnabled,
                                const bxl::WideString& text4, const bxl::WideString& text5,
                                const bxl::WideString& text6, const nQVKP100::tFixedPoint128& period,
                                uint32_t serverKind, uint32_t number, uint32_t plugInId) = 0;
    virtual void modifyProcess(uint32_t item, bool enabled, const bxl::WideString& text1, const bxl::WideString& text2,
                               const bxl::WideString& text3, bool secondEnabled, const bxl::WideString& text4,
                               const bxl::WideString& text5, const bxl::WideString& text6,
                               const nQVKP100::tFixedPoint128& period, uint32_t serverKind, uint32_t number,
                               uint32_t plugInId) = 0;
    virtual uint32_t addMonad(uint32_t parent, const bxl::WideString& name, const bxl::WideString& text,
                              const VarData& value, const VarData& state, uint32_t plugInId, uint32_t options) = 0;
    virtual void modifyMonad(uint32_t item, const bxl::WideString& text, const VarData& value, const VarData& state,
                             uint32_t plugInId) = 0;
    virtual uint32_t addFolder(uint32_t parent, const bxl::WideString& name, uint32_t plugInId) = 0;
    virtual uint32_t addConnection(const bxl::SarvoURL& first, uint32_t monad, const bxl::SarvoURL& second,
                                   uint32_t plugInId) = 0;
    virtual void dropItem(uint32_t item, uint32_t flag, uint32_t plugInId) = 0;
    virtual void removeItem(uint32_t item, uint32_t plugInId) = 0;
    virtual void moveItem(uint32_t item, uint32_t parent, uint32_t plugInId) = 0;
    virtual void renameItem(uint32_t item, const bxl::WideString& name, uint32_t plugInId) = 0;
    virtual void setItemACL(uint32_t item, const security::ACL& acl, uint32_t plugInId) = 0;
    virtual void setProjectConfiguration(const VarData& classConfigurations, const security::ACL& acl,
                                         uint32_t plugInId) = 0;

protected:
    ~IConfigurationRx() = default;
};

/// The engine's side of a plug-in.
class IPlugInRx
{
public:
    virtual message::IQueueFactory* getQueueFactory() = 0;
    /// The context under which the engine's own thread serves a plug-in's queues.
    virtual uint32_t getQueueContext() = 0;
    virtual bxl::WideString getHostName() = 0;
    virtual uint32_t getHostVersion() = 0;
    virtual uint32_t getPlugInCount() = 0;
    virtual ISecurity* getSecurity() = 0;
    virtual uint32_t allocateItemId() = 0;
    virtual void releaseItemId(uint32_t item) = 0;
    virtual bool isRunning() = 0;
    virtual void report(uint32_t level, const bxl::WideString& text) = 0;
    virtual ~IPlugInRx() = default;
};

class IPlugInRx2 : public bxl::Interface, public IPlugInRx
{
public:
    virtual uint32_t getPlugInRxVersion() = 0;
    virtual IConfigurationRx* getConfigurationRx() = 0;
};

/// A plug-in as the engine holds it.
class IPlugIn
{
public:
    virtual bxl::WideString getName() = 0;
    virtual unsigned long getType() = 0;
    /// The engine uses the handle no more.
    virtual void release() = 0;

protected:
    ~IPlugIn() = default;
};

class IPlugIn2 : public bxl::Interface, public IPlugIn
{
public:
    virtual void getTypes(bxl::Vector<PlugInType>& types) = 0;
    virtual unsigned long getID() = 0;
};

class IConfigurationPlugIn : public IPlugIn2
{
public:
    virtual const PlugInConfigInfo* getConfigInfo() = 0;
    virtual void loadInitialConfig() = 0;
    virtual void saveState(unsigned long item, const VarData& state) = 0;
    virtual void commit() = 0;
    /// The name is the engine's.
    virtual void preformOperation(unsigned long code, const VarData& argument) = 0;
};

} // namespace qv::tagger::plugin
