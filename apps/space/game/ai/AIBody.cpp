/*
 * Finds the AI body of an entity and turns steering accelerations into the walk velocity and look
 * speed set on it. The vector maths replaces non-finite values and applies the limits before
 * anything reaches the body.
 */
#include "ai/AIBody.h"

#include <cmath>
#include <string>

#include "ai/AIController.h"
#include "ai/AIControllerClass.h"
#include "core/Log.h"
#include "entity/Entity.h"
#include "entity/GameEntity.h"
#include "event/EventSource.h"
#include "text/TextConvert.h"

namespace QelGame {

namespace {

bool isFinite(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// v + a * dt, cut back to the limit keeping its direction (a vector too
// short to have one is left as it is).
CVector3 integrated(const CVector3& v, CVector3 a, float dt, float limit)
{
    if (!isFinite(a))
        a = CVector3(0, 0, 0);
    // Example: v (3,0,0), a (0,0,8) and dt 0.5 give (3,0,4), length 5; a limit of 2.5 scales it by
    // 0.5 to (1.5,0,2).
    CVector3 next = v + a * dt;
    // A finite acceleration is not enough: v or dt may be non-finite, or the product may overflow.
    if (!isFinite(next))
        next = CVector3(0, 0, 0);
    // A NaN limit fails this comparison too and becomes 0.
    const float most = limit > 0.0f ? limit : 0.0f;
    const float length = next.length();
    if (length > most) {
        if (length >= QEL_NORMALIZE_EPSILON)
            next = next * (most / length);
        else if (most == 0.0f)
            next = CVector3(0, 0, 0);
    }
    return next;
}

} // namespace

CAIControllerClass* aiBodyOf(Entity* entity)
{
    GameEntity* game = entity ? asGameEntity(entity->getGameEntity()) : nullptr;
    AIController* ai = game ? game->getAI() : nullptr;
    // getEntityAccess creates the body on first use, so this lookup can allocate.
    return ai ? ai->getEntityAccess(entity) : nullptr;
}

void fireForEntity(EventSource* source, Entity* entity)
{
    if (auto* target = interfaceOf(entity); source && target)
        source->sendEvents(target);
}

void applySteeringToBody(CAIControllerClass& body, float dt, const QelAI::SteeringSettings& limits,
                         const QelAI::SteeringOutput& output)
{
    body.setMoveVector(integrated(body.getSelfMove(), output.linear, dt, limits.Speed));
    body.setLookSpeed(integrated(body.getLookSpeed(), output.angular, dt, limits.AngularSpeed));
}

void MissingPartReport::report(EntityModul* modul, const char* part)
{
    // The flag belongs to the report object, so a second missing part reported through it is not
    // logged either.
    if (m_reported)
        return;
    m_reported = true;
    EntityClass* cls = modul ? modul->getEntityClass() : nullptr;
    qelLogLine(std::string(modul ? toUtf8(modul->getClassName()) : std::string("module")) + " " +
               (modul ? toUtf8(modul->getName()) : std::string()) + ": the class " +
               (cls ? toUtf8(cls->getName()) : std::string("?")) + " has no " + part +
               "; its entities are skipped");
}

} // namespace QelGame
