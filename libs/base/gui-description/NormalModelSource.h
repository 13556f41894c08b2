// The source of a tree-view row: holds the tree model the row shows.
#pragma once

#include "core/RefPtr.h"
#include "gui-description/DataSource.h"
#include "gui-description/TreeModel.h"

class CNormalModelSource : public CTreeModelSource {
public:
    explicit CNormalModelSource(CUndoDocument* undoDocument = nullptr, CQelOB* owner = nullptr)
        : CTreeModelSource(undoDocument, owner)
    {
    }

    CQelString getClassName() override { return u"CNormalModelSource"; }

    CTreeModel* getModel() override { return m_model.get(); }
    // Holds the new model and releases the old one; the model already held
    // changes nothing.
    virtual void setModel(CTreeModel* model) { m_model = model; }

private:
    qel_refptr<CTreeModel> m_model;
};
