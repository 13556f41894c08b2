#include "gui-description/Description.h"

#include <algorithm>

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
    return s ? s->getValue({}) : false;
}

void CBoolDesc::setValue(bool value)
{
    CBoolSource* s = typedSource();
    if (!s || s->getValue({}) == value)
        return;
    s->setValue({}, value);
    s->notifyChanged();
}

int CIntDesc::getValue()
{
    CIntSource* s = typedSource();
    if (!s)
        return m_min;
    return std::clamp(s->getValue({}), m_min, std::max(m_min, m_max));
}

void CIntDesc::setValue(int value)
{
    CIntSource* s = typedSource();
    if (!s || value == getValue())
        return;
    s->setValue({}, value);
    s->notifyChanged();
}

double CFloatDesc::getValue()
{
    CFloatSource* s = typedSource();
    if (!s)
        return m_min;
    return std::clamp(s->getValue({}), m_min, std::max(m_min, m_max));
}

void CFloatDesc::setValue(double value)
{
    CFloatSource* s = typedSource();
    if (!s || value == getValue())
        return;
    s->setValue({}, value);
    s->notifyChanged();
}

int CEnumDesc::getItemCount() const
{
    return m_enumeration ? m_enumeration->getItemCount() : 0;
}

int CEnumDesc::getItemValue(int index) const
{
    index = std::max(index, 0);
    if (index >= getItemCount())
        return 0;
    return m_enumeration->getItemValue(index);
}

CQelString CEnumDesc::getItemText(int index) const
{
    index = std::max(index, 0);
    if (index >= getItemCount())
        return CQelString();
    return m_enumeration->getItemName(index);
}

int CEnumDesc::getIndex()
{
    CIntSource* s = typedSource();
    if (!s || !m_enumeration)
        return -1;
    return m_enumeration->indexOfValue(s->getValue({}));
}

void CEnumDesc::setValue(int value)
{
    CIntSource* s = typedSource();
    if (!s)
        return;
    s->setValue({}, value);
    s->notifyChanged();
}
