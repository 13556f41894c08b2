// Objects whose members are animated values: CQelOBAnimated (the member list,
// its factories, binary form and message passing), the animated coordinate
// system CCSystem of groups, cameras and joints (position, rotation as Euler
// angles or a quaternion, scale, and the matrix made from them), and the
// small record CLMatPos.
#pragma once

#include <cstdint>

#include "animation/Animation.h"
#include "animation/CompositeValues.h"
#include "core/QelOB.h"
#include "math/Matrix.h"
#include "math/Vector.h"

class C3DEngine;
class CCSystem;

class CQelOBAnimated : public ReferenceQelOB {
public:
    static constexpr int32_t kGrowStep = 20;

    explicit CQelOBAnimated(CQelOB* owner);
    // Releases one reference of every member.
    ~CQelOBAnimated() override;
    CQelOBAnimated(const CQelOBAnimated&) = delete;
    CQelOBAnimated& operator=(const CQelOBAnimated&) = delete;

    // Format number, then (old versions) the member count or (version 7 on)
    // the object code and, when storesMemberCount, a count; then the members.
    // read returns kSceneReadOk, kSceneReadShort or kSceneReadBadValue.
    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;
    SCode getObjectCode() override { return m_code; }

    virtual bool storesMemberCount() { return true; }
    virtual void handleAnimationMessage(SAnimationMessage& message);

    // Factories: each member is animated, has ValueInfo 0 and this object as
    // owner, and is held once by the member list.
    CAnimationValueClass_float* addFloat();
    C3DTriple* addTriple();
    CVector4Class* addVector4();
    CCSystem* addCoordinateSystem();

    int32_t getMemberCount() const { return m_count; }
    int32_t getMemberCapacity() const { return m_capacity; }
    ReferenceQelOB* getMember(int index) const;
    CQelOB* getOwner() const { return m_owner; }
    int32_t getFormat() const { return m_format; }
    void setFormat(int32_t format) { m_format = format; }
    void setObjectCode(const SCode& code) { m_code = code; }

protected:
    void appendMember(ReferenceQelOB* member);

    int32_t m_format = 1;
    CQelOB* m_owner = nullptr;
    SCode m_code;
    ReferenceQelOB** m_members = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};

// A rotation given either as Euler angles (isQuaternion 0; w unused) or as a
// quaternion.
struct SRotationValue {
    int32_t isQuaternion = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

class CCSystem : public CQelOBAnimated {
public:
    // Rotation modes.
    static constexpr int32_t kModeEuler = 1;
    static constexpr int32_t kModeQuaternion = 6;
    static constexpr int32_t kModeMatrixCache = 8;

    explicit CCSystem(CQelOB* owner);
    ~CCSystem() override;

    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;
    bool storesMemberCount() override { return false; }
    // Passes the message on, then rebuilds the matrix on its next use.
    void handleAnimationMessage(SAnimationMessage& message) override;

    CVector3 getPosition() const { return m_position->getValue(); }
    CVector3 getRotation() const { return m_rotation->getValue(); }
    CVector3 getScale() const { return m_scale->getValue(); }
    CVector4 getQuaternion() const;

    void setPosition(const CVector3& v);
    void setEulerRotation(const CVector3& v);
    void setQuaternion(const CVector4& q);
    void setRotation(const SRotationValue& r);
    // Takes effect with the next change of the system.
    void setScale(const CVector3& v);
    void markChanged() { m_changed = true; }
    bool isChanged() const { return m_changed; }
    // Whether setting this position, quaternion and scale (in quaternion
    // mode) would store exactly the values held now, bit for bit, so that
    // the matrix built from them would be the one built already.
    bool holdsQuaternionPose(const CVector3& position, const CVector4& q, const CVector3& scale) const;

    // Position from the translation, rotation as a quaternion and the scale
    // from the column lengths of m.
    void setFromMatrix(const CMatrix& m);
    void setFromMatrixKeepScale(const CMatrix& m);
    // Position and scale as setFromMatrix, then the Euler angles on a 5-degree
    // grid whose matrix comes nearest to m.
    void fitEulerToMatrix(const CMatrix& m);

    void updateMatrix();
    void ensureMatrix()
    {
        if (m_changed)
            updateMatrix();
    }
    CMatrix* getMatrixCache();
    bool hasMatrixCache() const { return m_matrixCache != nullptr; }
    const CMatrix& getMatrix();
    const CMatrix& getInverseMatrix();
    void multInto(C3DEngine* engine);
    CVector3 transformPoint(const CVector3& p);
    CVector3 transformPointInverse(const CVector3& p);

    int32_t getRotationMode() const { return m_mode; }
    void setRotationMode(int32_t mode) { m_mode = mode; }
    int32_t getRotationModeAtLoad() const { return m_modeAtLoad; }

    C3DTriple* positionTriple() const { return m_position; }
    C3DTriple* rotationTriple() const { return m_rotation; }
    C3DTriple* scaleTriple() const { return m_scale; }
    CAnimationValueClass_float* quaternionW() const { return m_w; }

    // Carried through the binary form unchanged.
    uint8_t storedByte0 = 0;
    uint8_t storedByte1 = 0;
    uint8_t storedByte2 = 0;
    SCode storedCode;

private:
    // The engine whose matrix stack builds the matrix: the world's software
    // engine when the owner chain reaches a world, else one of the process.
    C3DEngine* matrixEngine();
    // The matrix of the current values built with the engine's stack.
    void buildMatrix(C3DEngine* engine);

    CMatrix m_matrix;
    CMatrix m_inverse;
    C3DTriple* m_position = nullptr;
    C3DTriple* m_rotation = nullptr;
    C3DTriple* m_scale = nullptr;
    CAnimationValueClass_float* m_w = nullptr;
    C3DTriple* m_extra0 = nullptr;
    C3DTriple* m_extra1 = nullptr;
    CMatrix* m_matrixCache = nullptr;
    bool m_changed = true;
    int32_t m_mode = kModeEuler;
    int32_t m_modeAtLoad = kModeEuler;
};

// An entry of an L-system's list: a code and a word.
class CLMatPos : public CQelOB {
public:
    SCode code;
    int32_t word = 0;

    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;
};
