/*
 * Lets panel rows read and edit object references through adapters, which do the storing. The list
 * source makes an item source for a row, and that one remembers its object as well as its
 * position, so its writes still find the element after the list was reordered.
 */
#include "gui-description/ReferenceValueSource.h"

CReferenceValueSource::CReferenceValueSource(CBaseReferenceAdapter* adapter, CUndoDocument* undoDocument,
                                             CQelOB* owner)
    : CReferenceSource(undoDocument, owner), m_adapter(adapter)
{
}

ReferenceQelOB* CReferenceValueSource::getReference(const TSourceAccess& /*access*/)
{
    return m_adapter ? m_adapter->get() : nullptr;
}

void CReferenceValueSource::setReference(const TSourceAccess& /*access*/, ReferenceQelOB* object)
{
    if (m_adapter)
        m_adapter->set(object);
}

// ---------------------------------------------------------------------------

CReferenceValueItemSource::CReferenceValueItemSource(CBaseListReferenceAdapter* adapter, int index,
                                                     CUndoDocument* undoDocument, CQelOB* owner)
    : CReferenceSource(undoDocument, owner), m_index(-1)
{
    // Adapter, index and element are taken together or not at all; a bad index leaves the adapter
    // null, and that stops every write.
    if (adapter && index >= 0 && index < adapter->getCount()) {
        m_adapter = adapter;
        m_index = index;
        m_element = adapter->get(index);
    }
}

ReferenceQelOB* CReferenceValueItemSource::getReference(const TSourceAccess& /*access*/) { return m_element.get(); }

void CReferenceValueItemSource::setReference(const TSourceAccess& /*access*/, ReferenceQelOB* object)
{
    if (!m_adapter)
        return;
    // Say the element was at 2 and the one at 0 was removed: position 2 no longer matches, the
    // lookup finds 1, and the write goes there.
    if (!(m_index >= 0 && m_index < m_adapter->getCount() && m_adapter->get(m_index) == m_element.get()))
        m_index = m_adapter->indexOf(m_element.get());
    // The -1 stays stored, so the next write looks the element up again.
    if (m_index < 0)
        return;
    m_adapter->set(m_index, object);
}

// ---------------------------------------------------------------------------

CReferenceValueList::CReferenceValueList(CBaseListReferenceAdapter* adapter, CUndoDocument* undoDocument,
                                         CQelOB* owner)
    : CReferenceListSource(undoDocument, owner), m_adapter(adapter)
{
}

int CReferenceValueList::getCount() { return m_adapter ? m_adapter->getCount() : 0; }

CReferenceSource* CReferenceValueList::getItemSource(int index)
{
    // Without an adapter the count is 0 and no index passes, so this check also covers the null
    // adapter.
    if (!isIndex(index))
        return nullptr;
    return new CReferenceValueItemSource(m_adapter.get(), index, getUndoDocument(), getOwner());
}

void CReferenceValueList::insert(int index, ReferenceQelOB* object)
{
    // The count itself is allowed: with 3 elements, 3 appends and 4 is ignored.
    if (m_adapter && index >= 0 && index <= m_adapter->getCount())
        m_adapter->insert(index, object);
}

void CReferenceValueList::removeAt(int index)
{
    if (isIndex(index))
        m_adapter->removeAt(index);
}

void CReferenceValueList::swap(int i, int j)
{
    if (isIndex(i) && isIndex(j))
        m_adapter->swap(i, j);
}

void CReferenceValueList::addListener(CUndoVectorListener* listener, ReferenceQelOB* cookie)
{
    if (m_adapter && listener)
        m_adapter->addListener(listener, cookie);
}

void CReferenceValueList::removeListener(CUndoVectorListener* listener, ReferenceQelOB* cookie)
{
    if (m_adapter && listener)
        m_adapter->removeListener(listener, cookie);
}
