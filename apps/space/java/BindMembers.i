// Members of the game's classes (BindGame.i) over the classes of the later
// files: an extension takes the typemaps and checks in force where its
// class is declared, so these come before it.
%{
#include "model/ModelModul.h"
#include "voxel/generate/population/Trees.h"
%}

namespace QelGame {

class LevelGameAbilityName;
ORB_COUNTED(LevelGameAbilityName)
ORB_ENTITIES(LevelGameAbility::addStateNames)
ORB_ENTITIES(LevelGameAbility::clearStateNames)

// The grades of a level ability (null outside), each a
// LevelGameAbilityName (BindModules.i); a null grade is refused.
%extend LevelGameAbility {
    QelGame::LevelGameAbilityName* getStateNames(int index) const { return $self->getStateNames(index); }
    int getStateNamesCount() const { return $self->getStateNamesCount(); }
    QelGame::LevelGameAbilityName* addStateNames(QelGame::LevelGameAbilityName* name)
    {
        return $self->addStateNames(name);
    }
    void clearStateNames() { $self->clearStateNames(); }
}

// A module joins its own class before the class is compiled (the class
// lays out its entities' blocks then): null, another class's module, one
// registered already and a compiled class are refused, and nothing changes.
ORB_ENTITIES(EntityModul::setName)
%exception EntityClass::registerModul {
    ORB_THREAD_CHECK
    ORB_PERMISSION_CHECK(MOD_PERMISSION_ENTITIES)
    if (!arg2) {
        SWIG_JavaThrowException(jenv, SWIG_JavaNullPointerException, "null module");
        return $null;
    }
    if (arg2->getEntityClass() != arg1 || arg2->getModulIndex() != -1) {
        SWIG_JavaThrowException(jenv, SWIG_JavaIllegalArgumentException,
                                "the module is another class's or registered already");
        return $null;
    }
    if (arg1->isCompiled()) {
        throwJavaIllegalState(jenv, "EntityClass is compiled: its modules are fixed");
        return $null;
    }
    ORB_CALL
}
%extend EntityModul {
    void setName(const CQelString& name) { $self->setName(name); }
}
%extend EntityClass {
    void registerModul(QelGame::EntityModul* modul) { $self->registerModul(modul); }
}
// More of a class: its names, its modules in the order registered (the
// class's own among them) and where it stands. Its shown name and whether
// its entities are saved are permission_entities.
ORB_ENTITIES(EntityClass::setVisibleName)
ORB_ENTITIES(EntityClass::setSerialize)
ORB_CHECKED(EntityClass::getClassModul, arg2 < 0 || arg2 >= arg1->getClassModulCount(),
            SWIG_JavaIndexOutOfBoundsException, "module index out of range")
ORB_CHECKED(EntityClass::getModul, arg2 < 0 || arg2 >= arg1->getModulCount(), SWIG_JavaIndexOutOfBoundsException,
            "module index out of range")
%extend EntityClass {
    CQelString getCalcedVisibleName() { return $self->getCalcedVisibleName(); }
    void setVisibleName(const CQelString& name) { $self->setVisibleName(name); }
    // The name a module of the class takes for the name given.
    CQelString makeModulName(const CQelString& modulName) { return $self->makeModulName(modulName); }
    bool getSerialize() { return $self->getSerialize(); }
    void setSerialize(bool serialize) { $self->setSerialize(serialize); }
    bool needThink() { return $self->needThink(); }
    bool isGameEntity() { return $self->isGameEntity(); }
    bool isCompiling() const { return $self->isCompiling(); }
    int getClassModulCount() const { return $self->getClassModulCount(); }
    QelGame::EntityModul* getClassModul(int index) { return $self->getClassModul(index); }
    int getModulCount() const { return $self->getModulCount(); }
    QelGame::EntityModul* getModul(int index) const { return $self->getModul(index); }
    QelGame::NetSystem* getNetSystem() { return $self->getNetSystem(); }
}

// A class's model (BindModels.i) and its movement: set like registerModul,
// before the class is compiled and only its own (one registered already in
// the class may take the slot).
%define ORB_OWN_SLOT(Declaration)
%exception Declaration {
    ORB_THREAD_CHECK
    ORB_PERMISSION_CHECK(MOD_PERMISSION_ENTITIES)
    if (!arg2) {
        SWIG_JavaThrowException(jenv, SWIG_JavaNullPointerException, "null module");
        return $null;
    }
    if (arg2->getEntityClass() != arg1) {
        SWIG_JavaThrowException(jenv, SWIG_JavaIllegalArgumentException, "the module is another class's");
        return $null;
    }
    if (arg1->isCompiled()) {
        throwJavaIllegalState(jenv, "EntityClass is compiled: its modules are fixed");
        return $null;
    }
    ORB_CALL
}
%enddef
class ModelModul;
ORB_COUNTED(ModelModul)
ORB_OWN_SLOT(GameEntity::setModel)
ORB_OWN_SLOT(GameEntity::setMovement)
%extend GameEntity {
    QelGame::ModelModul* getModel() const { return $self->getModel(); }
    void setModel(QelGame::ModelModul* modul) { $self->setModel(modul); }
}
// A class's module slots by number (null outside them, or an empty slot)
// and their names, and an entity's
// place, rotation and box through the class's movement: the entity must be
// one of the class (its movement reads the class's places in the entity's
// block). Setting the place or rotation is permission_entities.
%define ORB_OWN_ENTITY_READ(Member)
ORB_CHECKED(GameEntity::Member, !arg2 || arg2->getEntityClass() != arg1, SWIG_JavaIllegalArgumentException,
            "null entity or one of another class")
%enddef
%define ORB_OWN_ENTITY_SET(Member)
ORB_NEEDS_CHECKED(MOD_PERMISSION_ENTITIES, GameEntity::Member, !arg2 || arg2->getEntityClass() != arg1,
                  SWIG_JavaIllegalArgumentException, "null entity or one of another class")
%enddef
ORB_OWN_ENTITY_READ(getEntityPosition)
ORB_OWN_ENTITY_READ(getEntityRotation)
ORB_OWN_ENTITY_READ(getEntityBoundingBox)
ORB_OWN_ENTITY_SET(setEntityPosition)
ORB_OWN_ENTITY_SET(setEntityRotation)
%extend GameEntity {
    QelGame::EntityModul* getSlot(int slot) const { return $self->getSlot(slot); }
    // The name of a slot; empty outside them.
    static CQelString slotName(int slot) { return CQelString(QelGame::GameEntity::slotName(slot)); }
    CVector3 getEntityPosition(QelGame::EntityInterface* entity) { return $self->getEntityPosition(entity); }
    QelGame::NetRotation getEntityRotation(QelGame::EntityInterface* entity)
    {
        return $self->getEntityRotation(entity);
    }
    CBox getEntityBoundingBox(QelGame::EntityInterface* entity) { return $self->getEntityBoundingBox(entity); }
    void setEntityPosition(QelGame::EntityInterface* entity, const CVector3& position)
    {
        $self->setEntityPosition(entity, position);
    }
    void setEntityRotation(QelGame::EntityInterface* entity, const QelGame::NetRotation& rotation)
    {
        $self->setEntityRotation(entity, rotation);
    }
}

} // namespace QelGame

class COstrelTreeEntity;
ORB_COUNTED(COstrelTreeEntity)

// The server's trees (BindPlants.i), built on the first call and kept by
// the server; a proxy holds a reference of its own.
%extend QelGame::Server {
    COstrelTreeEntity* getSimpleTree() { return $self->getSimpleTree(); }
    COstrelTreeEntity* getPalmTree() { return $self->getPalmTree(); }
    COstrelTreeEntity* getSmallPalmTree() { return $self->getSmallPalmTree(); }
    COstrelTreeEntity* getBuche() { return $self->getBuche(); }
    COstrelTreeEntity* getBucheBig() { return $self->getBucheBig(); }
    COstrelTreeEntity* getSavannaTree() { return $self->getSavannaTree(); }
    COstrelTreeEntity* getEiche() { return $self->getEiche(); }
    COstrelTreeEntity* getBigRoots() { return $self->getBigRoots(); }
    COstrelTreeEntity* getEicheBig() { return $self->getEicheBig(); }
    COstrelTreeEntity* getFir() { return $self->getFir(); }
    COstrelTreeEntity* getKaktus() { return $self->getKaktus(); }
}
