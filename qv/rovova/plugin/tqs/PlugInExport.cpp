// The module's one export, through which the tag engine gets the plug-in.
#include "platform/util/Export.h"
#include "qv/rovova/config/tqs/TQSException.h"
#include "qv/rovova/plugin/tqs/PlugInManager.h"

#include <string>

using namespace qv::tagger;
using namespace qv::tagger::plugin;

namespace {

constexpr const char16_t* kLoadFailed = u"Unable to load the TQS configuration plugIn: ";

/// What `e` says, and for a store failure what its result names.
std::string WhatFailed(const std::exception& e)
{
    std::string text = e.what();
    const auto* store = dynamic_cast<const config::tqs::TQSException*>(&e);
    if (const char* meaning = store ? config::tqs::describeStoreResult(store->getErrorCode()) : nullptr)
        text += std::string(": ") + meaning;
    return text;
}

/// Null when the engine offers no such interface.
template <typename Wanted, typename Offered>
Wanted* InterfaceOf(Offered* offered, unsigned long id)
{
    auto* lookup = dynamic_cast<IGetInterface*>(offered);
    return lookup ? dynamic_cast<Wanted*>(lookup->getInterface(id)) : nullptr;
}

IPlugIn* MakePlugIn(IPlugInRx* host)
{
    if (!host)
        return nullptr;
    IPlugInRx2* rx2 = InterfaceOf<IPlugInRx2>(host, interface_id::kPlugInRx2);
    if (!rx2)
        return nullptr;
    ISecurity* security = static_cast<IPlugInRx*>(rx2)->getSecurity();
    ISecurity2* security2 = security ? InterfaceOf<ISecurity2>(security, interface_id::kSecurity2) : nullptr;
    try {
        return new tqs::PlugInManager(rx2, security2);
    } catch (const std::exception& e) {
        rx2->report(uint32_t(ReportLevel::Failure), kLoadFailed + qv::bxl::AnsiToWide(WhatFailed(e).c_str()));
        return nullptr;
    }
}

} // namespace

extern "C" QV_EXPORT IPlugIn* qv_rovova_plugin_tqs_GetPlugInInterface(IPlugInRx* host)
{
    // Nothing thrown by the engine's own calls may leave the module either.
    try {
        return MakePlugIn(host);
    } catch (...) {
        return nullptr;
    }
}
