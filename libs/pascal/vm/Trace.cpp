/*
 * Holds the switch in a function-local static atomic, created on first use, so threads may flip
 * and read it; relaxed order synchronizes nothing else.
 */
#include "vm/Trace.h"

#include <atomic>

#include "core/Log.h"

namespace {
std::atomic<bool>& traceFlag()
{
    static std::atomic<bool> flag{false};
    return flag;
}
} // namespace

void setPascalTrace(bool on) { traceFlag().store(on, std::memory_order_relaxed); }

bool isPascalTraceOn() { return traceFlag().load(std::memory_order_relaxed); }

void pascalTrace(const CQelString& line)
{
    if (isPascalTraceOn())
        qelLogLine(line);
}
