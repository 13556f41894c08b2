// The frame of the value modules: a container module that is also an
// IValue<T> and offers that value as its output "Result". Each read
// evaluates the module's inputs for the asking entity again; nothing is
// cached or kept per entity.
//
// Value links are checked for loops when a class is built, but inputs may
// also be set in code, so every read counts how deeply value modules nest on
// this thread: a read deeper than maxValueDepth answers the zero value of
// its type, and the module that meets the bound says so once in the log.
// A value module reading an input that is itself a value module hands it
// the depth; the thread's count is read where a read comes from elsewhere
// and set for an input that is some other value (which may read value
// modules in turn).
#pragma once

#include "modul/EntityModulContainer.h"
#include "modul/Value.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"
#include "text/QelString.h"

namespace QelGame {

inline constexpr int maxValueDepth = 256;

namespace value_detail {
// The value modules' reads in progress on this thread, as the last read
// from outside them or the last input that is no value module was given.
inline thread_local int depth = 0;
// One line naming the module, the first time it meets the bound.
void reportTooDeep(EntityModul* modul, bool& reported);
} // namespace value_detail

// A value that a value module's read enters with the depth of that read
// (the modules reading into it, this one not counted).
template <class T>
class NestedValue : public IValue<T> {
public:
    virtual T getNestedValue(Entity* context, int depth) = 0;

protected:
    NestedValue() { this->m_countsNesting = true; }
    ~NestedValue() = default;
};

namespace value_detail {
// A read from outside the value modules: it starts at the thread's count
// and leaves the count as it found it, also when the read throws.
class OuterRead {
public:
    OuterRead() : m_outer(depth) {}
    ~OuterRead() { depth = m_outer; }
    OuterRead(const OuterRead&) = delete;
    OuterRead& operator=(const OuterRead&) = delete;
    int outer() const { return m_outer; }

private:
    int m_outer;
};

// A value module's read of its input at the module's depth: the fallback
// without an input.
template <class T>
[[gnu::always_inline]] inline T readInput(IValue<T>* input, Entity* context, int depth, const T& fallback)
{
    if (!input)
        return fallback;
    if (input->countsNesting())
        return static_cast<NestedValue<T>*>(input)->getNestedValue(context, depth);
    value_detail::depth = depth;
    return input->getValue(context);
}
} // namespace value_detail

// Derived implements `T compute(Entity*, int depth)`; its getValue is this one.
// compute reads its inputs with the depth it is given (get<Name>Value(context,
// depth) or value_detail::readInput).
template <class Derived, class T>
class ValueModul : public EntityModulContainer, public NestedValue<T> {
public:
    explicit ValueModul(EntityClass* owner) : EntityModulContainer(owner) {}

    T getValue(Entity* context) final
    {
        value_detail::OuterRead read;
        return ValueModul::getNestedValue(context, read.outer());
    }
    T getNestedValue(Entity* context, int depth) final
    {
        if (++depth > maxValueDepth) {
            value_detail::reportTooDeep(this, m_depthReported);
            return T{};
        }
        return static_cast<Derived*>(this)->compute(context, depth);
    }
    IValue<T>* getValueInterface() { return this; }

protected:
    // The parent class name and the output "Result".
    void describeResult(CEntityModulDescOperator* op, int flags)
    {
        EntityModulContainer::describeProperties(op, flags);
        op->setParent(u"EntityModulContainer");
        op->addSource(u"Result", new CUniversalIVarSourceAccessTemplate<T>(this));
    }

private:
    bool m_depthReported = false;
};

// The identity of a value module class: its number (the first word of its
// type code), class name and editor category; it declares the constructor,
// the description and compute.
#define ORB_VALUE_MODUL(Class, Result, number, category)                          \
public:                                                                           \
    static constexpr int classNumber = number;                                    \
    explicit Class(EntityClass* owner) : ValueModul(owner) {}                     \
    /* an input named "Value" adds accessors of that name */                      \
    using ValueModul::getValue;                                                   \
    SCode GetTypeCode() override { return SCode(classNumber); }                   \
    CQelString getClassName() override { return CQelString(u## #Class); }         \
    CQelString getCategory() override { return CQelString(category); }            \
    void describeProperties(CEntityModulDescOperator* op, int flags) override;    \
    Result compute(Entity* context, int depth);

} // namespace QelGame
