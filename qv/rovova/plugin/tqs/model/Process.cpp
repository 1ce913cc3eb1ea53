#include "qv/rovova/plugin/tqs/model/Process.h"

#include "qv/rovova/config/tqs/PropertyAccess.h"
#include "qv/rovova/plugin/tqs/model/ClassIds.h"
#include "qv/rovova/plugin/tqs/model/DirectAccess.h"
#include "qv/rovova/plugin/tqs/model/TripleAccess.h"

namespace qv::tagger::config::tqs {

namespace {

constexpr const char* kSource = "qv/rovova/config/tqs/Process";

namespace property {
constexpr TripleProperties kTriple1{0xB8C0000B, 0xB8C00012, 0xB8C0000C};
constexpr uint32_t kNumber0D = 0x58C0000D;
constexpr uint32_t kString0E = 0xB8C0000E;
constexpr uint32_t kEnabled = 0x5AC0000F;
constexpr uint32_t kFlag10 = 0x5AC00010;
constexpr uint32_t kServerKind = 0xB8C00011;
constexpr TripleProperties kTriple2{0xB8C00013, 0xB8C00014, 0xB8C00015};
constexpr uint32_t kFlag16 = 0x5AC00016;
constexpr uint32_t kReal17 = 0x68C00017;
} // namespace property

} // namespace

Process::Process(Configuration& configuration) : Node(configuration, TgrProcessID) {}

bool Process::isEnabled() const
{
    return GetBoolean(getInterface(), property::kEnabled);
}

void Process::setEnabled(bool enabled)
{
    SetBoolean(getInterface(), property::kEnabled, enabled);
}

bool Process::getFlag10() const
{
    return GetBoolean(getInterface(), property::kFlag10);
}

void Process::setFlag10(bool flag)
{
    SetBoolean(getInterface(), property::kFlag10, flag);
}

StringTriple Process::getTriple1() const
{
    return ReadTriple(*this, property::kTriple1);
}

void Process::setTriple1(const StringTriple& triple)
{
    WriteTriple(*this, property::kTriple1, triple, {kSource, __LINE__});
}

bool Process::getFlag16() const
{
    return GetBoolean(getInterface(), property::kFlag16);
}

void Process::setFlag16(bool flag)
{
    SetBoolean(getInterface(), property::kFlag16, flag);
}

StringTriple Process::getTriple2() const
{
    return ReadTriple(*this, property::kTriple2);
}

void Process::setTriple2(const StringTriple& triple)
{
    WriteTriple(*this, property::kTriple2, triple, {kSource, __LINE__});
}

double Process::getReal17() const
{
    return direct::GetF64(*this, property::kReal17, {kSource, __LINE__});
}

void Process::setReal17(double value)
{
    direct::SetF64(*this, property::kReal17, value, {kSource, __LINE__});
}

bxl::WideString Process::getServerKind() const
{
    return GetString(getInterface(), property::kServerKind);
}

void Process::setServerKind(const bxl::WideString& kind)
{
    direct::SetString(*this, property::kServerKind, kind, {kSource, __LINE__});
}

uint32_t Process::getNumber0D() const
{
    return direct::GetU32(*this, property::kNumber0D, {kSource, __LINE__});
}

void Process::setNumber0D(uint32_t value)
{
    direct::SetU32(*this, property::kNumber0D, value, {kSource, __LINE__});
}

bxl::WideString Process::getString0E() const
{
    return GetString(getInterface(), property::kString0E);
}

void Process::setString0E(const bxl::WideString& text)
{
    direct::SetString(*this, property::kString0E, text, {kSource, __LINE__});
}

void Process::copy(const Process& source, Configuration& configuration, Process& destination)
{
    Node::copy(source, configuration, destination);
    destination.setTriple1(source.getTriple1());
    destination.setReal17(source.getReal17());
    destination.setTriple2(source.getTriple2());
    destination.setServerKind(source.getServerKind());
    destination.setString0E(source.getString0E());
    destination.setNumber0D(source.getNumber0D());
    destination.setEnabled(source.isEnabled());
    destination.setFlag10(source.getFlag10());
}

} // namespace qv::tagger::config::tqs
