// The viewer model: editable objects whose values live in a DataContainer
// built from their ClassDescription. BaseViewerChild adds a watched parent,
// BaseViewerContainer an ordered, watched list of children, and
// BasePositionChild a node of a graph editor with a watched position and
// connectors that map to properties of its container.
//
// Parent pointers are not counted. A viewer that is destroyed while children
// still name it as their parent clears their parent field, and the undo
// records of parent changes hold the parents they may restore, so a parent
// field never names a destroyed viewer. The same holds for the owner field of
// data containers.
//
// Archive form (each class writes its base's keys first): the main container
// as a reference node under "qelreserved_maincontainer", the parent under
// "Parent", the children as a reference list under "Child" and the graphical
// position as the vector (x, y, 0) under "GraphicalPosition". Reading assigns
// the fields directly: nothing is recorded for undo and no listener hears it.
#pragma once

#include <cstdint>
#include <set>

#include "containers/GrowList.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"
#include "undo/Watched.h"
#include "viewer/BaseObject.h"
#include "viewer/DataContainer.h"

class BaseViewerChild;

class BaseViewer : public BaseObject {
public:
    BaseViewer();
    // Children that still name this viewer as parent lose it; the container
    // is marked as being destroyed, loses its owner and is released.
    ~BaseViewer() override;
    BaseViewer(const BaseViewer&) = delete;
    BaseViewer& operator=(const BaseViewer&) = delete;

    // A new main container: this class's description, owner this viewer, no
    // parent container, id -1. Not stored.
    virtual DataContainer* createDataContainer();
    virtual ClassDescription* getClassDescription() { return nullptr; }
    virtual void initDataContainer();
    virtual DataContainer* getDataContainer() { return m_container.get(); }
    virtual CQelString getTypeName() { return getClassName(); }
    virtual void addListener(void* /*a*/, void* /*b*/) {}
    virtual void removeListener(void* /*a*/, void* /*b*/) {}
    virtual void addChild(BaseViewerChild* /*child*/) {}
    virtual void removeChild(BaseViewerChild* /*child*/) {}

    CQelString getClassName() override { return CQelString(u"BaseViewer"); }
    void deleteMe(CQelOB* info) override;

    // Reading replaces the container the viewer has; a missing one (or one
    // that is no container) is logged as "Warnung: NULL Container entdeckt"
    // and replaced by a new empty container of the viewer's class.
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void xread(CXNode* node, CWriteReadInterface* info) override;

    // Replaces the container (archive reading); the old one is released.
    void setDataContainer(DataContainer* container);

    // Connection edits of the main container.
    bool connectTo(int index, DataContainer* target, int targetIndex, bool record);
    bool connectToViewer(int index, BaseViewer* target, int targetIndex, bool record);
    void disconnectFrom(int index, DataContainer* target, int targetIndex, bool record);
    void disconnectFromViewer(int index, BaseViewer* target, int targetIndex, bool record);
    BaseViewer* getSourceViewer(int index);

private:
    friend class BaseViewerChild;
    friend class DataContainer;
    class ContainerAdapter;
    qel_refptr<DataContainer> m_container;
    // Children whose parent field names this viewer.
    std::set<BaseViewerChild*> m_parentOf;
    // Containers whose owner field names this viewer.
    std::set<DataContainer*> m_namedBy;
};

class BaseViewerChild : public BaseViewer {
public:
    BaseViewerChild();
    ~BaseViewerChild() override;

    static SCode typeCode() { return SCode(51); }
    SCode GetTypeCode() override { return typeCode(); }
    CQelString getClassName() override { return CQelString(u"BaseViewerChild"); }
    // Nothing for null or the current parent; otherwise a watched change.
    void setParent(CQelOB* parent) override;
    CQelOB* getParent() override { return m_parent; }
    ReferenceQelOB* getParentObject() const { return m_parent; }
    // The watched change without the null test.
    void setParentWatched(ReferenceQelOB* parent);
    // A value of this viewer changed; the base passes it on to a parent that
    // is a viewer child.
    virtual void invalidate(int what);

    // The field's address, for listeners.
    const void* parentAddress() const { return &m_parent; }
    // Sets the field without recording or notifying (archive reading).
    void assignParentDirect(ReferenceQelOB* parent);
    // The classes have no description of their own.
    static ClassDescription* getStaticClassDescription() { return nullptr; }

    // Only a viewer is read back as parent: the field is not counted, and
    // only viewers clear it when they go.
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void xread(CXNode* node, CWriteReadInterface* info) override;

private:
    friend class BaseViewer;
    class ParentUndo;
    class ParentAdapter;
    // Keeps the parent's list of children that name it in step with the
    // field.
    void relinkParent();

    ReferenceQelOB* m_parent = nullptr;
    BaseViewer* m_linkedParent = nullptr;
};

class BaseViewerContainer : public BaseViewerChild {
public:
    BaseViewerContainer();
    ~BaseViewerContainer() override;

    static SCode typeCode() { return SCode(50); }
    SCode GetTypeCode() override { return typeCode(); }
    CQelString getClassName() override { return CQelString(u"BaseViewerContainer"); }

    int getChildCount() const { return m_children.getCount(); }
    BaseViewerChild* getChild(int index) const { return m_children.get(index); }
    int indexOfChild(BaseViewerChild* child) const { return m_children.indexOf(child); }
    void addChild(BaseViewerChild* child) override;
    void removeChild(BaseViewerChild* child) override;
    void insertChild(int index, BaseViewerChild* child);
    void removeChildAt(int index);
    void clearChildren();
    void deleteMe(CQelOB* info) override;

    // The watched list, for list listeners and adapters.
    CReferenceList<BaseViewerChild>* getChildren() { return &m_children; }

    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void xread(CXNode* node, CWriteReadInterface* info) override;

private:
    CReferenceList<BaseViewerChild> m_children;
};

class BasePositionChild : public BaseViewerContainer {
public:
    BasePositionChild() = default;
    ~BasePositionChild() override = default;

    static SCode typeCode() { return SCode(827); }
    SCode GetTypeCode() override { return typeCode(); }
    CQelString getClassName() override { return CQelString(u"BasePositionChild"); }
    void createGUI(CGUICreator* /*creator*/, int /*a*/, int /*b*/) override {}

    const CVector2& getGraphicalPosition() const { return m_position.get(); }
    void setGraphicalPosition(const CVector2& position) { m_position = position; }
    const void* positionAddress() const { return m_position.address(); }

    virtual CRect getConnectorRect(int i);
    virtual CVector2 getConnectorPoint(int i);
    virtual CRect getRect();
    virtual CVector2 getInputPoint();
    virtual CVector2 getSize();
    virtual CQelString getName() { return CQelString(u"NoName"); }
    virtual int getConnectorType(int /*i*/) { return 0; }
    virtual int getConnectorCount() { return 0; }
    virtual int getPropertyIndexOfConnector(int /*i*/) { return -1; }
    virtual CQelString getConnectorName(int i);
    // Connects other's output to connector i; false when the types differ or
    // other has no output (or the connection would close a loop).
    virtual bool connectFrom(int i, BasePositionChild* other);
    virtual void disconnectConnector(int i);
    virtual BaseViewer* getConnectedViewer(int i);
    virtual int getOutputPropertyIndex() { return -1; }
    virtual int getOutputType() { return 0; }

    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void xread(CXNode* node, CWriteReadInterface* info) override;

private:
    CWatchedValue<CVector2> m_position;
};
