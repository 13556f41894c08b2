/*
 * Poses a tree of joints and turns the result into the matrices and bone blocks that skinned
 * meshes are painted with. CJoint walks the tree on the engine's matrix stack,
 * CAnimationController picks the matrix a bone skins with, and CJointInstance drives both from its
 * pose stack and feeds the scene instances in its slots. An update runs animation, then joint
 * matrices, then bone blocks, because each stage reads what the one before left in the joints. The
 * pose lives in the joints themselves, so a skeleton holds only the pose applied last. Rebuilds
 * asked for while painting compare a recorded pose and its inputs first, and walk the joints again
 * only if something differs.
 */
#include "scenegraph/Joint.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "animation/AnimationManager.h"
#include "animation/AnimationTrace.h"
#include "animation/TraceController.h"
#include "core/Log.h"
#include "engine/Engine3D.h"
#include "engine/RetainedScene.h"
#include "engine/SoftEngine.h"
#include "scenegraph/World.h"
#include "math/Box.h"
#include "math/Math3D.h"
#include "math/Matrix.h"
#include "shader/BoneBlock.h"
#include "scenegraph/AdvancedModel.h"
#include "scenegraph/Animated.h"
#include "scenegraph/HangIn.h"
#include "scenegraph/Persistent.h"
#include "scene/PaintFrame.h"

// ---------------------------------------------------------------------------
// CJoint

CJoint::CJoint(CGroup* parent, CWorld* world) : CGroup(parent, world)
{
    setFlags(getFlags() | kFlagJoint);
}

CJoint::~CJoint() = default;

namespace {
// Skeletons may be read on a loading thread.
std::atomic<uint64_t> s_skeletonEdits{0};
} // namespace

// One counter serves all skeletons, so an edit to any of them makes recorded poses everywhere
// count as outdated: at worst a needless rebuild. Relaxed order is enough because only the number
// is compared; it does not announce other data to another thread.
uint64_t CJoint::getSkeletonEditCount() { return s_skeletonEdits.load(std::memory_order_relaxed); }

void CJoint::noteSkeletonEdit() { s_skeletonEdits.fetch_add(1, std::memory_order_relaxed); }

// A non-null slot is what makes a joint a skeleton root in the eyes of findSkeletonRoot.
void CJoint::setSkeletonRootSlot(CGroup* slot)
{
    noteSkeletonEdit();
    m_skeletonRootSlot = slot;
}

void CJoint::setInverseBindMatrix(const CMatrix& m)
{
    noteSkeletonEdit();
    m_inverseBindMatrix = m;
    // Rebuilt at once from the last walk's global matrix, so the skinning matrix fits the new bind
    // matrix without another walk of the tree.
    m_skinningMatrix = CMatrix(m_globalMatrix, m_inverseBindMatrix);
}

// Inverts on the first request after a walk and keeps the result, so joints whose inverse nobody
// asks for cost no inversion. The method is const but writes the cached matrix and its pending
// flag.
const CMatrix& CJoint::getInverseGlobalMatrix() const
{
    if (m_inverseGlobalPending) {
        invertMatrix4(m_globalMatrix.m, m_inverseGlobalMatrix.m);
        m_inverseGlobalPending = false;
    }
    return m_inverseGlobalMatrix;
}

void CJoint::setGlobalMatrix(const CMatrix& m)
{
    // Has to come before the assignment: a pending inverse is computed from m_globalMatrix and
    // would otherwise be taken of m.
    getInverseGlobalMatrix(); // stays the inverse of the last walk's matrix
    m_globalMatrix = m;
    m_skinningMatrix = CMatrix(m_globalMatrix, m_inverseBindMatrix);
}

// Walks the tree from a placement given by the caller instead of the matrix now on the stack. With
// applyOwn false this joint's own matrix is left out, while its children still apply theirs. If
// the stack has no room, the joints keep the matrices of the walk before.
void CJoint::computeJointMatrices(int tag, bool applyOwn, const CVector3& position, const CVector3& rotation,
                                  const CVector3& scale)
{
    C3DEngine* engine = matrixEngine();
    if (!engine->pushMatrix()) {
        qelLogLine("Joint matrices: no matrix stack entry left");
        return;
    }
    engine->loadIdentity();
    engine->translate(position.x, position.y, position.z);
    engine->rotate(rotation.x, rotation.y, rotation.z);
    engine->scale(scale.x, scale.y, scale.z);
    updateJointMatrices(tag, applyOwn);
    engine->popMatrix();
}

// Expects the parent's global matrix on top of the stack. The joint multiplies its own matrix on,
// reads the top back as its global matrix and visits its children before popping, so they start
// from it. For example, a root moved 2 along x with a child moved 3 along x gives the child a
// global x of 5. Without a free stack entry this joint and everything below it keep their old
// matrices.
void CJoint::updateJointMatrices(int tag, bool applyOwn)
{
    C3DEngine* engine = matrixEngine();
    if (!engine->pushMatrix()) {
        qelLogLine("Joint matrices: no matrix stack entry left");
        return;
    }
    if (applyOwn)
        engine->multMatrix(&m_system->getMatrix());
    engine->getMatrix(&m_globalMatrix);
    // The inverse is the engine's inverse of the same matrix, made when asked.
    m_inverseGlobalPending = true;
    m_skinningMatrix = CMatrix(m_globalMatrix, m_inverseBindMatrix);
    // Only direct children that are joints are followed, so a joint below another kind of group is
    // not reached. collectJoints follows the same rule, which keeps the numbered joints and the
    // walked joints the same set.
    for (int i = 0; i < getChildCount(); ++i)
        if (auto* joint = dynamic_cast<CJoint*>(getChild(i)))
            joint->updateJointMatrices(tag, true);
    engine->popMatrix();
}

void CJoint::setAnimationSource(CGroup* group)
{
    // A null group just clears the source: the loop condition tests it, so no message is sent.
    m_animationSource = group;
    // Each entry of the source's animation list is announced with message
    // kind 9 and its code; a joint takes no action on it yet.
    for (int i = 0; group && i < group->getAnimationEntryCount(); ++i)
        if (CAnimationManager* entry = group->getAnimationEntry(i)) {
            SAnimationMessage message;
            message.code = 9;
            message.animationCode = &entry->getAnimationCode();
            handleAnimationMessage(message);
        }
}

