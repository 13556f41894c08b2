// Static storage for an object that is built like any other static object
// but never ended: no destructor is registered for exit, so registries that
// keep its address can still use it while other static objects end (a
// lookup from a static destructor or from a worker thread that outlives
// main).
//
//   static QelNeverDestroyed<CCreateClassOf<CFoo>> creator(u"CFoo", code);
#pragma once

#include <new>
#include <utility>

template <class T>
class QelNeverDestroyed {
public:
    template <class... Args>
    explicit QelNeverDestroyed(Args&&... args)
    {
        ::new (static_cast<void*>(m_storage)) T(std::forward<Args>(args)...);
    }
    QelNeverDestroyed(const QelNeverDestroyed&) = delete;
    QelNeverDestroyed& operator=(const QelNeverDestroyed&) = delete;

    T& get() { return *std::launder(reinterpret_cast<T*>(m_storage)); }
    T* operator->() { return &get(); }

private:
    alignas(T) unsigned char m_storage[sizeof(T)];
};
