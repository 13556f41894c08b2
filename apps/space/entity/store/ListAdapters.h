// The list adapter through which stored lists that are trees are read: a
// list of this kind holds each of its elements itself, so an entry read from
// a file that is empty, of a class the list does not hold, or only a
// reference to an object stored elsewhere is dropped with a log line. No
// such list holds null, and no element read into one can be its own
// ancestor.
#pragma once

#include "core/Log.h"
#include "undo/ReferenceAdapter.h"
#include "undo/Watched.h"

namespace QelGame {

template <class T>
class CTreeListAdapter : public CListReferenceAdapter<T> {
public:
    explicit CTreeListAdapter(CReferenceList<T>* list) : CListReferenceAdapter<T>(list) {}

    void add(ReferenceQelOB* object) override
    {
        if (T* element = qel_adapter_detail::as<T>(object))
            this->m_list->pushBack(element);
        else
            qelLogLine(std::string_view("Stored list: an empty or foreign entry was dropped"));
    }
    // Only the link pass sets entries: a reference entry, dropped when read.
    void set(int /*index*/, ReferenceQelOB* /*object*/) override
    {
        qelLogLine(std::string_view("Stored list: an entry that refers to an object stored elsewhere was dropped"));
    }
};

// The recorded removal of a given element: nothing happens and nothing is
// recorded when the list lacks it.
template <class T>
void removeWatchedElement(CReferenceList<T>& list, T* element)
{
    const int index = list.indexOf(element);
    if (index >= 0)
        list.deleteItemWatched(index);
}

} // namespace QelGame
