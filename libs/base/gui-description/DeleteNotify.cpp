#include "gui-description/DeleteNotify.h"

namespace {
// Set once by getInstance; constant-initialised, so objects destroyed before
// anyone asked for the registry see null.
CDeleteNotifySingleton* g_registry = nullptr;
} // namespace

CDeleteNotifySingleton* CDeleteNotifySingleton::getInstance()
{
    static CDeleteNotifySingleton* instance = [] {
        auto* registry = new CDeleteNotifySingleton();
        registry->incRef(); // never released
        g_registry = registry;
        return registry;
    }();
    return instance;
}

void CDeleteNotifySingleton::registerListener(const void* address, ReferenceQelOB* listener)
{
    m_listeners.emplace(address, listener); // after the equal keys
}

void CDeleteNotifySingleton::unregisterListener(const void* address, ReferenceQelOB* listener)
{
    auto [it, end] = m_listeners.equal_range(address);
    for (; it != end; ++it) {
        if (it->second == listener) {
            m_listeners.erase(it);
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
    if (g_registry && !g_registry->m_listeners.empty())
        g_registry->notify(address);
}
