// The creator through which objects declare their editable rows
// (CQelOB::createGUI): groups are opened and closed like brackets, rows go
// into the group opened last. CDefaultGUICreator and CGroupGUIGenerator build
// a description tree (gui-description/Description.h) this way.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "core/HotKey.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "gui-description/DataSource.h"
#include "gui-description/Description.h"
#include "gui-description/DescriptionRows.h"
#include "math/Vector.h"
#include "undo/ReferenceAdapter.h"
#include "undo/Watched.h"

class CCommandClassSource;
class CCommandDesc;
class CIVectorDesc;
class CLabelDesc;
class CNullDesc;
class CReferenceDesc;
class CReferenceListDesc;
class CSeparatorDesc;
class CStringDesc;
class CTreeModel;
class CTreeViewDesc;
class CUndoDocument;
class CVectorDesc;
class CVisibleDescription;

// The creator protocol. Every operation accepts the call; this base records
// nothing and answers null, so a creator overrides only what it supports.
//
// Ownership: sources, command objects, adapters and descriptions arrive
// floating (count 0). An operation that keeps such an argument adds a
// reference; one that does not disposes it when it is still floating, so a
// caller may pass a fresh object and forget it. Results are borrowed: a row
// belongs to the group it was added to.
//
// Rows bind to the caller's data through a source, through a pointer to a
// plain member plus its owner, or through a watched member plus its owner.
class CGUICreator : public ReferenceQelOB {
public:
    // The rule applies to the next row added, and only to it.
    virtual void setVisibilityRule(CVisibleDescription* /*rule*/) {}
    // While on, applies to every row added.
    virtual void setVisibilityTrigger(bool /*on*/) {}
    // The group that receives rows now.
    virtual CGroupDesc* getCurrentGroup() { return nullptr; }
    virtual CUndoDocument* getUndoDocument() { return nullptr; }

    virtual CSeparatorDesc* addSeparator(CQelOB* /*owner*/) { return nullptr; }
    virtual CSeparatorDesc* addSeparator(const CQelString& /*name*/, CQelOB* /*owner*/) { return nullptr; }
    virtual CLabelDesc* addLabel(const CQelString& /*name*/, CQelOB* /*owner*/) { return nullptr; }
    virtual CCommandDesc* addCommand(const CQelString& name, CCommandSource* source);
    // Answers the command source made for the object, not the row.
    virtual CCommandClassSource* addCommand(const CQelString& name, ReferenceQelOB* command, CQelOB* owner);

    virtual CIntDesc* addInt(const CQelString& name, int minimum, int maximum, CIntSource* source);
    virtual CIntDesc* addInt(const CQelString& /*name*/, int /*minimum*/, int /*maximum*/,
                             CWatchedValue<int, true>& /*value*/, CQelOB* /*owner*/)
    {
        return nullptr;
    }
    virtual CIntDesc* addInt(const CQelString& /*name*/, int /*minimum*/, int /*maximum*/, int* /*value*/,
                             CQelOB* /*owner*/)
    {
        return nullptr;
    }

    // Float ranges arrive in single precision and are kept as double.
    virtual CFloatDesc* addFloat(const CQelString& /*name*/, float /*minimum*/, float /*maximum*/, float* /*value*/,
                                 CQelOB* /*owner*/)
    {
        return nullptr;
    }
    virtual CFloatDesc* addFloat(const CQelString& name, float minimum, float maximum, CFloatSource* source);
    virtual CFloatDesc* addFloat(const CQelString& /*name*/, float /*minimum*/, float /*maximum*/,
                                 CWatchedValue<double, true>& /*value*/, CQelOB* /*owner*/)
    {
        return nullptr;
    }
    virtual CFloatDesc* addFloat(const CQelString& /*name*/, float /*minimum*/, float /*maximum*/,
                                 CWatchedValue<float, true>& /*value*/, CQelOB* /*owner*/)
    {
        return nullptr;
    }

    // The source holds the chosen item's value.
    virtual CEnumDesc* addEnum(const CQelString& name, CEnumeration* enumeration, CIntSource* source,
                               CQelOB* owner);
    virtual CEnumDesc* addEnum(const CQelString& name, CEnumeration* enumeration, CWatchedValue<int, true>& value,
                               CQelOB* owner);
    virtual CEnumDesc* addEnum(const CQelString& name, CEnumeration* enumeration, int* value, CQelOB* owner);

