// Skeletons and skinning. CJoint is a group in a skeleton tree; the root
// joint keeps the list of all joints in index order. Each joint keeps one
// joint record: the bind matrix and inverse bind matrix read with the model,
// the current global matrix (model space) written by updateJointMatrices, its
// inverse, and the skinning matrix = global x inverse bind. Skinning
// (skinTransform and the bone blocks the shaders read) uses that one
// skinning matrix per joint.
//
// CAnimationController is the skin binding of a group to a skeleton (target,
// bone connections); CSkinVertices the vertex list with bone influences it
// deforms. CJointInstance is a placed, animated instance of a skinned model:
// its joint matrices, the pose stack the animation traces push onto, picking,
// visibility, the joint-point query and the hang-in slots.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "animation/AnimationValue.h"
#include "core/RefPtr.h"
#include "engine/RetainedScene.h"
#include "math/Matrix.h"
#include "scenegraph/Group.h"
#include "scenegraph/Vertices.h"
#include "shader/BoneBlock.h"

class CAddAnimation;
class CAdvancedMeshController;
class CAdvInstancedMesh;
class CHangIn;
class CTraceController;
class CTraceOwner;
struct SCurveValue;
class CHangInInstance;

class CJoint : public CGroup {
public:
    // Object flag every joint carries.
    static constexpr uint32_t kFlagJoint = 0x200000;

    CJoint(CGroup* parent, CWorld* world);
    ~CJoint() override;

    bool isJoint() const override { return true; }

    // --- matrices
    // On the matrix engine: identity, translate, rotate (angles), scale, then
    // updateJointMatrices(tag, applyOwn). The tag is passed down unused.
    void computeJointMatrices(int tag, bool applyOwn, const CVector3& position, const CVector3& rotation,
                              const CVector3& scale);
    // Push; with applyOwn multiply by the joint's coordinate system; the
    // current matrix becomes the global matrix (and its inverse the inverse
    // global matrix); skinning = global x inverse bind; then every child joint
    // with applyOwn true, in list order; pop.
    void updateJointMatrices(int tag, bool applyOwn);

    const CMatrix& getGlobalMatrix() const { return m_globalMatrix; }
    const CMatrix& getInverseGlobalMatrix() const;
    const CMatrix& getSkinningMatrix() const { return m_skinningMatrix; }
    const CMatrix& getBindMatrix() const { return m_bindMatrix; }
    const CMatrix& getInverseBindMatrix() const { return m_inverseBindMatrix; }
    void setBindMatrix(const CMatrix& m) { m_bindMatrix = m; }
    // Also refreshes the skinning matrix from the current global matrix.
    void setInverseBindMatrix(const CMatrix& m);
    // Sets the global matrix directly (and the skinning matrix from it).
    void setGlobalMatrix(const CMatrix& m);

    // --- the skeleton
    // Stores the group and sends the joint message kind 9 with each entry's
    // object code (the base message handler ignores it).
    void setAnimationSource(CGroup* group);
    CGroup* getAnimationSource() const { return m_animationSource; }
    // Appends this joint, then depth first every child joint (children that
    // are not joints are not descended into).
    void collectJoints(std::vector<CJoint*>& list);
    // On the root: fills the joint list with collectJoints and numbers the
    // joints by their position in it.
    void buildJointList();
    int getJointCount() const { return static_cast<int>(m_joints.size()); }
    // The joint at that index; null outside the list.
    CJoint* getJoint(int index) const;
    const std::vector<CJoint*>& getJoints() const { return m_joints; }
    int32_t getJointIndex() const { return m_jointIndex; }
    void setJointIndex(int32_t index) { m_jointIndex = index; }
    CGroup* getSkeletonRootSlot() const { return m_skeletonRootSlot; }
    void setSkeletonRootSlot(CGroup* slot);
    bool isSkeletonRoot() const { return m_skeletonRootSlot != nullptr; }
    // This joint when its slot is set, else the nearest joint ancestor (through
    // joint parents only) with the slot set, else null.
    CJoint* findSkeletonRoot();

