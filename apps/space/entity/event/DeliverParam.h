// A parameter value carried to the receiver of an event: the slots of event
// sources load their value from it.
#pragma once

#include "core/QelOB.h"

namespace QelGame {

class BaseDeliverParam : public ReferenceADR {
public:
    ~BaseDeliverParam() override = default;
    // Set: the receiver stores the carried value; clear: it fills it in.
    bool m_write = false;
};

template <class T>
class DeliverParam : public BaseDeliverParam {
public:
    DeliverParam() = default;
    explicit DeliverParam(const T& v) : value(v) {}
    T value{};
};

} // namespace QelGame