// Parents are listed before their children and siblings in child order. A root with children A and
// C, where A has a child B, gives root, A, B, C.
void CJoint::collectJoints(std::vector<CJoint*>& list)
{
    list.push_back(this);
    for (int i = 0; i < getChildCount(); ++i)
        if (auto* joint = dynamic_cast<CJoint*>(getChild(i)))
            joint->collectJoints(list);
}

// Numbers the joints by their place in this joint's list, so the joint it is called on gets 0. The
// list holds plain pointers and does not follow later changes to the tree; it must be built again
// after them. Calling it on a joint further down renumbers that part of the tree for its own list.
void CJoint::buildJointList()
{
    noteSkeletonEdit();
    m_joints.clear();
    collectJoints(m_joints);
    for (size_t i = 0; i < m_joints.size(); ++i)
        m_joints[i]->m_jointIndex = static_cast<int32_t>(i);
}

CJoint* CJoint::getJoint(int index) const
{
    if (index < 0 || index >= getJointCount())
        return nullptr;
    return m_joints[static_cast<size_t>(index)];
}

// Starts with this joint itself and returns the nearest one whose root slot is set. The climb ends
// at the first parent that is not a joint, with nullptr if no slot was found by then.
CJoint* CJoint::findSkeletonRoot()
{
    for (CJoint* j = this; j; j = dynamic_cast<CJoint*>(j->getParentGroup()))
        if (j->m_skeletonRootSlot)
            return j;
    return nullptr;
}

// ---------------------------------------------------------------------------
// CAnimationController: skinning

void CAnimationController::setTarget(CJoint* skeleton)
{
    m_target = skeleton;
    m_targetCode = skeleton ? skeleton->getCode() : SCode();
}

CJoint* CAnimationController::jointAt(int index) const { return m_target ? m_target->getJoint(index) : nullptr; }

// Gives the matrix that bone index skins with: the joint's own skinning matrix, or the global
// matrix times the connection's offset, which then takes the place of the inverse bind matrix.
// Returns false and leaves out untouched if there is no joint at the index.
bool CAnimationController::jointSkinMatrix(int index, CMatrix& out) const
{
    // Looked up first because it also refuses negative indices, which the casts to size_t below
    // would turn into huge ones.
    CJoint* joint = jointAt(index);
    if (!joint)
        return false;
    // A binding with fewer connections than joints skins the rest as a
    // binding without connections does.
    if (!useBoneConnections || index >= static_cast<int>(boneConnections.size()) ||
        !boneConnections[static_cast<size_t>(index)]) {
        out = joint->getSkinningMatrix();
        return true;
    }
    out = CMatrix(joint->getGlobalMatrix(), boneConnections[static_cast<size_t>(index)]->offset);
    return true;
}

// Transforms point, and direction if given, in place. On false both still hold their input values,
// so the caller can leave that influence out.
bool CAnimationController::skinTransform(int index, CVector3& point, CVector3* direction) const
{
    auto apply = [&](const CMatrix& m) {
        point = m.TransformP(point);
        if (direction)
            *direction = m.TransformNormal(*direction);
    };
    // The index is tested for being negative here because no joint lookup has run yet to refuse it
    // before the subscript.
    if (!useBoneConnections || index < 0 || index >= static_cast<int>(boneConnections.size()) ||
        !boneConnections[static_cast<size_t>(index)]) {
        // The common case reads the joint's matrix in place.
        CJoint* joint = jointAt(index);
        if (!joint)
            return false;
        apply(joint->getSkinningMatrix());
        return true;
    }
    // Only bones with a connection of their own need a matrix built for the call.
    CMatrix connected;
    if (!jointSkinMatrix(index, connected))
        return false;
    apply(connected);
    return true;
}

namespace {

// Sums weight x transformed position (and normal) over the influences of
// vertex v; false when the vertex index is outside the list or the weights
// sum to 0 (the outputs are then left as they were).
bool skinWeighted(const CAnimationController& skin, const CSkinVertices& list, int v, CVector3& outPosition,
                  CVector3* outNormal)
{
    const int n = list.influencesPerVertex;
    // Influences lie in one flat list, n for each vertex. Vertex 2 with n = 4 uses entries 8 to
    // 11, so the list must hold at least (2 + 1) x 4 = 12.
    if (v < 0 || static_cast<size_t>(v) >= list.vertices.size() || n < 1 ||
        static_cast<size_t>(v + 1) * static_cast<size_t>(n) > list.influences.size())
        return false;
    const SSkinVertex& vertex = list.vertices[static_cast<size_t>(v)];
    // A single influence moves the vertex fully with its bone. Its weight is not read, so 0.5
    // gives the same result as 1.
    if (n == 1) {
        const SInflInfo& infl = list.influences[static_cast<size_t>(v)];
        CVector3 p = vertex.position;
        CVector3 d = vertex.normal;
        if (!skin.skinTransform(infl.bone, p, outNormal ? &d : nullptr))
            return false;
        outPosition = p;
        if (outNormal)
            *outNormal = d;
        return true;
    }
    CVector3 position(0, 0, 0), normal(0, 0, 0);
    float total = 0.0f;
    for (int k = 0; k < n; ++k) {
        const SInflInfo& infl = list.influences[static_cast<size_t>(v) * static_cast<size_t>(n) + static_cast<size_t>(k)];
        total += infl.weight;
        // Each influence starts again from the unskinned vertex, because skinTransform overwrites
        // its arguments.
        CVector3 p = vertex.position;
        CVector3 d = vertex.normal;
        if (skin.skinTransform(infl.bone, p, outNormal ? &d : nullptr)) {
            position = position + p * infl.weight;
            normal = normal + d * infl.weight;
        }
    }
    // The negated comparison also refuses a NaN total; an infinite one needs the second test.
    if (!(std::fabs(total) > 0.0f) || !std::isfinite(total))
        return false;
    // Dividing by the total lets weights sum to something other than 1: 1 and 3 act as 0.25 and
    // 0.75. The normal is averaged the same way and is not brought back to unit length.
    outPosition = position * (1.0f / total);
    if (outNormal)
        *outNormal = normal * (1.0f / total);
    return true;
}

} // namespace

