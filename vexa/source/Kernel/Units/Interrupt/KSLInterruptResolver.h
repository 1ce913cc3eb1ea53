// The adapter through which an interrupt unit hands its handlers to the bus object.
#pragma once

#include "platform/ksl/Bus.h"

#include <functional>
#include <utility>

class KSLInterruptResolver : public iBusInterruptResolver
{
public:
    using Function = std::function<tBusInterruptStatusCode()>;

    explicit KSLInterruptResolver(Function function) : m_function(std::move(function)) {}

    tBusInterruptStatusCode resolveThisInterrupt() override
    {
        return m_function ? m_function() : kBusInterruptNotRecognized;
    }

private:
    Function m_function;
};
