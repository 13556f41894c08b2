// Hang-ins: attachment points of a model. CHangIn is the scene object of such
// a point (name, its own coordinate system, the target group that hangs
// there and the time windows of the model's animations during which that
// group is hidden or shown); CVC is one window (the plain hang-in point
// description CHangInDesc is a model description);
// CHangInInstance is a hang-in of a joint instance's skeleton, made from a
// hang-in object or from a description, with its placement matrix.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/RefPtr.h"
#include "description/ModelDescription.h" // CHangInDesc
#include "math/Matrix.h"
#include "scenegraph/Object3D.h"
#include "text/QelString.h"

class CAdvInstancedMesh;
class CAnimationManager;
class CCSystem;
class CGroup;
class CHangIn;
class CJoint;
class CJointInstance;
class CStream;
class CXNode;

// One time window [start, end) in milliseconds of a named animation.
class CVC : public CQelOB {
public:
    explicit CVC(CHangIn* owner = nullptr) : m_owner(owner) {}

    // int32 (ignored), a code (ignored), the animation name, start, end.
    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;

    CHangIn* getOwner() const { return m_owner; }
    CAnimationManager* animation = nullptr;
    int32_t start = 0;
    int32_t end = 0;
    CQelString animationName;

private:
    CHangIn* m_owner;
};

class CHangIn : public C3DObject {
public:
    // Windows a record may hold.
    static constexpr int32_t kMaxWindows = 65536;

    CHangIn(CGroup* parent, CWorld* world);
    ~CHangIn() override;

    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;
    // Kinds 0 (advance), 1 (set time), 2 (select by code), 3 (stop) and 7
    // (resolve names); others do nothing.
    void handleAnimationMessage(SAnimationMessage& message) override;

    bool computeVisibility();
    bool isVisibleDuring(CAnimationManager* animation) const;
    // The first entry of that name in the animation lists of the object's
    // ancestors, nearest first (null when none).
    static CAnimationManager* findAnimationInAncestors(C3DObject* object, const CQelString& name);
    void resolveAnimations();
    CGroup* getTargetGroup() const { return m_targetGroup; }
    void setTargetGroup(CGroup* group) { m_targetGroup = group; }
    bool getVisibility() const { return m_visibility != 0; }

    CQelString name{u"UK"};
    uint8_t invert = 1;
    std::vector<std::unique_ptr<CVC>> windows;
    SCode targetCode;
    CQelString animationName;
    CAnimationManager* currentAnimation = nullptr;
    double time = 0.0;
    CCSystem* getCoordinateSystem() const { return m_system.get(); }

private:
    // The root of the hang-in's tree when it is a main group, else null.
    CGroup* findMainGroup() const;

    uint8_t m_visibility = 1;
    CGroup* m_targetGroup = nullptr;
    qel_refptr<CCSystem> m_system;

public:
    // --- model documents (ModelDocument.cpp): the "hangin" node: "name",
    // "currentanimation", "position" (seconds), Base_*, "flags",
    // "AlwaysVisible" (the visibility outside the windows) and one window per
    // "vc" child ("Animation", "starttime", "endtime" in seconds, kept as
    // milliseconds).
    void readXml(int a, CXNode* node, int b);
};

class CHangInInstance : public ReferenceQelOB {
public:
    explicit CHangInInstance(CJointInstance* owner) : m_owner(owner) {}

    // With a hang-in object its coordinate system's matrix (and inverse);
    // with a description translate by its position, rotate by its angles and
    // scale by its scale (on the owner's matrix engine).
    const CMatrix& computeMatrix();
    // Hang-in space to the joint's space: through the hang-in object's
    // coordinate system, else through the placement matrix.
    CVector3 transformPoint(const CVector3& point);
    void setHangIn(CHangIn* hangIn) { m_hangIn = hangIn; }
    CHangIn* getHangIn() const { return m_hangIn; }
    void setDescription(CHangInDesc* description);
    CHangInDesc* getDescription() const { return m_description.get(); }
    // The hang-in object's name, else the description's.
    CQelString getName() const;
    // The joint of the skeleton the point sits at: the hang-in object's parent
    // joint, or the joint the description names (looked up once and cached);
    // null when there is none.
    CJoint* getJoint(CJoint* skeleton);
    const CMatrix& getMatrix() const { return m_matrix; }
    const CMatrix& getInverseMatrix() const { return m_inverse; }
    int32_t index = -1;
    qel_refptr<ReferenceQelOB> hanging;

private:
    CHangIn* m_hangIn = nullptr;
    qel_refptr<CHangInDesc> m_description;
    // The description's joint index; -1 until looked up, -2 when absent.
    int32_t m_jointNumber = -1;
    CMatrix m_matrix;
    CMatrix m_inverse;
    CJointInstance* m_owner;

    // --- joint number (defined with the animation builds)
public:
    // The index in the skeleton's joint list of the joint getJoint answers
    // (for a hang-in object its parent joint's); -1 when there is none.
    int getJointNumber(CJoint* skeleton);

    // --- what hangs here and when it shows (defined with the hang-ins)
public:
    // With a hang-in object: the opposite of its always-visible flag while
    // its time lies in one of its windows of the current animation
    // (start / 1000 <= time < end / 1000), else the flag. With a description:
    // its DefaultVisibility, flipped when its ControlCurve (when named) read
    // from the owner's layers is below ControlValue (ConditionLesser) or not
    // below it (ConditionLesser clear).
    bool isVisible(CAnimationManager* current);
    // The instanced mesh that hangs here, or null.
    CAdvInstancedMesh* getAttachedMesh() const;
};
