// The two ways the class graph writes into the entity model: the layout's
// own bookkeeping with no undo document attached (nothing becomes an undo
// step), and a user's edit in the module store's undo document, where a
// series of edits within half a second (one drag) is one step.
#pragma once

#include <set>

#include "core/RefPtr.h"
#include "text/QelString.h"
#include "undo/UndoControl.h"

namespace QelEditor {

class CLayoutWriteScope {
public:
    CLayoutWriteScope() : m_control(CUndoControl::getCurrent()), m_saved(m_control->getDocument())
    {
        m_control->setDocument(nullptr);
    }
    ~CLayoutWriteScope() { m_control->setDocument(m_saved.get()); }
    CLayoutWriteScope(const CLayoutWriteScope&) = delete;
    CLayoutWriteScope& operator=(const CLayoutWriteScope&) = delete;

private:
    CUndoControl* m_control;
    qel_refptr<CUndoDocument> m_saved;
};

class CUserEditScope {
public:
    CUserEditScope();
    CUserEditScope(const CUserEditScope&) = delete;
    CUserEditScope& operator=(const CUserEditScope&) = delete;

private:
    CUndoDocumentGuard m_document;
    CUndoTimedSnapshot m_step;
};

// "Unnamed0", "Unnamed1", ...: the base and the first number whose name is
// not in the set; after 999 the base and a new unique code.
CQelString makeUniqueName(const std::set<CQelString>& names, const CQelString& base);

} // namespace QelEditor