// The result of skinWeighted is dropped, so for a vertex that can't be skinned the outputs keep
// what the caller put in them. Set them beforehand if that matters.
void CAnimationController::skinVertex(const CSkinVertices& list, int v, CVector3& outPosition,
                                      CVector3& outNormal) const
{
    skinWeighted(*this, list, v, outPosition, &outNormal);
}

void CAnimationController::skinVertexPosition(const CSkinVertices& list, int v, CVector3& outPosition) const
{
    skinWeighted(*this, list, v, outPosition, nullptr);
}

// ---------------------------------------------------------------------------
// CJointMeshCallback

bool CJointMeshCallback::onMeshChanged()
{
    // False tells the caller that nothing was posed, either because no instance is attached or
    // because it is queued.
    if (!m_instance || m_instance->isQueued())
        return false;
    m_instance->rebuildSkinnedMesh();
    return true;
}

void CJointMeshCallback::onInstancePaint(int32_t /*what*/, int32_t /*kind*/)
{
    if (!m_instance)
        return;
    // The former value is put back afterwards instead of false, so a painting nested in another
    // does not end the outer hold.
    const bool held = m_instance->m_holdCommands;
    m_instance->m_holdCommands = true;
    onMeshChanged();
    m_instance->m_holdCommands = held;
}

// ---------------------------------------------------------------------------
// CJointInstance

CJointInstance::CJointInstance(CGroup* parent, CWorld* world)
    : CGroup(parent, world), m_meshCallback(new CJointMeshCallback(this)), m_traceOwner(new CTraceOwner(this))
{
}

CJointInstance::~CJointInstance()
{
    // An update whose command handler destroyed the instance stops, and the
    // traces still held (in the play tree or out of it) no longer reach it.
    for (SGoneFlag* flag = m_goneFlags; flag; flag = flag->outer)
        flag->gone = true;
    m_traceOwner->instance = nullptr;
    // Takes the slots' meshes out of the scene while the slots that hold the references still
    // exist.
    removeAllSlotInstances();
    m_meshCallback->detach();
    m_hangIns.clear();
}

// Replaces everything sized or numbered by joints. The skeleton's joint list must be built
// beforehand, since the count and the joints are read here and not again. Slots are emptied too,
// so they have to be filled after this call. A null skeleton leaves the instance without joints or
// hang-ins.
void CJointInstance::setSkeleton(CJoint* skeleton)
{
    notePoseInputChange();
    m_hangIns.clear();
    m_skeleton = skeleton;
    if (skeleton) {
        m_jointMatrices.assign(static_cast<size_t>(skeleton->getJointCount()), CMatrix());
        m_jointInverseMatrices.assign(static_cast<size_t>(skeleton->getJointCount()), CMatrix());
        for (CJoint* joint : skeleton->getJoints())
            for (int i = 0; i < joint->getChildCount(); ++i)
                if (auto* hangIn = dynamic_cast<CHangIn*>(joint->getChild(i))) {
                    qel_refptr<CHangInInstance> instance = new CHangInInstance(this);
                    instance->setHangIn(hangIn);
                    // The index is the place in m_hangIns. Hang-ins found on joints come first and
                    // the controller's descriptions follow: with 3 on joints and 2 described, the
                    // descriptions get 3 and 4.
                    instance->index = static_cast<int32_t>(m_hangIns.size());
                    m_hangIns.push_back(instance);
                }
        if (auto* controller = getTraceController())
            for (int i = 0; i < controller->getHangInDescriptionCount(); ++i)
                if (auto* description = dynamic_cast<CHangInDesc*>(controller->getHangInDescription(i))) {
                    qel_refptr<CHangInInstance> instance = new CHangInInstance(this);
                    instance->setDescription(description);
                    instance->index = static_cast<int32_t>(m_hangIns.size());
                    m_hangIns.push_back(instance);
                }
    } else {
        m_jointMatrices.clear();
        m_jointInverseMatrices.clear();
    }
    clearHangInSlots();
    releaseHangInMeshes();
    // The joint count may change: the layers stop before the pool empties.
    stopAllLayers();
    // Pooled poses were created for the old joint count, so pushPose has to make new ones.
    clearPosePool();
}

// Keeps the skeleton, the hang-in instances and the pose pool, as none of them depends on what was
// attached or playing.
void CJointInstance::resetHangInsAndAnimation()
{
    clearHangInSlots();
    releaseHangInMeshes();
    stopAllLayers();
}

CQelString CJointInstance::getJointName(int index) const
{
    CJoint* joint = getJoint(index);
    return joint ? joint->getName() : CQelString();
}

// Walks the skeleton from the identity, so the results are relative to this instance and its own
// matrix must be applied separately. The matrices are copied because the joints may be posed by
// another instance later. If no stack entry is free, the copies of the last walk stay.
void CJointInstance::updateJointMatrices()
{
    // The recorded pose no longer counts once the joints are walked again; recordPose sets it
    // valid anew after a complete rebuild.
    m_poseRecord.valid = false;
    if (!m_skeleton)
        return;
    C3DEngine* engine = matrixEngine();
    if (!engine->pushMatrix())
        return;
    engine->loadIdentity();
    m_skeleton->updateJointMatrices(0, true);
    engine->popMatrix();
    // The skeleton's list may have been rebuilt with another length since setSkeleton sized these
    // arrays, so only the part both have is copied.
    const int n = std::min(m_skeleton->getJointCount(), static_cast<int>(m_jointMatrices.size()));
    for (int i = 0; i < n; ++i)
        m_jointMatrices[static_cast<size_t>(i)] = m_skeleton->getJoint(i)->getGlobalMatrix();
    const int m = std::min(m_skeleton->getJointCount(), static_cast<int>(m_jointInverseMatrices.size()));
    for (int i = 0; i < m; ++i)
        m_jointInverseMatrices[static_cast<size_t>(i)] = m_skeleton->getJoint(i)->getInverseBindMatrix();
}

