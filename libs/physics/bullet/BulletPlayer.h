// CQelBulletPlayerController: the body of the player and of every walking
// entity. Its shape is a compound of upright capsules, one per stance height,
// of which exactly one takes part in collisions; it never rotates, is stepped
// every fixed step (list 4), finds its ground among its own contact records,
// reports landings and moves by horizontal forces that pull its velocity
// towards the walk velocity plus the velocity of the ground it stands on. A
// flying controller drives all three components and cancels gravity.
//
// The stance heights are always copied: a caller's array may be a view over
// a temporary buffer.
#pragma once

#include <vector>

#include "bullet/BulletBody.h"
#include "containers/Array.h"

class CQelBulletPlayerController : public CQelBulletBody {
public:
    CQelBulletPlayerController(CQelPHWorld* world, const Array<float>& stanceHeights);
    ~CQelBulletPlayerController() override;

    // A new compound (one capsule per stance), the body over it, then: records
    // contacts, custom material callback, no rotation, at the origin with the
    // identity rotation, only the current stance's child enabled.
    void rebuild() override;
    void updateBeforeStep() override;
    // The player's rotation is never stored or applied.
    void setRotation(const CVector4&) override {}
    bool isPlayerController() override { return true; }
    CVector3 getWalkVelocity() override { return m_walkVelocity; }
    CVector3 getCollisionExtent() override { return m_size; }
    void setStance(int stance) override;
    int getStance() override { return m_stance; }
    bool canChangeStance(int stance) override { return canChangeStance(stance, 0); }
    // Mask 0 takes the world's row of the player's group.
    bool canChangeStance(int stance, int mask);
    // Changes under 0.01 are ignored (and wake nothing); a walk keeps the
    // body awake until the walk velocity is about zero again.
    void setWalkVelocity(const CVector3& velocity) override;
    SQelPHGroundInfo getGroundInfo() override { return m_ground; }
    void setCharacterSize(const CVector3& size) override;
    CVector3 getCharacterSize() override { return m_size; }
    void setFlying(bool flying) override { m_flying = flying; }
    bool isFlying() override { return m_flying; }
    int adjustBuildList(int) override { return 4; }

    const std::vector<float>& getStanceHeights() const { return m_stanceHeights; }
    CQelBulletShape* getCompound() const { return m_compound.get(); }
    float getCapsuleLength() const { return m_capsuleLength; }
    float getCapsuleRadius() const { return m_capsuleRadius; }
    // Unit walk direction ((0, 0, 1) while the walk velocity is about zero)
    // and walk speed; the contact hook drives the walking contacts with them.
    CVector3 getWalkDirection() const { return m_walkDirection; }
    float getWalkSpeed() const { return m_walkSpeed; }
    bool walkingAllowed() const { return m_walkingAllowed; }
    CVector3 getPreviousVelocity() const { return m_previousVelocity; }

private:
    void enableStanceChild(int stance, bool on);
    // While the walk velocity is not about zero the body never falls
    // asleep: held against a wall that goes away later (a loading block's
    // stand-in box, a dug block) while the walk stays the same, nothing
    // would wake it, and a player holding forward would stand there for
    // good. A body told to stand may sleep again.
    void keepAwakeWhileWalking();
    void scanGround();
    void applyMotion();

    std::vector<float> m_stanceHeights;
    qel_refptr<CQelBulletShape> m_compound;
    CVector3 m_size{1.0f, 2.0f, 1.0f};
    int m_stance = 0;
    float m_capsuleLength = 1.0f;
    float m_capsuleRadius = 0.5f;
    CVector3 m_walkVelocity;
    SQelPHGroundInfo m_ground;
    CVector3 m_previousVelocity;
    bool m_flying = false;
    CVector3 m_walkDirection{0.0f, 0.0f, 1.0f};
    float m_walkSpeed = 0.0f;
    bool m_walkingAllowed = true;
    // The other body of the step's first ground contact that names one.
    CQelBulletBody* m_groundBody = nullptr;
};
