/*
 * Turns add calls into a tree of description rows, on top of a base that only disposes what it is
 * handed. Pointer and watched-member forms wrap the member in a source, and the row made over it
 * goes through placeDescription, which applies the tag, trigger and pending rule. The stack of
 * open groups decides both the parent a row is built with and the group that receives it, so
 * beginGroup and endGroup have to pair up. CGroupGUIGenerator sends the outermost rows to a target
 * group and brackets its own lifetime with beginUpdate and endUpdate on the views.
 */
#include "gui-description/GUICreator.h"

#include <algorithm>

#include "gui-description/BoolEnumSource.h"
#include "gui-description/CommandClassSource.h"
#include "gui-description/DescriptionRows.h"
#include "gui-description/NormalModelSource.h"
#include "gui-description/PointerSource.h"
#include "gui-description/ReferenceValueSource.h"
#include "gui-description/ValueSource.h"

// The base records nothing: rows and sources are null, and every floating
// argument it was handed is disposed, the sources of addStringKind2 and
// addHotKey and the enumerations of addEnum included (nothing else would ever
// release them).

CCommandDesc* CGUICreator::addCommand(const CQelString& /*name*/, CCommandSource* source)
{
    disposeFloating(source);
    return nullptr;
}

// The command object is disposed directly, as no CCommandClassSource is made around it here; the
// owner is left alone.
CCommandClassSource* CGUICreator::addCommand(const CQelString& /*name*/, ReferenceQelOB* command, CQelOB* /*owner*/)
{
    disposeFloating(command);
    return nullptr;
}

CIntDesc* CGUICreator::addInt(const CQelString& /*name*/, int /*minimum*/, int /*maximum*/, CIntSource* source)
{
    disposeFloating(source);
    return nullptr;
}

CFloatDesc* CGUICreator::addFloat(const CQelString& /*name*/, float /*minimum*/, float /*maximum*/,
                                  CFloatSource* source)
{
    disposeFloating(source);
    return nullptr;
}

// The two arguments are checked separately, so an enumeration that the caller still holds survives
// while a fresh source passed with it is disposed.
CEnumDesc* CGUICreator::addEnum(const CQelString& /*name*/, CEnumeration* enumeration, CIntSource* source,
                                CQelOB* /*owner*/)
{
    disposeFloating(enumeration);
    disposeFloating(source);
    return nullptr;
}

// The watched member belongs to the caller and is not wrapped in a source here, which leaves the
// enumeration as the sole argument to dispose.
CEnumDesc* CGUICreator::addEnum(const CQelString& /*name*/, CEnumeration* enumeration,
                                CWatchedValue<int, true>& /*value*/, CQelOB* /*owner*/)
{
    disposeFloating(enumeration);
    return nullptr;
}

CEnumDesc* CGUICreator::addEnum(const CQelString& /*name*/, CEnumeration* enumeration, int* /*value*/,
                                CQelOB* /*owner*/)
{
    disposeFloating(enumeration);
    return nullptr;
}

CVectorDesc* CGUICreator::addVector(const CQelString& /*name*/, int /*dimension*/, int /*kind*/,
                                    const CVector4& /*minimum*/, const CVector4& /*maximum*/, CVectorSource* source)
{
    disposeFloating(source);
    return nullptr;
}

CIVectorDesc* CGUICreator::addIVector(const CQelString& /*name*/, int /*dimension*/, int /*kind*/,
                                      const CIVector4& /*minimum*/, const CIVector4& /*maximum*/,
                                      CIVectorSource* source)
{
    disposeFloating(source);
    return nullptr;
}

CBoolDesc* CGUICreator::addBool(const CQelString& /*name*/, CBoolSource* source)
{
    disposeFloating(source);
    return nullptr;
}

CNullDesc* CGUICreator::addNull(const CQelString& /*name*/, const CQelString& /*className*/, CSource* source)
{
    disposeFloating(source);
    return nullptr;
}

CStringDesc* CGUICreator::addString(const CQelString& /*name*/, CStringSource* source)
{
    disposeFloating(source);
    return nullptr;
}

CStringDesc* CGUICreator::addStringFlagged(const CQelString& /*name*/, CStringSource* source)
{
    disposeFloating(source);
    return nullptr;
}