// Writes a position and a rotation quaternion for each bone; the block gets no scale. Joints from
// kMaxBones on are left out.
void CJointInstance::fillBoneBlock(SBoneBlock& block, const CAnimationController* skin) const
{
    const int n = std::min(getJointCount(), static_cast<int>(SBoneBlock::kMaxBones));
    block.boneCount = n;
    for (int i = 0; i < n; ++i) {
        CMatrix m = m_skeleton->getJoint(i)->getSkinningMatrix();
        // The controller is consulted only if it is bound to this very skeleton; otherwise the
        // plain skinning matrix stands. A bone it has no matrix for gets the identity and so
        // leaves its vertices where they are.
        if (skin && skin->getTarget() == m_skeleton && !skin->jointSkinMatrix(i, m))
            m.LoadIdentity();
        block.positions[i] = m.getPosition();
        block.rotations[i] = m.GetRotationAsQuaternion();
    }
}

// --- the frame

void CJointInstance::paint()
{
    // Comes before the visibility test, so it also runs for a hidden instance or one without a
    // skeleton.
    prepareQueued();
    if (!isVisible() || !m_skeleton)
        return;
    bumpPaintCounter();
    {
        // The instance's matrix stays in force to the end of the block, so skinning and the box
        // update both run under it.
        const CPaintMatrixScope matrixScope(getScene(), getWorld(), m_system->getMatrix());
        if (!updateSkinning(false, true))
            return; // a command handler destroyed the instance
        if (m_groupFlags & kGroupBoundsDirty)
            updateBoundingBox();
    }
    // Not reached by a hidden instance, so a box marked dirty meanwhile is still updated at the
    // next visible painting.
    m_groupFlags &= ~kGroupBoundsDirty;
}

namespace {

// The influences per vertex of the group's first vertex list (0 without).
int32_t influencesOf(CGroup* group)
{
    // A joint block carries one influence count, so the first list found speaks for the whole
    // group.
    for (int i = 0; group && i < group->getChildCount(); ++i)
        if (auto* p = dynamic_cast<C3DPersistent*>(group->getChild(i)); p && p->getVertices())
            return p->getVertices()->getPairsPerVertex();
    return 0;
}

} // namespace

// Only stores the values. They reach the scene's matrix stack when the next skinning update opens
// its COffsetScope.
void CJointInstance::setSkinningOffset(const CVector3& translation, const CVector3& rotation, const CVector3& scale)
{
    m_offsetTranslation = translation;
    m_offsetRotation = rotation;
    m_offsetScale = scale;
}

namespace {

// The skinning offset on the scene's matrix stack while a skinning update runs.
class COffsetScope {
public:
    COffsetScope(CRetainedScene* scene, const CVector3& translation, const CVector3& rotation, const CVector3& scale)
        : m_scene(scene)
    {
        if (!m_scene)
            return;
        CMatrix offset;
        offset.Translation(translation);
        offset.EulerRotation(rotation);
        offset.Scal(scale);
        m_scene->pushMatrix();
        m_scene->multMatrix(offset);
    }
    // Popping in the destructor keeps the stack balanced on the early return out of updateSkinning
    // as well.
    ~COffsetScope()
    {
        if (m_scene)
            m_scene->popMatrix();
    }
    // A copy would pop a second time for a single push.
    COffsetScope(const COffsetScope&) = delete;
    COffsetScope& operator=(const COffsetScope&) = delete;

private:
    // Held here so that the pop does not go through the instance, which a command handler may have
    // destroyed by then.
    CRetainedScene* m_scene;
};

} // namespace

// Returns false if a command handler destroyed the instance during the animation update; the
// caller must then touch no member of it. leaveInstances keeps the slots' scene instances as they
// are, and paintHangIns also paints the attached meshes.
bool CJointInstance::updateSkinning(bool leaveInstances, bool paintHangIns)
{
    m_poseRecord.valid = false;
    const COffsetScope offset(getScene(), m_offsetTranslation, m_offsetRotation, m_offsetScale);
    if (!updateAnimation())
        return false;
    skinAfterAnimation(leaveInstances, paintHangIns);
    return true;
}

// A controller on the group itself wins over one on its content group. The influence count is read
// the other way round, from the content group when there is one.
CJointInstance::SSlotParts CJointInstance::slotPartsOf(CGroup* group)
{
    SSlotParts parts;
    parts.content = group->getContentGroup();
    parts.skin = group->findAnimationController();
    if (!parts.skin && parts.content)
        parts.skin = parts.content->findAnimationController();
    parts.influences = influencesOf(parts.content ? parts.content : group);
    return parts;
}

void CJointInstance::skinAfterAnimation(bool leaveInstances, bool paintHangIns)
{
    // Must run before the blocks are filled: fillBoneBlock reads the skinning matrices this walk
    // leaves in the joints.
    updateJointMatrices();
    const int slots = getHangInSlotCount();
    for (int i = 0; i < slots; ++i) {
        CGroup* group = m_slots[static_cast<size_t>(i)].group;
        if (!group)
            continue;
        MeshModel* block = jointBlockFor(i);
        const SSlotParts parts = slotPartsOf(group);
        block->changed = 1;
        block->influences = parts.influences;
        fillBoneBlock(block->bones, parts.skin);
        if (!leaveInstances)
            updateHangInSlotInstances(i, false);
    }
    if (paintHangIns)
        paintHangInMeshes();
}