    // With a source the dimension (2, 3 or 4) is given; the other forms take
    // it from the member's type. The kind is stored unchanged (0 plain, 4
    // colour).
    virtual CVectorDesc* addVector(const CQelString& name, int dimension, int kind, const CVector4& minimum,
                                   const CVector4& maximum, CVectorSource* source);
    virtual CIVectorDesc* addIVector(const CQelString& name, int dimension, int kind, const CIVector4& minimum,
                                     const CIVector4& maximum, CIVectorSource* source);
    virtual CVectorDesc* addVector(const CQelString& /*name*/, int /*kind*/, const CVector4& /*minimum*/,
                                   const CVector4& /*maximum*/, CVector4* /*value*/, CQelOB* /*owner*/)
    {
        return nullptr;
    }
    virtual CVectorDesc* addVector(const CQelString& /*name*/, int /*kind*/, const CVector4& /*minimum*/,
                                   const CVector4& /*maximum*/, CVector3* /*value*/, CQelOB* /*owner*/)
    {
        return nullptr;
    }
    virtual CVectorDesc* addVector(const CQelString& /*name*/, int /*kind*/, const CVector4& /*minimum*/,
                                   const CVector4& /*maximum*/, CVector2* /*value*/, CQelOB* /*owner*/)
    {
        return nullptr;
    }
    virtual CVectorDesc* addVector(const CQelString& /*name*/, int /*kind*/, const CVector4& /*minimum*/,
                                   const CVector4& /*maximum*/, CWatchedValue<CVector4, true>& /*value*/,
                                   CQelOB* /*owner*/)
    {
        return nullptr;
    }
    virtual CVectorDesc* addVector(const CQelString& /*name*/, int /*kind*/, const CVector4& /*minimum*/,
                                   const CVector4& /*maximum*/, CWatchedValue<CVector3, true>& /*value*/,
                                   CQelOB* /*owner*/)
    {
        return nullptr;
    }
    virtual CVectorDesc* addVector(const CQelString& /*name*/, int /*kind*/, const CVector4& /*minimum*/,
                                   const CVector4& /*maximum*/, CWatchedValue<CVector2, true>& /*value*/,
                                   CQelOB* /*owner*/)
    {
        return nullptr;
    }

    virtual CBoolDesc* addBool(const CQelString& /*name*/, bool* /*value*/, CQelOB* /*owner*/) { return nullptr; }
    virtual CBoolDesc* addBool(const CQelString& name, CBoolSource* source);
    virtual CBoolDesc* addBool(const CQelString& /*name*/, CWatchedValue<bool, true>& /*value*/, CQelOB* /*owner*/)
    {
        return nullptr;
    }

    // A row whose value is an object of the named class.
    virtual CNullDesc* addNull(const CQelString& name, const CQelString& className, CSource* source);

    virtual CStringDesc* addString(const CQelString& name, CStringSource* source);
    virtual CStringDesc* addString(const CQelString& /*name*/, CWatchedValue<CQelString, true>& /*value*/,
                                   CQelOB* /*owner*/)
    {
        return nullptr;
    }
    virtual CStringDesc* addString(const CQelString& /*name*/, CQelString* /*value*/, CQelOB* /*owner*/)
    {
        return nullptr;
    }
    virtual CStringDesc* addStringFlagged(const CQelString& name, CStringSource* source);
    virtual CStringDesc* addStringFlagged(const CQelString& /*name*/, CWatchedValue<CQelString, true>& /*value*/,
                                          CQelOB* /*owner*/)
    {
        return nullptr;
    }
    virtual CStringDesc* addStringFlaggedWatched(const CQelString& /*name*/,
                                                 CWatchedValue<CQelString, true>& /*value*/, CQelOB* /*owner*/)
    {
        return nullptr;
    }
    virtual CStringDesc* addStringKind1(const CQelString& name, const CQelString& parameter, CStringSource* source);
    virtual CStringDesc* addStringKind1(const CQelString& /*name*/, const CQelString& /*parameter*/,
                                        CWatchedValue<CQelString, true>& /*value*/, CQelOB* /*owner*/)
    {
        return nullptr;
    }
    virtual CStringDesc* addStringKind1(const CQelString& /*name*/, const CQelString& /*parameter*/,
                                        CQelString* /*value*/, CQelOB* /*owner*/)
    {
        return nullptr;
    }
    virtual CStringDesc* addStringKind2(const CQelString& name, const CQelString& parameter, CStringSource* source);
    virtual CStringDesc* addStringKind2(const CQelString& /*name*/, const CQelString& /*parameter*/,
                                        CWatchedValue<CQelString, true>& /*value*/, CQelOB* /*owner*/)
    {
        return nullptr;
    }