CStringDesc* CGUICreator::addStringKind1(const CQelString& /*name*/, const CQelString& /*parameter*/,
                                         CStringSource* source)
{
    disposeFloating(source);
    return nullptr;
}

CStringDesc* CGUICreator::addStringKind2(const CQelString& /*name*/, const CQelString& /*parameter*/,
                                         CStringSource* source)
{
    disposeFloating(source);
    return nullptr;
}

CGeneralDesc<THotKey>* CGUICreator::addHotKey(const CQelString& /*name*/, CGeneralSource<THotKey>* source)
{
    disposeFloating(source);
    return nullptr;
}

CReferenceListDesc* CGUICreator::addReferenceList(const CQelString& /*name*/, CBaseListReferenceAdapter* adapter,
                                                  const std::vector<SCode>& /*allowedClasses*/, CQelOB* /*owner*/)
{
    disposeFloating(adapter);
    return nullptr;
}

CReferenceDesc* CGUICreator::addReference(const CQelString& /*name*/, CBaseReferenceAdapter* adapter,
                                          CQelOB* /*owner*/)
{
    disposeFloating(adapter);
    return nullptr;
}

void CGUICreator::addDescription(const CQelString& /*name*/, CBaseDesc* description)
{
    disposeFloating(description);
}

namespace {

// Places the row through the creator and answers it, or null when nobody
// took it (it is gone then).
template <class D>
D* placed(CDefaultGUICreator& creator, const CQelString& name, D* row)
{
    // A fresh row has count 0 and this hold makes it 1. If a group keeps the row, the count is at
    // least 2 after placement and the pointer stays good once the hold goes. If it is still 1,
    // releasing the hold on return removes the row, so null is answered instead of a dead pointer.
    qel_refptr<D> hold(row);
    // This is a virtual call, so a creator that overrides placeDescription sees the rows made by
    // these helpers too.
    creator.placeDescription(name, row);
    return row->getRefCount() > 1 ? row : nullptr;
}

// A string row of the given kind with the parameter and source, placed.
CStringDesc* placedStringOfKind(CDefaultGUICreator& creator, const CQelString& name, const CQelString& parameter,
                                int kind, CStringSource* source)
{
    // With a group open, the parent given here is also the one that placeDescription appends to,
    // since the stack does not change in between.
    auto* row = new CStringDesc(creator.currentGroupOrRoot());
    row->setName(name);
    row->setParameter(parameter);
    row->setKind(kind);
    row->setSource(source);
    return placed(creator, name, row);
}

// A vector row (float or integer) with its dimension, kind and range, placed.
template <class D, class V, class S>
D* placedVector(CDefaultGUICreator& creator, const CQelString& name, int dimension, int kind, const V& minimum,
                const V& maximum, S* source)
{
    // D has to be named by the caller, while V and S follow from the arguments: CVectorDesc goes
    // with CVector4 ranges and CIVectorDesc with CIVector4 ones.
    auto* row = new D(creator.currentGroupOrRoot());
    row->setName(name);
    row->setSource(source);
    row->setDimension(dimension);
    row->setKind(kind);
    row->setMin(minimum);
    row->setMax(maximum);
    return placed(creator, name, row);
}

} // namespace

CDefaultGUICreator::~CDefaultGUICreator()
{
    m_pendingRule = nullptr;
    // Groups never closed were never placed; nobody else may hold them.
    while (!m_stack.empty()) {
        // An inner group was not yet appended to the outer one, so each stack entry has to be
        // disposed by itself. Working from the back takes an inner group before the group it was
        // given as parent. A group that somebody holds is merely dropped from the stack.
        CGroupDesc* open = m_stack.back();
        m_stack.pop_back();
        disposeFloating(open);
    }
}

void CDefaultGUICreator::setVisibilityRule(CVisibleDescription* rule)
{
    // This replaces a rule that no row has taken yet, and null cancels it. The counted pointer
    // keeps a fresh rule alive until the next placement or until the creator goes.
    m_pendingRule = rule;
}

