// CNetEntityControl: the voxel world controller's way to the session's
// entities, player data and loading screen. Every operation forwards to the
// session (which hands the entity operations to its server); entities cross
// as the counted objects the controller keeps in its segments.
//
// The controller holds this object by counted reference and can outlive the
// session (the terrain renderer holds the controller), so the session calls
// forgetSession() when its game ends; from then on every operation answers
// none, zero or an empty box and leaves lists alone.
#pragma once

#include "voxel/world/EntityControl.h"

namespace QelGame {

class LocalClientServer;

class CNetEntityControl : public CQelEntityControl {
public:
    explicit CNetEntityControl(LocalClientServer* session) : m_session(session) {}
    CQelString getClassName() override { return CQelString(u"CNetEntityControl"); }

    void savePlayer(CXNode* node) override;
    void loadPlayer(CXNode* node) override;
    // Nothing calls it: null.
    ReferenceQelOB* getSessionObject() override { return nullptr; }
    void saveEntity(ReferenceQelOB* entity, CXNode* node) override;
    qel_refptr<ReferenceQelOB> loadEntity(CXNode* node) override;
    void removeEntity(ReferenceQelOB* entity) override;
    CBox getEntityBox(ReferenceQelOB* entity) override;
    CVector3 getEntityPosition(ReferenceQelOB* entity) override;
    void findEntitiesInBox(const CBox& box, std::vector<qel_refptr<ReferenceQelOB>>& list) override;
    // The orientation becomes Euler angles in degrees; the server's create
    // takes no extra integer, so the value is not passed on.
    qel_refptr<ReferenceQelOB> createEntity(const CQelString& className, const CVector3& position,
                                            const CVector3& orientation, int value) override;
    qel_refptr<ReferenceQelOB> createEntityAt(const CQelString& className, const CVector3& position,
                                              const CVector3& orientation) override;
    void showProgress(const CQelString& title, const CQelString& text, float fraction, bool flag) override;
    void wakeUpEntities(const CBox& box) override;
    // The server finds the block entity at the voxel and notifies it: 1 when
    // there was one, else 0.
    int electronicChanged(const CIVector3& voxel) override;

    // Only while the session is known: a controller that outlives it keeps
    // the player file the session wrote.
    bool hasPlayerData() override { return m_session != nullptr; }
    // The server's material ids, while the session is known.
    void worldSaveFiles(const CQelString& worldPath, std::vector<SWorldSaveFile>& files) override;
    // The modules' running state that an entity changes by itself: its
    // movement, its thinking (the state controller and machine, the AI's
    // variables, goals and senses, whom it hunts), its animation and a
    // fish's swimming.
    bool isOwnLife(const CQelString& name) override;

    LocalClientServer* getSession() const { return m_session; }
    void forgetSession() { m_session = nullptr; }

private:
    LocalClientServer* m_session;
};

} // namespace QelGame
