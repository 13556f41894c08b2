// The description tree of a property panel. Every row of a panel is a
// description (CBaseDesc or one of the typed rows of
// gui-description/DescriptionRows.h); groups (CGroupDesc) hold rows and
// further groups. A description knows its name, hint, parent group, data
// source, visibility and display flags, announces every change through its
// changed signal, and keeps the views attached to it (CGUIBuilder) so that
// they can be told when to rebuild.
//
// Descriptions are counted objects made with count 0; a group holds its
// children with a reference. The parent pointer is the group that was current
// when the row was made and is not counted; inserting a row into a group does
// not change it.
#pragma once

#include <set>
#include <vector>

#include <sigc++/connection.h>
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "gui-description/DataSource.h"
#include "gui-description/DeleteNotify.h"
#include "text/QelString.h"

class CBaseDesc;
class CBoolDesc;
class CCommandDesc;
class CEnumDesc;
class CEnumeration;
class CFloatDesc;
class CGroupDesc;
class CGUIBuilder;
class CIntDesc;
class CStringDesc;

// The rule that decides whether a row is shown.
class CVisibleDescription : public ReferenceQelOB {
public:
    virtual bool isVisible(CBaseDesc* description) = 0;
};

class CBaseDesc : public ReferenceQelOB, public sigc::trackable, public CDeleteNotifyListener {
public:
    // A row made without a parent is detached from the start.
    explicit CBaseDesc(CGroupDesc* parent = nullptr);
    ~CBaseDesc() override;
    CBaseDesc(const CBaseDesc&) = delete;
    CBaseDesc& operator=(const CBaseDesc&) = delete;

    // Emitted with the row by every setter that notifies, after the store.
    sigc::signal<void, CBaseDesc*> signalChanged;
    // (row, attached object); emitted only by notifyAttachedObject.
    sigc::signal<void, CBaseDesc*, ReferenceQelOB*> signalObject;

    // With a rule: asks it and, when the answer differs from the stored
    // visibility, stores it and notifies. Groups then refresh their children.
    virtual void refreshVisibility();
    virtual void markDetached() { m_detached = true; }
    virtual CQelString getName() { return m_name; }
    // Nothing when the current name is non-empty and equal to the new one.
    virtual void setName(const CQelString& name);
    virtual int getTag() { return m_tag; }
    virtual void setTag(int tag) { m_tag = tag; }
    virtual CQelString getHint() { return m_hint; }
    // Stores and notifies, always.
    virtual void setHint(const CQelString& hint);
    virtual void setParentGroup(CGroupDesc* parent) { m_parent = parent; }
    // Marks the row detached and takes it out of its parent group. A row its
    // parent does not hold stays where it is. This is also what the
    // delete-notify registry asks of a row whose owner object goes.
    void removeFromParent() override;
    virtual void setVisible(bool visible);
    // With a rule, the rule's answer now (not the stored visibility).
    virtual bool isVisible();
    virtual void setDisplayFlag1(bool on);
    virtual bool getDisplayFlag1() { return m_displayFlag1; }
    virtual bool getDisplayFlag2() { return m_displayFlag2; }
    virtual void setDisplayFlag2(bool on);
    virtual bool isDataBound();
    virtual bool isVisibilityTrigger() { return m_visibilityTrigger; }
    virtual void setVisibilityTrigger(bool on) { m_visibilityTrigger = on; }
    // Holds the rule and takes its answer as the stored visibility, without
    // notifying; null removes the rule and keeps the visibility.
    virtual void setVisibilityRule(CVisibleDescription* rule);
    virtual CVisibleDescription* getVisibilityRule() { return m_visibilityRule.get(); }

    CSource* getSource() const { return m_source.get(); }
    // Binds the row to the source: the row follows the source's owner in the
    // delete-notify registry and hears the source's changed signal.
    void setSource(CSource* source);
    // Registers the row under the object in the delete-notify registry (and
    // unregisters it from the previous one).
    void setOwnerObject(CQelOB* owner);
    CQelOB* getOwnerObject() const { return m_ownerObject; }
    CGroupDesc* getParentGroup() const { return m_parent; }
    bool isDetached() const { return m_detached; }

    // The number of controls built for the row now.
    int getUserCount() const { return m_userCount; }
    void addUser() { ++m_userCount; }
    void removeUser() { --m_userCount; }

    // Made hidden and detached on first use; rows that expand fill it.
    CGroupDesc* getSubGroup();
    void setSubGroup(CGroupDesc* group);
    bool hasSubGroup() const { return m_subGroup.get() != nullptr; }

    void setAttachedObject(ReferenceQelOB* object);
    ReferenceQelOB* getAttachedObject() const { return m_attachedObject.get(); }
    void notifyAttachedObject();

    // Holds the object until the row goes; answers it.
    ReferenceQelOB* addOwnedObject(ReferenceQelOB* object);
    int getOwnedObjectCount() const { return static_cast<int>(m_ownedObjects.size()); }
    ReferenceQelOB* getOwnedObject(int index) const;