void CDefaultGUICreator::placeDescription(const CQelString& name, CBaseDesc* description)
{
    // A null description returns before the pending rule is touched, so the rule waits for the
    // next real row.
    if (!description)
        return;
    qel_refptr<CBaseDesc> hold(description); // a row nobody takes goes at the end
    description->setTag(m_tag);
    if (m_trigger)
        description->setVisibilityTrigger(true);
    // The rule is used up by the next placement, even if the row then finds no group. A group is
    // placed at its endGroup, so a rule set just before beginGroup goes to the first row placed
    // inside that group, and to the group itself if nothing was placed in it.
    if (m_pendingRule) {
        description->setVisibilityRule(m_pendingRule.get());
        m_pendingRule = nullptr;
    }
    // With groups A and B open and B at the back, B receives the row and addToRoot is not called.
    // The name matters to addToRoot alone, since appendChild does not get it.
    if (m_stack.empty())
        addToRoot(name, description);
    else
        m_stack.back()->appendChild(description);
}

// The result is null when no group is open and the root is null; rows are then built without a
// parent. An override has to agree with placeDescription, which reads the stack itself instead of
// calling this method.
CGroupDesc* CDefaultGUICreator::currentGroupOrRoot()
{
    return m_stack.empty() ? getRootGroup() : m_stack.back();
}

CSeparatorDesc* CDefaultGUICreator::addSeparator(CQelOB* owner)
{
    auto* row = new CSeparatorDesc(currentGroupOrRoot());
    row->setOwnerObject(owner);
    return placed(*this, u"seperator", row);
}

CSeparatorDesc* CDefaultGUICreator::addSeparator(const CQelString& name, CQelOB* owner)
{
    auto* row = new CSeparatorDesc(currentGroupOrRoot());
    row->setName(name);
    row->setOwnerObject(owner);
    return placed(*this, name, row);
}

CLabelDesc* CDefaultGUICreator::addLabel(const CQelString& name, CQelOB* owner)
{
    auto* row = new CLabelDesc(currentGroupOrRoot());
    row->setName(name);
    row->setOwnerObject(owner);
    return placed(*this, name, row);
}

CCommandDesc* CDefaultGUICreator::addCommand(const CQelString& name, CCommandSource* source)
{
    auto* row = new CCommandDesc(currentGroupOrRoot());
    row->setName(name);
    row->setSource(source);
    return placed(*this, name, row);
}

CCommandClassSource* CDefaultGUICreator::addCommand(const CQelString& name, ReferenceQelOB* command, CQelOB* owner)
{
    // The hold makes the count 1 and the row adds its own reference. A row that was not placed
    // takes that reference with it, which brings the count back to 1; null is then answered and
    // the hold releases the source.
    qel_refptr<CCommandClassSource> source(new CCommandClassSource(command, m_undoDocument, owner));
    addCommand(name, static_cast<CCommandSource*>(source.get()));
    return source->getRefCount() > 1 ? source.get() : nullptr;
}

CIntDesc* CDefaultGUICreator::addInt(const CQelString& name, int minimum, int maximum, CIntSource* source)
{
    auto* row = new CIntDesc(currentGroupOrRoot());
    row->setName(name);
    row->setSource(source);
    row->setMax(maximum);
    row->setMin(minimum);
    return placed(*this, name, row);
}

// The watched and pointer forms reach the source form through a virtual call, so a creator that
// overrides the source form also changes the rows of these two. The new source is floating until
// the row takes it.
CIntDesc* CDefaultGUICreator::addInt(const CQelString& name, int minimum, int maximum,
                                     CWatchedValue<int, true>& value, CQelOB* owner)
{
    return addInt(name, minimum, maximum, new CIntValueSource(&value, m_undoDocument, owner));
}

CIntDesc* CDefaultGUICreator::addInt(const CQelString& name, int minimum, int maximum, int* value, CQelOB* owner)
{
    return addInt(name, minimum, maximum, new CIntPointerSource(value, m_undoDocument, owner));
}

CFloatDesc* CDefaultGUICreator::addFloat(const CQelString& name, float minimum, float maximum, float* value,
                                         CQelOB* owner)
{
    return addFloat(name, minimum, maximum, new CFloatPointerSource(value, m_undoDocument, owner));
}

