/*
 * Turns the two outcomes of a cast ray, miss or hit, into an SOnceRay record and passes it to the
 * effect sender. Each callback checks sender and user, fills a local record with the geometry and
 * material of its case, and ends in send, which adds the values common to both.
 */
#include "effect/LineSenderModul.h"

#include "class/ModulTable.h"
#include "effect/EffectRecords.h"
#include "effect/EffectSenderModul.h"
#include "entity/Entity.h"
#include "io/ValueText.h"
#include "property/EntityInstanceProperty.h"
#include "server/NetInterfaces.h"
#include "store/DescOperator.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"

namespace QelGame {

QEL_REGISTER_MODUL_CREATOR(LineSenderModul, SCode(LineSenderModul::classNumber));
QEL_REGISTER_MODUL(LineSenderModul, rowLineSenderModul);

void LineSenderModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    LineAktivatorModul::describeProperties(op, flags);
    op->setParent(u"LineAktivatorModul");
    // The default shown is made from the same constant that getRadiusValue falls back to, so the
    // two cannot drift apart.
    op->addInput(u"Radius", new CUniversalIVarAccessTemplate<float>(&m_radius, op->getEntity()),
                 floatToString(defaultRadius));
    op->addPointerProperty(u"SenderModul", new CUniversalPointerSourceAccessTemplate<EffectSenderModul>(&m_sender),
                           u"EffectSenderModul");
}

void LineSenderModul::setRadiusValue(Entity* entity, float value)
{
    writeInstanceValue(m_radius, entity, value);
}

void LineSenderModul::send(EntityInterface* user, SOnceRay& record)
{
    // m_sender is used unchecked below, so a caller must have tested it first, as both callbacks
    // do. The radius is read for the user at the moment of sending, so a changed input counts from
    // the next ray on.
    record.targetId = 0;
    record.evRadius = getRadiusValue(user);
    m_sender->sendEffect(user, record);
}

void LineSenderModul::onHitWorld(EntityInterface* user, const CVector3& origin, const CVector3& direction)
{
    if (!m_sender || !user)
        return;
    SOnceRay record;
    // A miss has no surface point, so the target repeats the origin and only evDistance tells how
    // far the ray went.
    record.start = record.weaponOrigin = record.target = origin;
    record.startVector = record.weaponOriginVector = record.targetVector = direction;
    record.evDistance = SOnceRay::missDistance;
    record.targetEntity = nullptr;
    record.materialId = QEL_MAT_AIR;
    send(user, record);
}

void LineSenderModul::onHitEntity(EntityInterface* user, Entity* hit, const CVector3& origin,
                                  const CVector3& direction, const CVector3& position, const CVector3& normal,
                                  const CIVector3& /*voxel*/, int /*voxelOrientation*/, float distance,
                                  const NetRayResult* result)
{
    if (!m_sender || !user)
        return;
    SOnceRay record;
    record.start = record.weaponOrigin = origin;
    record.startVector = record.weaponOriginVector = direction;
    record.target = position;
    record.targetVector = normal;
    record.evDistance = distance;
    record.targetEntity = hit;
    // The ray result may be null. The voxel position and orientation are not passed on, and the
    // distance is taken as given, not worked out from the two points.
    record.materialId = result ? result->materialId : QEL_MAT_AIR;
    send(user, record);
}

} // namespace QelGame