    // Counts the edits of skeletons that a pose is built from besides the
    // joints' values (joint lists, the joints' children, inverse bind
    // matrices, root slots), in every skeleton of the process.
    static uint64_t getSkeletonEditCount();

private:
    static void noteSkeletonEdit();
    // The joints' matrices follow the child lists.
    void childrenChanged() override { noteSkeletonEdit(); }
    CGroup* m_animationSource = nullptr;
    CMatrix m_globalMatrix;
    mutable CMatrix m_inverseGlobalMatrix;
    mutable bool m_inverseGlobalPending = false; // the inverse of m_globalMatrix is still to be made
    CMatrix m_skinningMatrix;
    CMatrix m_bindMatrix;
    CMatrix m_inverseBindMatrix;
    std::vector<CJoint*> m_joints;
    int32_t m_jointIndex = -1;
    CGroup* m_skeletonRootSlot = nullptr;

public:
    // --- numbering after a group record read the skeleton (GroupRecord.cpp)
    // On the root: the hang-in table, the bind pose, then every joint of
    // collectJoints appended to the joint list with its index as number and
    // its name in the joint-name map (the first joint of a name keeps it).
    void numberSkeleton();
    // Empties the hang-in table and its name map, then collectHangIns(this).
    void rebuildHangInTable();
    // Child joints are descended into; hang-ins go to root's table and (first
    // of a name) its hang-in name map.
    void collectHangIns(CJoint* root);
    // -1 for a name the map does not hold.
    int findJointNumber(const CQelString& name) const;
    const std::vector<CHangIn*>& getHangInTable() const { return m_hangInTable; }
    CHangIn* findHangIn(const CQelString& name) const;

private:
    std::map<std::u16string, int> m_jointNames;
    std::vector<CHangIn*> m_hangInTable;
    std::map<std::u16string, CHangIn*> m_hangInNames;

public:
    // --- model documents: the joint node's "JointInverse" and "HangInMatrix"
    // rows (its "BoneMatrix" and "BoneInverse" are the bind matrix and its
    // inverse).
    CMatrix jointInverseMatrix;
    CMatrix hangInMatrix;
};

// A bone connection: its name, the stored matrix and the offset matrix that
// skinning applies before the joint's global matrix.
class CBoneConnection : public ReferenceQelOB {
public:
    CMatrix matrix;
    CMatrix offset;
    CQelString name;
};

// One vertex of a skinned vertex list; its influences are the vertex list's
// SInflInfo records (weight, bone index).
struct SSkinVertex {
    int32_t flags = 0;
    int32_t reserved = 0;
    CVector3 position;
    CVector3 normal;
};
// The vertex list a skin deforms: influencesPerVertex entries per vertex
// (1: rigid binding).
class CSkinVertices : public ReferenceQelOB {
public:
    int32_t influencesPerVertex = 1;
    std::vector<SSkinVertex> vertices;
    std::vector<SInflInfo> influences;
};

// The skin binding of a group: the skeleton (a root joint) its mesh follows,
// and optional bone connections (one per joint index).
class CAnimationController : public ReferenceQelOB {
public:
    // target = the skeleton, code copied from it (zero for null).
    void setTarget(CJoint* skeleton);
    CJoint* getTarget() const { return m_target; }
    const SCode& getTargetCode() const { return m_targetCode; }
    CMatrix bindMatrix;
    CMatrix secondMatrix;
    bool useBoneConnections = false;
    std::vector<qel_refptr<CBoneConnection>> boneConnections;

