// Sets the process-wide noise seed for a test and gives the old one back at
// its end, so no test leaves another seed to the next.
//
//   testsupport::NoiseSeedScope seed(12345);
#pragma once

#include <cstdint>

#include "math/Noise.h"

namespace testsupport {

class NoiseSeedScope {
public:
    explicit NoiseSeedScope(int32_t seed) : m_old(getNoiseSeed()) { setNoiseSeed(seed); }
    ~NoiseSeedScope() { setNoiseSeed(m_old); }
    NoiseSeedScope(const NoiseSeedScope&) = delete;
    NoiseSeedScope& operator=(const NoiseSeedScope&) = delete;

private:
    int32_t m_old;
};

} // namespace testsupport
