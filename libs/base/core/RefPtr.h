// qel_refptr<T>: holds one reference of an intrusively counted object.
#pragma once

#include <cstddef>
#include <type_traits>

template <class T>
class qel_refptr {
public:
    qel_refptr() noexcept = default;
    qel_refptr(std::nullptr_t) noexcept {}
    qel_refptr(T* p) noexcept : m_ptr(p)
    {
        if (m_ptr)
            m_ptr->incRef();
    }
    qel_refptr(const qel_refptr& o) noexcept : qel_refptr(o.m_ptr) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    qel_refptr(const qel_refptr<U>& o) noexcept : qel_refptr(o.get())
    {
    }
    ~qel_refptr() { release(); }

    // The new object gains its reference before the old one is released, and
    // the field already holds the new pointer while the old one's dispose runs.
    void operator=(T* p) noexcept
    {
        if (p == m_ptr)
            return;
        T* old = m_ptr;
        m_ptr = p;
        if (p)
            p->incRef();
        if (old)
            old->decRef();
    }
    qel_refptr& operator=(const qel_refptr& o) noexcept
    {
        *this = o.m_ptr;
        return *this;
    }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    qel_refptr& operator=(const qel_refptr<U>& o) noexcept
    {
        *this = static_cast<T*>(o.get());
        return *this;
    }

    void release() noexcept
    {
        if (!m_ptr)
            return;
        T* old = m_ptr;
        m_ptr = nullptr;
        old->decRef();
    }

    T* get() const noexcept { return m_ptr; }
    operator T*() const noexcept { return m_ptr; }
    T* operator->() const noexcept { return m_ptr; }
    T& operator*() const noexcept { return *m_ptr; }

private:
    T* m_ptr = nullptr;
};
