/*
 * Builds a description tree from bracket-like calls, keeping the open groups on a stack whose top
 * receives new rows. A group joins its parent only when it is closed, so its place among the
 * siblings is decided at that moment. Flag enumerations are turned into bool rows that all work on
 * one shared int source.
 */
#include "gui-description/GUICreator.h"

template <class D>
D* CDefaultGUICreator::addRow(D* row)
{
    // Holds the new row, so that it is released on return when no group takes it.
    qel_refptr<D> hold(row);
    CGroupDesc* group = getCurrentGroup();
    if (!group)
        return nullptr;
    group->addChild(row);
    return row;
}

CGroupDesc* CDefaultGUICreator::beginGroup(const CQelString& label, int columns, int second, int layoutKind,
                                           CQelOB* owner)
{
    auto* group = new CGroupDesc(label, columns, second, layoutKind, owner);
    m_stack.emplace_back(group);
    return group;
}

void CDefaultGUICreator::endGroup()
{
    if (m_stack.empty())
        return;
    // Keeps the group alive between leaving the stack and joining its parent; an outermost group
    // is let go here.
    qel_refptr<CGroupDesc> closed = m_stack.back();
    m_stack.pop_back();
    if (CGroupDesc* below = getCurrentGroup())
        below->addChild(closed);
}

CBoolDesc* CDefaultGUICreator::addBool(const CQelString& label, CBoolSource* source)
{
    return addRow(new CBoolDesc(label, source));
}

CIntDesc* CDefaultGUICreator::addInt(const CQelString& label, int minimum, int maximum, CIntSource* source)
{
    return addRow(new CIntDesc(label, minimum, maximum, source));
}

CFloatDesc* CDefaultGUICreator::addFloat(const CQelString& label, float minimum, float maximum,
                                         CFloatSource* source)
{
    return addRow(new CFloatDesc(label, minimum, maximum, source));
}

CEnumDesc* CDefaultGUICreator::addEnum(const CQelString& label, CBasicEnumeration* enumeration,
                                       CIntSource* source, CQelOB* owner)
{
    // Both are held for the whole call, as the flag branch creates no row that would take the
    // enumeration.
    qel_refptr<CBasicEnumeration> holdEnumeration(enumeration);
    qel_refptr<CIntSource> holdSource(source);
    CGroupDesc* group = getCurrentGroup();
    if (group && group->isFlagSet()) {
        beginGroup(label, group->getColumns(), group->getSecondNumber(), 0, owner);
        const int count = enumeration ? enumeration->getCount() : 0;
        // With item values 1, 2 and 4 and a source value of 5, the first and third rows read true.
        for (int i = 0; i < count; ++i)
            addBool(enumeration->getText(i), new CEnumFlagSource(source, enumeration->getValue(i)));
        endGroup();
        return nullptr;
    }
    return addRow(new CEnumDesc(label, enumeration, source, owner));
}

CGeneralDesc<THotKey>* CDefaultGUICreator::addHotKey(const CQelString& label, CGeneralSource<THotKey>* source)
{
    return addRow(new CGeneralDesc<THotKey>(label, source));
}

CGroupGUIGenerator::CGroupGUIGenerator(CGroupDesc* root) : m_root(root)
{
    if (root)
        m_stack.emplace_back(root);
}

void CGroupGUIGenerator::endGroup()
{
    // Without a root the stack starts empty and groups close as in the base class.
    if (m_root && m_stack.size() <= 1)
        return; // the root stays open
    CDefaultGUICreator::endGroup();
}

bool CEnumFlagSource::getValue()
{
    // All bits of the flag must be set: a value of 4 does not satisfy a flag of 6.
    return m_source && (m_source->getValue() & m_flag) == m_flag;
}

void CEnumFlagSource::setValue(const bool& value)
{
    if (!m_source)
        return;
    const int v = m_source->getValue();
    // Other bits stay as they are: from 5, clearing flag 4 gives 1 and setting flag 2 gives 7.
    m_source->setValue(value ? (v | m_flag) : (v & ~m_flag));
}

void CEnumFlagSource::notifyChanged()
{
    CBoolSource::notifyChanged();
    // Passes the change on, so that listeners of the shared int source hear of it too.
    if (m_source)
        m_source->notifyChanged();
}
