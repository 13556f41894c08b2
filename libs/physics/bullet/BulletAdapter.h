// The one place where the physics layer meets Bullet 3.x. Every Bullet call
// whose details matter is made through these functions (their definitions in
// BulletAdapter.cpp pin them): the 16-bit cut of collision group and mask,
// the one-step advance of a dynamics world (counted, so tests can see how
// often Bullet stepped), the two process-wide contact hooks, the principal
// axis computation of compounds, and the conversions between our vectors,
// quaternions and matrices and Bullet's.
//
// Bullet headers are included only by libs/physics/bullet; nothing outside
// libs/physics includes a CQelBullet* header.
//
// Allocation: btRigidBody, every btCollisionShape, btDefaultMotionState, the
// broadphase, the solver and the dynamics world declare Bullet's aligned
// allocator, so a plain new/delete of them goes through btAlignedAlloc.
// CQelBulletBody is itself the motion state of its rigid body; Bullet never
// deletes a motion state.
#pragma once

#include <cstdint>

#include <btBulletDynamicsCommon.h>

#include "math/Matrix.h"
#include "math/Vector.h"

static_assert(sizeof(btScalar) == sizeof(float), "the physics layer needs the single-precision Bullet build");

namespace QelBullet {

inline btVector3 toBt(const CVector3& v) { return btVector3(v.x, v.y, v.z); }
inline CVector3 fromBt(const btVector3& v) { return CVector3(v.x(), v.y(), v.z()); }
inline btQuaternion toBtQuaternion(const CVector4& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline CVector4 fromBtQuaternion(const btQuaternion& q) { return CVector4(q.x(), q.y(), q.z(), q.w()); }

// Rotation of the quaternion (btMatrix3x3::setRotation), origin the position.
btTransform makeTransform(const CVector3& position, const CVector4& quaternion);
// The quaternion of a basis (btMatrix3x3::getRotation, the trace method).
CVector4 basisQuaternion(const btMatrix3x3& basis);
// The transform as our row-major matrix: Bullet's column-major 16 floats
// loaded with CMatrix::loadOpenGLMatrix.
CMatrix toMatrix(const btTransform& transform);

// Group bit and mask as Bullet 3.x takes them (int), cut to 16 bits: group
// indices 16 to 31 give group 0. An index outside 0..31 gives 0.
int groupBit(int groupIndex);
int cutMask(uint32_t maskRow);
// addRigidBody(body, groupBit(groupIndex), cutMask(maskRow)).
void addRigidBody(btDiscreteDynamicsWorld* world, btRigidBody* body, int groupIndex, uint32_t maskRow);

// Exactly one internal Bullet step: stepSimulation(step, 1, step). Counted.
void stepOnce(btDiscreteDynamicsWorld* world, float fixedStep);
// stepSimulation calls made through stepOnce since the process started.
uint64_t stepSimulationCount();
// Before a step: drops the contact points between a walking body and a
// triangle mesh (the voxel terrain, scenery) that the last step's collision
// pass did not find again. Bullet keeps a point of a mesh pair for as long
// as the two bodies keep their places, even when the triangle under it is
// gone (the terrain's stand-in box of a block that finished loading, a block
// dug away): a player pressing against such a point would stand at a wall
// that is no longer there. lastStep: the world's step count of the last
// step (the stamp its collision pass gave). Answers the number dropped.
int dropUnfoundWalkerContacts(btDiscreteDynamicsWorld* world, uint64_t lastStep);

// The principal-axis inertia of a compound for the child masses. A compound
// whose masses add up to 0 (or to no finite number) gets zero inertia, never
// NaN (Bullet divides by the total mass).
btVector3 compoundInertia(const btCompoundShape& compound, const btScalar* masses);

// Installs the contact-added and contact-destroyed hooks; later calls do
// nothing. The hooks stay installed for the life of the process.
void installContactHooks();
bool contactHooksInstalled();

} // namespace QelBullet
