/*
 * Describes the collision modules' properties, each as a name, an accessor on the member and a
 * default written as text. A shape runs the base description first and then adds its own sizes or
 * file name, so the shared properties precede the shape's own.
 */
#include "collision/CollisionModuls.h"

#include <vector>

#include "io/ValueText.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"
#include "store/Descriptions.h"

namespace QelGame {

namespace {

// A name's position is the number kept in the GlobalMaterial property: 2 stands for QEL_MAT_IRON.
// Inserting or reordering names would give stored numbers another meaning, and a name too few
// would leave a null at the end of the array.
const char16_t* const kGlobalMaterialNames[BaseCollisionModul::globalMaterialCount] = {
    u"QEL_MAT_DEFAULT",        u"QEL_MAT_STONE",          u"QEL_MAT_IRON",        u"QEL_MAT_WOOD",
    u"QEL_MAT_WOODNATURAL",    u"QEL_MAT_ICE",            u"QEL_MAT_SNOW",        u"QEL_MAT_GRASS",
    u"QEL_MAT_DIRT",           u"QEL_MAT_MONSTER",        u"QEL_MAT_ELECTRONIC",  u"QEL_MAT_GLASS",
    u"QEL_MAT_SAND",           u"QEL_MAT_LAVA",           u"QEL_MAT_LEAF",        u"QEL_MAT_LEAFFOREST",
    u"QEL_MAT_FLOWER",         u"QEL_MAT_WATERLOWERHALF", u"QEL_MAT_WATERUPPERHALF", u"QEL_MAT_WATERUNDER",
    u"QEL_MAT_CONCRETE",       u"QEL_MAT_AIR",
};

// The shapes' sizes are 1 after construction.
void addSize(CEntityModulDescOperator* op, const char16_t* name, float* member)
{
    // The default is a literal of its own and is not read from the member, so a new initial value
    // in a shape needs the same change here.
    op->addProperty(name, new CUniversalVarAccessTemplate<float>(member), floatToString(1.0f));
}

} // namespace

const char16_t* BaseCollisionModul::globalMaterialName(int material)
{
    // Both bounds are tested before the lookup: -1 and globalMaterialCount give null, so a caller
    // has to check the result.
    return material >= 0 && material < globalMaterialCount ? kGlobalMaterialNames[material] : nullptr;
}

void BaseCollisionModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    op->addProperty(u"Position", new CUniversalVarAccessTemplate<CVector3>(&m_position),
                    vector3ToString(CVector3(0, 0, 0)));
    op->addProperty(u"Rotation", new CUniversalVarAccessTemplate<CVector3>(&m_rotation),
                    vector3ToString(CVector3(0, 0, 0)));
    op->addProperty(u"Mass", new CUniversalVarAccessTemplate<float>(&m_mass), floatToString(1.0f));
    op->addProperty(u"Density", new CUniversalVarAccessTemplate<float>(&m_density), floatToString(1.0f));
    op->addProperty(u"Trigger", new CUniversalVarAccessTemplate<bool>(&m_trigger), boolToString(false));
    op->addProperty(u"StaticFriction", new CUniversalVarAccessTemplate<float>(&m_staticFriction),
                    floatToString(0.5f));
    op->addProperty(u"DynamicFriction", new CUniversalVarAccessTemplate<float>(&m_dynamicFriction),
                    floatToString(0.5f));
    op->addProperty(u"Restitution", new CUniversalVarAccessTemplate<float>(&m_restitution), floatToString(0.2f));
    op->addProperty(u"Hardness", new CUniversalVarAccessTemplate<float>(&m_hardness), floatToString(0.5f));
    // The choices come from the table that globalMaterialName reads, with the position as value,
    // so the list and the lookup agree.
    std::vector<EntityModulEnumValueDesc*> materials;
    for (int i = 0; i < globalMaterialCount; ++i)
        materials.push_back(new EntityModulEnumValueDesc(i, kGlobalMaterialNames[i]));
    op->addEnumProperty(u"GlobalMaterial", new CUniversalVarAccessTemplate<int>(&m_globalMaterial),
                        intToString(QEL_MAT_DEFAULT), materials);
}

void BoxCollisionModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    BaseCollisionModul::describeProperties(op, flags);
    // Comes after the base call, which has just named EntityModulContainer as the parent on the
    // same operator. The other shapes keep this order too.
    op->setParent(u"BaseCollisionModul");
    op->addProperty(u"Size", new CUniversalVarAccessTemplate<CVector3>(&m_size), vector3ToString(CVector3(1, 1, 1)));
}

void SphereCollisionModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    BaseCollisionModul::describeProperties(op, flags);
    op->setParent(u"BaseCollisionModul");
    addSize(op, u"Radius", &m_radius);
}

template <class Identity>
void AxialCollisionShape<Identity>::describeProperties(CEntityModulDescOperator* op, int flags)
{
    BaseCollisionModul::describeProperties(op, flags);
    op->setParent(u"BaseCollisionModul");
    // Radius and Length are separate properties, each with the default 1; nothing here ties one to
    // the other.
    addSize(op, u"Radius", &m_radius);
    addSize(op, u"Length", &m_length);
}

template <class Identity>
void FileCollisionShape<Identity>::describeProperties(CEntityModulDescOperator* op, int flags)
{
    BaseCollisionModul::describeProperties(op, flags);
    op->setParent(u"BaseCollisionModul");
    op->addProperty(u"FileName", new CUniversalVarAccessTemplate<CQelString>(&m_fileName), CQelString());
}

// The bodies of the two templates stand only in this source file, so each identity has to be
// instantiated here. A further axial or file shape needs its own line, or its describeProperties
// would be missing when the program is linked.
template class AxialCollisionShape<CapsuleZCollisionIdentity>;
template class AxialCollisionShape<CylinderZCollisionIdentity>;
template class FileCollisionShape<ConvexCollisionIdentity>;
template class FileCollisionShape<TriMeshCollisionIdentity>;

} // namespace QelGame
