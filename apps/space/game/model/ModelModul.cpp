/*
 * Holds what the model kinds share: publishing the mesh settings as properties, and building the
 * collision system of a class while the module registers.
 */
#include "model/ModelModul.h"

#include "collision/CollisionObject.h"
#include "description/CollisionDescription.h"
#include "entity/GameEntity.h"
#include "io/ValueText.h"
#include "server/NetInterfaces.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"
#include "store/Descriptions.h"

namespace QelGame {

void describeMeshDescription(CEntityModulDescOperator* op, TMeshDescription& mesh)
{
    // The accessors are built on the addresses of the fields, so mesh has to be a lasting member
    // of the module and not a temporary.
    op->addProperty(u"MaxDistance", new CUniversalVarAccessTemplate<float>(&mesh.m_maxdistance),
                    u"-1");
    op->addEnumProperty(u"MeshMode", new CUniversalVarAccessTemplate<int>(&mesh.m_meshmode), intToString(bmStatic),
                        {new EntityModulEnumValueDesc(bmStatic, u"bmStatic"),
                         new EntityModulEnumValueDesc(bmMostlyStatic, u"bmMostlyStatic"),
                         new EntityModulEnumValueDesc(bmMonster, u"bmMonster"),
                         new EntityModulEnumValueDesc(bmSmallObject, u"bmSmallObject"),
                         new EntityModulEnumValueDesc(bmHangIn, u"bmHangIn"),
                         new EntityModulEnumValueDesc(bmNoShadow, u"bmNoShadow")});
}

qel_refptr<CCollisionSystem> ModelModul::makeClassCollisionSystem()
{
    // Both lookups can give null, and both results are dereferenced below. Callers therefore have
    // to accept a null collision system.
    GameEntity* cls = asGameEntity(getEntityClass());
    NetSystem* net = getNetSystem();
    if (!cls || !net)
        return nullptr;
    return createCollisionDescription(*cls, *net);
}

} // namespace QelGame
