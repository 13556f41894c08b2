#include "gui-description/DeleteNotify.h"

#include <atomic>

namespace {
// Set once by getInstance; constant-initialised, so objects destroyed before
// anyone asked for the registry see null.
std::atomic<CDeleteNotifySingleton*> g_registry{nullptr};
// The number of pairs, read without a lock by every destruction, also on
// worker threads, while the panel's thread edits the registry.
std::atomic<int> g_pairs{0};
} // namespace

CDeleteNotifySingleton* CDeleteNotifySingleton::getInstance()
{
    static CDeleteNotifySingleton* instance = [] {
        auto* registry = new CDeleteNotifySingleton();
        registry->incRef(); // never released
        g_registry.store(registry, std::memory_order_release);
        return registry;
    }();
    return instance;
}

void CDeleteNotifySingleton::registerListener(const void* address, ReferenceQelOB* listener)
{
    m_listeners.emplace(address, listener); // after the equal keys
    g_pairs.fetch_add(1, std::memory_order_relaxed);
}

void CDeleteNotifySingleton::unregisterListener(const void* address, ReferenceQelOB* listener)
{
    auto [it, end] = m_listeners.equal_range(address);
    for (; it != end; ++it) {
        if (it->second == listener) {
            m_listeners.erase(it);
            g_pairs.fetch_sub(1, std::memory_order_relaxed);
            return;
        }
    }
}

void CDeleteNotifySingleton::notify(const void* address)
{
    for (;;) {
        auto it = m_listeners.lower_bound(address); // the first of the address
        if (it == m_listeners.end() || it->first != address)
            return;
        ReferenceQelOB* listener = it->second;
        m_listeners.erase(it);
        g_pairs.fetch_sub(1, std::memory_order_relaxed);
        if (auto* row = dynamic_cast<CDeleteNotifyListener*>(listener))
            row->removeFromParent();
    }
}

int CDeleteNotifySingleton::getListenerCount(const void* address) const
{
    return static_cast<int>(m_listeners.count(address));
}

void CDeleteNotifySingleton::notifyIfWatched(const void* address)
{
    if (g_pairs.load(std::memory_order_relaxed) <= 0)
        return;
    if (CDeleteNotifySingleton* registry = g_registry.load(std::memory_order_acquire))
        registry->notify(address);
}
