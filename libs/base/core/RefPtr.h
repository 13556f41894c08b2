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
    // A move hands the source's reference over: the count does not change
    // and the source is left null.
    qel_refptr(qel_refptr&& o) noexcept : m_ptr(o.m_ptr) { o.m_ptr = nullptr; }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    qel_refptr(qel_refptr<U>&& o) noexcept : m_ptr(o.m_ptr)
    {
        o.m_ptr = nullptr;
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
    // Takes over the source's reference in the same order: the field and the
    // source are set before the old object is released. Moving a pointer onto
    // itself leaves it as it was.
    qel_refptr& operator=(qel_refptr&& o) noexcept
    {
        if (&o != this)
            take(o.m_ptr);
        return *this;
    }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    qel_refptr& operator=(qel_refptr<U>&& o) noexcept
    {
        take(o.m_ptr);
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
    template <class U>
    friend class qel_refptr;

    // Takes the reference held in `src` (which is left null) and releases
    // the old object last.
    template <class U>
    void take(U*& src) noexcept
    {
        T* old = m_ptr;
        m_ptr = src;
        src = nullptr;
        if (old)
            old->decRef();
    }

    T* m_ptr = nullptr;
};
