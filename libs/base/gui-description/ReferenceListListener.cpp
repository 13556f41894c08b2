#include "gui-description/ReferenceListListener.h"

#include <algorithm>

#include "gui-description/DescriptionRows.h"

namespace {
// The element rows of a filled row; null while they are not made.
CGroupDesc* elementRows(CReferenceListDesc* row)
{
    return row && row->isFilled() ? row->getSubGroup() : nullptr;
}

// A new element row for the list's element at the index.
qel_refptr<CReferenceDesc> makeElementRow(CReferenceListDesc* row, CGroupDesc* group, int index)
{
    qel_refptr<CReferenceDesc> element(new CReferenceDesc(group));
    CReferenceListSource* list = row->getListSource();
    CReferenceSource* item = list ? list->getItemSource(index) : nullptr;
    if (item)
        element->setName(item->getLabel());
    element->setSource(item);
    return element;
}
} // namespace

void CReferenceListVectorListener::objectDestroyed(const void* /*address*/, ReferenceQelOB* /*cookie*/) {}

void CReferenceListVectorListener::inserted(const void* /*list*/, const CUndoListIndex* index,
                                            ReferenceQelOB* /*cookie*/)
{
    CGroupDesc* group = elementRows(m_row);
    if (!group || !index)
        return;
    group->insertChild(index->first, makeElementRow(m_row, group, index->first));
}

void CReferenceListVectorListener::exchanged(const void* /*list*/, const CUndoListIndex* index,
                                             ReferenceQelOB* /*cookie*/)
{
    CGroupDesc* group = elementRows(m_row);
    if (!group || !index)
        return;
    group->removeAt(index->first);
    group->insertChild(index->first, makeElementRow(m_row, group, index->first));
}

void CReferenceListVectorListener::moved(const void* /*list*/, const CUndoListIndex* index,
                                         ReferenceQelOB* /*cookie*/)
{
    CGroupDesc* group = elementRows(m_row);
    if (!group || !index || index->first == index->second)
        return;
    const int i = std::min(index->first, index->second);
    const int j = std::max(index->first, index->second);
    qel_refptr<CBaseDesc> rowI = group->getChild(i);
    qel_refptr<CBaseDesc> rowJ = group->getChild(j);
    if (!rowI || !rowJ)
        return; // the rows are out of step with the list; leave them
    group->removeAt(j);
    group->removeAt(i);
    group->insertChild(i, rowJ);
    group->insertChild(j, rowI);
}

void CReferenceListVectorListener::deleted(const void* /*list*/, const CUndoListIndex* index,
                                           ReferenceQelOB* /*cookie*/)
{
    CGroupDesc* group = elementRows(m_row);
    if (!group || !index)
        return;
    group->removeAt(index->first);
}

void CReferenceListVectorListener::cleared(const void* /*list*/, ReferenceQelOB* /*cookie*/)
{
    if (CGroupDesc* group = elementRows(m_row))
        group->clear();
}