// Brings the joints and blocks up to date while an instance is being painted. The callback may ask
// several times in one paint frame, and requests after the first can usually be met from the
// recorded pose.
void CJointInstance::rebuildSkinnedMesh()
{
    // The last rebuild's result can only still be good when it was made in
    // this paint frame at this world time: the animation update then steps
    // by nothing.
    const uint64_t frame = scenemanager::CPaintFrame::current();
    const double clock = getWorld() ? getWorld()->getWorldTime() : 0.0;
    const SPoseRecord& last = m_poseRecord;
    // Worked out before commands are sent and the animation advances, as both may change what is
    // compared here. Frame 0 never matches, so outside a paint frame a full rebuild is done. The
    // clocks are compared exactly because any step of time calls for a new pose.
    const bool sameTime = frame != 0 && last.valid && last.frame == frame && clock == last.clock &&
                          m_lastAnimationTime == last.clock;
    if (!sendHeldCommands() || !advanceAnimationChecked())
        return; // a command handler destroyed the instance
    if (sameTime && poseRecordHolds()) {
        ++m_skinRebuildsKept;
        // The joints are left as a rebuild leaves them (another instance may
        // have posed the skeleton meanwhile).
        applyPoseValues(m_poseRecord.pose.data(), static_cast<int>(m_poseRecord.pose.size()));
        // Applying the pose has itself noted an input change. Without taking over the new count,
        // the next request in this frame would find a difference and rebuild.
        m_poseRecord.inputs = m_poseInputs;
        // The blocks still hold the bones of the last rebuild, so marking them is enough and the
        // matrix walk is spared.
        for (int i = 0; i < getHangInSlotCount(); ++i)
            if (m_slots[static_cast<size_t>(i)].group)
                jointBlockFor(i)->changed = 1;
        return;
    }
    ++m_skinRebuilds;
    {
        const COffsetScope offset(getScene(), m_offsetTranslation, m_offsetRotation, m_offsetScale);
        // Only a paint frame's later paintings use the pose applied again.
        m_keepAppliedPose = frame != 0;
        evaluateAndApply();
        m_keepAppliedPose = false;
        // The rebuild runs from inside the painting of the slots' instances, so it leaves them
        // alone and paints no attached meshes.
        skinAfterAnimation(true, false);
    }
    // Has to be last: skinAfterAnimation marks the record invalid when it walks the joints.
    recordPose(frame);
}

void CJointInstance::recordPose(uint64_t frame)
{
    SPoseRecord& record = m_poseRecord;
    // A pose that missed a joint or lacked a usable rotation is not recorded, because applying its
    // values again would not settle the whole skeleton.
    record.valid = frame != 0 && m_lastPoseWhole && m_skeleton;
    if (!record.valid)
        return;
    record.frame = frame;
    record.clock = m_lastAnimationTime;
    record.inputs = m_poseInputs;
    record.skeletonEdits = CJoint::getSkeletonEditCount();
    recordPoseSources();
}

// The two counters are compared first as the cheap test. The sources are then compared by value,
// which also catches edits that raised no counter.
bool CJointInstance::poseRecordHolds() const
{
    return m_poseInputs == m_poseRecord.inputs && CJoint::getSkeletonEditCount() == m_poseRecord.skeletonEdits &&
           poseSourcesHold();
}

namespace {

// The base values a pose starts from: position, rotation, scale and the
// quaternion's w, and the rotation mode they were read in.
constexpr size_t kBaseFloats = 11;

// Fills all 11 places: nine for the three triples, then the quaternion's w at 9 and the rotation
// mode at 10. A joint without a coordinate system gives zeros, so the array can be compared in
// either case.
void baseValuesOf(const CJoint* joint, float out[kBaseFloats])
{
    CCSystem* system = joint ? joint->getCoordinateSystem() : nullptr;
    if (!system) {
        std::fill(out, out + kBaseFloats, 0.0f);
        return;
    }
    const C3DTriple* triples[] = {system->positionTriple(), system->rotationTriple(), system->scaleTriple()};
    size_t k = 0;
    for (const C3DTriple* t : triples) {
        out[k++] = t->x.getBaseValue();
        out[k++] = t->y.getBaseValue();
        out[k++] = t->z.getBaseValue();
    }
    out[k++] = system->quaternionW()->getBaseValue();
    const int32_t mode = system->getRotationModeAtLoad();
    // The mode's bits are stored unconverted in a float's place; they are only compared as bytes
    // and never used as a number.
    std::memcpy(&out[k], &mode, sizeof mode);
}

bool sameBits(const void* a, const void* b, size_t bytes) { return std::memcmp(a, b, bytes) == 0; }

} // namespace

// Notes what decides a slot's bone block. Offsets are copied besides the connection pointers,
// since an offset edited in place leaves its pointer the same. An empty connection gets an entry
// too, so that both lists keep the numbering of the bones.
void CJointInstance::recordSlotInputs(SSlotInputs& kept, CGroup* group)
{
    kept.group = group;
    kept.parts = group ? slotPartsOf(group) : SSlotParts();
    const CAnimationController* skin = kept.parts.skin;
    kept.target = skin ? skin->getTarget() : nullptr;
    kept.useBoneConnections = skin && skin->useBoneConnections;
    kept.connections.clear();
    kept.offsets.clear();
    if (kept.useBoneConnections)
        for (const auto& connection : skin->boneConnections) {
            kept.connections.push_back(connection.get());
            kept.offsets.push_back(connection ? connection->offset : CMatrix());
        }
}

// Reads the same inputs as recordSlotInputs and compares them in the same form. Something newly
// recorded there must be compared here too, or a change to it goes unnoticed.
bool CJointInstance::slotInputsHold(const SSlotInputs& kept, CGroup* group)
{
    if (kept.group != group)
        return false;
    const SSlotParts parts = group ? slotPartsOf(group) : SSlotParts();
    const CAnimationController* skin = parts.skin;
    const bool connected = skin && skin->useBoneConnections;
    if (kept.parts != parts || kept.target != (skin ? skin->getTarget() : nullptr) ||
        kept.useBoneConnections != connected)
        return false;
    const size_t n = connected ? skin->boneConnections.size() : 0;
    if (kept.connections.size() != n || kept.offsets.size() != n)
        return false;
    for (size_t k = 0; k < n; ++k) {
        const CBoneConnection* connection = skin->boneConnections[k].get();
        // An empty connection is given the same default matrix as when it was recorded, so it
        // compares equal.
        const CMatrix offset = connection ? connection->offset : CMatrix();
        if (kept.connections[k] != connection || !sameBits(&kept.offsets[k], &offset, sizeof offset))
            return false;
    }
    return true;
}

