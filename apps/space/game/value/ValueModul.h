// The frame of the value modules: a container module that is also an
// IValue<T> and offers that value as its output "Result". Each read
// evaluates the module's inputs for the asking entity again; nothing is
// cached or kept per entity.
//
// Value links are checked for loops when a class is built, but inputs may
// also be set in code, so every read counts how deeply value modules nest on
// this thread: a read deeper than maxValueDepth answers the zero value of
// its type, and the module that meets the bound says so once in the log.
#pragma once

#include "modul/EntityModulContainer.h"
#include "modul/Value.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"
#include "text/QelString.h"

namespace QelGame {

inline constexpr int maxValueDepth = 256;

namespace value_detail {
// The value modules' reads in progress on this thread.
inline thread_local int depth = 0;
// One line naming the module, the first time it meets the bound.
void reportTooDeep(EntityModul* modul, bool& reported);
} // namespace value_detail

// Counts one nested read while it lives.
class ValueDepthGuard {
public:
    ValueDepthGuard() { ++value_detail::depth; }
    ~ValueDepthGuard() { --value_detail::depth; }
    ValueDepthGuard(const ValueDepthGuard&) = delete;
    ValueDepthGuard& operator=(const ValueDepthGuard&) = delete;
    bool tooDeep() const { return value_detail::depth > maxValueDepth; }
};

// Derived implements `T compute(Entity*)`; its getValue is this one.
template <class Derived, class T>
class ValueModul : public EntityModulContainer, public IValue<T> {
public:
    explicit ValueModul(EntityClass* owner) : EntityModulContainer(owner) {}

    T getValue(Entity* context) final
    {
        ValueDepthGuard guard;
        if (guard.tooDeep()) {
            value_detail::reportTooDeep(this, m_depthReported);
            return T{};
        }
        return static_cast<Derived*>(this)->compute(context);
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
    Result compute(Entity* context);

} // namespace QelGame
