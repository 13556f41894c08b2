// Members of the game's classes (BindGame.i) over the classes of the later
// files: an extension takes the typemaps and checks in force where its
// class is declared, so these come before it.
%{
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
