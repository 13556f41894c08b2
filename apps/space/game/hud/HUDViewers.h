// The HUD elements that show a view: an HTML page (item descriptions, help,
// the manual) and the markers of the 3D view. Built by code.
#pragma once

#include "hud/BaseHUD.h"
#include "text/QelString.h"

namespace QelGame {

// The page to show comes from the page source (not owned). A clicked link
// comes back from the bridge as message 1000 with the player's entity as
// sender and the link text "<module number>X<subcode>" as object; the
// viewer hands it on to that module of the entity's class.
class HUDHtmlViewer : public BaseHUD {
public:
    // The message of a clicked link.
    static constexpr int messageLink = 1000;

    HUDHtmlViewer(EntityClass* owner, BaseHUD* hudParent) : BaseHUD(owner, hudParent) {}
    CQelString getClassName() override { return CQelString(u"HUDHtmlViewer"); }

    void setPageSource(IValue<CQelString>* source) { m_page = source; }
    IValue<CQelString>* getPageSource() const { return m_page; }
    // The page source's value; empty without a source.
    CQelString getPage(Entity* entity);
    // Stores the page as the entity's value when the page source is a
    // per-entity text property; otherwise nothing is written.
    void setPage(Entity* entity, const CQelString& page);

    using BaseHUD::receiveEvent;
    // A link message reaches module m of the sender's class as (the sender,
    // 1000, n, the link text, handled). Ignored: other messages, a sender
    // that is no entity, a text that is not two decimal numbers around an
    // "X" (module number without sign), a module number the class lacks,
    // and a link to the viewer itself. Answers 0.
    int receiveEvent(CQelOB* sender, int type, int parameter, CQelOB* object, bool* handled) override;

private:
    IValue<CQelString>* m_page = nullptr;
};

// Markers known on the client, drawn over the element as icons with their
// distances; no members of its own.
class HUDMarkerViewer : public BaseHUD {
public:
    HUDMarkerViewer(EntityClass* owner, BaseHUD* hudParent) : BaseHUD(owner, hudParent) {}
    CQelString getClassName() override { return CQelString(u"HUDMarkerViewer"); }
};

} // namespace QelGame
