// Picks the bridge kind for a HUD element. The element's class is tested
// against a fixed table of 24 rows, first match wins; an element of a class
// derived from a listed one takes that row. Elements of other classes (a
// plain container, a HUD item) get no bridge, and nothing under them is
// shown.
#pragma once

#include "core/QelOB.h"
#include "text/QelString.h"

namespace QelGame {

class BaseHUD;
class BaseHUDBridge;
class MainHUDBridge;

class HUDBridgeFactory : public CQelOB {
public:
    static constexpr int rowCount = 24;

    CQelString getClassName() override { return CQelString(u"HUDBridgeFactory"); }
    // The table row (1 to 24) of the element's class; 0 for none or null.
    static int rowOf(BaseHUD* element);
    // A new bridge for the element, not yet set up; null for null, for an
    // unlisted class and for a row whose kind the client does not build.
    virtual BaseHUDBridge* createBridge(BaseHUDBridge* parent, MainHUDBridge* root, BaseHUD* element);
};

} // namespace QelGame
