// The world population (conditions, distributions, placed objects) is read
// by placing and generation jobs on worker threads without a lock. Once the
// landscape creation starts, the controller freezes it: every setter of a
// frozen object is refused and logged, so a mod cannot change an object a
// job is reading.
#pragma once

#include <atomic>

class CPopulationFrozen {
public:
    bool isFrozen() const { return m_frozen.load(std::memory_order_acquire); }
    void freeze() { m_frozen.store(true, std::memory_order_release); }

protected:
    // True (after one log line naming the class and the setter) when frozen.
    bool refuseChange(const char* className, const char* setter) const;

private:
    std::atomic<bool> m_frozen{false};
};

// Defines Class::Setter(Type v), which stores v in member unless the
// population is frozen (then the change is refused and logged).
#define ORB_FROZEN_SETTER(Class, Setter, Type, member)                                                                \
    void Class::Setter(Type v)                                                                                        \
    {                                                                                                                 \
        if (!refuseChange(#Class, #Setter))                                                                           \
            member = v;                                                                                               \
    }
