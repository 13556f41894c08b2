#include "gui-description/GUICreator.h"

#include "gui-description/BoolEnumSource.h"

// The base records nothing: rows and sources are null, and every floating
// argument it was handed is disposed, the sources of addStringKind2 and
// addHotKey and the enumerations of addEnum included (nothing else would ever
// release them).

CCommandDesc* CGUICreator::addCommand(const CQelString& /*name*/, CCommandSource* source)
{
    disposeFloating(source);
    return nullptr;
}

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

CEnumDesc* CGUICreator::addEnum(const CQelString& /*name*/, CEnumeration* enumeration, CIntSource* source,
                                CQelOB* /*owner*/)
{
    disposeFloating(enumeration);
    disposeFloating(source);
    return nullptr;
}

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

template <class D>
D* CDefaultGUICreator::addRow(D* row)
{
    qel_refptr<D> hold(row);
    CGroupDesc* group = getCurrentGroup();
    if (!group)
        return nullptr;
    group->appendChild(row);
    return row;
}

namespace {
template <class D, class S>
D* makeRow(CGroupDesc* parent, const CQelString& label, S* source)
{
    auto* row = new D(parent);
    row->setName(label);
    row->setSource(source);
    return row;
}
} // namespace

CGroupDesc* CDefaultGUICreator::beginGroup(const CQelString& label, int columns, int second, int layoutKind,
                                           CQelOB* owner)
{
    auto* group = new CGroupDesc(getCurrentGroup());
    group->setColumns(columns);
    group->setSecondNumber(second);
    group->setLayoutKind(layoutKind);
    group->setOwnerObject(owner);
    group->setName(label);
    m_stack.emplace_back(group);
    return group;
}

void CDefaultGUICreator::endGroup()
{
    if (m_stack.empty())
        return;
    qel_refptr<CGroupDesc> closed = m_stack.back();
    m_stack.pop_back();
    if (CGroupDesc* below = getCurrentGroup())
        below->appendChild(closed);
}

CBoolDesc* CDefaultGUICreator::addBool(const CQelString& label, CBoolSource* source)
{
    qel_refptr<CBoolSource> hold(source);
    return addRow(makeRow<CBoolDesc>(getCurrentGroup(), label, source));
}

CIntDesc* CDefaultGUICreator::addInt(const CQelString& label, int minimum, int maximum, CIntSource* source)
{
    qel_refptr<CIntSource> hold(source);
    auto* row = makeRow<CIntDesc>(getCurrentGroup(), label, source);
    row->setMax(maximum);
    row->setMin(minimum);
    return addRow(row);
}

CFloatDesc* CDefaultGUICreator::addFloat(const CQelString& label, float minimum, float maximum,
                                         CFloatSource* source)
{
    qel_refptr<CFloatSource> hold(source);
    auto* row = makeRow<CFloatDesc>(getCurrentGroup(), label, source);
    row->setMax(maximum);
    row->setMin(minimum);
    return addRow(row);
}

CEnumDesc* CDefaultGUICreator::addEnum(const CQelString& label, CEnumeration* enumeration,
                                       CIntSource* source, CQelOB* owner)
{
    qel_refptr<CEnumeration> holdEnumeration(enumeration);
    qel_refptr<CIntSource> holdSource(source);
    CGroupDesc* group = getCurrentGroup();
    if (group && group->getEnumsAsCheckBoxes()) {
        beginGroup(label, group->getColumns(), group->getSecondNumber(), 0, owner);
        const int count = enumeration ? enumeration->getItemCount() : 0;
        for (int i = 0; i < count; ++i)
            addBool(enumeration->getItemName(i),
                    new CBoolEnumSource(source, enumeration->getItemValue(i), source ? source->getOwner() : owner));
        endGroup();
        return nullptr;
    }
    auto* row = makeRow<CEnumDesc>(group, label, source);
    row->setEnumeration(enumeration);
    row->setOwnerObject(owner);
    return addRow(row);
}

CGeneralDesc<THotKey>* CDefaultGUICreator::addHotKey(const CQelString& label, CGeneralSource<THotKey>* source)
{
    qel_refptr<CGeneralSource<THotKey>> hold(source);
    return addRow(makeRow<CGeneralDesc<THotKey>>(getCurrentGroup(), label, source));
}

CGroupGUIGenerator::CGroupGUIGenerator(CGroupDesc* root, CUndoDocument* undoDocument)
    : CDefaultGUICreator(undoDocument), m_root(root)
{
    if (root)
        m_stack.emplace_back(root);
}

void CGroupGUIGenerator::endGroup()
{
    if (m_root && m_stack.size() <= 1)
        return; // the root stays open
    CDefaultGUICreator::endGroup();
}
