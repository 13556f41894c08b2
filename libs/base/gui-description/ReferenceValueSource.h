// Sources over object references reached through the reference adapters:
// one reference member (CReferenceValueSource), a list of references
// (CReferenceValueList) and one element of such a list
// (CReferenceValueItemSource, made by the list source for each element row).
// The sources do not know the member they edit; whether a change is recorded
// for undo and announced is the adapter's business.
#pragma once

#include "core/RefPtr.h"
#include "gui-description/DataSource.h"
#include "undo/ReferenceAdapter.h"

class CReferenceValueSource : public CReferenceSource {
public:
    CReferenceValueSource(CBaseReferenceAdapter* adapter, CUndoDocument* undoDocument = nullptr,
                          CQelOB* owner = nullptr);

    // The adapter's object; null without an adapter.
    ReferenceQelOB* getReference(const TSourceAccess& access) override;
    // Hands the object to the adapter.
    void setReference(const TSourceAccess& access, ReferenceQelOB* object) override;

    CBaseReferenceAdapter* getAdapter() const { return m_adapter.get(); }

private:
    qel_refptr<CBaseReferenceAdapter> m_adapter;
};

// Stands for the element at an index of a list reached through a list
// adapter. The index is only a hint: a write looks the element up again when
// it is no longer there, and writes nothing when the element left the list.
class CReferenceValueItemSource : public CReferenceSource {
public:
    // Remembers the element now at the index. An index outside the list
    // makes a source that stands for nothing: it reads null and writes
    // nothing.
    CReferenceValueItemSource(CBaseListReferenceAdapter* adapter, int index, CUndoDocument* undoDocument = nullptr,
                              CQelOB* owner = nullptr);

    // The remembered element.
    ReferenceQelOB* getReference(const TSourceAccess& access) override;
    // Writes the object where the remembered element is now; the element
    // stays the one remembered.
    void setReference(const TSourceAccess& access, ReferenceQelOB* object) override;

    CBaseListReferenceAdapter* getAdapter() const { return m_adapter.get(); }
    // The element's position when last known, -1 when it is not in the list.
    int getIndex() const { return m_index; }
    ReferenceQelOB* getElement() const { return m_element.get(); }

private:
    qel_refptr<CBaseListReferenceAdapter> m_adapter;
    int32_t m_index;
    qel_refptr<ReferenceQelOB> m_element;
};

// A list of references. Indexes outside the list are ignored (insert takes
// 0 to the count); without an adapter the list is empty and every change
// does nothing.
class CReferenceValueList : public CReferenceListSource {
public:
    CReferenceValueList(CBaseListReferenceAdapter* adapter, CUndoDocument* undoDocument = nullptr,
                        CQelOB* owner = nullptr);

    int getCount() override;
    // A new source for the element at the index, with this source's undo
    // document and owner, which the caller takes over (count 0); null for an
    // index outside the list.
    CReferenceSource* getItemSource(int index) override;
    void insert(int index, ReferenceQelOB* object) override;
    void removeAt(int index) override;
    void swap(int i, int j) override;
    // Registers the listener with the adapter (watched lists announce their
    // changes to it).
    void addListener(CUndoVectorListener* listener, ReferenceQelOB* cookie) override;
    void removeListener(CUndoVectorListener* listener, ReferenceQelOB* cookie) override;

    CBaseListReferenceAdapter* getAdapter() const { return m_adapter.get(); }

private:
    bool isIndex(int index) { return index >= 0 && index < getCount(); }

    qel_refptr<CBaseListReferenceAdapter> m_adapter;
};