    // The joint of the skeleton at that index (null outside the list).
    CJoint* jointAt(int index) const;
    // The one per-joint skinning matrix: with bone connections the joint's
    // global matrix x the connection's offset, without them the joint's
    // skinning matrix. False for an index without a joint (or without a
    // connection when they are used).
    bool jointSkinMatrix(int joint, CMatrix& out) const;
    // The point (and direction, when not null) through joint index: with bone
    // connections the connection's offset, then the joint's global matrix;
    // without, the joint's skinning matrix. False, untouched, for an index
    // without a joint (or without a connection when they are used).
    bool skinTransform(int joint, CVector3& point, CVector3* direction) const;
    bool skinTransformPoint(int joint, CVector3& point) const { return skinTransform(joint, point, nullptr); }
    // Vertex v of the list skinned: rigid (one influence) keeps the outputs
    // when its joint is missing; weighted sums weight x transform over the
    // present joints and divides by the sum of all weights (a zero sum keeps
    // the outputs).
    void skinVertex(const CSkinVertices& list, int v, CVector3& outPosition, CVector3& outNormal) const;
    void skinVertexPosition(const CSkinVertices& list, int v, CVector3& outPosition) const;

private:
    CJoint* m_target = nullptr;
    SCode m_targetCode;

public:
    // The group record stores the code alone; the target is found later.
    void setTargetCode(const SCode& code) { m_targetCode = code; }
};

class CJointInstance;

// The joint block of one skinned mesh part, as the skinning painter reads it
// (by field): changed (1 after every skinning update; the consumer clears
// it), the influences per vertex of the part's vertex list, and the joint
// count with the translation and rotation quaternion of joints 0..59. A
// skeleton of more joints fills the first 60 and counts 60. It is the paint
// data of the slot's scene instances: the skinned shaders take the pose of
// the instance they draw from it (a bone pose).
class MeshModel : public CBonePose {
public:
    int32_t changed = 0;
    int32_t influences = 0;
};

// The mesh callback of a joint instance, the paint listener of every scene
// instance of its hang-in slots: before such an instance is painted the
// skinned meshes are rebuilt (the joint blocks posed again; within a paint
// frame only when the last rebuild's result could differ, see
// CJointInstance::rebuildSkinnedMesh), unless the joint instance waits for
// its prepare step.
class CJointMeshCallback : public ReferenceQelOB, public scenemanager::InstancePaintListener {
public:
    explicit CJointMeshCallback(CJointInstance* instance) : m_instance(instance) {}
    // True when it rebuilt (or kept the last rebuild's result).
    bool onMeshChanged();
    // Every painting of a slot instance asks for the rebuild. The animation
    // commands it reaches wait for the next regular animation update: a
    // handler may empty a slot, which must not free the instance the scene is
    // painting.
    void onInstancePaint(int32_t what, int32_t kind) override;
    CJointInstance* getInstance() const { return m_instance; }
    // The joint instance is going: the callback, which other holders may
    // keep, does nothing from then on.
    void detach() { m_instance = nullptr; }

private:
    CJointInstance* m_instance;
};

class CJointInstance : public CGroup {
public:
    CJointInstance(CGroup* parent, CWorld* world);
    ~CJointInstance() override;

    // --- skeleton and joint matrices
    // Stores the skeleton root (null: none), sizes the joint matrices and,
    // from the hang-ins below the skeleton's joints, the hang-in instances;
    // clears the slots, stops every layer and empties the pose pool.
    void setSkeleton(CJoint* skeleton);
    CJoint* getSkeleton() const { return m_skeleton; }
    int getJointCount() const { return m_skeleton ? m_skeleton->getJointCount() : 0; }
    // Null outside the list.
    CJoint* getJoint(int index) const { return m_skeleton ? m_skeleton->getJoint(index) : nullptr; }
    CQelString getJointName(int index) const;
    // The current joint matrices (model space of the instance), one per joint.
    const std::vector<CMatrix>& getJointMatrices() const { return m_jointMatrices; }
    // Runs the skeleton's matrices (root joint with its own coordinate system)
    // and copies the global matrices into the joint matrices.
    void updateJointMatrices();
    // Position and rotation of each joint's skinning matrix (the binding's
    // jointSkinMatrix when a binding to this skeleton is given; identity for
    // a joint it refuses), the count the joints (at most the block's
    // capacity, later entries are left as they were).
    void fillBoneBlock(SBoneBlock& block, const CAnimationController* skin = nullptr) const;