CFloatDesc* CDefaultGUICreator::addFloat(const CQelString& name, float minimum, float maximum,
                                         CFloatSource* source)
{
    auto* row = new CFloatDesc(currentGroupOrRoot());
    row->setName(name);
    row->setSource(source);
    // Widening keeps the single-precision value exactly: a maximum of 0.1f is stored as about
    // 0.1000000015, not as 0.1.
    row->setMax(static_cast<double>(maximum));
    row->setMin(static_cast<double>(minimum));
    return placed(*this, name, row);
}

CFloatDesc* CDefaultGUICreator::addFloat(const CQelString& name, float minimum, float maximum,
                                         CWatchedValue<double, true>& value, CQelOB* owner)
{
    return addFloat(name, minimum, maximum, new CFloatValueSource(&value, m_undoDocument, owner));
}

// A watched float goes with CRealFloatValueSource; CFloatValueSource is the one for a watched
// double.
CFloatDesc* CDefaultGUICreator::addFloat(const CQelString& name, float minimum, float maximum,
                                         CWatchedValue<float, true>& value, CQelOB* owner)
{
    return addFloat(name, minimum, maximum, new CRealFloatValueSource(&value, m_undoDocument, owner));
}

CEnumDesc* CDefaultGUICreator::addEnum(const CQelString& name, CEnumeration* enumeration, CIntSource* source,
                                       CQelOB* owner)
{
    CGroupDesc* current = currentGroupOrRoot();
    // The null test comes first because without a group there is no switch to read; that case
    // takes the check-box path below.
    if (current && !current->getEnumsAsCheckBoxes()) {
        auto* row = new CEnumDesc(current);
        row->setName(name);
        // The source is set before the owner, so that an owner given to this call has the last
        // word.
        row->setSource(source);
        row->setEnumeration(enumeration);
        if (owner) // otherwise the row stays registered under the source's owner
            row->setOwnerObject(owner);
        return placed(*this, name, row);
    }

    // Neither is kept when there are no items.
    qel_refptr<CEnumeration> holdEnumeration(enumeration);
    // This hold keeps the source at count 1 or more while check boxes are built over it, so none
    // of them is ever its sole holder inside the loop.
    qel_refptr<CIntSource> holdSource(source);
    auto* checkBoxes = new CGroupDesc(current);
    checkBoxes->setOwnerObject(owner);
    checkBoxes->setLayoutKind(CGroupDesc::LayoutCheckBoxes);
    // The items are read once and nothing here connects to the enumeration's signals, so an item
    // added later gets no check box. A null enumeration yields an empty group, which is still
    // placed.
    const int count = enumeration ? enumeration->getItemCount() : 0;
    for (int i = 0; i < count; ++i) {
        // The check box's parent is the group that holds it, so that the
        // delete-notify registry can take it out of there.
        auto* check = new CBoolDesc(checkBoxes);
        check->setName(enumeration->getItemName(i));
        // The check boxes share one source and differ in the item value. With items of value 0 and
        // 2 and a source holding 2, the second box is checked and the first is not. The new source
        // takes the owner of the shared source, whereas the row is given the owner argument.
        check->setSource(
            new CBoolEnumSource(source, enumeration->getItemValue(i), source ? source->getOwner() : nullptr));
        check->setOwnerObject(owner);
        checkBoxes->appendChild(check);
    }
    placeDescription(name, checkBoxes);
    // Null is the answer even when the group was placed, so a caller cannot read it as a failure.
    return nullptr;
}

// The owner is passed twice: once for the source, and once for the row or, on the check-box path,
// for the group and its boxes.
CEnumDesc* CDefaultGUICreator::addEnum(const CQelString& name, CEnumeration* enumeration,
                                       CWatchedValue<int, true>& value, CQelOB* owner)
{
    return addEnum(name, enumeration, new CIntValueSource(&value, m_undoDocument, owner), owner);
}

CEnumDesc* CDefaultGUICreator::addEnum(const CQelString& name, CEnumeration* enumeration, int* value, CQelOB* owner)
{
    return addEnum(name, enumeration, new CIntPointerSource(value, m_undoDocument, owner), owner);
}

