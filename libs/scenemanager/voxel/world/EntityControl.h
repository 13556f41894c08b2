// What the voxel world needs of the game above it, declared here and
// implemented by the game: the entity control object (the game's entities,
// the player data and the loading screen), the object that the voxel update
// rules receive (the game server), and the listener that hears of
// placeholder cells reached by fire.
#pragma once

#include <string>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CXNode;

// A file of a world save that the game writes beside the world's document
// (its material ids): where, and its bytes.
struct SWorldSaveFile {
    CQelString path;
    std::string bytes;
};

// The controller's access to the game entities, the player data and the
// loading screen. The in-process session's implementation forwards every
// operation to the session, which passes the entity operations on to the
// server. Entities are the game's objects; the voxel world only holds and
// hands them back.
class CQelEntityControl : public ReferenceQelOB {
public:
    // 1, 2: the player data of a save (under the node).
    virtual void savePlayer(CXNode* node) = 0;
    virtual void loadPlayer(CXNode* node) = 0;
    // 3: nothing calls it; implementations answer null.
    virtual ReferenceQelOB* getSessionObject() = 0;
    // 4-6: entities stored with terrain segments.
    virtual void saveEntity(ReferenceQelOB* entity, CXNode* node) = 0;
    virtual qel_refptr<ReferenceQelOB> loadEntity(CXNode* node) = 0;
    virtual void removeEntity(ReferenceQelOB* entity) = 0;
    // 7, 8
    virtual CBox getEntityBox(ReferenceQelOB* entity) = 0;
    virtual CVector3 getEntityPosition(ReferenceQelOB* entity) = 0;
    // 9: appends the world entities whose position lies in the box; without
    // a server the list is left as it is.
    virtual void findEntitiesInBox(const CBox& box, std::vector<qel_refptr<ReferenceQelOB>>& list) = 0;
    // 10, 11
    virtual qel_refptr<ReferenceQelOB> createEntity(const CQelString& className, const CVector3& position,
                                                    const CVector3& orientation, int value) = 0;
    virtual qel_refptr<ReferenceQelOB> createEntityAt(const CQelString& className, const CVector3& position,
                                                      const CVector3& orientation) = 0;
    // 12: the loading screen (fraction 0..1).
    virtual void showProgress(const CQelString& title, const CQelString& text, float fraction, bool flag) = 0;
    // 13
    virtual void wakeUpEntities(const CBox& box) = 0;
    // 14: the logic element at the voxel changed state; the block entity's
    // answer, 0 when there is none.
    virtual int electronicChanged(const CIVector3& voxel) = 0;
    // Whether a game stands behind savePlayer: the controller keeps the
    // player file it has when none does.
    virtual bool hasPlayerData() { return true; }
    // The game's files of a save of the world whose document is at
    // worldPath, put in place with its other files; none without a game.
    virtual void worldSaveFiles(const CQelString& worldPath, std::vector<SWorldSaveFile>& files)
    {
        (void)worldPath;
        (void)files;
    }
    // Whether a property or node of what saveEntity writes holds what an
    // entity changes by living on its own (its thinking, senses and
    // animation): a recreated entity that changed only there and in its
    // place and drives is stored as the record it came from
    // (COzeSavedEntity::sameButForItsOwnLife). None by default.
    virtual bool isOwnLife(const CQelString& name)
    {
        (void)name;
        return false;
    }
};

// The object the slow/fast update hands to every per-voxel update rule (the
// game server registers itself with setUpdateServer). Not counted: the
// server unregisters (null) before it goes.
class COstrelUpdateServer {
public:
    virtual ~COstrelUpdateServer() = default;
};

// Hears of placeholder cells (block types with notifyOnFire) that fire
// reaches. Not counted, like the update server.
class COstrelBurnListener {
public:
    virtual ~COstrelBurnListener() = default;
    virtual void placeholderBurning(const CIVector3& voxel) = 0;
};