void CJointInstance::recordPoseSources()
{
    SPoseRecord& record = m_poseRecord;
    const size_t joints = static_cast<size_t>(getJointCount());
    record.baseValues.resize(joints * kBaseFloats);
    for (size_t i = 0; i < joints; ++i)
        baseValuesOf(getJoint(static_cast<int>(i)), &record.baseValues[i * kBaseFloats]);
    record.slots.resize(m_slots.size());
    for (size_t i = 0; i < m_slots.size(); ++i)
        recordSlotInputs(record.slots[i], m_slots[i].group);
}

bool CJointInstance::poseSourcesHold() const
{
    const SPoseRecord& record = m_poseRecord;
    const size_t joints = static_cast<size_t>(getJointCount());
    // The sizes are checked first, so a changed number of joints or slots fails here and the loops
    // below stay inside the recorded arrays.
    if (record.baseValues.size() != joints * kBaseFloats || record.slots.size() != m_slots.size())
        return false;
    for (size_t i = 0; i < joints; ++i) {
        float values[kBaseFloats];
        baseValuesOf(getJoint(static_cast<int>(i)), values);
        if (!sameBits(&record.baseValues[i * kBaseFloats], values, sizeof values))
            return false;
    }
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (!slotInputsHold(record.slots[i], m_slots[i].group))
            return false;
    return true;
}

void CJointInstance::updateSkinningIfIdle()
{
    if (!isQueued())
        updateSkinningNoHangIns();
}

const SBoneBlock* CJointInstance::getBoneBlock(int slot) const
{
    const MeshModel* block = getJointBlock(slot);
    return block ? &block->bones : nullptr;
}

// Makes the block on first use and returns the same one from then on, because scene instances were
// given it as their paint data. A later slot may be asked for first; the entries before it stay
// null. The slot must not be negative.
MeshModel* CJointInstance::jointBlockFor(int slot)
{
    if (slot >= static_cast<int>(m_jointBlocks.size()))
        m_jointBlocks.resize(static_cast<size_t>(slot) + 1);
    qel_refptr<MeshModel>& block = m_jointBlocks[static_cast<size_t>(slot)];
    if (!block)
        block = new MeshModel();
    return block.get();
}

// Unlike jointBlockFor, creates nothing: a slot that has not been skinned or given instances yet
// yields nullptr.
MeshModel* CJointInstance::getJointBlock(int slot) const
{
    if (slot < 0 || slot >= static_cast<int>(m_jointBlocks.size()))
        return nullptr;
    return m_jointBlocks[static_cast<size_t>(slot)].get();
}

void CJointInstance::paintHangInMeshes()
{
    // Without a root trace no animation counts as playing, and the hang-ins decide their
    // visibility with a null entry.
    CSimpleAnimation* playing = m_rootTrace ? findFirstSimpleAnimation() : nullptr;
    CAnimationManager* current = playing ? playing->getEntry() : nullptr;
    for (auto& hangIn : m_hangIns) {
        CAdvInstancedMesh* mesh = hangIn ? hangIn->getAttachedMesh() : nullptr;
        CAdvInstancedModel* model = mesh ? mesh->getRootModel() : nullptr;
        if (!model)
            continue;
        const bool visible = hangIn->isVisible(current);
        // Written only on a change, and before the joint is checked, so a mesh whose joint can't
        // be found still gets its visibility.
        if (model->getWantedVisible() != visible)
            model->setPropertyb(0, visible);
        CJoint* joint = hangIn->getJoint(m_skeleton);
        const int index = joint ? joint->getJointIndex() : -1;
        // Joint numbers are checked against the joint matrices.
        if (index < 0 || index >= static_cast<int>(m_jointMatrices.size()) || getJoint(index) != joint)
            continue;
        if (getScene()) {
            getScene()->pushMatrix();
            // The joint's matrix goes on first and the hang-in's after it, which places the mesh
            // relative to the joint.
            getScene()->multMatrix(m_jointMatrices[static_cast<size_t>(index)]);
            getScene()->multMatrix(hangIn->computeMatrix());
        }
        mesh->updateModels();
        if (getScene())
            getScene()->popMatrix();
    }
}

// Hang-ins of the same name share one mesh, created at the first match. If no name matches,
// nothing is created and nullptr comes back. The returned pointer carries no reference of its own.
CAdvInstancedMesh* CJointInstance::attachHangInMesh(const CQelString& name, CAdvancedMeshController* description)
{
    qel_refptr<CAdvInstancedMesh> mesh;
    for (auto& hangIn : m_hangIns) {
        if (!hangIn || !(hangIn->getName() == name))
            continue;
        if (!mesh)
            mesh = new CAdvInstancedMesh(this, getWorld(), description);
        hangIn->hanging = mesh.get();
    }
    return mesh.get();
}

// --- the pose stack

CAnimationValue* CJointInstance::pushPose()
{
    // The pool grows to the greatest depth reached and is then reused: going to depth 2, back to 0
    // and to 2 again creates two poses in all. A reused pose still holds its old values, so
    // whoever pushes must fill it. Pointers to poses stay good while the pool grows, since it
    // holds them by unique_ptr.
    ++m_poseDepth;
    while (static_cast<int>(m_posePool.size()) < m_poseDepth)
        m_posePool.push_back(std::make_unique<CAnimationValue>(this, getJointCount()));
    return m_posePool[static_cast<size_t>(m_poseDepth - 1)].get();
}

CAnimationValue* CJointInstance::pushClearedPose()
{
    CAnimationValue* pose = pushPose();
    pose->clearForAccumulation();
    return pose;
}

CAnimationValue* CJointInstance::pushSampledPose(int animationIndex, double seconds)
{
    CAnimationValue* pose = pushPose();
    pose->sample(animationIndex, seconds);
    return pose;
}

CAnimationValue* CJointInstance::pushBasePose()
{
    CAnimationValue* pose = pushPose();
    pose->fillBaseValues();
    return pose;
}

CAnimationValue* CJointInstance::pushCurrentPose()
{
    CAnimationValue* pose = pushPose();
    pose->fillCurrentValues();
    return pose;
}

