#include "qv/sarvoXT/dhvServer/binding/LoadSharedLibrary.h"
#include "platform/os/SymbolTable.h"
#include "qv/sarvoXT/ISarvoXT.h"
#include "qv/sarvoXT/dhvServer/IDHVXT.h"

#include <gtest/gtest.h>

using namespace qv::bxl;
using qv::sarvoXT::ISarvoXT;

namespace {

const WideString kCoreSymbol(u"_ZN2qv7sarvoXT6XTCore12GetInterfaceEmRNS_3bxl11StatusChainE");

} // namespace

// A relative name is found in the system directory; an absolute one is loaded as given.
TEST(LoadSharedLibrary, TheCoreIsLoadedFromTheSystemDirectory)
{
    for (const char16_t* name : {u"qvsxtcor", u"/c/qv-rt/system/qvsxtcor"}) {
        SharedLibraryInterface<ISarvoXT> core;
        StatusChain status;
        LoadSharedLibrary(WideString(name), qv::sarvoXT::XTCore::k_InterfaceVersion, kCoreSymbol, core, status);
        EXPECT_EQ(status.code(), 0);
        ASSERT_TRUE(core.interface);
        EXPECT_TRUE(core.library.isLoaded());
        EXPECT_EQ(core.library.path().compareExact(u"/c/qv-rt/system/qvsxtcor.out"), 0);
    }
}

TEST(LoadSharedLibrary, TheCoresRefusalAndAMissingGetterLeaveNothing)
{
    SharedLibraryInterface<ISarvoXT> core;
    StatusChain status;
    // An absolute name is tried once, so the core's own refusal is what remains.
    LoadSharedLibrary(WideString(u"/c/qv-rt/system/qvsxtcor"), qv::sarvoXT::XTCore::k_InterfaceVersion - 1, kCoreSymbol,
                      core, status);
    EXPECT_EQ(uint32_t(status.code()), 0x8ABC7001u);
    EXPECT_FALSE(core.interface);
    EXPECT_FALSE(core.library.isLoaded());

    LoadSharedLibrary(WideString(u"qv_bxl_throwing_module"), qv::sarvoXT::XTCore::k_InterfaceVersion,
                      WideString(u"no_such_getter"), core, status);
    EXPECT_EQ(uint32_t(status.code()), uint32_t(kGetterNotFound));
    EXPECT_FALSE(core.interface);

    LoadSharedLibrary(WideString(u"absent"), qv::sarvoXT::XTCore::k_InterfaceVersion, WideString(u"no_such_getter"),
                      core, status);
    EXPECT_EQ(uint32_t(status.code()), uint32_t(kGetterNotFound));
}

// The publish-subscribe module's getter succeeds but gives its own interface, not the core's.
TEST(LoadSharedLibrary, AGetterOfAnotherInterfaceLeavesTheResultAsItWasAndTheModuleUnloaded)
{
    SharedLibraryInterface<ISarvoXT> core;
    StatusChain status;
    LoadSharedLibrary(WideString(u"qvdhvxts"), qv::sarvoXT::dhvServer::k_DHVXT_INTERFACE_VERSION,
                      AnsiToWide(qv::sarvoXT::dhvServer::k_GetInterfaceSymbol), core, status);
    EXPECT_FALSE(core.interface);
    EXPECT_FALSE(core.library.isLoaded());
    char* address = nullptr;
    EXPECT_NE(symFindByName(sysSymTbl, qv::sarvoXT::dhvServer::k_GetInterfaceSymbol, &address, nullptr), OK)
        << "the module is still loaded";

    // A result that holds a load keeps it.
    LoadSharedLibrary(WideString(u"qvsxtcor"), qv::sarvoXT::XTCore::k_InterfaceVersion, kCoreSymbol, core, status);
    ASSERT_TRUE(core.interface);
    LoadSharedLibrary(WideString(u"qvdhvxts"), qv::sarvoXT::dhvServer::k_DHVXT_INTERFACE_VERSION,
                      AnsiToWide(qv::sarvoXT::dhvServer::k_GetInterfaceSymbol), core, status);
    EXPECT_TRUE(core.interface);
    EXPECT_EQ(core.library.path().compareExact(u"/c/qv-rt/system/qvsxtcor.out"), 0);
    EXPECT_NE(symFindByName(sysSymTbl, qv::sarvoXT::dhvServer::k_GetInterfaceSymbol, &address, nullptr), OK);
}