    virtual CGeneralDesc<THotKey>* addHotKey(const CQelString& name, CGeneralSource<THotKey>* source);
    virtual CGeneralDesc<THotKey>* addHotKey(const CQelString& /*name*/, THotKey* /*value*/, CQelOB* /*owner*/)
    {
        return nullptr;
    }

    // The detail group is shown for the selected item and may be null.
    virtual CTreeViewDesc* addTreeView(const CQelString& /*name*/, CTreeModel* /*model*/, CGroupDesc* /*detail*/,
                                       CQelOB* /*owner*/)
    {
        return nullptr;
    }

    // Opens a group; the following rows go into it until endGroup. The
    // layout option and the style are stored for the panel builder (style 2:
    // pages, 8: settings pages and tool bars, 12: a group of check boxes).
    virtual CGroupDesc* beginGroup(const CQelString& /*name*/, int /*columns*/, int /*layoutOption*/,
                                   int /*style*/, CQelOB* /*owner*/)
    {
        return nullptr;
    }
    // Closes the current group.
    virtual void endGroup() {}

    // The allowed classes are class codes.
    virtual CReferenceListDesc* addReferenceList(const CQelString& name, CBaseListReferenceAdapter* adapter,
                                                 const std::vector<SCode>& allowedClasses, CQelOB* owner);
    virtual CReferenceDesc* addReference(const CQelString& name, CBaseReferenceAdapter* adapter, CQelOB* owner);
    // Files a description the caller built under the name.
    virtual void addDescription(const CQelString& name, CBaseDesc* description);

protected:
    // Disposes an object nobody holds yet (count below 1); held objects and
    // null are left alone.
    static void disposeFloating(ReferenceQelOB* object)
    {
        if (object && object->getRefCount() < 1)
            object->dispose();
    }
};

// The creator that records: every add operation makes one typed row bound to
// a source and places it into the group open at the time (rows made inside
// beginGroup/endGroup go into that group; with none open they go to the
// root, which a derived creator provides). Pointer and watched forms wrap
// the member into the matching source, with the creator's undo document and
// the owner, and take the path of the source form.
//
// A group opened by beginGroup enters its parent only at its endGroup, after
// its rows. Groups still open when the creator goes were never placed: those
// nobody else holds are disposed with their rows.
class CDefaultGUICreator : public CGUICreator {
public:
    // The undo document (not counted, may be null) goes to every source the
    // creator makes.
    explicit CDefaultGUICreator(CUndoDocument* undoDocument = nullptr) : m_undoDocument(undoDocument) {}
    ~CDefaultGUICreator() override;
    CDefaultGUICreator(const CDefaultGUICreator&) = delete;
    CDefaultGUICreator& operator=(const CDefaultGUICreator&) = delete;

    // Holds the rule for the next placed row only.
    void setVisibilityRule(CVisibleDescription* rule) override;
    void setVisibilityTrigger(bool on) override { m_trigger = on; }
    CGroupDesc* getCurrentGroup() override { return currentGroupOrRoot(); }
    CUndoDocument* getUndoDocument() override { return m_undoDocument; }

    // The unnamed separator is filed under "seperator"; its own name stays empty.
    CSeparatorDesc* addSeparator(CQelOB* owner) override;
    CSeparatorDesc* addSeparator(const CQelString& name, CQelOB* owner) override;
    CLabelDesc* addLabel(const CQelString& name, CQelOB* owner) override;
    CCommandDesc* addCommand(const CQelString& name, CCommandSource* source) override;
    // Files a row over a CCommandClassSource for the object and answers that
    // source (null when the row could not be placed).
    CCommandClassSource* addCommand(const CQelString& name, ReferenceQelOB* command, CQelOB* owner) override;