CAnimationValue* CJointInstance::topPose() const
{
    return m_poseDepth >= 1 ? m_posePool[static_cast<size_t>(m_poseDepth - 1)].get() : nullptr;
}

CAnimationValue* CJointInstance::secondPose() const
{
    return m_poseDepth >= 2 ? m_posePool[static_cast<size_t>(m_poseDepth - 2)].get() : nullptr;
}

// Only the depth changes. The popped pose keeps its values until a later push hands it out again.
void CJointInstance::popPose()
{
    if (m_poseDepth > 0)
        --m_poseDepth;
    else
        qelLogLine("Joint instance: pop on an empty pose stack");
}

// Adds the top pose into the one below and drops it. With a single pose on the stack nothing is
// added, and that pose is dropped all the same.
void CJointInstance::popAdd()
{
    if (CAnimationValue* second = secondPose())
        second->combine(*topPose(), CAnimationValue::kAdd);
    popPose();
}

// The top pose is popped whatever the mode, so the depth falls by one. A mode other than 0 or 1
// discards it without effect.
void CJointInstance::popCombine(int layerMode)
{
    if (CAnimationValue* second = secondPose()) {
        if (layerMode == 0)
            second->combine(*topPose(), CAnimationValue::kBlend);
        else if (layerMode == 1)
            second->combine(*topPose(), CAnimationValue::kAdditiveBlend);
    }
    popPose();
}

void CJointInstance::scaleTopPose(float f)
{
    if (CAnimationValue* top = topPose())
        top->scale(f);
}

// Ends the life of all poses handed out by the push methods, whatever the depth, so no layer may
// still be working with one.
void CJointInstance::clearPosePool()
{
    m_posePool.clear();
    m_poseDepth = 0;
}

void CJointInstance::applyTopPose()
{
    CAnimationValue* top = topPose();
    if (!top)
        return;
    const int n = std::min(top->getJointCount(), getJointCount());
    // With no joints there is no value 0 to point at, so null goes on together with a count of 0.
    const SAnimationOutput* values = n > 0 ? &top->value(0) : nullptr;
    // Copied because the pool may reuse the pose as soon as it is popped.
    if (m_keepAppliedPose)
        m_poseRecord.pose.assign(values, values + n);
    m_lastPoseWhole = applyPoseValues(values, n);
    popPose();
}

// Writes the values into the joints' coordinate systems; the matrices follow only at the next
// walk. Returns true if the values covered all joints and each took its rotation. It is used for
// new and recorded poses alike, so values may point into the record itself.
bool CJointInstance::applyPoseValues(const SAnimationOutput* values, int n)
{
    notePoseInputChange();
    bool whole = n == getJointCount();
    for (int i = 0; i < n; ++i) {
        CJoint* joint = getJoint(i);
        CCSystem* system = joint ? joint->getCoordinateSystem() : nullptr;
        if (!system) {
            whole = false;
            continue;
        }
        const SAnimationOutput& o = values[i];
        CVector4 q = o.quaternion();
        const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        // Brings the quaternion to unit length: (0, 0, 3, 4) has length 5 and becomes (0, 0, 0.6,
        // 0.8).
        if (length >= 0.00001f && std::isfinite(length))
            q = CVector4(q.x / length, q.y / length, q.z / length, q.w / length);
        // Stricter than the limit above. At length 0.0005 the quaternion is normalised yet not
        // applied: the joint gets position and scale only, and the pose does not count as whole.
        const bool rotates = length > 0.001f && std::isfinite(length);
        if (!rotates)
            whole = false;
        // A joint that already holds the pose (a rest pose applied frame
        // after frame) keeps its matrix: it would be rebuilt the same.
        if (rotates && system->holdsQuaternionPose(o.position(), q, o.scale()))
            continue;
        system->setRotationMode(CCSystem::kModeEuler);
        system->setPosition(o.position());
        system->setScale(o.scale());
        if (rotates)
            system->setQuaternion(q);
        system->markChanged();
    }
    return whole;
}

// --- the group protocol

void CJointInstance::setVisible(bool visible)
{
    // Hiding takes the slots' meshes out of the scene at once, as they are held there and paint()
    // returns early for a hidden instance. Showing adds none itself; the next painting finds the
    // lists empty and fills them.
    CGroup::setVisible(visible);
    if (!visible)
        removeAllSlotInstances();
}

// Picks against the group's box and not the skinned triangles, and only if box picking is switched
// on. A hit counts if it lies in front of the origin and nearer than the best so far.
void CJointInstance::intersectRayLocal(SRayRecord* ray)
{
    if (ray->skipJointInstances || !isPickable() || !m_skeleton)
        return;
    if (!(m_groupFlags & kGroupBoxPicking))
        return;
    CRay r{ray->origin, ray->direction};
    float t = 1e10f;
    if (rayIntersectsBox(r, m_groupBox, t) && t > 0.0f && t < ray->bestDistance)
        ray->recordHit(t, CVector3(5.0f, 5.0f, 5.0f), -ray->direction, this, getParentGroup());
}

namespace {

// a = own x m x point, b = own x m x (point + direction); out direction b - a,
// normalised from length 0.00001.
void mapPointAndDirection(const CMatrix& own, const CMatrix& m, const CVector3& point, const CVector3& direction,
                          CVector3& outPoint, CVector3& outDirection)
{
    // Mapping two points and subtracting removes the translation from the direction. With a shift
    // of 2 along x, point (1, 0, 0) and direction (0, 1, 0) give a = (3, 0, 0) and b = (3, 1, 0),
    // so the direction stays (0, 1, 0).
    const CVector3 a = own.TransformP(m.TransformP(point));
    const CVector3 b = own.TransformP(m.TransformP(point + direction));
    outPoint = a;
    CVector3 d = b - a;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length >= 0.00001f)
        d = d * (1.0f / length);
    outDirection = d;
}

} // namespace

