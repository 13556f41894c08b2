// Class and property descriptions of the viewer model. A ClassDescription
// names a viewer class, inherits its parent's property descriptions and lists
// its own; the position of a description in that list is the index of the
// property in every DataContainer of the class. Property descriptions carry
// the property's name (its archive key and panel label), option bytes, the
// dependency lists that drive change marking, two callbacks and the factory
// of the matching property object. ClassDescriptionRegistry finds class
// descriptions by name.
//
// Out-of-range indexes raise std::out_of_range.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"
#include "undo/PropertyValue.h"

class BaseViewer;
class BaseProperty;
class BasePropertyDescription;
class CalcContext;
class DataContainer;

// Called after a property was marked changed: (viewer, container, index).
using PropertyChangeCallback = void (*)(BaseViewer* viewer, DataContainer* container, int index);
// Brings a computed property up to date: (viewer, container, container id,
// was-changed flag, calculation context).
using PropertyCalculateFunction = void (*)(BaseViewer* viewer, DataContainer* container, int id, bool wasChanged,
                                           CalcContext* context);

class ClassDescription : public ReferenceQelOB {
public:
    // A class with the given parent (null for a root class): the parent's
    // descriptions are cloned in order, with their same-class dependency
    // lists rebuilt over the clones. Registers itself by name.
    ClassDescription(const CQelString& name, ClassDescription* parent);
    // An element class (the per-element data of reference collections)
    // whose collections belong to ownerClass. Registers itself by name.
    ClassDescription(ClassDescription* ownerClass, const CQelString& name);
    // Leaves the registry when it is the registered class of its name and
    // deletes the clones it made of its parent's descriptions; descriptions
    // added with addProperty stay with their maker.
    ~ClassDescription() override;

    int getPropertyCount() const { return static_cast<int>(m_properties.size()); }
    BasePropertyDescription* getPropertyDescription(int index) const;
    // The property for index, made by its description for the container.
    BaseProperty* createProperty(DataContainer* container, int index);
    // Appends the description, sets its index to its position and returns it.
    int addProperty(BasePropertyDescription* description);
    // The dependent is marked changed after the source (same class).
    void addDependency(int sourceIndex, int dependentIndex);
    // A new element container of this class: id 0, no class-registry parent.
    DataContainer* createDataContainer(BaseViewer* owner, DataContainer* parentContainer);

    BasePropertyDescription* getOwnerCollection() const { return m_ownerCollection; }
    void setOwnerCollection(BasePropertyDescription* description) { m_ownerCollection = description; }
    ClassDescription* getParent() const { return m_parent; }
    ClassDescription* getOwnerClass() const { return m_ownerClass; }
    const CQelString& getName() const { return m_name; }
    // The index of the first description with the name, or -1.
    int findPropertyIndex(const CQelString& name) const;

private:
    ClassDescription* m_parent = nullptr;
    ClassDescription* m_ownerClass = nullptr;
    BasePropertyDescription* m_ownerCollection = nullptr;
    std::vector<BasePropertyDescription*> m_properties;
    // The clones made from the parent's descriptions belong to this class.
    std::vector<BasePropertyDescription*> m_inherited;
    CQelString m_name;
};

class ClassDescriptionRegistry : public ReferenceQelOB {
public:
    // The global registry, made at the first call and kept for the process.
    static ClassDescriptionRegistry* getInstance();

    // The first registration of a name stays.
    void registerClass(ClassDescription* description);
    ClassDescription* findClass(const CQelString& name) const;
    // Removes the entry of the name when it names the description.
    void unregisterClass(ClassDescription* description);

private:
    static std::u16string key(const CQelString& name);
    std::map<std::u16string, ClassDescription*> m_classes;
};

class BasePropertyDescription {
public:
    explicit BasePropertyDescription(ClassDescription* owner);
    virtual ~BasePropertyDescription();
    BasePropertyDescription(const BasePropertyDescription&) = delete;
    BasePropertyDescription& operator=(const BasePropertyDescription&) = delete;

    virtual void initObject(ReferenceQelOB* /*object*/) {}
    virtual void releaseObject(ReferenceQelOB* /*object*/) {}
    virtual BaseProperty* createProperty(DataContainer* container) = 0;
    virtual BasePropertyDescription* clone(ClassDescription* owner) = 0;
    // Copies index, name, the first eight option bytes and both callbacks.
    virtual void copyTo(BasePropertyDescription* other);

