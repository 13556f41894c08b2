// The project's one random generator: linear congruential, results 0..32767.
// Seeded once by the application (tests seed it themselves). Nothing in the
// project calls the C library's rand.
#pragma once

#include <cstdint>

constexpr int QEL_RAND_MAX = 32767;

// Seeds the process-wide generator.
void qelSrand(uint32_t seed);
// Next number of the process-wide generator, 0..32767.
int qelRand();

// A generator of its own, for code that needs a reproducible sequence that
// other users of the process-wide generator cannot disturb.
class CQelRandom {
public:
    explicit CQelRandom(uint32_t seed = 1) : m_state(seed) {}
    void seed(uint32_t s) { m_state = s; }
    int next()
    {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7FFFu);
    }
    uint32_t state() const { return m_state; }

private:
    uint32_t m_state;
};
