// The listener through which a reference-list row hears of the changes of
// its list and keeps its element rows in step with it.
#pragma once

#include "undo/UndoControl.h"

class CReferenceListDesc;

// Every notification is ignored while the row has not made its element rows
// (fill); otherwise the row's sub group follows the list: one reference row
// per element, at the element's index.
class CReferenceListVectorListener : public CUndoVectorListener {
public:
    // The row holds the listener; the listener does not hold the row.
    explicit CReferenceListVectorListener(CReferenceListDesc* row) : m_row(row) {}

    void objectDestroyed(const void* address, ReferenceQelOB* cookie) override;
    void inserted(const void* list, const CUndoListIndex* index, ReferenceQelOB* cookie) override;
    void exchanged(const void* list, const CUndoListIndex* index, ReferenceQelOB* cookie) override;
    void moved(const void* list, const CUndoListIndex* index, ReferenceQelOB* cookie) override;
    void deleted(const void* list, const CUndoListIndex* index, ReferenceQelOB* cookie) override;
    void cleared(const void* list, ReferenceQelOB* cookie) override;

    CReferenceListDesc* getRow() const { return m_row; }

private:
    CReferenceListDesc* m_row; // not counted
};
