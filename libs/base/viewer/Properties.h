// The single-value property kinds of the viewer model: objects
// (ClassProperty), references to other viewers (ReferenceProperty), the
// sticky boolean (StickyProperty), each editable kind in a plain and an
// undo-recording form. The typed values are in undo/PropertyValue.h, the
// collections in viewer/ReferenceCollections.h.
#pragma once

#include <cstdint>
#include <set>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "undo/PropertyValue.h"
#include "viewer/Viewer.h"

// Passes a deletion notice on to the held object when the description at the
// index has cascade delete (defined in Properties.cpp).
void cascadeDeleteNotice(CQelOB* object, CQelOB* info, DataContainer* container, int index);

// Holds a counted object. Created with bit 0x080 (owns its object) unless it
// records undo, so releaseOwned lets the object go.
class ClassProperty : public Property<ReferenceQelOB*> {
public:
    explicit ClassProperty(uint32_t flags = kPropertyOwnsObject) : Property<ReferenceQelOB*>(flags) {}

    void clear() override { m_object = nullptr; }
    bool isEmpty() override { return m_object.get() == nullptr; }
    void collectReferences(CQelOB* info, DataContainer* container, int index) override;
    void setValue(ReferenceQelOB* const& object) override { m_object = object; }
    ReferenceQelOB* getValue() override { return m_object.get(); }
    bool equals(ReferenceQelOB* const& object) override { return m_object.get() == object; }
    void releaseOwned() override
    {
        if (m_flags & kPropertyOwnsObject)
            m_object = nullptr;
    }

    // Archive form: the flags and out-connections, then the held object as a
    // reference node under the property's name. A description that is not archived
    // writes a null reference there. Reading assigns directly.
    using BaseProperty::read;
    using BaseProperty::write;
    void read(CXNode* node, CWriteReadInterface* info, ClassDescription* description, ReferenceQelOB* owner,
              DataContainer* container, int index) override;
    void write(CXNode* node, CWriteReadInterface* info, ClassDescription* description, ReferenceQelOB* owner,
               DataContainer* container, int index) override;

private:
    qel_refptr<ReferenceQelOB> m_object;
};

// Holds a counted object; every change is recorded (CWatchedReferenceUndo)
// and reported to the listeners of the field's address.
class ClassPropertyUndo : public Property<ReferenceQelOB*> {
public:
    explicit ClassPropertyUndo(uint32_t flags = 0) : Property<ReferenceQelOB*>(flags) {}
    ~ClassPropertyUndo() override;

    // Recorded release; nothing when already empty.
    void clear() override;
    void collectReferences(CQelOB* info, DataContainer* container, int index) override;
    void setValue(ReferenceQelOB* const& object) override;
    ReferenceQelOB* getValue() override { return m_object.get(); }
    bool equals(ReferenceQelOB* const& object) override { return m_object.get() == object; }

    const void* fieldAddress() const { return &m_object; }
    // Assigns without recording or notifying (archive reading).
    void assignDirect(ReferenceQelOB* object) { m_object = object; }

    // Archive form: the flags and out-connections, then the held object as a
    // reference node under the property's name. Reading assigns directly (nothing is
    // recorded or notified).
    using BaseProperty::read;
    using BaseProperty::write;
    void read(CXNode* node, CWriteReadInterface* info, ClassDescription* description, ReferenceQelOB* owner,
              DataContainer* container, int index) override;
    void write(CXNode* node, CWriteReadInterface* info, ClassDescription* description, ReferenceQelOB* owner,
               DataContainer* container, int index) override;

private:
    qel_refptr<ReferenceQelOB> m_object;
};

class ReferenceProperty : public Property<BaseViewer*> {
public:
    explicit ReferenceProperty(uint32_t flags = 0) : Property<BaseViewer*>(flags) {}
    ~ReferenceProperty() override;

    void clear() override;
    void collectReferences(CQelOB* info, DataContainer* container, int index) override;
    void setValue(BaseViewer* const& viewer) override;
    BaseViewer* getValue() override { return m_viewer.get(); }
    bool equals(BaseViewer* const& viewer) override { return m_viewer.get() == viewer; }

    // Archive form: the flags and out-connections, then the held viewer as a
    // reference node under the property's name.
    using BaseProperty::read;
    using BaseProperty::write;
    void read(CXNode* node, CWriteReadInterface* info, ClassDescription* description, ReferenceQelOB* owner,
              DataContainer* container, int index) override;
    void write(CXNode* node, CWriteReadInterface* info, ClassDescription* description, ReferenceQelOB* owner,
               DataContainer* container, int index) override;

private:
    qel_refptr<BaseViewer> m_viewer;
};

class ReferencePropertyUndo : public Property<BaseViewer*> {
public:
    explicit ReferencePropertyUndo(uint32_t flags = 0) : Property<BaseViewer*>(flags) {}
    ~ReferencePropertyUndo() override;

    void clear() override;
    void collectReferences(CQelOB* info, DataContainer* container, int index) override;
    void setValue(BaseViewer* const& viewer) override;
    BaseViewer* getValue() override { return m_viewer.get(); }
    bool equals(BaseViewer* const& viewer) override { return m_viewer.get() == viewer; }

    const void* fieldAddress() const { return &m_viewer; }

    // Archive form: the flags and out-connections, then the held viewer as a
    // reference node under the property's name. Reading assigns directly (nothing is
    // recorded or notified).
    using BaseProperty::read;
    using BaseProperty::write;
    void read(CXNode* node, CWriteReadInterface* info, ClassDescription* description, ReferenceQelOB* owner,
              DataContainer* container, int index) override;
    void write(CXNode* node, CWriteReadInterface* info, ClassDescription* description, ReferenceQelOB* owner,
               DataContainer* container, int index) override;

private:
    qel_refptr<BaseViewer> m_viewer;
};

// A boolean that is true from the moment its container marks it changed
// until the changed bit is cleared. Setting it changes nothing and every
// value counts as different, so editors always treat a set as a change.
class StickyProperty : public Property<bool> {
public:
    explicit StickyProperty(uint32_t flags = 0) : Property<bool>(flags) {}

    using Property<bool>::setValue;
    using Property<bool>::equals;
    void setValue(const bool& /*value*/) override {}
    bool getValue() override { return isChanged(); }
    bool equals(const bool& /*value*/) override { return false; }

    void addHolder(uint32_t key) { m_holders.insert(key); }
    int getHolderCount() const { return static_cast<int>(m_holders.size()); }
    // Removes and returns the smallest holder (0 when there is none); the
    // value becomes false when the last holder goes.
    uint32_t takeFirst();

    // A sticky value has no archive form: neither flags nor value are
    // written or read.
    using BaseProperty::read;
    using BaseProperty::write;
    void read(CXNode*, CWriteReadInterface*, ClassDescription*, ReferenceQelOB*, DataContainer*, int) override {}
    void write(CXNode*, CWriteReadInterface*, ClassDescription*, ReferenceQelOB*, DataContainer*, int) override {}

private:
    std::set<uint32_t> m_holders;
};