CVectorDesc* CDefaultGUICreator::addVector(const CQelString& name, int dimension, int kind, const CVector4& minimum,
                                           const CVector4& maximum, CVectorSource* source)
{
    return placedVector<CVectorDesc>(*this, name, dimension, kind, minimum, maximum, source);
}

CIVectorDesc* CDefaultGUICreator::addIVector(const CQelString& name, int dimension, int kind,
                                             const CIVector4& minimum, const CIVector4& maximum,
                                             CIVectorSource* source)
{
    return placedVector<CIVectorDesc>(*this, name, dimension, kind, minimum, maximum, source);
}

CVectorDesc* CDefaultGUICreator::addVector(const CQelString& name, int kind, const CVector4& minimum,
                                           const CVector4& maximum, CVector4* value, CQelOB* owner)
{
    return addVector(name, 4, kind, minimum, maximum, new CVector4PointerSource(value, m_undoDocument, owner));
}

// The member's type fixes the dimension at 3, and the source type has to match it. The range still
// arrives as CVector4 and is passed on with all four components.
CVectorDesc* CDefaultGUICreator::addVector(const CQelString& name, int kind, const CVector4& minimum,
                                           const CVector4& maximum, CVector3* value, CQelOB* owner)
{
    return addVector(name, 3, kind, minimum, maximum, new CVector3PointerSource(value, m_undoDocument, owner));
}

CVectorDesc* CDefaultGUICreator::addVector(const CQelString& name, int kind, const CVector4& minimum,
                                           const CVector4& maximum, CVector2* value, CQelOB* owner)
{
    return addVector(name, 2, kind, minimum, maximum, new CVector2PointerSource(value, m_undoDocument, owner));
}

CVectorDesc* CDefaultGUICreator::addVector(const CQelString& name, int kind, const CVector4& minimum,
                                           const CVector4& maximum, CWatchedValue<CVector4, true>& value,
                                           CQelOB* owner)
{
    return addVector(name, 4, kind, minimum, maximum, new CVector4ValueSource(&value, m_undoDocument, owner));
}

CVectorDesc* CDefaultGUICreator::addVector(const CQelString& name, int kind, const CVector4& minimum,
                                           const CVector4& maximum, CWatchedValue<CVector3, true>& value,
                                           CQelOB* owner)
{
    return addVector(name, 3, kind, minimum, maximum, new CVector3ValueSource(&value, m_undoDocument, owner));
}

CVectorDesc* CDefaultGUICreator::addVector(const CQelString& name, int kind, const CVector4& minimum,
                                           const CVector4& maximum, CWatchedValue<CVector2, true>& value,
                                           CQelOB* owner)
{
    return addVector(name, 2, kind, minimum, maximum, new CVector2ValueSource(&value, m_undoDocument, owner));
}

CBoolDesc* CDefaultGUICreator::addBool(const CQelString& name, bool* value, CQelOB* owner)
{
    return addBool(name, new CBoolPointerSource(value, m_undoDocument, owner));
}

CBoolDesc* CDefaultGUICreator::addBool(const CQelString& name, CBoolSource* source)
{
    auto* row = new CBoolDesc(currentGroupOrRoot());
    row->setName(name);
    row->setSource(source);
    return placed(*this, name, row);
}

CBoolDesc* CDefaultGUICreator::addBool(const CQelString& name, CWatchedValue<bool, true>& value, CQelOB* owner)
{
    return addBool(name, new CBoolValueSource(&value, m_undoDocument, owner));
}

CNullDesc* CDefaultGUICreator::addNull(const CQelString& name, const CQelString& className, CSource* source)
{
    auto* row = new CNullDesc(currentGroupOrRoot());
    row->setName(name);
    row->setSource(source);
    row->setObjectClassName(className);
    return placed(*this, name, row);
}

CStringDesc* CDefaultGUICreator::addString(const CQelString& name, CStringSource* source)
{
    auto* row = new CStringDesc(currentGroupOrRoot());
    row->setName(name);
    row->setSource(source);
    return placed(*this, name, row);
}

CStringDesc* CDefaultGUICreator::addString(const CQelString& name, CWatchedValue<CQelString, true>& value,
                                           CQelOB* owner)
{
    return addString(name, new CStringValueSource<true>(&value, m_undoDocument, owner));
}

