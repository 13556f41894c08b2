#include "core/Random.h"

#include <atomic>

namespace {
// The state is atomic so that concurrent draws never tear; draws from several
// threads interleave in an unspecified order.
std::atomic<uint32_t>& state()
{
    static std::atomic<uint32_t> s{1};
    return s;
}
} // namespace

void qelSrand(uint32_t seed) { state().store(seed, std::memory_order_relaxed); }

int qelRand()
{
    uint32_t cur = state().load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = cur * 214013u + 2531011u;
    } while (!state().compare_exchange_weak(cur, next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7FFFu);
}
