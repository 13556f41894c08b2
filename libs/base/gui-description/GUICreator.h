// The creator through which objects declare their editable rows
// (CQelOB::createGUI): groups are opened and closed like brackets, rows go
// into the group opened last. CDefaultGUICreator and CGroupGUIGenerator build
// a description tree (gui-description/Description.h) this way.
#pragma once

#include <vector>

#include "core/HotKey.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "gui-description/DataSource.h"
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

class CDefaultGUICreator : public CGUICreator {
public:
    // The undo document (not counted, may be null) goes to every source the
    // creator makes.
    explicit CDefaultGUICreator(CUndoDocument* undoDocument = nullptr) : m_undoDocument(undoDocument) {}
    ~CDefaultGUICreator() override = default;

    CUndoDocument* getUndoDocument() override { return m_undoDocument; }
    // Replaces the undo document for the sources made from now on.
    virtual void setUndoDocument(CUndoDocument* undoDocument) { m_undoDocument = undoDocument; }

    using CGUICreator::addBool;
    using CGUICreator::addEnum;
    using CGUICreator::addFloat;
    using CGUICreator::addHotKey;
    using CGUICreator::addInt;

    CGroupDesc* getCurrentGroup() override { return m_stack.empty() ? nullptr : m_stack.back().get(); }
    CGroupDesc* beginGroup(const CQelString& label, int columns, int second, int layoutKind,
                           CQelOB* owner) override;
    // Closes the current group and adds it to the group below it.
    void endGroup() override;
    CBoolDesc* addBool(const CQelString& label, CBoolSource* source) override;
    CIntDesc* addInt(const CQelString& label, int minimum, int maximum, CIntSource* source) override;
    CFloatDesc* addFloat(const CQelString& label, float minimum, float maximum, CFloatSource* source) override;
    // In a group whose flag-set switch is on, the items become a sub-group of
    // check boxes, one per item (CBoolEnumSource: checked while the value is
    // the item's), and the result is null.
    CEnumDesc* addEnum(const CQelString& label, CEnumeration* enumeration, CIntSource* source,
                       CQelOB* owner) override;
    CGeneralDesc<THotKey>* addHotKey(const CQelString& label, CGeneralSource<THotKey>* source) override;

    int getDepth() const { return static_cast<int>(m_stack.size()); }

protected:
    // Adds the row to the current group. A row with no open group is dropped
    // (released) and the result is null.
    template <class D>
    D* addRow(D* row);

    CUndoDocument* m_undoDocument;
    std::vector<qel_refptr<CGroupDesc>> m_stack;
};

// A creator that fills a given root group: the root stays at the bottom of
// the stack, so endGroup never closes it.
//
// Rows and closed groups go into the target group; the views shown for the
// target and its ancestors hear beginUpdate when the generator is made and
// endUpdate when it goes.
class CGroupGUIGenerator : public CDefaultGUICreator {
public:
    explicit CGroupGUIGenerator(CGroupDesc* root, CUndoDocument* undoDocument = nullptr);
    ~CGroupGUIGenerator() override = default;
    CGroupDesc* getRoot() const { return m_root.get(); }
    void endGroup() override;

private:
    qel_refptr<CGroupDesc> m_root;
};
