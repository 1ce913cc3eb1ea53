// A configuration written into the store the way a configuration tool would: one enabled process with a folder, a
// tag and its connection, and one disabled process with a monad.
#pragma once

#include "qv/rovova/plugin/tqs/model/Configuration.h"
#include "qv/rovova/plugin/tqs/model/Connection.h"
#include "qv/rovova/plugin/tqs/model/Monad.h"
#include "qv/rovova/plugin/tqs/model/Node.h"
#include "qv/rovova/plugin/tqs/model/Process.h"
#include "qv/rovova/plugin/tqs/model/Rovova.h"

namespace test {

struct StoreTree
{
    explicit StoreTree(qv::tagger::config::tqs::Configuration& c)
        : root(c.getRovova()), line(c), cell(c), speed(c), wire(c), spare(c), idle(c)
    {
        using qv::bxl::SarvoURL;
        line.setName(u"Line");
        line.setEnabled(true);
        line.setServerKind(u"sarvortserver");
        line.setNumber0D(7);
        cell.setName(u"Cell");
        speed.setName(u"Speed");
        speed.setString0B(u"tag");
        wire.setURL06(SarvoURL(u"\\\\plc\\in"));
        wire.setURL07(SarvoURL(u"\\\\plc\\out"));
        wire.setMonad(speed);
        speed.setConnections({wire});
        line.addChild(cell);
        cell.addChild(speed);
        spare.setName(u"Spare");
        spare.setEnabled(false);
        idle.setName(u"Idle");
        spare.addChild(idle);
        root.setProcesses({line, spare});
        c.commit();
    }

    qv::tagger::config::tqs::Rovova root;
    qv::tagger::config::tqs::Process line;
    qv::tagger::config::tqs::Folder cell;
    qv::tagger::config::tqs::Monad speed;
    qv::tagger::config::tqs::Connection wire;
    qv::tagger::config::tqs::Process spare;
    qv::tagger::config::tqs::Monad idle;
};

} // namespace test
