// An AI access object with scripted readings: the steering and state
// machine tests set where the entity is, how it moves and turns and what a
// ray finds, and read back the move vectors it was given.
#pragma once

#include <vector>

#include "ai/AIAccess.h"
#include "math/Vector.h"

namespace gametest {

// Readings come straight from public fields the test writes, and commands land in fields the test
// reads back. Nothing is simulated between calls: a move vector or look speed given here leaves
// position, velocity and rotation as they were, so a test that needs motion must update those
// fields itself. The remaining overrides do nothing or answer zero.
class ScriptedAccess : public QelAI::FullAccess {
public:
    CVector3 getRotation() override { return rotation; }
    CVector3 getPosition() override { return position; }
    CVector3 getVelocity() override { return velocity; }
    CVector3 getForwardDirection() override { return forward; }
    // Separate from lookSpeed: setting a look speed does not change this reading.
    CVector3 reservedVectorA() override { return angularVelocity; }
    // A hit at hitDistance when it is shorter than the ray, with hitNormal.
    int reservedQueryA(const CVector3& origin, const CVector3& direction, float& distance, CVector3& normal) override
    {
        // Recorded before distance is overwritten, so the entry keeps the length asked for, and
        // misses are logged too.
        rays.push_back({origin, direction, distance});
        // The comparison is strict: with hitDistance 5, a ray of 10 returns 1 and cuts distance to
        // 5, while a ray of 5 returns 0 and leaves distance and normal untouched.
        if (!(hitDistance < distance))
            return 0;
        distance = hitDistance;
        normal = hitNormal;
        return 1;
    }
    int getWaterLevel() override { return waterLevel; }
    void setMoveVector(const CVector3& move) override { moves.push_back(move); }
    // The emptiness check matters because back() on an empty vector is undefined.
    CVector3 getSelfMove() override { return moves.empty() ? CVector3(0, 0, 0) : moves.back(); }
    void setLookSpeed(const CVector3& speed) override { lookSpeed = speed; }
    CVector3 getLookSpeed() override { return lookSpeed; }
    bool getGroundFlag() override { return onGround; }
    void playAnimation(int, const CQelString&) override {}
    void playAnimationA(int, const CQelString&, float, float, float) override {}
    void playAnimationB(int, const CQelString&, float, float, float, float, float) override {}
    CVector3 reservedVectorB(float) override { return CVector3(0, 0, 0); }
    CVector3 reservedVectorC(float, float) override { return CVector3(0, 0, 0); }
    void reservedActionA(float, float) override {}
    void reservedActionB(float, float) override {}
    void reservedActionC(float) override {}
    void jump(float, float) override { ++jumps; }
    int reservedQueryB(int) override { return 0; }
    int reservedQueryC(int) override { return 0; }
    int reservedQueryD(int) override { return 0; }
    float reservedValueA(int) override { return 0; }
    int reservedQueryE() override { return 0; }
    CVector3 getEntityPosition(QelGame::Entity*) override { return CVector3(0, 0, 0); }
    CVector3 getEntityRotation(QelGame::Entity*) override { return CVector3(0, 0, 0); }

    struct Ray {
        CVector3 origin;
        CVector3 direction;
        float length;
    };
    CVector3 rotation;
    CVector3 position;
    CVector3 velocity;
    // Not derived from rotation; a test that turns the entity sets both.
    CVector3 forward{0, 0, 1};
    CVector3 angularVelocity;
    CVector3 lookSpeed;
    // Far beyond ordinary ray lengths, so rays miss until a test sets a nearer hit.
    float hitDistance = 1e30f;
    CVector3 hitNormal{0, 1, 0};
    int waterLevel = 0;
    bool onGround = false;
    int jumps = 0;
    // Oldest first; clearing it also returns getSelfMove to zero.
    std::vector<CVector3> moves;
    std::vector<Ray> rays;
};

} // namespace gametest
