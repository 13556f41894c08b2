// The accessors through which a module exposes its members to the entity
// model without the model knowing its class: plain values, inputs, value
// sources, module pointers, child lists and callable methods. A module makes
// a fresh set in every describeProperties call; they are counted objects
// that never own the member they reach.
#pragma once

#include "containers/GrowList.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "store/PropertyTypes.h"
#include "text/QelString.h"

namespace QelGame {

class Entity;
class EntityClass;
class EntityModulContainer;
class EventCreator;
template <class T>
class IValue;

// The value-type code of T (TEntityModulPropertyType).
template <class T>
constexpr int valueTypeOf();
template <>
constexpr int valueTypeOf<int>() { return ptInt; }
template <>
constexpr int valueTypeOf<float>() { return ptFloat; }
template <>
constexpr int valueTypeOf<double>() { return ptDouble; }
template <>
constexpr int valueTypeOf<bool>() { return ptBool; }
template <>
constexpr int valueTypeOf<CQelString>() { return ptString; }
template <>
constexpr int valueTypeOf<CVector2>() { return ptVector2; }
template <>
constexpr int valueTypeOf<CVector3>() { return ptVector3; }
template <>
constexpr int valueTypeOf<CVector4>() { return ptVector4; }
template <>
constexpr int valueTypeOf<CIVector2>() { return ptIVector2; }
template <>
constexpr int valueTypeOf<CIVector3>() { return ptIVector3; }
template <>
constexpr int valueTypeOf<CIVector4>() { return ptIVector4; }
template <>
constexpr int valueTypeOf<CIntBox>() { return ptIntBox; }
template <>
constexpr int valueTypeOf<CBox>() { return ptBox; }
template <>
constexpr int valueTypeOf<CRect>() { return ptRect; }
template <>
constexpr int valueTypeOf<CIntRect>() { return ptIntRect; }
template <>
constexpr int valueTypeOf<Entity*>() { return ptEntity; }


// A plain value member.
class CUniversalVarAccess : public ReferenceQelOB {
public:
    virtual CQelString toString() { return CQelString(); }
    // Parses the text into the member; false (member unchanged) when the
    // text does not convert.
    virtual bool fromString(const CQelString& /*text*/) { return true; }
    virtual int getValueType() { return 0; }
};

template <class T>
class CUniversalVarAccessTemplate : public CUniversalVarAccess {
public:
    explicit CUniversalVarAccessTemplate(T* member) : m_member(member) {}
    CQelString toString() override;
    bool fromString(const CQelString& text) override;
    int getValueType() override { return valueTypeOf<T>(); }

private:
    T* m_member;
};

// A value source output: what inputs link to.
class CUniversalIVarSourceAccess : public ReferenceQelOB {
public:
    virtual int getValueType() { return 0; }
};

template <class T>
class CUniversalIVarSourceAccessTemplate : public CUniversalIVarSourceAccess {
public:
    explicit CUniversalIVarSourceAccessTemplate(IValue<T>* source) : m_source(source) {}
    int getValueType() override { return valueTypeOf<T>(); }
    IValue<T>* getSource() const { return m_source; }

private:
    IValue<T>* m_source;
};

// An input: a pointer to an IValue<T>* member of the module.
class CUniversalIVarAccess : public ReferenceQelOB {
public:
    // Points the input at the source; a source of another value type leaves
    // the input as it was and gives false.
    virtual bool linkSource(CUniversalIVarSourceAccess* source) = 0;
    virtual void clear() = 0;
    // A new constant of the text's value under the owner class; false (input
    // unchanged, nothing made) when the text does not convert or there is no
    // owner to hold the constant.
    virtual bool setFixedValue(const CQelString& text) = 0;
    // Instanced inputs get their value elsewhere: changes nothing.
    virtual void setNamedSource(const CQelString& text) = 0;
    virtual int getValueType() = 0;
};

template <class T>
class CUniversalIVarAccessTemplate : public CUniversalIVarAccess {
public:
    CUniversalIVarAccessTemplate(IValue<T>** input, EntityClass* owner) : m_input(input), m_owner(owner) {}
    bool linkSource(CUniversalIVarSourceAccess* source) override;
    void clear() override { *m_input = nullptr; }
    bool setFixedValue(const CQelString& text) override;
    void setNamedSource(const CQelString& /*text*/) override {}
    int getValueType() override { return valueTypeOf<T>(); }

private:
    IValue<T>** m_input;
    EntityClass* m_owner;
};

// A pointer to another module (or an entity class).
class CUniversalPointerSourceAccess : public ReferenceQelOB {
public:
    // Stores the object when it is of the member's class, else null.
    virtual void setPointer(CQelOB* object) = 0;
    virtual CQelOB* getPointer() = 0;
};

template <class T>
class CUniversalPointerSourceAccessTemplate : public CUniversalPointerSourceAccess {
public:
    explicit CUniversalPointerSourceAccessTemplate(T** member) : m_member(member) {}
    void setPointer(CQelOB* object) override { *m_member = dynamic_cast<T*>(object); }
    CQelOB* getPointer() override { return *m_member; }

private:
    T** m_member;
};

// A list of child objects, each entry holding one reference.
class CUniversalListAccess : public ReferenceQelOB {
public:
    virtual int getCount() = 0;
    // Appends the element when it is of the list's class (null included);
    // false when it is not.
    virtual bool add(CQelOB* element) = 0;
    // Indexes outside the list do nothing (get: null).
    virtual void remove(int index) = 0;
    virtual void swap(int a, int b) = 0;
    virtual void clear() = 0;
    virtual CQelOB* get(int index) = 0;
};

template <class T>
class CUniversalListReferenceAccess : public CUniversalListAccess {
public:
    explicit CUniversalListReferenceAccess(CReferenceGrowList<T>* list) : m_list(list) {}
    int getCount() override { return m_list->getCount(); }
    bool add(CQelOB* element) override
    {
        T* typed = dynamic_cast<T*>(element);
        if (element && !typed)
            return false;
        m_list->pushBack(typed);
        return true;
    }
    void remove(int index) override
    {
        if (inRange(index))
            m_list->removeAt(index);
    }
    void swap(int a, int b) override
    {
        if (inRange(a) && inRange(b))
            m_list->swap(a, b);
    }
    void clear() override { m_list->clear(); }
    CQelOB* get(int index) override { return inRange(index) ? m_list->get(index) : nullptr; }

private:
    bool inRange(int index) const { return index >= 0 && index < m_list->getCount(); }
    CReferenceGrowList<T>* m_list;
};

// A method that events can call: the creator that reifies the call and the
// container module that owns the method.
class CUniversalMethodAccess : public ReferenceQelOB {
public:
    CUniversalMethodAccess(EventCreator* creator, EntityModulContainer* container);
    ~CUniversalMethodAccess() override;
    int getParameterCount();
    int getParameterType(int index);
    CQelString getParameterName(int index);
    EventCreator* getEventCreator() const;
    EntityModulContainer* getModul() const { return m_container; }

private:
    EventCreator* m_creator; // one reference held
    EntityModulContainer* m_container;
};

// A source over a new constant of the type code's value made from the text
// under the owner class; null (nothing made) for code 15, codes without a
// value type, text that does not convert and a missing owner.
CUniversalIVarSourceAccess* createFixedValueSource(EntityClass* owner, int typeCode, const CQelString& text);

} // namespace QelGame

namespace QelGame {

extern template class CUniversalVarAccessTemplate<int>;
extern template class CUniversalVarAccessTemplate<float>;
extern template class CUniversalVarAccessTemplate<double>;
extern template class CUniversalVarAccessTemplate<bool>;
extern template class CUniversalVarAccessTemplate<CQelString>;
extern template class CUniversalVarAccessTemplate<CVector2>;
extern template class CUniversalVarAccessTemplate<CVector3>;
extern template class CUniversalVarAccessTemplate<CBox>;
extern template class CUniversalVarAccessTemplate<CRect>;
extern template class CUniversalIVarAccessTemplate<int>;
extern template class CUniversalIVarAccessTemplate<float>;
extern template class CUniversalIVarAccessTemplate<bool>;
extern template class CUniversalIVarAccessTemplate<CQelString>;
extern template class CUniversalIVarAccessTemplate<CVector3>;
extern template class CUniversalIVarAccessTemplate<CVector4>;
extern template class CUniversalIVarAccessTemplate<Entity*>;

} // namespace QelGame