    // --- the pose stack
    CAnimationValue* pushPose();
    CAnimationValue* pushClearedPose();
    CAnimationValue* pushSampledPose(int animationIndex, double seconds);
    CAnimationValue* pushBasePose();
    CAnimationValue* pushCurrentPose();
    // Null when the stack holds no (second) pose.
    CAnimationValue* topPose() const;
    CAnimationValue* secondPose() const;
    void popPose();
    // The second pose adds the top (kind 2), then the top is popped.
    void popAdd();
    // Mode 0 blends (kind 1), 1 blends additively (kind 3), others combine
    // nothing; then the top is popped.
    void popCombine(int layerMode);
    void scaleTopPose(float f);
    int getPoseDepth() const { return m_poseDepth; }
    int getPosePoolSize() const { return static_cast<int>(m_posePool.size()); }
    void clearPosePool();
    // Writes the top pose into the joints' current values and pops it:
    // position and scale; the quaternion (normalised from length 0.00001)
    // becomes the rotation when its length exceeds 0.001.
    void applyTopPose();
    // Counts every change of what the pose is built from that the instance
    // learns of: its animation state (play tree, times, variables, local
    // data, controller), skeleton, slots and poses applied. The play tree's
    // traces call notePoseInputChange.
    uint64_t getPoseInputCount() const { return m_poseInputs; }
    void notePoseInputChange() { ++m_poseInputs; }

    // --- animation playback (animation/JointPlayback.cpp)
    // A joint instance playing the controller's animations: one root slot
    // per layer (a single slot without a controller), the controller's
    // variables (all 0) and local-data entries (empty).
    CJointInstance(CGroup* parent, CWorld* world, CTraceController* controller);
    void setTraceController(CTraceController* controller);
    CTraceController* getTraceController() const;
    // Made on first use (one slot, no controller) for an instance built
    // without a controller.
    CAddAnimation* getRootTrace();
    // What the traces made for this instance reach it through.
    CTraceOwner* getTraceOwner() const { return m_traceOwner.get(); }
    // Advances the root by the world time that passed since the last advance.
    void advanceAnimation();
    // Takes the world time as the last advance without advancing.
    void syncAnimationTime();
    // Plays animation id of the controller on the layer: a blend time above
    // 0.01 s cross-fades from the layer's trace (when the layer has one and
    // there is a new trace), else the new trace (or nothing) replaces it.
    void playAnimation(int layer, int animationId, float blendTime);
    using CGroup::playAnimation; // by entry name, as every group
    // Plays an entry of the skeleton's model on the layer without cross-fade
    // (the layer is cleared when no entry has the name). The specification
    // is the entry name, then per command "$" time ":" widget "X" sub id.
    void playSimpleAnimation(int layer, const CQelString& specification, float speed);
    void stopLayer(int layer);
    void stopAllLayers();
    int getLayerCount() const;
    float getLayerBlendTime(int layer) const;
    void setLayerBlendTime(int layer, float seconds);
    int getVariableCount() const { return static_cast<int>(m_variables.size()); }
    // 0 for an index outside the variables.
    float getVariable(int index) const;
    // Stores the value when it differs by at least 0.001 and then raises the
    // change counter; an index outside the variables is ignored.
    void setVariable(int index, float value);
    int getVariableChangeCounter() const { return m_variableChangeCounter; }
    int getLocalDataCount() const { return static_cast<int>(m_localData.size()); }
    // Null for an index outside the array.
    ReferenceQelOB* getLocalData(int index) const;
    void setLocalData(int index, ReferenceQelOB* data);
    // The value part of the root's curve value.
    float getCurveValue(const CQelString& curveName);
    // One animation update: advance, evaluate the root, apply the pose. Held
    // commands are sent first (outside a paint-time rebuild). False when a
    // command handler destroyed the instance (the update stopped there).
    bool updateAnimation();
    // Sends an animation command through the group's message callback; while
    // a paint-time rebuild runs, it is held until the next animation update.
    void sendAnimationCommand(const CQelString& name, int widget, int subId);
    int getHeldCommandCount() const { return static_cast<int>(m_heldCommands.size()); }
    // The simple animation playing on layer 0 (null: none).
    class CSimpleAnimation* findFirstSimpleAnimation();