// Works on the matrices copied at the last skinning update, not on later changes to the joints.
// The first joint with the name wins, and an unnamed joint is passed over even for an empty name.
// If none matches, the inputs are returned as they came, without the instance's matrix.
void CJointInstance::getJointPointAndDirection(const CQelString& jointName, const CVector3& point,
                                               const CVector3& direction, CVector3& outPoint, CVector3& outDirection)
{
    for (int i = 0; i < getJointCount() && i < static_cast<int>(m_jointMatrices.size()); ++i) {
        CJoint* joint = getJoint(i);
        if (joint && !joint->getName().isEmpty() && joint->getName() == jointName) {
            mapPointAndDirection(m_system->getMatrix(), m_jointMatrices[static_cast<size_t>(i)], point, direction,
                                 outPoint, outDirection);
            return;
        }
    }
    outPoint = point;
    outDirection = direction;
}

// Like getJointPointAndDirection, but places the point relative to a hang-in. A match whose joint
// can't be used is passed over, so a later hang-in of the same name may still answer.
void CJointInstance::getHangInPoint(const CQelString& name, const CVector3& point, const CVector3& direction,
                                    CVector3& outPoint, CVector3& outDirection)
{
    for (auto& hangIn : m_hangIns) {
        if (!hangIn || !(hangIn->getName() == name))
            continue;
        CJoint* joint = hangIn->getJoint(m_skeleton);
        const int index = joint ? joint->getJointIndex() : -1;
        if (index < 0 || index >= static_cast<int>(m_jointMatrices.size()) || getJoint(index) != joint)
            continue;
        const CMatrix m(m_jointMatrices[static_cast<size_t>(index)], hangIn->computeMatrix());
        mapPointAndDirection(m_system->getMatrix(), m, point, direction, outPoint, outDirection);
        return;
    }
    outPoint = point;
    outDirection = direction;
}

// --- hang-in slots

CGroup* CJointInstance::getHangInSlot(int i) const
{
    if (i < 0 || i >= getHangInSlotCount())
        return nullptr;
    return m_slots[static_cast<size_t>(i)].group;
}

// Only grows the list. Growing may move the slots, so references to them must be taken afterwards.
void CJointInstance::ensureHangInSlots(int n)
{
    if (n > static_cast<int>(m_slots.size()))
        m_slots.resize(static_cast<size_t>(n));
}

// The list is cleared even without a scene. An empty list is what makes updateHangInSlotInstances
// add the meshes anew.
void CJointInstance::removeInstancesOf(SSlot& slot)
{
    if (CRetainedScene* scene = getScene())
        for (auto& instance : slot.instances)
            if (instance)
                scene->removeInstance(instance.get());
    slot.instances.clear();
}

// Slots before a new index are created empty: setting slot 3 first makes 0 to 2 as well. Setting
// the same group again keeps its scene instances. A new group's meshes appear with the next
// skinning update that handles instances.
void CJointInstance::setHangInSlot(int i, CGroup* group)
{
    if (i < 0 || i > kMaxReferenceIndex) {
        qelLogLine("Joint instance: hang-in slot index out of range");
        return;
    }
    ensureHangInSlots(i + 1);
    SSlot& slot = m_slots[static_cast<size_t>(i)];
    if (slot.group == group)
        return;
    notePoseInputChange();
    removeInstancesOf(slot);
    slot.group = group;
}

// The slot itself stays in the list, so the numbers of the others do not shift.
void CJointInstance::clearHangInSlot(int i)
{
    if (i < 0 || i >= getHangInSlotCount())
        return;
    SSlot& slot = m_slots[static_cast<size_t>(i)];
    removeInstancesOf(slot);
    slot.group = nullptr;
}

void CJointInstance::clearHangInSlots()
{
    for (SSlot& slot : m_slots) {
        removeInstancesOf(slot);
        slot.group = nullptr;
    }
}

// The group stays in the slot, so a later update can add its meshes again.
void CJointInstance::removeSlotInstances(int i)
{
    if (i >= 0 && i < getHangInSlotCount())
        removeInstancesOf(m_slots[static_cast<size_t>(i)]);
}

void CJointInstance::removeAllSlotInstances()
{
    for (SSlot& slot : m_slots)
        removeInstancesOf(slot);
}

void CJointInstance::removeSceneInstances()
{
    CGroup::removeSceneInstances();
    removeAllSlotInstances();
}

int CJointInstance::getSlotInstanceCount(int i) const
{
    if (i < 0 || i >= getHangInSlotCount())
        return 0;
    return static_cast<int>(m_slots[static_cast<size_t>(i)].instances.size());
}

// The first call for a slot adds an instance for each mesh of its content group; later calls only
// refresh their transforms. Meshes that join the group afterwards are therefore not picked up
// until the slot's instances are removed.
void CJointInstance::updateHangInSlotInstances(int i, bool skip)
{
    if (skip || i < 0 || i >= getHangInSlotCount() || !getScene())
        return;
    SSlot& slot = m_slots[static_cast<size_t>(i)];
    if (slot.instances.empty()) {
        CGroup* group = slot.group ? slot.group->getContentGroup() : nullptr;
        if (!group)
            return;
        // The slot's joint block is the instances' paint data: the skinned
        // shaders pose the mesh with the bones the skinning update left there.
        // The mesh callback listens to their painting and poses the block
        // again first.
        MeshModel* block = jointBlockFor(i);
        for (const auto& mesh : group->getMeshes())
            if (CRetainedInstance* instance =
                    getScene()->addInstance(mesh.get(), m_instanceSettings, m_meshCallback.get(), block))
                slot.instances.emplace_back(instance);
        return;
    }
    for (auto& instance : slot.instances)
        getScene()->updateInstanceTransform(instance.get());
}

// Drops only the attached meshes. The hang-in instances stay, ready for attachHangInMesh to fill
// again.
void CJointInstance::releaseHangInMeshes()
{
    for (auto& hangIn : m_hangIns)
        if (hangIn)
            hangIn->hanging = nullptr;
}

CHangInInstance* CJointInstance::getHangInInstance(int i) const
{
    if (i < 0 || i >= getHangInInstanceCount())
        return nullptr;
    return m_hangIns[static_cast<size_t>(i)].get();
}
