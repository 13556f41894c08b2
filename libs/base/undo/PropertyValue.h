// Typed property values of the property model. A data container holds one
// BaseProperty per property description of its class; the typed properties
// that hold a plain value are Property<T> (the typed interface),
// OrdinaryProperty<T> (a value without undo) and OrdinaryPropertyUndo<T> (a
// value whose assignment is recorded in the calling thread's undo control and
// reported to the value's listeners). The object, viewer, sticky and
// collection kinds live with the viewer model (viewer/).
//
// Older callers name two slots differently: assignFrom is assign and
// calculate is markChanged; setValue and equals also take the value by
// pointer for the plain value types.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/QelOB.h"
#include "io/XNode.h"
#include "math/Vector.h"
#include "undo/UndoControl.h"
#include "undo/Watched.h"

class DataContainer;
class ClassDescription;
class BaseProperty;

// Bits of the flags word.
enum : uint32_t {
    kPropertyChanged = 0x001,
    kPropertyHasChangeNode = 0x002,
    kPropertyComputed = 0x004,
    kPropertyConnectedInput = 0x008,
    kPropertyConnectedOutput = 0x010,
    kPropertyHasSources = 0x020,
    kPropertyNotifies = 0x040,
    kPropertyOwnsObject = 0x080,
    kPropertySwitch = 0x100,
};

// Takes a destroyed property out of the change graph (defined with the change
// graph, viewer/DataContainer.cpp).
void changeGraphPropertyDestroyed(BaseProperty* property);

class BaseProperty : public CQelOB {
public:
    explicit BaseProperty(uint32_t flags = 0, const void* valueType = nullptr) : m_flags(flags), m_valueType(valueType)
    {
    }
    // A property that still has a change-graph node leaves the graph, so no
    // node is left pointing at it.
    ~BaseProperty() override
    {
        if (m_flags & kPropertyHasChangeNode)
            changeGraphPropertyDestroyed(this);
    }
    BaseProperty(const BaseProperty&) = delete;
    BaseProperty& operator=(const BaseProperty&) = delete;

    // Copies the other property's value into this one; nothing here.
    virtual void assign(BaseProperty* /*other*/) {}
    // Marks the value out of date (bit 0x001). The propagation is the
    // container's (DataContainer::markChanged).
    virtual void markChanged(int /*index*/, DataContainer* /*container*/, ClassDescription* /*description*/)
    {
        m_flags |= kPropertyChanged;
    }
    // Drops the value; nothing here.
    virtual void clear() {}
    virtual bool isEmpty() { return false; }
    // Passes a deletion notice on to held objects; nothing here.
    virtual void collectReferences(CQelOB* /*info*/, DataContainer* /*container*/, int /*index*/) {}
    // Archive form against the container's document node: the flag word
    // under NAME + "qelreserved_flags" and, for a connected output, the
    // out-connections in a sub-node NAME. Each kind calls these first and
    // then handles its value. Reading clears the connected-input bit (the
    // sources connect their targets again) and throws CQelReadErrorException
    // for a damaged connection record.
    virtual void read(CXNode* node, CWriteReadInterface* info, ClassDescription* description, ReferenceQelOB* owner,
                      DataContainer* container, int index);
    virtual void write(CXNode* node, CWriteReadInterface* info, ClassDescription* description,
                       ReferenceQelOB* owner, DataContainer* container, int index);
    using CQelOB::read;
    using CQelOB::write;

    // The older names of assign and markChanged.
    void assignFrom(BaseProperty* other) { assign(other); }
    void calculate(int index, DataContainer* container, ClassDescription* description)
    {
        markChanged(index, container, description);
    }

    uint32_t getFlags() const { return m_flags; }
    void setFlags(uint32_t flags) { m_flags = flags; }

