#include "viewer/ClassDescription.h"

#include <algorithm>
#include <stdexcept>

#include "viewer/DataContainer.h"
#include "viewer/Properties.h"
#include "viewer/ReferenceCollections.h"

namespace {

[[noreturn]] void outOfRange(const char* what) { throw std::out_of_range(what); }

int positionIn(const std::vector<BasePropertyDescription*>& list, const BasePropertyDescription* d)
{
    auto it = std::find(list.begin(), list.end(), d);
    if (it == list.end())
        outOfRange("ClassDescription: dependency outside the parent's property list");
    return static_cast<int>(it - list.begin());
}

} // namespace

// ---------------------------------------------------------------------------

ClassDescription::ClassDescription(const CQelString& name, ClassDescription* parent) : m_parent(parent), m_name(name)
{
    if (parent) {
        const std::vector<BasePropertyDescription*>& theirs = parent->m_properties;
        m_properties.reserve(theirs.size());
        try {
            for (BasePropertyDescription* d : theirs) {
                BasePropertyDescription* c = d->clone(this);
                m_inherited.push_back(c);
                m_properties.push_back(c);
            }
            for (size_t i = 0; i < theirs.size(); ++i) {
                for (BasePropertyDescription* d : theirs[i]->m_dependents)
                    m_properties[i]->m_dependents.push_back(m_properties[static_cast<size_t>(positionIn(theirs, d))]);
                for (BasePropertyDescription* d : theirs[i]->m_sources)
                    m_properties[i]->m_sources.push_back(m_properties[static_cast<size_t>(positionIn(theirs, d))]);
            }
        } catch (...) {
            for (BasePropertyDescription* c : m_inherited)
                delete c;
            throw;
        }
    }
    ClassDescriptionRegistry::getInstance()->registerClass(this);
}

ClassDescription::ClassDescription(ClassDescription* ownerClass, const CQelString& name)
    : m_ownerClass(ownerClass), m_name(name)
{
    ClassDescriptionRegistry::getInstance()->registerClass(this);
}

ClassDescription::~ClassDescription()
{
    ClassDescriptionRegistry::getInstance()->unregisterClass(this);
    for (BasePropertyDescription* c : m_inherited)
        delete c;
}

BasePropertyDescription* ClassDescription::getPropertyDescription(int index) const
{
    if (index < 0 || index >= getPropertyCount())
        outOfRange("ClassDescription: property index out of range");
    return m_properties[static_cast<size_t>(index)];
}

BaseProperty* ClassDescription::createProperty(DataContainer* container, int index)
{
    return getPropertyDescription(index)->createProperty(container);
}

int ClassDescription::addProperty(BasePropertyDescription* description)
{
    const int index = getPropertyCount();
    description->m_index = index;
    m_properties.push_back(description);
    return index;
}

void ClassDescription::addDependency(int sourceIndex, int dependentIndex)
{
    BasePropertyDescription* source = getPropertyDescription(sourceIndex);
    BasePropertyDescription* dependent = getPropertyDescription(dependentIndex);
    source->m_dependents.push_back(dependent);
    dependent->m_sources.push_back(source);
}

DataContainer* ClassDescription::createDataContainer(BaseViewer* owner, DataContainer* parentContainer)
{
    return new DataContainer(this, owner, parentContainer, 0);
}

int ClassDescription::findPropertyIndex(const CQelString& name) const
{
    if (name.c_str() == nullptr)
        return -1;
    for (size_t i = 0; i < m_properties.size(); ++i) {
        const CQelString& n = m_properties[i]->m_name;
        if (n.c_str() != nullptr && n == name)
            return static_cast<int>(i);
    }
    return -1;
}

// ---------------------------------------------------------------------------

ClassDescriptionRegistry* ClassDescriptionRegistry::getInstance()
{
    // Kept for the whole process: descriptions may be asked for from static
    // destructors.
    static ClassDescriptionRegistry* instance = [] {
        auto* r = new ClassDescriptionRegistry();
        r->incRef();
        return r;
    }();
    return instance;
}

std::u16string ClassDescriptionRegistry::key(const CQelString& name)
{
    const char16_t* text = name.c_str();
    return text ? std::u16string(text, static_cast<size_t>(name.length())) : std::u16string();
}

void ClassDescriptionRegistry::registerClass(ClassDescription* description)
{
    m_classes.emplace(key(description->getName()), description);
}

ClassDescription* ClassDescriptionRegistry::findClass(const CQelString& name) const
{
    auto it = m_classes.find(key(name));
    return it == m_classes.end() ? nullptr : it->second;
}

void ClassDescriptionRegistry::unregisterClass(ClassDescription* description)
{
    auto it = m_classes.find(key(description->getName()));
    if (it != m_classes.end() && it->second == description)
        m_classes.erase(it);
}

