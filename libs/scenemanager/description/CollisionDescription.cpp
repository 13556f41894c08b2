/*
 * Turns the collision shape modules of an entity class into a description and hands it to the
 * factory for the runtime collision system. A first pass gathers the shape modules, a second fills
 * one description object from each, so objects follow module order. The description lives in a
 * local reference during the build, and the factory's answer is passed on under a reference of its
 * own.
 */
#include "description/CollisionDescription.h"

#include <vector>

#include "collision/CollisionObject.h"
#include "description/ClientManagers.h"
#include "math/Matrix.h"

qel_refptr<CCollisionSystem> createCollisionDescription(const ICollisionEntityClass& entityClass,
                                                        CDescriptionObjectFactory& factory)
{
    std::vector<const ICollisionShapeModule*> modules;
    // The class answers null for modules of other kinds, so four modules with shapes at 1 and 3
    // leave two entries, in that order.
    for (int i = 0; i < entityClass.getModuleCount(); ++i)
        if (const ICollisionShapeModule* module = entityClass.getCollisionShapeModule(i))
            modules.push_back(module);
    if (modules.empty())
        return nullptr;
    qel_refptr<CCollisionDesc> description = new CCollisionDesc();
    for (const ICollisionShapeModule* module : modules) {
        auto* object = new CCollisionObjectDesc();
        // The list takes its reference first, so the description owns the object while the fields
        // below are filled in.
        description->addObjects(object);
        object->setPosition(module->getPosition());
        // Modules give Euler angles in degrees, while the description object stores a quaternion.
        object->setRotation(NetRotationInfo::toQuaternion(module->getRotation()));
        object->setMass(module->getMass());
        object->setDensity(module->getDensity());
        object->setMaterial(new CQelPHMaterial(module->getStaticFriction(), module->getDynamicFriction(),
                                               module->getRestitution(), module->getHardness(),
                                               module->getMaterialKind()));
        // Just the dimensions that the shape uses are copied; a sphere takes its radius and leaves
        // size and length at the object's defaults.
        switch (module->getShapeKind()) {
        case ICollisionShapeModule::Box:
            object->setSize(module->getSize());
            object->setType(CCollisionObjectDesc::Box);
            break;
        case ICollisionShapeModule::Sphere:
            object->setRadius(module->getRadius());
            object->setType(CCollisionObjectDesc::Sphere);
            break;
        case ICollisionShapeModule::Capsule:
            object->setRadius(module->getRadius());
            object->setLength(module->getLength());
            object->setType(CCollisionObjectDesc::Capsule);
            break;
        case ICollisionShapeModule::Cylinder:
            object->setRadius(module->getRadius());
            object->setLength(module->getLength());
            object->setType(CCollisionObjectDesc::Cylinder);
            break;
        case ICollisionShapeModule::ConvexHull:
            object->setFileName(module->getFileName());
            object->setType(CCollisionObjectDesc::ConvexHull);
            break;
        case ICollisionShapeModule::TriangleMesh:
            object->setFileName(module->getFileName());
            object->setType(CCollisionObjectDesc::TriangleMesh);
            break;
        default:
            break;
        }
    }
    // The factory's pointer carries no reference for the caller; converting it to the returned
    // qel_refptr takes one.
    return factory.createCollisionSystem(description.get());
}