    // --- the frame
    // Runs the queued children; then, while visible and with a skeleton, one
    // skinning update under the instance's coordinate system (on the scene's
    // and the world's matrix stacks) and the bounds when they were marked.
    void paint() override;
    // One skinning update under the skinning offset (translation, rotation,
    // scale, on the scene's matrix stack): the animation advanced by the
    // world clock and written into the joints, the joint matrices, one joint
    // block per hang-in slot (through the slot group's skin binding), unless
    // leaveInstances the slot instances created or moved, and with
    // paintHangIns the meshes attached to hang-in points shown or hidden and
    // placed at their joints.
    // False when a command handler destroyed the instance.
    bool updateSkinning(bool leaveInstances, bool paintHangIns = false);
    bool updateSkinningNoHangIns() { return updateSkinning(true, false); }
    // The same, but only while the instance is not queued in its parent's
    // update list.
    void updateSkinningIfIdle();
    // The bone block of a slot as the last skinning update left it; null for
    // a slot that has none yet or an index outside them.
    const SBoneBlock* getBoneBlock(int slot) const;
    // The whole joint block of the slot (null as for getBoneBlock).
    MeshModel* getJointBlock(int slot) const;
    // The inverse bind matrix of every joint, as the last skinning update
    // copied them (one per joint, like the joint matrices).
    const std::vector<CMatrix>& getJointInverseMatrices() const { return m_jointInverseMatrices; }
    // The placement of the skeleton inside the instance: translation,
    // rotation (Euler angles, degrees) and scale, applied in this order.
    void setSkinningOffset(const CVector3& translation, const CVector3& rotation, const CVector3& scale);
    const CVector3& getOffsetTranslation() const { return m_offsetTranslation; }
    const CVector3& getOffsetRotation() const { return m_offsetRotation; }
    const CVector3& getOffsetScale() const { return m_offsetScale; }

    // --- the group protocol
    void setVisible(bool visible) override;
    // The group's own instances and every slot instance leave the scene
    // (also when the instance moves to another scene).
    void removeSceneInstances() override;
    void intersectRayLocal(SRayRecord* ray) override;
    // The point and direction on the named joint in the instance's parent
    // space; the inputs unchanged when no joint has the name.
    void getJointPointAndDirection(const CQelString& jointName, const CVector3& point, const CVector3& direction,
                                   CVector3& outPoint, CVector3& outDirection);
    // The same for the first hang-in instance of that name whose hang-in
    // hangs at a joint of the skeleton: through the hang-in's placement, the
    // joint's matrix and the instance's coordinate system.
    void getHangInPoint(const CQelString& name, const CVector3& point, const CVector3& direction,
                        CVector3& outPoint, CVector3& outDirection);
    // The paint listener handed to the scene with every slot instance.
    CJointMeshCallback* getMeshCallback() const { return m_meshCallback.get(); }
    // Rebuilds the skinned meshes: one skinning update that leaves the slot
    // instances and the hang-in meshes alone (counted). Inside a paint frame
    // (scene/PaintFrame.h) a rebuild whose result could not differ from the
    // last one's is not run again: the world clock, the pose inputs
    // (getPoseInputCount), the skeleton's base values and edits and what the
    // slots hold are those of the last rebuild of the same frame, whose pose
    // wrote every joint whole. The animation is still advanced (by nothing,
    // with the commands it reaches held as a rebuild holds them), the joints
    // are given the kept pose again (another instance may pose the same
    // skeleton), and the blocks are marked changed. The shared animation
    // resources the traces play (the layers' weights, masks and modes, the
    // sources of global animations, key points) are not counted: they are not
    // edited between the passes of one frame, and an edit shows from the
    // next frame on.
    void rebuildSkinnedMesh();
    int getSkinRebuildCount() const { return m_skinRebuilds; }
    // The paint-time rebuilds that found the last one's result still good.
    int getSkinRebuildsKept() const { return m_skinRebuildsKept; }