    // Views and containing groups are not counted.
    void addBuilder(CGUIBuilder* builder) { m_builders.insert(builder); }
    void removeBuilder(CGUIBuilder* builder) { m_builders.erase(builder); }
    const std::set<CGUIBuilder*>& getBuilders() const { return m_builders; }
    void addContainingGroup(CGroupDesc* group) { m_containingGroups.insert(group); }
    void removeContainingGroup(CGroupDesc* group) { m_containingGroups.erase(group); }
    const std::set<CGroupDesc*>& getContainingGroups() const { return m_containingGroups; }
    // descriptionChanged on the row's views, then notifyBuilders on every
    // group that holds the row, so the views of all enclosing groups hear it.
    void notifyBuilders();

protected:
    void emitChanged() { signalChanged.emit(this); }

private:
    // The source's changed signal: with the trigger on, every sibling
    // re-evaluates its visibility and the views hear of it.
    void onValueChanged(CQelOB* unused);

    CQelString m_name;
    CQelString m_hint;
    CGroupDesc* m_parent;
    bool m_detached;
    qel_refptr<CSource> m_source;
    int32_t m_userCount = 0;
    bool m_visible = true;
    bool m_displayFlag1 = true;
    bool m_displayFlag2 = true;
    int32_t m_tag = 0;
    CQelOB* m_ownerObject = nullptr; // not counted; registered while set
    bool m_visibilityTrigger = false;
    std::set<CGUIBuilder*> m_builders;
    std::set<CGroupDesc*> m_containingGroups;
    qel_refptr<CVisibleDescription> m_visibilityRule;
    qel_refptr<CGroupDesc> m_subGroup;
    qel_refptr<ReferenceQelOB> m_attachedObject;
    sigc::connection m_sourceConnection;
    std::vector<qel_refptr<ReferenceQelOB>> m_ownedObjects;
};

class CGroupDesc : public CBaseDesc {
public:
    // Layout kinds in use: plain, pages (a notebook of the child groups),
    // settings pages and tool bars, a group of check boxes.
    enum : int { LayoutPlain = 0, LayoutNotebook = 2, LayoutPage = 8, LayoutCheckBoxes = 12 };

    explicit CGroupDesc(CGroupDesc* parent = nullptr);
    ~CGroupDesc() override;

    // (index, child) after the insertion.
    sigc::signal<void, int, CBaseDesc*> signalChildInserted;
    // (index) while the child is still held at the index.
    sigc::signal<void, int> signalChildRemoved;
    // Before any child is detached.
    sigc::signal<void> signalCleared;

    // Itself, then every child in order.
    void refreshVisibility() override;
    // beginUpdate / endUpdate on every view of the group.
    virtual void beginBuildersUpdate();
    virtual void endBuildersUpdate();

    int getChildCount() const { return static_cast<int>(m_children.size()); }
    // Null outside the children.
    CBaseDesc* getChild(int index) const;
    int indexOfChild(const CBaseDesc* child) const;
    // The index is kept within 0 .. the count.
    void insertChild(int index, CBaseDesc* child);
    void appendChild(CBaseDesc* child) { insertChild(getChildCount(), child); }
    void removeAt(int index);
    // A description that is not a child is ignored.
    void removeChild(CBaseDesc* child);
    void clear();
    // The first child with the name; an empty name finds nothing.
    CBaseDesc* findChildByName(const CQelString& name) const;

    void setColumns(int columns);
    int getColumns() const { return m_columns; }
    // The layout option, stored for the panel builder.
    void setSecondNumber(int option);
    int getSecondNumber() const { return m_secondNumber; }
    void setLayoutKind(int kind);
    int getLayoutKind() const { return m_layoutKind; }
    // When on, enumerations added to the group become a group of check boxes.
    void setEnumsAsCheckBoxes(bool on) { m_enumsAsCheckBoxes = on; }
    bool getEnumsAsCheckBoxes() const { return m_enumsAsCheckBoxes; }

    // Rows made directly on the group, without a creator (so no tag, trigger
    // or visibility rule): parent, name, source and parameters, appended.
    CBoolDesc* addBool(const CQelString& name, CBoolSource* source);
    CCommandDesc* addCommand(const CQelString& name, CCommandSource* source);
    CIntDesc* addInt(const CQelString& name, int minimum, int maximum, CIntSource* source);
    CFloatDesc* addFloat(const CQelString& name, float minimum, int maximum, CFloatSource* source);
    CEnumDesc* addEnum(const CQelString& name, CEnumeration* enumeration, CIntSource* source);
    CStringDesc* addString(const CQelString& name, CStringSource* source);

private:
    std::vector<qel_refptr<CBaseDesc>> m_children;
    int32_t m_columns = 1;
    int32_t m_secondNumber = 0;
    int32_t m_layoutKind = 0;
    bool m_enumsAsCheckBoxes = false;
};

// The root of a panel.
class CRootDesc : public CGroupDesc {
public:
    using CGroupDesc::CGroupDesc;
};

// A group shown as a panel of its own.
class CPanelDesc : public CGroupDesc {
public:
    using CGroupDesc::CGroupDesc;
};

// A view that presents a description and wants to hear of its changes.
class CGUIBuilder : public ReferenceQelOB {
public:
    CGUIBuilder() = default;
    ~CGUIBuilder() override;
    CGUIBuilder(const CGUIBuilder&) = delete;
    CGUIBuilder& operator=(const CGUIBuilder&) = delete;

    // Around the regeneration of a group the view shows.
    virtual void beginUpdate() {}
    virtual void endUpdate() {}
    // Leaves the old description's views, holds the new one and joins its
    // views.
    virtual void setDescription(CBaseDesc* description);
    virtual CBaseDesc* getDescription() { return m_description.get(); }
    virtual void descriptionChanged() {}
    virtual int getStatus() { return 0; }

private:
    qel_refptr<CBaseDesc> m_description;
};
