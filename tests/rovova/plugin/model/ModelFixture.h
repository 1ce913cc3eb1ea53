// A session on the real store for the model's tests, and the few raw store calls that set up or inspect what the
// model itself does not write.
#pragma once

#include "qv/rovova/config/tqs/StoreCalls.h"
#include "qv/rovova/plugin/tqs/model/Configuration.h"
#include "qv/rovova/plugin/tqs/model/Monad.h"
#include "qv/rovova/plugin/tqs/model/Process.h"
#include "qv/rovova/plugin/tqs/model/Project.h"

#include <gtest/gtest.h>

namespace test {

using namespace qv::tagger::config::tqs;

class ModelTest : public ::testing::Test
{
protected:
    /// Whether the session still has an object of that id.
    bool exists(const qv::bxl::Guid& id)
    {
        try {
            return bool(GetObject(configuration.getStorage(), id));
        } catch (const CtqsException&) {
            return false;
        }
    }

    Folder folder(const char16_t* name)
    {
        Folder made(configuration);
        made.setName(name);
        return made;
    }

    Monad monad(const char16_t* name)
    {
        Monad made(configuration);
        made.setName(name);
        return made;
    }

    /// A connection of `owner`, listed by it and pointing back at it.
    Connection connect(Monad& owner, const char16_t* url06, const char16_t* url07)
    {
        Connection made(configuration);
        made.setURL06(qv::bxl::SarvoURL(url06));
        made.setURL07(qv::bxl::SarvoURL(url07));
        made.setMonad(owner);
        std::vector<Connection> connections = owner.getConnections();
        connections.push_back(made);
        owner.setConnections(connections);
        return made;
    }

    Configuration configuration;
};

} // namespace test
