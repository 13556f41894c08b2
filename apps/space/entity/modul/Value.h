// Typed values of the module graph. A module reads each input through an
// IValue<T> pointer (null when unconnected) and offers its outputs as
// IValue<T> parts; every read names the entity it is made for, and nothing
// is cached. Unconnected inputs and selectors outside the cases give the
// zero value of the result type.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "event/DeliverParam.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "modul/EntityModulContainer.h"
#include "text/QelString.h"

namespace QelGame {

template <class T>
class IValue {
public:
    virtual T getValue(Entity* context) = 0;
    // True for the game's value modules (value/ValueModul.h): another value
    // module reading one as its input enters it with the nesting depth of
    // the read instead of the thread's count.
    bool countsNesting() const { return m_countsNesting; }
    // True for a constant (FixedModul): a read changes nothing and gives
    // the same value every time, so a reader may take it once for several
    // uses.
    bool isFixed() const { return m_fixed; }

protected:
    ~IValue() = default;
    bool m_countsNesting = false;
    bool m_fixed = false;
};

// A module holding one constant.
template <class T>
class FixedModul : public EntityModul, public IValue<T> {
public:
    explicit FixedModul(EntityClass* owner) : EntityModul(owner) { this->m_fixed = true; }
    // Final: a constant stays a constant (see IValue::isFixed).
    T getValue(Entity* /*context*/) final { return m_value; }
    virtual IValue<T>* getValueInterface() { return this; }
    void setValue(const T& value) { m_value = value; }
    void setValues(const T& value) { m_value = value; }

private:
    T m_value{};
};

// A vector in the entity's own frame, read in world coordinates. Without an
// entity or a world object the stored vector is given as it is.
class FixedModulVector3ToWorld : public EntityModul, public IValue<CVector3> {
public:
    FixedModulVector3ToWorld(EntityClass* owner, const CVector3& vector) : EntityModul(owner), m_vector(vector) {}
    CVector3 getValue(Entity* context) override;
    virtual IValue<CVector3>* getValueInterface() { return this; }

private:
    CVector3 m_vector;
};

// Op(A, B); B is read before A, both always.
template <class Op, class T>
class CompareModul : public EntityModul, public IValue<bool> {
public:
    explicit CompareModul(EntityClass* owner) : EntityModul(owner) {}
    bool getValue(Entity* context) override
    {
        const T b = m_b ? m_b->getValue(context) : T{};
        const T a = m_a ? m_a->getValue(context) : T{};
        return Op()(a, b);
    }
    void setInputs(IValue<T>* a, IValue<T>* b)
    {
        m_a = a;
        m_b = b;
    }

private:
    IValue<T>* m_a = nullptr;
    IValue<T>* m_b = nullptr;
};

// A and B; B is read only when A is true. An unconnected input reads false.
class BoolModul : public EntityModul, public IValue<bool> {
public:
    explicit BoolModul(EntityClass* owner) : EntityModul(owner) {}
    bool getValue(Entity* context) override;
    void setInputs(IValue<bool>* a, IValue<bool>* b)
    {
        m_a = a;
        m_b = b;
    }

protected:
    bool readA(Entity* context) { return m_a && m_a->getValue(context); }
    bool readB(Entity* context) { return m_b && m_b->getValue(context); }

private:
    IValue<bool>* m_a = nullptr;
    IValue<bool>* m_b = nullptr;
};

class BoolAnd : public BoolModul {
public:
    explicit BoolAnd(EntityClass* owner) : BoolModul(owner) {}
};

// A or B; B is read only when A is false.
class BoolOr : public BoolModul {
public:
    explicit BoolOr(EntityClass* owner) : BoolModul(owner) {}
    bool getValue(Entity* context) override;
};

// The case the selector names; case 0 without a selector and for a
// selector outside the cases (a map value beyond the listed choices).
template <class T>
class CaseValue : public EntityModulContainer, public IValue<T> {
public:
    explicit CaseValue(EntityClass* owner) : EntityModulContainer(owner) {}
    T getValue(Entity* context) override
    {
        int index = m_selector ? m_selector->getValue(context) : 0;
        if (index < 0 || index >= static_cast<int>(m_cases.size()))
            index = 0;
        if (m_cases.empty() || !m_cases[static_cast<size_t>(index)])
            return T{};
        return m_cases[static_cast<size_t>(index)]->getValue(context);
    }
    void addCase(IValue<T>* value) { m_cases.push_back(value); }
    void setSelector(IValue<int>* selector) { m_selector = selector; }

private:
    std::vector<IValue<T>*> m_cases;
    IValue<int>* m_selector = nullptr;
};

// One parameter slot of an event source.
class BaseParam : public CQelOB {
public:
    virtual void initParam() {}
    virtual void loadParam(BaseDeliverParam* /*param*/) {}
};

template <class T>
class ReceiverParam : public BaseParam, public IValue<T> {
public:
    ReceiverParam(const CQelString& name, const T& defaultValue)
        : m_name(name), m_default(defaultValue), m_current(defaultValue)
    {
    }
    void initParam() override { m_current = m_default; }
    // A parameter of another type resets the slot.
    void loadParam(BaseDeliverParam* param) override
    {
        if (auto* typed = dynamic_cast<DeliverParam<T>*>(param))
            m_current = typed->value;
        else
            initParam();
    }
    T getValue(Entity* /*context*/) override { return m_current; }
    void setCurrent(const T& value) { m_current = value; }
    const CQelString& getName() const { return m_name; }

private:
    CQelString m_name;
    T m_default;
    T m_current;
};

// The stored text of a value, or the default for an empty text. Text the
// parser cannot read throws its conversion error (a CQelException*).
template <class T>
T valueFromText(const CQelString& text, const T& defaultValue);

extern template CBox valueFromText<CBox>(const CQelString&, const CBox&);
extern template CRect valueFromText<CRect>(const CQelString&, const CRect&);
extern template CIntBox valueFromText<CIntBox>(const CQelString&, const CIntBox&);
extern template CIntRect valueFromText<CIntRect>(const CQelString&, const CIntRect&);
extern template CVector2 valueFromText<CVector2>(const CQelString&, const CVector2&);
extern template CVector3 valueFromText<CVector3>(const CQelString&, const CVector3&);
extern template CVector4 valueFromText<CVector4>(const CQelString&, const CVector4&);
extern template CIVector2 valueFromText<CIVector2>(const CQelString&, const CIVector2&);
extern template CIVector3 valueFromText<CIVector3>(const CQelString&, const CIVector3&);
extern template CIVector4 valueFromText<CIVector4>(const CQelString&, const CIVector4&);

} // namespace QelGame