    bool isChanged() const { return (m_flags & kPropertyChanged) != 0; }
    void clearChanged() { m_flags &= ~kPropertyChanged; }
    bool testFlag0x02() const { return (m_flags & kPropertyHasChangeNode) != 0; }
    void setFlag0x02() { m_flags |= kPropertyHasChangeNode; }
    void clearFlag0x02() { m_flags &= ~kPropertyHasChangeNode; }
    bool testNoFlag0x03() const { return (m_flags & (kPropertyChanged | kPropertyHasChangeNode)) == 0; }
    bool testFlag0x04() const { return (m_flags & kPropertyComputed) != 0; }
    bool testFlag0x08() const { return (m_flags & kPropertyConnectedInput) != 0; }
    bool testFlag0x10() const { return (m_flags & kPropertyConnectedOutput) != 0; }
    bool testFlag0x20() const { return (m_flags & kPropertyHasSources) != 0; }
    bool testFlag0x40() const { return (m_flags & kPropertyNotifies) != 0; }
    bool testFlag0x100() const { return (m_flags & kPropertySwitch) != 0; }
    bool testFlags0x28() const { return (m_flags & (kPropertyConnectedInput | kPropertyHasSources)) != 0; }
    bool testFlags0x50() const { return (m_flags & (kPropertyConnectedOutput | kPropertyNotifies)) != 0; }
    // The value type's tag of a Property<T> (Property<T>::valueTypeTag()),
    // null for other properties: a check of the value type without a
    // dynamic cast.
    const void* getValueType() const { return m_valueType; }
    void setFlag0x08(bool on) { setBit(kPropertyConnectedInput, on); }
    void setFlag0x10(bool on) { setBit(kPropertyConnectedOutput, on); }
    void setFlag0x20(bool on) { setBit(kPropertyHasSources, on); }
    void setFlag0x40(bool on) { setBit(kPropertyNotifies, on); }
    void setFlag0x100(bool on) { setBit(kPropertySwitch, on); }

protected:
    void setBit(uint32_t bit, bool on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }

    uint32_t m_flags;
    const void* m_valueType;
};

template <class T>
class Property : public BaseProperty {
public:
    explicit Property(uint32_t flags = 0) : BaseProperty(flags, valueTypeTag()) {}
    using ValueType = T;

    // One address per value type.
    static const void* valueTypeTag()
    {
        static const char tag = 0;
        return &tag;
    }
    // The property as a Property<T>, or null: by the tag, else (a tag from
    // another copy of this program's code) by a dynamic cast.
    static Property<T>* of(BaseProperty* property)
    {
        if (property && property->getValueType() == valueTypeTag())
            return static_cast<Property<T>*>(property);
        return dynamic_cast<Property<T>*>(property);
    }

    // Takes the other property's value through its getValue and stores it
    // through this property's own setValue (so an undo property records it).
    // A property of another value type is ignored.
    void assign(BaseProperty* other) override
    {
        auto* typed = of(other);
        if (!typed)
            return;
        setValue(typed->getValue());
    }

    virtual void setValue(const T& value) = 0;
    virtual T getValue() = 0;
    virtual bool equals(const T& value) = 0;
    // Lets go of an object the property owns; nothing for a plain value.
    virtual void releaseOwned() {}

    // The pointer forms of the older callers (plain value types only).
    void setValue(const T* value)
        requires(!std::is_pointer_v<T>)
    {
        setValue(*value);
    }
    bool equals(const T* value)
        requires(!std::is_pointer_v<T>)
    {
        return equals(*value);
    }
    using CQelOB::equals;
};

// Equality of property values: int and bool by value, floats and float
// vectors by floating-point equality per component (a NaN equals nothing,
// 0.0 equals -0.0).
template <class T>
inline bool propertyValuesEqual(const T& a, const T& b)
{
    return a == b;
}

// The description name of the property at index: the key of its archive
// form. Empty without a description or for an index outside it.
CQelString propertyArchiveName(ClassDescription* description, int index);

// The archive form of the plain value types: int, bool and float as such,
// CVector2 as the vector (x, y, 0), CVector3 and CVector4 as vectors. A
// missing key reads as 0, false, 0.0, (0, 0), (0, 0, 0), (0, 0, 0, 1).
template <class T>
inline void writePropertyValue(CXNode* node, const CQelString& key, const T& value)
{
    if constexpr (std::is_same_v<T, int>)
        node->setPropInt(key, value);
    else if constexpr (std::is_same_v<T, bool>)
        node->setPropBool(key, value);
    else if constexpr (std::is_same_v<T, float>)
        node->setPropFloat(key, value);
    else if constexpr (std::is_same_v<T, CVector2>)
        node->setPropVector(key, CVector3(value.x, value.y, 0.0f));
    else if constexpr (std::is_same_v<T, CVector3>)
        node->setPropVector(key, value);
    else if constexpr (std::is_same_v<T, CVector4>)
        node->setPropVector4(key, value);
}

