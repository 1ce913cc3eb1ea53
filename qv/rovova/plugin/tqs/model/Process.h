// A process of the tag engine in the store: the top node of a tree, with the settings the engine registers it with.
#pragma once

#include "qv/rovova/plugin/tqs/model/Node.h"
#include "qv/rovova/plugin/tqs/model/StringTriple.h"

namespace qv::tagger::config::tqs {

class Process : public Node
{
public:
    explicit Process(ItqsObject* object) : Node(object) {}
    explicit Process(const ItqsObjectPtr& object) : Node(object) {}
    explicit Process(Configuration& configuration);
    Process(const Process& other) = default;
    explicit Process(const Object& object) : Node(object) {}
    Process& operator=(const Process& other) = default;

    /// Only an enabled process is loaded into the engine.
    bool isEnabled() const;
    void setEnabled(bool enabled);
    bool getFlag10() const;
    void setFlag10(bool flag);
    /// Properties 0x0b, 0x12 and 0x0c, in that order.
    StringTriple getTriple1() const;
    void setTriple1(const StringTriple& triple);
    bool getFlag16() const;
    void setFlag16(bool flag);
    /// Properties 0x13, 0x14 and 0x15.
    StringTriple getTriple2() const;
    void setTriple2(const StringTriple& triple);
    double getReal17() const;
    void setReal17(double value);
    /// The kind of server the process belongs to.
    bxl::WideString getServerKind() const;
    void setServerKind(const bxl::WideString& kind);
    uint32_t getNumber0D() const;
    void setNumber0D(uint32_t value);
    bxl::WideString getString0E() const;
    void setString0E(const bxl::WideString& text);

    void removeTree() { Node::removeTree(); }
    /// Everything but flag 0x16, which keeps what the store gives a new object.
    static void copy(const Process& source, Configuration& configuration, Process& destination);
};

} // namespace qv::tagger::config::tqs