CStringDesc* CDefaultGUICreator::addString(const CQelString& name, CQelString* value, CQelOB* owner)
{
    return addString(name, new CStringPointerSource(value, m_undoDocument, owner));
}

CStringDesc* CDefaultGUICreator::addStringFlagged(const CQelString& name, CStringSource* source)
{
    auto* row = new CStringDesc(currentGroupOrRoot());
    row->setName(name);
    row->setFlag(true);
    row->setSource(source);
    return placed(*this, name, row);
}

// This form builds its row itself instead of calling the source form, so a creator that overrides
// the source form has to override this one as well to catch its rows.
CStringDesc* CDefaultGUICreator::addStringFlagged(const CQelString& name, CWatchedValue<CQelString, true>& value,
                                                  CQelOB* owner)
{
    auto* row = new CStringDesc(currentGroupOrRoot());
    row->setName(name);
    row->setSource(new CStringValueSource<true>(&value, m_undoDocument, owner));
    row->setFlag(true);
    return placed(*this, name, row);
}

CStringDesc* CDefaultGUICreator::addStringFlaggedWatched(const CQelString& name,
                                                         CWatchedValue<CQelString, true>& value, CQelOB* owner)
{
    // The qualified name makes this a direct call, so an override of addStringFlagged in a derived
    // creator is not reached from here.
    return CDefaultGUICreator::addStringFlagged(name, value, owner);
}

CStringDesc* CDefaultGUICreator::addStringKind1(const CQelString& name, const CQelString& parameter,
                                                CStringSource* source)
{
    return placedStringOfKind(*this, name, parameter, 1, source);
}

CStringDesc* CDefaultGUICreator::addStringKind1(const CQelString& name, const CQelString& parameter,
                                                CWatchedValue<CQelString, true>& value, CQelOB* owner)
{
    return addStringKind1(name, parameter, new CStringValueSource<true>(&value, m_undoDocument, owner));
}

CStringDesc* CDefaultGUICreator::addStringKind1(const CQelString& name, const CQelString& parameter,
                                                CQelString* value, CQelOB* owner)
{
    return addStringKind1(name, parameter, new CStringPointerSource(value, m_undoDocument, owner));
}

CStringDesc* CDefaultGUICreator::addStringKind2(const CQelString& name, const CQelString& parameter,
                                                CStringSource* source)
{
    // Kinds 1 and 2 differ here only in the number stored on the row; parameter, source and
    // placement take the same path through the helper.
    return placedStringOfKind(*this, name, parameter, 2, source);
}

CStringDesc* CDefaultGUICreator::addStringKind2(const CQelString& name, const CQelString& parameter,
                                                CWatchedValue<CQelString, true>& value, CQelOB* owner)
{
    return addStringKind2(name, parameter, new CStringValueSource<true>(&value, m_undoDocument, owner));
}

CGeneralDesc<THotKey>* CDefaultGUICreator::addHotKey(const CQelString& name, CGeneralSource<THotKey>* source)
{
    auto* row = new CGeneralDesc<THotKey>(currentGroupOrRoot());
    row->setName(name);
    row->setSource(source);
    return placed(*this, name, row);
}

CGeneralDesc<THotKey>* CDefaultGUICreator::addHotKey(const CQelString& name, THotKey* value, CQelOB* owner)
{
    return addHotKey(name, new CGeneralPointerSource<THotKey>(value, m_undoDocument, owner));
}

CTreeViewDesc* CDefaultGUICreator::addTreeView(const CQelString& name, CTreeModel* model, CGroupDesc* detail,
                                               CQelOB* owner)
{
    // The model does not go to the row directly: it is put into a new source, which floats until
    // the row takes it through setSource.
    auto* source = new CNormalModelSource(m_undoDocument, owner);
    source->setModel(model);
    auto* row = new CTreeViewDesc(currentGroupOrRoot());
    row->setName(name);
    row->setSource(source);
    // The detail group goes to the row only. It does not pass through placeDescription here, so
    // this call gives it no tag, trigger or visibility rule.
    row->setDetailGroup(detail);
    return placed(*this, name, row);
}