    CIntDesc* addInt(const CQelString& name, int minimum, int maximum, CIntSource* source) override;
    CIntDesc* addInt(const CQelString& name, int minimum, int maximum, CWatchedValue<int, true>& value,
                     CQelOB* owner) override;
    CIntDesc* addInt(const CQelString& name, int minimum, int maximum, int* value, CQelOB* owner) override;

    CFloatDesc* addFloat(const CQelString& name, float minimum, float maximum, float* value,
                         CQelOB* owner) override;
    CFloatDesc* addFloat(const CQelString& name, float minimum, float maximum, CFloatSource* source) override;
    CFloatDesc* addFloat(const CQelString& name, float minimum, float maximum, CWatchedValue<double, true>& value,
                         CQelOB* owner) override;
    CFloatDesc* addFloat(const CQelString& name, float minimum, float maximum, CWatchedValue<float, true>& value,
                         CQelOB* owner) override;

    // In a group whose enums-as-check-boxes switch is on (or with no group
    // at all) the items become a group of style 12 with one check box per
    // item, checked while the source holds the item's value; that group is
    // placed under the name and the result is null. The check boxes are not
    // placed: the tag, the trigger and a pending rule do not reach them (the
    // rule reaches their group).
    CEnumDesc* addEnum(const CQelString& name, CEnumeration* enumeration, CIntSource* source,
                       CQelOB* owner) override;
    CEnumDesc* addEnum(const CQelString& name, CEnumeration* enumeration, CWatchedValue<int, true>& value,
                       CQelOB* owner) override;
    CEnumDesc* addEnum(const CQelString& name, CEnumeration* enumeration, int* value, CQelOB* owner) override;

    CVectorDesc* addVector(const CQelString& name, int dimension, int kind, const CVector4& minimum,
                           const CVector4& maximum, CVectorSource* source) override;
    CIVectorDesc* addIVector(const CQelString& name, int dimension, int kind, const CIVector4& minimum,
                             const CIVector4& maximum, CIVectorSource* source) override;
    CVectorDesc* addVector(const CQelString& name, int kind, const CVector4& minimum, const CVector4& maximum,
                           CVector4* value, CQelOB* owner) override;
    CVectorDesc* addVector(const CQelString& name, int kind, const CVector4& minimum, const CVector4& maximum,
                           CVector3* value, CQelOB* owner) override;
    CVectorDesc* addVector(const CQelString& name, int kind, const CVector4& minimum, const CVector4& maximum,
                           CVector2* value, CQelOB* owner) override;
    CVectorDesc* addVector(const CQelString& name, int kind, const CVector4& minimum, const CVector4& maximum,
                           CWatchedValue<CVector4, true>& value, CQelOB* owner) override;
    CVectorDesc* addVector(const CQelString& name, int kind, const CVector4& minimum, const CVector4& maximum,
                           CWatchedValue<CVector3, true>& value, CQelOB* owner) override;
    CVectorDesc* addVector(const CQelString& name, int kind, const CVector4& minimum, const CVector4& maximum,
                           CWatchedValue<CVector2, true>& value, CQelOB* owner) override;

    CBoolDesc* addBool(const CQelString& name, bool* value, CQelOB* owner) override;
    CBoolDesc* addBool(const CQelString& name, CBoolSource* source) override;
    CBoolDesc* addBool(const CQelString& name, CWatchedValue<bool, true>& value, CQelOB* owner) override;

    CNullDesc* addNull(const CQelString& name, const CQelString& className, CSource* source) override;

