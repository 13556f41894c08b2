/*
 * Ends an access object's hold on its owner once, and names the four access kinds.
 */
#include "Access.h"

#include "text/QelString.h"

namespace Orbendal {

void CBaseAccess::detach()
{
    if (m_detached)
        return;
    // Set before onDetach(), so a detach() made from inside it returns at once.
    m_detached = true;
    onDetach();
    m_owner.release();
}

CQelString CServerAccess::getClassName() { return CQelString(u"CServerAccess"); }
CQelString CClientAccess::getClassName() { return CQelString(u"CClientAccess"); }
CQelString CGUIAccess::getClassName() { return CQelString(u"CGUIAccess"); }
CQelString CEngineAccess::getClassName() { return CQelString(u"CEngineAccess"); }

} // namespace Orbendal
