// Reference sources over list adapters: a source stands for an element of an
// object-reference list and writes a new object into its place. The base,
// CReferenceSource, is one of the typed sources (gui-description/DataSource.h).
#pragma once

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "gui-description/DataSource.h"
#include "undo/ReferenceAdapter.h"

// Stands for one element of a list reached through a list adapter. The index
// is only a hint: the element is looked up again when it moved.
class CReferenceValueItemSource : public CReferenceSource {
public:
    CReferenceValueItemSource(CBaseListReferenceAdapter* adapter, ReferenceQelOB* element, int index = -1,
                              CUndoDocument* undoDocument = nullptr, CQelOB* owner = nullptr)
        : CReferenceSource(undoDocument, owner), m_adapter(adapter), m_index(index), m_element(element)
    {
    }

    // Writes object into the element's place in the list; nothing when the
    // element is no longer in the list.
    void setReference(const TSourceAccess& /*access*/, ReferenceQelOB* object) override
    {
        if (!m_adapter)
            return;
        if (!(m_index >= 0 && m_index < m_adapter->getCount() && m_adapter->get(m_index) == m_element))
            m_index = m_adapter->indexOf(m_element);
        if (m_index < 0)
            return;
        m_adapter->set(m_index, object);
    }

    CBaseListReferenceAdapter* getAdapter() const { return m_adapter.get(); }
    int getIndex() const { return m_index; }
    ReferenceQelOB* getElement() const { return m_element; }
    void setElement(ReferenceQelOB* element) { m_element = element; }

private:
    qel_refptr<CBaseListReferenceAdapter> m_adapter;
    int32_t m_index;
    // Not counted: the source names the element, the list holds it.
    ReferenceQelOB* m_element;
};
