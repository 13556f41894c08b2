// A parameter value carried to the receiver of an event: the slots of event
// sources load their value from it.
#pragma once

#include "core/QelOB.h"

namespace QelGame {

class BaseDeliverParam : public ReferenceADR {
public:
    ~BaseDeliverParam() override = default;
    // In a public-property access: the carried value is to be written into
    // the property (else the property's value is read into the carrier).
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