    void setCalculateFunction(PropertyCalculateFunction function);
    void setChangeCallback(PropertyChangeCallback callback) { m_changeCallback = callback; }
    PropertyChangeCallback getChangeCallback() const { return m_changeCallback; }
    PropertyCalculateFunction getCalculateFunction() const { return m_calculateFunction; }
    ClassDescription* getOwnerClass() const { return m_owner; }
    // The flags word of a new property.
    uint32_t computePropertyFlags() const;
    // other depends on this description; see the lists below.
    void addDependent(BasePropertyDescription* other);

    ReferenceQelOB* getAttachment() const { return m_attachment.get(); }
    void setAttachment(ReferenceQelOB* attachment) { m_attachment = attachment; }

    // Dependency lists (not owned).
    std::vector<BasePropertyDescription*> m_dependents;
    std::vector<BasePropertyDescription*> m_sources;
    std::vector<BasePropertyDescription*> m_parentDependents;
    std::vector<BasePropertyDescription*> m_parentSources;
    std::vector<BasePropertyDescription*> m_elementDependents;
    std::vector<BasePropertyDescription*> m_elementSources;

    int32_t m_index = 0;
    CQelString m_name;
    // Option bytes, in their stored order.
    bool m_reservedOption1 = false;
    bool m_archived = true;
    bool m_independent = true;
    bool m_reservedOption2 = true;
    bool m_hasCalculateFunction = false;
    bool m_reservedOption3 = false;
    bool m_recordsUndo = false;
    bool m_cascadeDelete = false;
    bool m_switchAllowed = false;
    bool m_switchDefault = true;

protected:
    ClassDescription* m_owner;
    qel_refptr<ReferenceQelOB> m_attachment;
    PropertyChangeCallback m_changeCallback = nullptr;
    PropertyCalculateFunction m_calculateFunction = nullptr;
};

// A property holding a counted object (ClassProperty, ClassPropertyUndo).
class ClassPropertyDescription : public BasePropertyDescription {
public:
    using BasePropertyDescription::BasePropertyDescription;
    BaseProperty* createProperty(DataContainer* container) override;
    BasePropertyDescription* clone(ClassDescription* owner) override;
};

// A property referring to another viewer (ReferenceProperty and its undo form).
class ReferencePropertyDescription : public BasePropertyDescription {
public:
    using BasePropertyDescription::BasePropertyDescription;
    BaseProperty* createProperty(DataContainer* container) override;
    BasePropertyDescription* clone(ClassDescription* owner) override;
};

class StickyPropertyDescription : public BasePropertyDescription {
public:
    using BasePropertyDescription::BasePropertyDescription;
    BaseProperty* createProperty(DataContainer* container) override;
    BasePropertyDescription* clone(ClassDescription* owner) override;
};

// A collection of viewer references, a list or (map switch on) a map from
// viewer to per-element container of the element class.
class ReferenceVectorDescription : public BasePropertyDescription {
public:
    using BasePropertyDescription::BasePropertyDescription;
    ~ReferenceVectorDescription() override;
    BaseProperty* createProperty(DataContainer* container) override;
    BasePropertyDescription* clone(ClassDescription* owner) override;

    void setMap(bool on) { m_map = on; }
    bool isMap() const { return m_map; }
    // Counted; a non-null class learns that this collection owns it.
    void setElementClass(ClassDescription* elementClass);
    ClassDescription* getElementClass() const { return m_elementClass.get(); }

private:
    bool m_map = false;
    qel_refptr<ClassDescription> m_elementClass;
};

// Typed values with a default, for int, bool, float, CVector2, CVector3 and
// CVector4.
template <class T>
class PropertyDescription : public BasePropertyDescription {
public:
    using BasePropertyDescription::BasePropertyDescription;

    // With records undo: the undo form at the zero value, then the default
    // through its recorded setter; otherwise the plain form at the default.
    BaseProperty* createProperty(DataContainer* /*container*/) override
    {
        const uint32_t flags = computePropertyFlags();
        if (m_recordsUndo) {
            auto* p = new OrdinaryPropertyUndo<T>(flags, T());
            if (!propertyValuesEqual(m_default, T()))
                p->setValue(m_default);
            return p;
        }
        return new OrdinaryProperty<T>(flags, m_default);
    }
    BasePropertyDescription* clone(ClassDescription* owner) override
    {
        auto* d = new PropertyDescription<T>(owner);
        copyTo(d);
        return d;
    }
    void copyTo(BasePropertyDescription* other) override
    {
        BasePropertyDescription::copyTo(other);
        if (auto* typed = dynamic_cast<PropertyDescription<T>*>(other))
            typed->m_default = m_default;
    }

    T m_default = T();
};