// ---------------------------------------------------------------------------

BasePropertyDescription::BasePropertyDescription(ClassDescription* owner) : m_name(u"unknown"), m_owner(owner) {}

BasePropertyDescription::~BasePropertyDescription() = default;

void BasePropertyDescription::copyTo(BasePropertyDescription* other)
{
    other->m_index = m_index;
    other->m_name = m_name;
    other->m_reservedOption1 = m_reservedOption1;
    other->m_archived = m_archived;
    other->m_independent = m_independent;
    other->m_reservedOption2 = m_reservedOption2;
    other->m_hasCalculateFunction = m_hasCalculateFunction;
    other->m_reservedOption3 = m_reservedOption3;
    other->m_recordsUndo = m_recordsUndo;
    other->m_cascadeDelete = m_cascadeDelete;
    other->m_calculateFunction = m_calculateFunction;
    other->m_changeCallback = m_changeCallback;
}

void BasePropertyDescription::setCalculateFunction(PropertyCalculateFunction function)
{
    m_calculateFunction = function;
    m_hasCalculateFunction = true;
}

uint32_t BasePropertyDescription::computePropertyFlags() const
{
    uint32_t flags = 0;
    if (m_switchAllowed && m_switchDefault)
        flags |= kPropertySwitch;
    if (!m_dependents.empty() || !m_parentDependents.empty() || !m_elementDependents.empty() || m_changeCallback)
        flags |= kPropertyNotifies;
    if (!m_sources.empty() || !m_parentSources.empty() || !m_elementSources.empty())
        flags |= kPropertyHasSources | kPropertyComputed;
    if (m_hasCalculateFunction)
        flags |= kPropertyComputed | kPropertyChanged;
    return flags;
}

void BasePropertyDescription::addDependent(BasePropertyDescription* other)
{
    other->m_independent = false;
    other->m_hasCalculateFunction = true;
    ClassDescription* mine = m_owner;
    ClassDescription* theirs = other->m_owner;
    if (mine == theirs) {
        m_dependents.push_back(other);
        other->m_sources.push_back(this);
    } else if (theirs && mine && theirs->getOwnerClass() == mine) {
        m_elementDependents.push_back(other);
        other->m_parentSources.push_back(this);
    } else if (mine && theirs && mine->getOwnerClass() == theirs) {
        m_parentDependents.push_back(other);
        other->m_elementSources.push_back(this);
    }
}

// ---------------------------------------------------------------------------

BaseProperty* ClassPropertyDescription::createProperty(DataContainer* /*container*/)
{
    const uint32_t flags = computePropertyFlags();
    if (m_recordsUndo)
        return new ClassPropertyUndo(flags);
    return new ClassProperty(flags | kPropertyOwnsObject);
}

BasePropertyDescription* ClassPropertyDescription::clone(ClassDescription* owner)
{
    auto* d = new ClassPropertyDescription(owner);
    copyTo(d);
    return d;
}

BaseProperty* ReferencePropertyDescription::createProperty(DataContainer* /*container*/)
{
    const uint32_t flags = computePropertyFlags();
    if (m_recordsUndo)
        return new ReferencePropertyUndo(flags);
    return new ReferenceProperty(flags);
}

BasePropertyDescription* ReferencePropertyDescription::clone(ClassDescription* owner)
{
    auto* d = new ReferencePropertyDescription(owner);
    copyTo(d);
    return d;
}

BaseProperty* StickyPropertyDescription::createProperty(DataContainer* /*container*/)
{
    return new StickyProperty(computePropertyFlags());
}

BasePropertyDescription* StickyPropertyDescription::clone(ClassDescription* owner)
{
    auto* d = new StickyPropertyDescription(owner);
    copyTo(d);
    return d;
}

ReferenceVectorDescription::~ReferenceVectorDescription() { m_elementClass = nullptr; }

BaseProperty* ReferenceVectorDescription::createProperty(DataContainer* container)
{
    const uint32_t flags = computePropertyFlags();
    ClassDescription* element = m_elementClass.get();
    if (m_map) {
        if (m_recordsUndo)
            return new ReferenceMapPropertyUndo(container, element, flags);
        return new ReferenceMapProperty(container, element, flags);
    }
    if (m_recordsUndo)
        return new ReferenceVectorPropertyUndo(container, element, flags);
    return new ReferenceVectorProperty(container, element, flags);
}

BasePropertyDescription* ReferenceVectorDescription::clone(ClassDescription* owner)
{
    auto* d = new ReferenceVectorDescription(owner);
    copyTo(d);
    return d;
}

void ReferenceVectorDescription::setElementClass(ClassDescription* elementClass)
{
    if (elementClass == m_elementClass.get())
        return;
    m_elementClass = elementClass;
    if (elementClass)
        elementClass->setOwnerCollection(this);
}
