/*
 * Announces item changes through the signals, finds an item by its value with a linear scan, and
 * stores the basic enumeration's items in a vector.
 */
#include "gui-description/Enumeration.h"

#include <stdexcept>

void CEnumeration::notifyItemAdded(int index, int value, const CQelString& name)
{
    CNewEnumItem item(name, value);
    signalItemAdded.emit(index, &item);
}

void CEnumeration::notifyItemRemoved(int index)
{
    signalItemRemoved.emit(index);
}

int CEnumeration::indexOfValue(int value)
{
    for (int i = 0; i < getItemCount(); ++i)
        if (getItemValue(i) == value)
            return i;
    return -1;
}

void CBasicEnumeration::addItem(int value, const CQelString& name)
{
    m_items.push_back({value, name});
    // The item is already stored, so a listener can read it back; the first item is announced with
    // index 0.
    notifyItemAdded(getItemCount() - 1, value, name);
}

int CBasicEnumeration::getItemValue(int index)
{
    return m_items.at(static_cast<size_t>(index)).value;
}

CQelString CBasicEnumeration::getItemName(int index)
{
    return m_items.at(static_cast<size_t>(index)).name;
}
