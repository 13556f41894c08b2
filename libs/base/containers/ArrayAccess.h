// ArrayAccess<T>: the append-only element sink. A producer adds elements one
// at a time and learns the index each received, without knowing where they are
// stored. Two sinks grow a container that their holder owns:
//   QelArrayAccessGrow<T, b>        appends into an Array<T>, doubling it when full
//   QelArrayAccessDefragGrow<T, S>  appends into a Defrag_SegmentArray, adding
//                                   1024 elements when full
// A sink never owns, frees or resizes its container on destruction. The
// container's size is the sink's capacity; the sink's count is the number of
// valid elements.
#pragma once

#include <climits>
#include <stdexcept>

#include "containers/Array.h"
#include "containers/SegmentArray.h"

template <class T>
class ArrayAccess {
public:
    virtual ~ArrayAccess() = default;
    // The largest number of elements the sink accepts.
    virtual int getMaxCount() const { return INT_MAX; }
    // Appends a copy of element and returns its index. The bare interface
    // stores nothing.
    virtual int add(const T& element) { return 0; }
    // Number of elements added.
    virtual int getCount() { return 0; }
};

// Appends into an Array<T>. b true resizes with setSizeCopyHighSpeed (kept
// elements copied as bytes), false with setSizeCopy (copied by assignment).
template <class T, bool b, class A = Array<T>>
class QelArrayAccessGrow : public ArrayAccess<T> {
public:
    // A target of size 0 grows to this many elements at the first add
    // (doubling nothing would leave no room for the element).
    static constexpr int kFirstGrowth = 16;

    explicit QelArrayAccessGrow(A* target) : m_target(target) {}

    int add(const T& element) final
    {
        if (m_count >= m_target->size())
            grow();
        (*m_target)[m_count] = element;
        return m_count++;
    }
    int getCount() final { return m_count; }

    // Reserves the next index without writing an element and returns it; the
    // caller writes the element into the container.
    virtual int addEmpty()
    {
        if (m_count >= m_target->size())
            grow();
        return m_count++;
    }

    // Restarts the count and shrinks the target to newSize when it is larger.
    virtual void setSizeAndCount(int newSize, int newCount)
    {
        m_count = newCount;
        if (newSize < m_target->size())
            resizeTarget(newSize);
    }

    A* getTarget() const { return m_target; }

private:
    void grow()
    {
        const int size = m_target->size();
        int newSize;
        if (size <= 0)
            newSize = kFirstGrowth;
        else if (size > INT_MAX / 2)
            newSize = INT_MAX;
        else
            newSize = size * 2;
        if (newSize <= m_count)
            throw std::length_error("ArrayAccess: element count limit reached");
        resizeTarget(newSize);
    }

    void resizeTarget(int newSize)
    {
        if constexpr (b)
            m_target->setSizeCopyHighSpeed(newSize);
        else
            m_target->setSizeCopy(newSize);
    }

    A* m_target;
    int m_count = 0;
};

// Appends into a segmented array; elements never move.
template <class T, class S>
class QelArrayAccessDefragGrow : public ArrayAccess<T> {
public:
    static constexpr int kGrowth = 1024;

    explicit QelArrayAccessDefragGrow(S* target) : m_target(target) {}

    int add(const T& element) final
    {
        if (m_count >= m_target->getSize())
            grow();
        (*m_target)[m_count] = element;
        return m_count++;
    }
    int getCount() final { return m_count; }

    virtual int addEmpty()
    {
        if (m_count >= m_target->getSize())
            grow();
        return m_count++;
    }

    virtual void setSizeAndCount(int newSize, int newCount)
    {
        m_count = newCount;
        if (newSize < m_target->getSize())
            m_target->setSize(newSize);
    }

    S* getTarget() const { return m_target; }

private:
    void grow()
    {
        const int size = m_target->getSize();
        if (size > INT_MAX - kGrowth)
            throw std::length_error("ArrayAccess: element count limit reached");
        m_target->setSize(size + kGrowth);
    }

    S* m_target;
    int m_count = 0;
};
