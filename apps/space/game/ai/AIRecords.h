// Records of AI behaviours and animations: plain counted objects that only
// tell their kind by class (the animation ones keep one value).
#pragma once

#include <cstdint>

#include "core/QelOB.h"

namespace QelGame {

class CAIBaseAI : public ReferenceQelOB {};

class CAIDefaultMonster : public CAIBaseAI {};

class CAIBaseAnimation : public ReferenceQelOB {
public:
    explicit CAIBaseAnimation(intptr_t value) : m_value(value) {}
    intptr_t getValue() const { return m_value; }

private:
    intptr_t m_value;
};

class CAIDefaultAnimation : public CAIBaseAnimation {
public:
    using CAIBaseAnimation::CAIBaseAnimation;
};

} // namespace QelGame