    // --- hang-in slots
    int getHangInSlotCount() const { return static_cast<int>(m_slots.size()); }
    // Null when i is outside the slots.
    CGroup* getHangInSlot(int i) const;
    void ensureHangInSlots(int n);
    void setHangInSlot(int i, CGroup* group);
    void clearHangInSlot(int i);
    void clearHangInSlots();
    void removeSlotInstances(int i);
    void removeAllSlotInstances();
    int getSlotInstanceCount(int i) const;
    void updateHangInSlotInstances(int i, bool skip);
    void releaseHangInMeshes();
    // Clears the slots, releases the hanging objects and stops every layer.
    void resetHangInsAndAnimation();
    int getHangInInstanceCount() const { return static_cast<int>(m_hangIns.size()); }
    CHangInInstance* getHangInInstance(int i) const;
    // Builds one instanced mesh from the description (this instance its
    // parent; it is no child) and hangs it at every hang-in instance of that
    // name, releasing what hung there before. Answers the mesh (held by the
    // hang-in instances; null when no hang-in bears the name).
    CAdvInstancedMesh* attachHangInMesh(const CQelString& name, CAdvancedMeshController* description);

private:
    friend class CHangInInstance; // places description hang-ins on the matrix engine
    friend class CJointMeshCallback; // holds the commands of its rebuild
    struct SHeldCommand {
        CQelString name;
        int widget = 0;
        int subId = 0;
    };
    // False when a handler destroyed the instance.
    bool sendHeldCommands();
    // Set by the destructor on every update that runs on the stack, so that
    // an update whose command handler destroyed the instance stops there.
    struct SGoneFlag {
        explicit SGoneFlag(CJointInstance* instance) : instance(instance), outer(instance->m_goneFlags)
        {
            instance->m_goneFlags = this;
        }
        ~SGoneFlag()
        {
            if (!gone)
                instance->m_goneFlags = outer;
        }
        SGoneFlag(const SGoneFlag&) = delete;
        SGoneFlag& operator=(const SGoneFlag&) = delete;
        CJointInstance* instance;
        SGoneFlag* outer;
        bool gone = false;
    };
    // advanceAnimation, then (false:) the instance went in a command handler.
    bool advanceAnimationChecked();
    // The part of updateAnimation after the advance: evaluate the root and
    // apply the pose (or pop what it pushed).
    void evaluateAndApply();
    // The part of updateSkinning after the animation update.
    void skinAfterAnimation(bool leaveInstances, bool paintHangIns);
    // Writes pose values into the joints' current values (see applyTopPose);
    // true when every joint of the skeleton was written whole (a pose for
    // all of them, each with a rotation), so that nothing of what the joints
    // held before stays.
    bool applyPoseValues(const SAnimationOutput* values, int count);
    // What a slot's group is skinned from: its content group, the skin
    // controller (the content's when the group has none) and the influences
    // per vertex.
    struct SSlotParts {
        CGroup* content = nullptr;
        const CAnimationController* skin = nullptr;
        int32_t influences = 0;
        bool operator==(const SSlotParts&) const = default;
    };
    static SSlotParts slotPartsOf(CGroup* group);
    // What the last paint-time rebuild was made from, and its pose.
    struct SSlotInputs {
        CGroup* group = nullptr;
        SSlotParts parts;
        CJoint* target = nullptr;
        bool useBoneConnections = false;
        std::vector<const CBoneConnection*> connections;
        std::vector<CMatrix> offsets;
    };
    struct SPoseRecord {
        bool valid = false;
        uint64_t frame = 0;
        double clock = 0.0;
        uint64_t inputs = 0;
        uint64_t skeletonEdits = 0;
        std::vector<float> baseValues;
        std::vector<SSlotInputs> slots;
        std::vector<SAnimationOutput> pose;
    };
    // Records what a slot holding that group (null: an empty slot) is
    // skinned from, in place.
    static void recordSlotInputs(SSlotInputs& kept, CGroup* group);
    // Whether the group is the recorded one and skinned from the recorded
    // parts (nothing is made to compare).
    static bool slotInputsHold(const SSlotInputs& kept, CGroup* group);
    // Records the base values of the skeleton's joints and what the slots
    // hold; poseSourcesHold answers whether they are still the recorded ones.
    void recordPoseSources();
    bool poseSourcesHold() const;
    bool poseRecordHolds() const;
    // After a paint-time rebuild in that frame (0: none): what it was made from.
    void recordPose(uint64_t frame);
    struct SSlot {
        CGroup* group = nullptr;
        std::vector<qel_refptr<CRetainedInstance>> instances;
    };
    void removeInstancesOf(SSlot& slot);
    // The slot's joint block, made on first use.
    MeshModel* jointBlockFor(int slot);
    // Shows or hides every attached hang-in mesh by its hang-in's rule and
    // places it at its joint (on the scene's matrix stack).
    void paintHangInMeshes();

