// A joint between two mirrored entities (or one and the world), as the
// entity manager keeps it: its place in the manager's joint array, its two
// entities (each keeps the joint in its joint set), whether it is enabled,
// the joint info it tells when its updates start and stop, and its link in
// the manager's update list with the step countdown.
//
// While the physics world moves one of its bodies, the body-moved receiver
// lists the joint (countdown 4, joint info told addThink) or restarts its
// countdown; every performed physics step ensures its physics joint and
// counts down, and at 0 the joint leaves the list (joint info told
// decThink). The physics constraint itself is built with the client joints;
// here ensurePhysicsJoint only settles a pending rebuild.
#pragma once

#include <cstdint>

#include "containers/NodeList.h"
#include "server/NetInterfaces.h"

namespace QelGame {

class LocalEntity;
class LocalEntityManager;

class LocalJoint : public NetJoint {
public:
    // The countdown a body move restarts.
    static constexpr int kUpdateSteps = 4;

    explicit LocalJoint(LocalEntityManager* manager);
    // Leaves both entities' joint sets and the update list.
    ~LocalJoint() override;

    CQelString getClassName() override { return CQelString(u"LocalJoint"); }

    void setEntity1(NetEntity* net) override;
    void setEntity2(NetEntity* net) override;
    void setJointInfo(NetJointInfo* info) override { m_info = info; }
    void setEnabled(bool enabled) override { m_enabled = enabled; }
    // Leaves the manager's joint array and the update list; the last
    // reference deletes it.
    void Destroy() override;

    // Rebuilds a physics joint marked as changed (or builds a missing one).
    void ensurePhysicsJoint();
    // The physics joint goes and a rebuild is queued: marked as changed and
    // listed on the manager's update list.
    void queueRebuild();
    // A body of the joint moved: restarts the countdown, or lists the joint
    // and tells its joint info.
    void bodyMoved();
    // One performed physics step: ensures the physics joint and counts
    // down; answers false when the countdown ran out (the caller unlinks).
    bool stepped();
    // The entity goes: the joint forgets it.
    void entityGone(LocalEntity* entity);
    // The manager goes: the joint forgets it.
    void managerGone();

    LocalEntity* getEntity1() const { return m_entity1; }
    LocalEntity* getEntity2() const { return m_entity2; }
    NetJointInfo* getJointInfo() const { return m_info; }
    bool isEnabled() const { return m_enabled; }
    bool isDirty() const { return m_dirty; }
    int getCountdown() const { return m_countdown; }
    void setCountdown(int steps) { m_countdown = steps; }
    bool isListed() const { return m_updateHook.inList; }
    // Whether the joint info was told addThink and not yet decThink; the
    // answer is cleared (the caller tells decThink).
    bool takeThinkRequest()
    {
        const bool asked = m_thinkAsked;
        m_thinkAsked = false;
        return asked;
    }
    LocalEntityManager* getManager() const { return m_manager; }

    // Position in the manager's joint array (-1 when in none).
    int32_t m_listPosition = -1;
    CNodeHook<LocalJoint> m_updateHook;

private:
    void setEntity(LocalEntity*& slot, NetEntity* net);

    LocalEntityManager* m_manager;
    LocalEntity* m_entity1 = nullptr;
    LocalEntity* m_entity2 = nullptr;
    NetJointInfo* m_info = nullptr;
    bool m_enabled = true;
    bool m_dirty = true;
    int m_countdown = 0;
    bool m_thinkAsked = false;
};

} // namespace QelGame