CGroupDesc* CDefaultGUICreator::beginGroup(const CQelString& name, int columns, int layoutOption, int style,
                                           CQelOB* owner)
{
    // The parent is given at once although the group is appended to it only at endGroup, so code
    // that walks up from a row inside an open group already finds the outer groups.
    auto* group = new CGroupDesc(currentGroupOrRoot());
    group->setColumns(columns);
    group->setSecondNumber(layoutOption);
    group->setLayoutKind(style);
    group->setOwnerObject(owner);
    group->setName(name);
    // From here on currentGroupOrRoot answers this group. The stack does not count it, so a caller
    // must not let a temporary qel_refptr be its only holder before endGroup: releasing that would
    // remove the group while it is still on the stack.
    m_stack.push_back(group);
    return group;
}

void CDefaultGUICreator::endGroup()
{
    if (m_stack.empty())
        return;
    // With outer group A and inner group B open, the first endGroup appends B to A and the second
    // hands A to addToRoot.
    CGroupDesc* group = m_stack.back();
    // The pop has to come first, because placeDescription appends to the back of the stack and
    // would otherwise put the group into itself.
    m_stack.pop_back();
    placeDescription(group->getName(), group);
}

CReferenceListDesc* CDefaultGUICreator::addReferenceList(const CQelString& name, CBaseListReferenceAdapter* adapter,
                                                         const std::vector<SCode>& allowedClasses, CQelOB* owner)
{
    // This row gets its value list in the constructor rather than through setSource, so the list
    // is built before the row exists.
    auto* row = new CReferenceListDesc(currentGroupOrRoot(), allowedClasses,
                                       new CReferenceValueList(adapter, m_undoDocument, owner));
    row->setName(name);
    return placed(*this, name, row);
}

CReferenceDesc* CDefaultGUICreator::addReference(const CQelString& name, CBaseReferenceAdapter* adapter,
                                                 CQelOB* owner)
{
    auto* row = new CReferenceDesc(currentGroupOrRoot());
    row->setName(name);
    row->setSource(new CReferenceValueSource(adapter, m_undoDocument, owner));
    return placed(*this, name, row);
}

void CDefaultGUICreator::addDescription(const CQelString& name, CBaseDesc* description)
{
    // The name is not written to the description, so the caller sets it when building the row. A
    // floating description that no group takes is gone after this call, and the missing result
    // gives no sign of it; hold a reference to use it afterwards.
    placeDescription(name, description);
}

// A view attached to both the target and its parent is stored twice and told beginUpdate twice,
// which the destructor matches with two endUpdate calls. A null target gives no views, and rows
// that reach the root are then dropped.
CGroupGUIGenerator::CGroupGUIGenerator(CGroupDesc* target, CUndoDocument* undoDocument)
    : CDefaultGUICreator(undoDocument), m_target(target)
{
    std::vector<CGroupDesc*> visited; // a parent chain that loops is walked once
    for (CGroupDesc* group = target; group; group = group->getParentGroup()) {
        // If A's parent is B and B's parent is A, both are visited once and meeting A again ends
        // the walk.
        if (std::find(visited.begin(), visited.end(), group) != visited.end())
            break;
        visited.push_back(group);
        for (CGUIBuilder* view : group->getBuilders())
            m_views.emplace_back(view);
    }
    // The views are told only after the whole walk, so a beginUpdate call cannot disturb the
    // builder lists while they are being read.
    for (const auto& view : m_views)
        view->beginUpdate();
}

CGroupGUIGenerator::~CGroupGUIGenerator()
{
    // This uses the list stored at construction, so a view detached in the meantime still gets its
    // endUpdate, and one attached later gets none from here.
    for (const auto& view : m_views)
        view->endUpdate();
    // The base destructor runs after this body and disposes groups that are still open and unheld.
    // They do not reach the target, so each beginGroup needs its endGroup before the generator
    // goes.
    m_views.clear();
    m_target = nullptr;
}

void CGroupGUIGenerator::addToRoot(const CQelString& /*name*/, CBaseDesc* description)
{
    // With a null target nobody takes the row: no reference is added beyond the holds of the
    // callers, and a fresh row goes when these are released.
    if (m_target)
        m_target->appendChild(description);
}
