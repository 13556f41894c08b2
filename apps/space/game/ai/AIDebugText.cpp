/*
 * Turns the needs and the self-move of an entity into text, each function adding one finished
 * string to the caller's list.
 */
#include "ai/AIDebugText.h"

#include "entity/Entity.h"
#include "io/ValueText.h"
#include "server/NetInterfaces.h"
#include "text/NumberFormat.h"

namespace QelGame {

void appendAIControllerNeedsHTML(CStrings& list, float hunger, float activity, float fear)
{
    list.add(CQelString(u"CAIControllerData(Hunger = ") + hunger + CQelString(u", Activity = ") + activity +
             CQelString(u", Fear = ") + fear + CQelString(u") <br>"));
}

void appendAISelfMoveHTML(CStrings& list, Entity* entity)
{
    // A null entity and an entity without world object share one path, so the line is still
    // written.
    NetEntity* net = entity ? entity->getEntity() : nullptr;
    const CVector3 selfMove = net ? net->getSelfMove() : CVector3(0, 0, 0);
    list.add(CQelString(u"SelfMode: ") + vector3ToString(selfMove) + CQelString(u"<br>"));
}

} // namespace QelGame
