/*
 * Each getClassName answers a fixed string with its class's own name, so a mod's subclass without
 * an override reports the part it derives from.
 */
#include "ModHooks.h"

#include "text/QelString.h"

namespace Orbendal {

CQelString CModServer::getClassName() { return CQelString(u"CModServer"); }
CQelString CModClient::getClassName() { return CQelString(u"CModClient"); }
CQelString CModGUI::getClassName() { return CQelString(u"CModGUI"); }
CQelString CModEngine::getClassName() { return CQelString(u"CModEngine"); }
CQelString CModInterface::getClassName() { return CQelString(u"CModInterface"); }

} // namespace Orbendal
