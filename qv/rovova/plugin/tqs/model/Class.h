// The store's copies of the engine's item classes, and the per-class configuration values of a project.
#pragma once

#include "qv/bxl/VarData.h"
#include "qv/rovova/plugin/tqs/model/Object.h"

#include <vector>

namespace qv::tagger::config::tqs {

/// One item class as the engine described it at the plug-in's start.
class Class : public Object
{
public:
    explicit Class(ItqsObject* object) : Object(object) {}
    explicit Class(const ItqsObjectPtr& object) : Object(object) {}
    explicit Class(Configuration& configuration);
    Class(const Class& other) = default;
    explicit Class(const Object& object) : Object(object) {}
    Class& operator=(const Class& other) = default;

    bxl::WideString getString06() const;
    void setString06(const bxl::WideString& text);
    std::vector<bxl::WideString> getStringList07() const;
    void setStringList07(const std::vector<bxl::WideString>& texts);
    bxl::WideString getString08() const;
    void setString08(const bxl::WideString& text);
    uint32_t getNumber09() const;
    void setNumber09(uint32_t value);
    bxl::WideString getString0A() const;
    void setString0A(const bxl::WideString& text);

    static void copy(const Class& source, Configuration& configuration, Class& destination);
};

/// A configuration value of a class, under a name.
class ClassConfiguration : public Object
{
public:
    explicit ClassConfiguration(ItqsObject* object) : Object(object) {}
    explicit ClassConfiguration(const ItqsObjectPtr& object) : Object(object) {}
    explicit ClassConfiguration(Configuration& configuration);
    ClassConfiguration(const ClassConfiguration& other) = default;
    explicit ClassConfiguration(const Object& object) : Object(object) {}
    ClassConfiguration& operator=(const ClassConfiguration& other) = default;

    bxl::WideString getName() const;
    void setName(const bxl::WideString& name);
    VarData getValue() const;
    void setValue(const VarData& value);

    static void copy(const ClassConfiguration& source, Configuration& configuration, ClassConfiguration& destination);
};

} // namespace qv::tagger::config::tqs
