// The model modules of a class: the base every model has (visibility and
// the animations of an entity), an item's model (its file, the models and
// skeletons it precaches, its visibility flag and box), a skeleton model
// (skeleton, skin, bounds and the model's placement inside the entity) and
// a static model. A mod's class takes one through GameEntity.setModel
// before it is compiled. Making and setting up a model is permission_engine
// (model descriptions and precaching); an entity's visibility and
// animations are its state (permission_entities), refused for an entity of
// another class (the module's items are not in its block) and for none.
%{
#include "model/ItemModel.h"
#include "model/SkeletModelModul.h"
#include "model/StaticModel.h"
%}

namespace QelGame {

ORB_COUNTED(ItemModel)
ORB_COUNTED(SkeletModelModul)
ORB_COUNTED(StaticModel)

%define ORB_MODEL_ENTITY(Class, Member, Permission)
ORB_NEEDS_CHECKED(Permission, Class::Member, !arg2 || arg2->getEntityClass() != arg1->getEntityClass(),
                  SWIG_JavaIllegalArgumentException, "the entity is not of the model's class")
%enddef
%define ORB_MODEL_READ(Class, Member)
ORB_CHECKED(Class::Member, !arg2 || arg2->getEntityClass() != arg1->getEntityClass(),
            SWIG_JavaIllegalArgumentException, "the entity is not of the model's class")
%enddef
ORB_MODEL_ENTITY(ModelModul, setVisible, MOD_PERMISSION_ENTITIES)
ORB_MODEL_ENTITY(ModelModul, swapVisible, MOD_PERMISSION_ENTITIES)
ORB_MODEL_ENTITY(ModelModul, playItemAnimation, MOD_PERMISSION_ENTITIES)
ORB_MODEL_ENTITY(ModelModul, resetItemAnimation, MOD_PERMISSION_ENTITIES)
ORB_MODEL_ENTITY(ModelModul, playFirstPersonAnimation, MOD_PERMISSION_ENTITIES)
ORB_MODEL_ENTITY(ModelModul, resetFirstPersonAnimation, MOD_PERMISSION_ENTITIES)
%nodefaultctor ModelModul;
class ModelModul : public EntityModulContainer {
public:
    virtual void setVisible(EntityInterface* entity, bool visible);
    virtual void swapVisible(EntityInterface* entity);
    virtual void playItemAnimation(EntityInterface* entity, const CQelString& animation);
    virtual void resetItemAnimation(EntityInterface* entity);
    virtual void playFirstPersonAnimation(EntityInterface* entity, const CQelString& animation);
    virtual void resetFirstPersonAnimation(EntityInterface* entity);
};
ORB_GAME_CAST(ModelModul, EntityModul)

// Without UseVisible every entity counts as visible and setVisible does
// nothing.
ORB_ENGINE(ItemModel::ItemModel)
ORB_ENGINE(ItemModel::setModel)
ORB_ENGINE(ItemModel::addPrecacheModel)
ORB_ENGINE(ItemModel::addPrecacheSkelet)
ORB_ENGINE(ItemModel::setUseVisible)
ORB_ENGINE(ItemModel::setUseBBox)
ORB_ENGINE(ItemModel::setBoundingBox)
ORB_MODEL_READ(ItemModel, isVisible)
class ItemModel : public ModelModul {
public:
    ItemModel(EntityClass* owner);
    void setModel(const CQelString& file);
    CQelString getModel() const;
    void addPrecacheModel(const CQelString& file);
    void addPrecacheSkelet(const CQelString& file);
    void setUseVisible(bool use);
    bool getUseVisible() const;
    void setUseBBox(bool use);
    bool getUseBBox() const;
    void setBoundingBox(const CBox& box);
    CBox getBoundingBox() const;
    bool isVisible(Entity* entity);
};
ORB_GAME_CAST(ItemModel, EntityModul)

ORB_ENGINE(SkeletModelModul::SkeletModelModul)
ORB_ENGINE(SkeletModelModul::setSkelet)
ORB_ENGINE(SkeletModelModul::setSkin)
ORB_ENGINE(SkeletModelModul::setBounds)
ORB_ENGINE(SkeletModelModul::setInternPosition)
ORB_ENGINE(SkeletModelModul::setInternRotation)
ORB_ENGINE(SkeletModelModul::setInternScal)
class SkeletModelModul : public ModelModul {
public:
    SkeletModelModul(EntityClass* owner);
    void setSkelet(const CQelString& file);
    CQelString getSkelet() const;
    void setSkin(const CQelString& file);
    CQelString getSkin() const;
    void setBounds(const CBox& box);
    CBox getBounds() const;
    void setInternPosition(const CVector3& v);
    CVector3 getInternPosition() const;
    void setInternRotation(const CVector3& v);
    CVector3 getInternRotation() const;
    void setInternScal(const CVector3& v);
    CVector3 getInternScal() const;
};
ORB_GAME_CAST(SkeletModelModul, EntityModul)

ORB_ENGINE(StaticModel::StaticModel)
ORB_MODEL_READ(StaticModel, isVisible)
class StaticModel : public ModelModul {
public:
    StaticModel(EntityClass* owner);
    bool isVisible(Entity* entity);
};
ORB_GAME_CAST(StaticModel, EntityModul)

} // namespace QelGame
