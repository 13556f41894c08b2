/*
 * Keeps a process-wide list of link-edit controllers and sends each forwarded call to the one made
 * last. Constructor and destructor enter and remove the plain pointer, so the list keeps no
 * controller alive.
 */
#include "gui-description/DAGEditController.h"

#include <algorithm>
#include <vector>

namespace {

// The live controllers in the order they were made; the last one is
// installed. Used on the panel thread only.
std::vector<CDAGEditController*>& liveControllers()
{
    static std::vector<CDAGEditController*> controllers;
    return controllers;
}

} // namespace

CDAGEditController::CDAGEditController()
{
    liveControllers().push_back(this);
}

CDAGEditController::~CDAGEditController()
{
    auto& live = liveControllers();
    // Controllers may go in any order. With A, B and C made in turn, deleting B leaves C
    // installed; deleting C then brings A back.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

CDAGEditController* CDAGEditController::getGlobal()
{
    const auto& live = liveControllers();
    return live.empty() ? nullptr : live.back();
}

void CDAGEditController::forwardLinkEdit(CSource* source, int arg)
{
    if (CDAGEditController* c = getGlobal())
        c->onLinkEdit(source, arg);
}

void CDAGEditController::forwardLinkEdit2(CSource* source, int arg)
{
    if (CDAGEditController* c = getGlobal())
        c->onLinkEdit2(source, arg);
}

int CDAGEditController::forwardLinkEditCount(CSource* source)
{
    CDAGEditController* c = getGlobal();
    return c ? c->getLinkEditCount(source) : 0;
}

CQelString CDAGEditController::forwardLinkEditText(CSource* source, int arg)
{
    CDAGEditController* c = getGlobal();
    // The fallbacks of the forwarding functions repeat the defaults of the virtual methods; change
    // both together, or having no controller will differ from having a plain one.
    return c ? c->getLinkEditText(source, arg) : CQelString(u"nix");
}

CQelString CDAGEditController::forwardLinkEditText2(CSource* source, int arg)
{
    CDAGEditController* c = getGlobal();
    return c ? c->getLinkEditText2(source, arg) : CQelString(u"nix");
}

void CDAGEditController::forwardLinkEdit3(CSource* source, int arg)
{
    if (CDAGEditController* c = getGlobal())
        c->onLinkEdit3(source, arg);
}
