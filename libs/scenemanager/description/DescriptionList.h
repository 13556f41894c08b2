// The eight operations of a description list, named after the list:
// getX(index), getXCount, addX, insertX(index, element), removeX (the first
// equal element), deleteX(index), clearX, indexOfX. Description records are
// reachable from mods, so get, insert and delete check their index: get
// answers null and insert or delete change nothing outside 0..count-1
// (insert also accepts count, which appends).
#pragma once

#include "containers/GrowList.h"

namespace description_list {

template <class T>
T* get(const CReferenceList<T>& list, int index)
{
    return index >= 0 && index < list.getCount() ? list.get(index) : nullptr;
}

template <class T>
bool insert(CReferenceList<T>& list, int index, T* element)
{
    if (index < 0 || index > list.getCount())
        return false;
    list.insertAt(index, element);
    return true;
}

template <class T>
bool erase(CReferenceList<T>& list, int index)
{
    if (index < 0 || index >= list.getCount())
        return false;
    list.removeAt(index);
    return true;
}

} // namespace description_list

#define ORB_DESCRIPTION_LIST(Type, Name, member)                                                                      \
    Type* get##Name(int index) const { return description_list::get(member, index); }                                 \
    int get##Name##Count() const { return member.getCount(); }                                                        \
    void add##Name(Type* element) { member.pushBack(element); }                                                       \
    bool insert##Name(int index, Type* element) { return description_list::insert(member, index, element); }          \
    bool remove##Name(Type* element) { return member.removeValue(element); }                                          \
    bool delete##Name(int index) { return description_list::erase(member, index); }                                   \
    void clear##Name() { member.clear(); }                                                                            \
    int indexOf##Name(Type* element) const { return member.indexOf(element); }                                        \
    const CReferenceList<Type>& get##Name##List() const { return member; }