    CStringDesc* addString(const CQelString& name, CStringSource* source) override;
    CStringDesc* addString(const CQelString& name, CWatchedValue<CQelString, true>& value, CQelOB* owner) override;
    CStringDesc* addString(const CQelString& name, CQelString* value, CQelOB* owner) override;
    CStringDesc* addStringFlagged(const CQelString& name, CStringSource* source) override;
    CStringDesc* addStringFlagged(const CQelString& name, CWatchedValue<CQelString, true>& value,
                                  CQelOB* owner) override;
    CStringDesc* addStringFlaggedWatched(const CQelString& name, CWatchedValue<CQelString, true>& value,
                                         CQelOB* owner) override;
    CStringDesc* addStringKind1(const CQelString& name, const CQelString& parameter, CStringSource* source) override;
    CStringDesc* addStringKind1(const CQelString& name, const CQelString& parameter,
                                CWatchedValue<CQelString, true>& value, CQelOB* owner) override;
    CStringDesc* addStringKind1(const CQelString& name, const CQelString& parameter, CQelString* value,
                                CQelOB* owner) override;
    CStringDesc* addStringKind2(const CQelString& name, const CQelString& parameter, CStringSource* source) override;
    CStringDesc* addStringKind2(const CQelString& name, const CQelString& parameter,
                                CWatchedValue<CQelString, true>& value, CQelOB* owner) override;

    CGeneralDesc<THotKey>* addHotKey(const CQelString& name, CGeneralSource<THotKey>* source) override;
    CGeneralDesc<THotKey>* addHotKey(const CQelString& name, THotKey* value, CQelOB* owner) override;

    CTreeViewDesc* addTreeView(const CQelString& name, CTreeModel* model, CGroupDesc* detail,
                               CQelOB* owner) override;

    // Opens a group (not placed yet) and answers it.
    CGroupDesc* beginGroup(const CQelString& name, int columns, int layoutOption, int style,
                           CQelOB* owner) override;
    // Closes the innermost open group and places it under its own name;
    // nothing when no group is open.
    void endGroup() override;

    CReferenceListDesc* addReferenceList(const CQelString& name, CBaseListReferenceAdapter* adapter,
                                         const std::vector<SCode>& allowedClasses, CQelOB* owner) override;
    CReferenceDesc* addReference(const CQelString& name, CBaseReferenceAdapter* adapter, CQelOB* owner) override;
    // Places the caller's description unchanged.
    void addDescription(const CQelString& name, CBaseDesc* description) override;

    // Gives the row the creator's tag, the trigger when it is on and the
    // pending rule (which is then dropped), and appends it to the innermost
    // open group, or hands it to addToRoot when none is open. A row that
    // finds no group (no root either) is disposed when nobody holds it.
    virtual void placeDescription(const CQelString& name, CBaseDesc* description);
    // The innermost open group, else the root.
    virtual CGroupDesc* currentGroupOrRoot();
    // Where a row goes when no group is open.
    virtual void addToRoot(const CQelString& name, CBaseDesc* description) = 0;
    virtual CGroupDesc* getRootGroup() = 0;
    // Replaces the undo document for the sources made from now on.
    virtual void setUndoDocument(CUndoDocument* undoDocument) { m_undoDocument = undoDocument; }

    // Copied into every placed row.
    void setTag(int tag) { m_tag = tag; }
    int getTag() const { return m_tag; }
    CVisibleDescription* getPendingVisibilityRule() const { return m_pendingRule.get(); }

private:
    CUndoDocument* m_undoDocument;
    int32_t m_tag = 0;
    std::deque<CGroupDesc*> m_stack; // innermost at the back; not counted
    bool m_trigger = false;
    qel_refptr<CVisibleDescription> m_pendingRule;
};

// The creator that fills a given group (the target). The views of the
// target and of every group above it are collected at construction, each
// held, and told beginUpdate then and endUpdate when the generator goes, so
// that each rebuilds once.
class CGroupGUIGenerator : public CDefaultGUICreator {
public:
    explicit CGroupGUIGenerator(CGroupDesc* target, CUndoDocument* undoDocument = nullptr);
    ~CGroupGUIGenerator() override;

    // Appends to the target (the name is not used).
    void addToRoot(const CQelString& name, CBaseDesc* description) override;
    CGroupDesc* getRootGroup() override { return m_target.get(); }

    // The views collected at construction, one per attachment.
    int getViewCount() const { return static_cast<int>(m_views.size()); }

private:
    qel_refptr<CGroupDesc> m_target;
    std::vector<qel_refptr<CGUIBuilder>> m_views;
};
