/*
 * Implements the rows of a description tree, which read and write their values through a source
 * object. A row keeps no copy of the value, so a missing source yields a default on reading and
 * makes writing do nothing. The setters write to the source first and notify afterwards, so that
 * listeners already read the new value. Lookups answer a bad index or an unknown name with an
 * empty result instead of failing.
 */
#include "gui-description/Description.h"

#include <algorithm>

int CBasicEnumeration::getValue(int index) const
{
    if (index < 0 || index >= getCount())
        return 0;
    return m_items[static_cast<size_t>(index)].value;
}

CQelString CBasicEnumeration::getText(int index) const
{
    if (index < 0 || index >= getCount())
        return CQelString();
    return m_items[static_cast<size_t>(index)].text;
}

// With duplicate values the first item wins; -1 means that no item has the value.
int CBasicEnumeration::indexOfValue(int value) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].value == value)
            return static_cast<int>(i);
    return -1;
}

// A controller, when set, overrides the row's own flag entirely.
bool CBaseDesc::isVisible()
{
    if (m_visibilityController)
        return m_visibilityController->isVisible(this);
    return m_visible;
}

void CGroupDesc::addChild(CBaseDesc* child)
{
    if (child)
        m_children.emplace_back(child);
}

CBaseDesc* CGroupDesc::getChild(int index) const
{
    if (index < 0 || index >= getChildCount())
        return nullptr;
    return m_children[static_cast<size_t>(index)].get();
}

// Searches the direct children only, not the groups inside them.
CBaseDesc* CGroupDesc::findChild(const CQelString& name) const
{
    for (const auto& child : m_children)
        if (child->getName() == name)
            return child.get();
    return nullptr;
}

bool CBoolDesc::getValue()
{
    CBoolSource* s = typedSource();
    return s ? s->getValue() : false;
}

void CBoolDesc::setValue(bool value)
{
    CBoolSource* s = typedSource();
    if (!s || s->getValue() == value)
        return;
    s->setValue(value);
    s->notifyChanged();
}

int CIntDesc::getValue()
{
    CIntSource* s = typedSource();
    if (!s)
        return m_min;
    // std::clamp needs ordered bounds, so a maximum below the minimum collapses the range: 5 and 3
    // give 5 for every source value.
    return std::clamp(s->getValue(), m_min, std::max(m_min, m_max));
}

void CIntDesc::setValue(int value)
{
    CIntSource* s = typedSource();
    if (!s || value == getValue())
        return;
    s->setValue(value);
    s->notifyChanged();
}

double CFloatDesc::getValue()
{
    CFloatSource* s = typedSource();
    if (!s)
        return m_min;
    return std::clamp(s->getValue(), m_min, std::max(m_min, m_max));
}

void CFloatDesc::setValue(double value)
{
    CFloatSource* s = typedSource();
    if (!s || value == getValue())
        return;
    s->setValue(value);
    s->notifyChanged();
}

int CEnumDesc::getItemCount() const
{
    return m_enumeration ? m_enumeration->getCount() : 0;
}

int CEnumDesc::getItemValue(int index) const
{
    if (!m_enumeration)
        return 0;
    // A negative index, such as the -1 from getIndex, falls back to the first item; one past the
    // end yields 0.
    return m_enumeration->getValue(index < 0 ? 0 : index);
}

CQelString CEnumDesc::getItemText(int index) const
{
    if (!m_enumeration)
        return CQelString();
    return m_enumeration->getText(index < 0 ? 0 : index);
}

int CEnumDesc::getIndex()
{
    CIntSource* s = typedSource();
    if (!s || !m_enumeration)
        return -1;
    return m_enumeration->indexOfValue(s->getValue());
}

void CEnumDesc::setValue(int value)
{
    CIntSource* s = typedSource();
    if (!s)
        return;
    // Unlike the bool and number rows, this one writes and notifies even when the value is
    // unchanged.
    s->setValue(value);
    s->notifyChanged();
}