    CJoint* m_skeleton = nullptr;
    std::vector<CMatrix> m_jointMatrices;
    std::vector<std::unique_ptr<CAnimationValue>> m_posePool;
    int m_poseDepth = 0;
    // The slot instances are in the group's scene: a move to another scene
    // takes them out of the old one first (removeSceneInstances).
    std::vector<SSlot> m_slots;
    std::vector<qel_refptr<CHangInInstance>> m_hangIns;
    qel_refptr<CJointMeshCallback> m_meshCallback;
    int m_skinRebuilds = 0;
    // One per slot; kept across frames (the shaders read them in place).
    std::vector<qel_refptr<MeshModel>> m_jointBlocks;
    std::vector<CMatrix> m_jointInverseMatrices;
    CVector3 m_offsetTranslation{0.0f, 0.0f, 0.0f};
    CVector3 m_offsetRotation{0.0f, 0.0f, 0.0f};
    CVector3 m_offsetScale{1.0f, 1.0f, 1.0f};

    struct SLayerInfo {
        float blendTime = 0.0f;
    };
    // A CTraceController and a CAddAnimation (counted through their base so
    // that this header needs neither).
    qel_refptr<ReferenceQelOB> m_traceController;
    qel_refptr<ReferenceQelOB> m_rootTrace;
    // Cleared by the destructor; every trace made for this instance holds it.
    qel_refptr<CTraceOwner> m_traceOwner;
    double m_lastAnimationTime = 0.0;
    std::vector<float> m_variables;
    int m_variableChangeCounter = 0;
    std::vector<SLayerInfo> m_layerInfos;
    std::vector<qel_refptr<ReferenceQelOB>> m_localData;
    bool m_holdCommands = false;
    std::vector<SHeldCommand> m_heldCommands;
    SGoneFlag* m_goneFlags = nullptr;
    uint64_t m_poseInputs = 0;
    // Set by applyPoseValues: the last pose written wrote every joint whole.
    bool m_lastPoseWhole = false;
    // While a paint-time rebuild inside a paint frame applies its pose: that
    // pose is kept for the frame's later paintings.
    bool m_keepAppliedPose = false;
    SPoseRecord m_poseRecord;
    int m_skinRebuildsKept = 0;
};