template <class T>
inline T readPropertyValue(CXNode* node, const CQelString& key)
{
    if constexpr (std::is_same_v<T, int>)
        return node->getPropInt(key, 0);
    else if constexpr (std::is_same_v<T, bool>)
        return node->getPropBool(key, false);
    else if constexpr (std::is_same_v<T, float>)
        return node->getPropFloat(key, 0.0f);
    else if constexpr (std::is_same_v<T, CVector2>) {
        const CVector3 v = node->getPropVector(key, CVector3(0.0f, 0.0f, 0.0f));
        return CVector2(v.x, v.y);
    } else if constexpr (std::is_same_v<T, CVector3>)
        return node->getPropVector(key, CVector3(0.0f, 0.0f, 0.0f));
    else if constexpr (std::is_same_v<T, CVector4>)
        return node->getPropVector4(key, CVector4(0.0f, 0.0f, 0.0f, 1.0f));
    else
        return T();
}

template <class T>
class OrdinaryProperty : public Property<T> {
public:
    explicit OrdinaryProperty(uint32_t flags = 0, const T& value = T()) : Property<T>(flags), m_value(value) {}

    using Property<T>::setValue;
    using Property<T>::equals;
    void setValue(const T& value) override { m_value = value; }
    T getValue() override { return m_value; }
    bool equals(const T& value) override { return propertyValuesEqual(m_value, value); }

    using BaseProperty::read;
    using BaseProperty::write;
    void read(CXNode* node, CWriteReadInterface* info, ClassDescription* description, ReferenceQelOB* owner,
              DataContainer* container, int index) override
    {
        BaseProperty::read(node, info, description, owner, container, index);
        m_value = readPropertyValue<T>(node, propertyArchiveName(description, index));
    }
    void write(CXNode* node, CWriteReadInterface* info, ClassDescription* description, ReferenceQelOB* owner,
               DataContainer* container, int index) override
    {
        BaseProperty::write(node, info, description, owner, container, index);
        writePropertyValue(node, propertyArchiveName(description, index), m_value);
    }

private:
    T m_value;
};

template <class T>
class OrdinaryPropertyUndo : public Property<T> {
public:
    explicit OrdinaryPropertyUndo(uint32_t flags = 0, const T& value = T()) : Property<T>(flags), m_value(value) {}

    // Listeners hear of the destruction; records that point at the value
    // stop using it.
    ~OrdinaryPropertyUndo() override { watchedObjectDestroyed(&m_value); }

    using Property<T>::setValue;
    using Property<T>::equals;
    // Recorded like a watched value: only the first change within a snapshot
    // makes a record; listeners of the value's address see the change.
    void setValue(const T& value) override
    {
        if (propertyValuesEqual(m_value, value))
            return;
        CUndoControl* control = CUndoControl::getCurrent();
        if (!control->isRecordingSuppressed(&m_value))
            control->addCommand(new CWatchedUndo<T>(m_value, &m_value));
        if (control->getWatchCounter(&m_value) != 0) {
            control->notifyBeforeChange(&m_value);
            m_value = value;
            control->notifyAfterChange(&m_value);
        } else {
            m_value = value;
        }
    }
    T getValue() override { return m_value; }
    bool equals(const T& value) override { return propertyValuesEqual(m_value, value); }

    // Reading assigns the value directly: no undo record, no notification.
    using BaseProperty::read;
    using BaseProperty::write;
    void read(CXNode* node, CWriteReadInterface* info, ClassDescription* description, ReferenceQelOB* owner,
              DataContainer* container, int index) override
    {
        BaseProperty::read(node, info, description, owner, container, index);
        m_value = readPropertyValue<T>(node, propertyArchiveName(description, index));
    }
    void write(CXNode* node, CWriteReadInterface* info, ClassDescription* description, ReferenceQelOB* owner,
               DataContainer* container, int index) override
    {
        BaseProperty::write(node, info, description, owner, container, index);
        writePropertyValue(node, propertyArchiveName(description, index), m_value);
    }

    // Assigns without recording or notifying (archive reading).
    void assignDirect(const T& value) { m_value = value; }
    // The watched address of the value.
    const void* valueAddress() const { return &m_value; }

private:
    T m_value;
};
