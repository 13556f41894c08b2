// Building the shared runtime animation objects of a model type from its
// animation descriptions. One build keeps a map from description to object,
// so that a description referred to from several places yields one object.
#include <vector>

#include "animation/AnimationManager.h"
#include "animation/BlendTree.h"
#include "animation/TraceController.h"
#include "core/Log.h"
#include "description/AnimationDescription.h"
#include "description/ClientManagers.h"
#include "scenegraph/HangIn.h"
#include "scenegraph/Joint.h"

namespace {

// The object this build made of the description, when it has the expected
// class (null otherwise).
template <class T>
T* builtObject(const void* description, const CAnimationBuildMap& buildMap)
{
    // Null has three causes: no entry, an entry that holds null, or an object of another class.
    // Callers use isBuilt to tell the first from the others.
    auto it = buildMap.find(description);
    return it == buildMap.end() ? nullptr : dynamic_cast<T*>(it->second);
}

bool isBuilt(const void* description, const CAnimationBuildMap& buildMap)
{
    // An entry holding null counts as built: it marks a description that was settled without an
    // object and must not be tried again.
    return buildMap.find(description) != buildMap.end();
}

} // namespace

CBaseAnimation* findOrBuildAnimation(CBaseAnimationDesc* description, CAnimationBuildMap& buildMap,
                                     BaseMeshManager* meshes)
{
    // Only clips and blend spaces are animations; any other description (a
    // trace or the controller itself) gives none, also when this build has
    // made an object of it.
    if (auto* clip = dynamic_cast<CAnimationDesc*>(description)) {
        // A description already in the map is never built again, even if its object turns out to
        // have another class; the result is then null.
        if (isBuilt(clip, buildMap))
            return builtObject<CGlobalAnimation>(clip, buildMap);
        auto* animation = new CGlobalAnimation();
        // The new object is not entered in the map here. Its own buildFromDescription hands the
        // map to registerDescription before it builds anything else.
        animation->buildFromDescription(clip, buildMap, meshes);
        return animation;
    }
    if (auto* blending = dynamic_cast<CMotionBlendingDesc*>(description)) {
        if (isBuilt(blending, buildMap))
            return builtObject<CBlendTree>(blending, buildMap);
        auto* tree = new CBlendTree();
        // This can recurse: the tree builds its children, and each child calls
        // findOrBuildAnimation for its own animation, which may be another tree.
        tree->buildFromDescription(blending, buildMap, meshes);
        return tree;
    }
    return nullptr;
}

CAnimationMask* findOrBuildAnimationMask(CAnimationMaskDesc* description, CAnimationBuildMap& buildMap,
                                         BaseMeshManager* meshes)
{
    // A null description is normal and means that the animation or trace has no mask.
    if (!description)
        return nullptr;
    if (isBuilt(description, buildMap))
        return builtObject<CAnimationMask>(description, buildMap);
    auto* mask = new CAnimationMask();
    mask->buildFromDescription(description, buildMap, meshes);
    return mask;
}

// ---------------------------------------------------------------------------
void CAnimationMask::buildFromDescription(CAnimationMaskDesc* description, CAnimationBuildMap& buildMap,
                                          BaseMeshManager* /*meshes*/)
{
    if (!description)
        return;
    // emplace keeps an existing entry, so the first object made for a description stays the shared
    // one.
    buildMap.emplace(description, this);
    for (CAnimationJointNameDesc* joint : description->getJointsList()) {
        CAnimationJointName* entry = nullptr;
        if (joint) {
            entry = builtObject<CAnimationJointName>(joint, buildMap);
            // Both tests are needed. A null entry may also mean that the map holds something else
            // for this joint, and a second object could not be stored there.
            if (!entry && !isBuilt(joint, buildMap)) {
                entry = new CAnimationJointName(joint->getBoneName(), joint->getAmount(), joint->getChildren());
                buildMap.emplace(joint, entry);
            }
        }
        // Runs once for each listed joint, with null where the joint is null or yielded no object.
        addEntry(entry);
    }
}

void CAnimationRenameMap::buildFromDescription(CAnimationRenameMapDesc* description, CAnimationBuildMap& buildMap,
                                               BaseMeshManager* /*meshes*/)
{
    if (!description)
        return;
    buildMap.emplace(description, this);
    for (CAnimationRenameEntryDesc* rename : description->getEntriesList()) {
        CAnimationRenameEntry* entry = nullptr;
        if (rename) {
            // Two rename maps that list the same entry description share one entry object within a
            // build.
            entry = builtObject<CAnimationRenameEntry>(rename, buildMap);
            if (!entry && !isBuilt(rename, buildMap)) {
                entry = new CAnimationRenameEntry(rename->getMeshName(), rename->getAnimationName());
                buildMap.emplace(rename, entry);
            }
        }
        addEntry(entry);
    }
}

void CGlobalAnimation::buildFromDescription(CAnimationDesc* description, CAnimationBuildMap& buildMap,
                                            BaseMeshManager* meshes)
{
    if (!description)
        return;
    // Registered before the mask, rename map and curves are built, so the map is handed over while
    // this animation is still incomplete.
    registerDescription(description, description->getName(), buildMap);

    BaseMeshManager::SClip clip;
    if (meshes)
        clip = meshes->findAnimation(description->getSourceSkelet(), description->getSourceTrace());
    // A missing clip does not stop the build. It is logged under its source names, and the
    // commands, mask, curves and timing are still filled in.
    if (!clip.clip) {
        qelLogLine(CQelString(u"The animation '") + description->getSourceSkelet() + CQelString(u":")
                   + description->getSourceTrace() + CQelString(u"' could not be loaded"));
        clip.keeper.release();
    }
    setClipKeeper(clip.keeper.get());
    setEntry(clip.clip);

    // Commands are not shared through the map: each animation gets a system of its own, empty when
    // the list is. The local reference holds it until setCommands has taken it.
    qel_refptr<CAnimationCommandSystem> commands = new CAnimationCommandSystem();
    for (CAnimationCommandDesc* command : description->getCommandsList())
        if (command)
            commands->addCommand(command->getTime(), command->getCommandName(), command->getWidget(),
                                 command->getSubID());
    setCommands(commands.get());

    // Animations and traces that name the same mask description get the same mask object.
    setMask(findOrBuildAnimationMask(description->getMask(), buildMap, meshes));

    CAnimationRenameMapDesc* renameDescription = description->getRenameMap();
    CAnimationRenameMap* renameMap = nullptr;
    if (renameDescription) {
        // The same lookup as for masks, written out here. Without a description, null is set,
        // which also replaces a rename map from before.
        renameMap = builtObject<CAnimationRenameMap>(renameDescription, buildMap);
        if (!renameMap && !isBuilt(renameDescription, buildMap)) {
            renameMap = new CAnimationRenameMap();
            renameMap->buildFromDescription(renameDescription, buildMap, meshes);
        }
    }
    setRenameMap(renameMap);

    // Curves from an earlier build are dropped first, or the new ones would be added behind them.
    m_curves.clear();
    for (CAnimationCurveDesc* curveDescription : description->getCurvesList()) {
        CAnimationCurve* curve = nullptr;
        if (curveDescription) {
            curve = builtObject<CAnimationCurve>(curveDescription, buildMap);
            if (!curve && !isBuilt(curveDescription, buildMap)) {
                curve = new CAnimationCurve();
                buildMap.emplace(curveDescription, curve);
                // Points keep the order of the description, and null points are skipped. A curve
                // shared with another animation is filled only once, by the animation that meets
                // it first.
                std::vector<CAnimationCurve::SPoint> points;
                for (CAnimationPointDesc* point : curveDescription->getPointsList())
                    if (point)
                        points.push_back({point->getTime(), point->getValue()});
                curve->setPoints(points);
            }
        }
        addCurve(curve);
    }

    // Plain copies: a later change to the description does not reach this animation until it is
    // built again.
    m_speed = description->getSpeed();
    m_start = description->getStartTime();
    m_end = description->getEndTime();
    m_loopMode = description->getMode();
}

// ---------------------------------------------------------------------------
void CTrace::buildFromDescription(CTraceDesc* description, CAnimationBuildMap& buildMap, BaseMeshManager* meshes)
{
    if (!description)
        return;
    registerDescription(description, description->getName(), buildMap);
    m_mode = description->getBlending();
    m_weight = description->getWeight();
    // The mask goes through the same map as those of the animations, so a trace and a clip can
    // share one.
    setMask(findOrBuildAnimationMask(description->getMask(), buildMap, meshes));
}

void CBlendTreeChild::buildFromDescription(CMotionBlendingChildDesc* description, CAnimationBuildMap& buildMap,
                                           BaseMeshManager* meshes)
{
    if (!description)
        return;
    // Entered before its animation is built, so this child is already known if the recursion below
    // meets its description again.
    buildMap.emplace(description, this);
    setPosition(description->getPosition().x, description->getPosition().y);
    m_speed = description->getSpeed();
    m_mirror = description->getMirror();
    m_variable = description->getVariable();
    // Builds a nested clip or tree if needed. CBlendTree::buildFromDescription has ruled out
    // beforehand that this leads to a tree still under construction.
    setAnimation(findOrBuildAnimation(description->getAnimation(), buildMap, meshes));
}

void CBlendTree::buildFromDescription(CMotionBlendingDesc* description, CAnimationBuildMap& buildMap,
                                      BaseMeshManager* meshes)
{
    if (!description)
        return;
    registerDescription(description, description->getName(), buildMap);
    // Stays set while the children are built, including the trees nested below them, so that a
    // child further down can recognise this tree as unfinished.
    m_building = true;
    for (CMotionBlendingChildDesc* childDescription : description->getChildrenList()) {
        CBlendTreeChild* child = nullptr;
        if (childDescription) {
            child = builtObject<CBlendTreeChild>(childDescription, buildMap);
            if (!child && !isBuilt(childDescription, buildMap)) {
                // A child that reaches a tree still being built would make
                // that tree hold itself.
                auto* reached = dynamic_cast<CBlendTree*>(
                    [&]() -> ReferenceQelOB* {
                        // A lookup without building is enough: a tree under construction was
                        // registered before its children, so an animation with no entry yet cannot
                        // be one.
                        auto it = buildMap.find(childDescription->getAnimation());
                        return it == buildMap.end() ? nullptr : it->second;
                    }());
                // Say tree A has a child playing tree B, and B has a child playing A. While B is
                // built, A is found with its flag set, so B's child is left out and both trees
                // still complete. A finished tree passes and is shared.
                if (reached && reached->isBuilding()) {
                    qelLogLine(CQelString(u"The blend tree '") + getName()
                               + CQelString(u"' reaches itself through a child; the child is left out"));
                    // The null entry settles this child for the whole build: another tree that
                    // lists the same child description also gets null, with no second attempt or
                    // log line.
                    buildMap.emplace(childDescription, nullptr);
                } else {
                    child = new CBlendTreeChild();
                    child->buildFromDescription(childDescription, buildMap, meshes);
                }
            }
        }
        addChild(child);
    }
    // From here on other trees may take this one as a child; the values below do not matter to
    // that check.
    m_building = false;
    m_maxBlend = description->getMaxBlend();
    m_threshold = description->getBlendThreshold();
    m_mode = description->getMode();
    m_variableX = description->getVariableX();
    m_variableY = description->getVariableY();
}

// ---------------------------------------------------------------------------
void CTraceController::buildFromDescription(CTraceControllerDesc* description, BaseMeshManager* meshes)
{
    if (!description)
        return;
    // One map serves one controller build, so two controllers built from the same descriptions get
    // separate objects. It holds plain pointers and keeps nothing alive itself.
    CAnimationBuildMap buildMap;
    registerDescription(description, description->getName(), buildMap);
    setVariableCount(description->getVariableCount());
    // An entry that is null or no animation still reaches addAnimation, as null.
    for (CBaseAnimationDesc* animation : description->getAnimationsList())
        addAnimation(findOrBuildAnimation(animation, buildMap, meshes));
    for (CTraceDesc* traceDescription : description->getTracesList()) {
        CTrace* trace = nullptr;
        if (traceDescription) {
            // A trace description listed twice gives one trace object that is added as a layer
            // twice.
            trace = builtObject<CTrace>(traceDescription, buildMap);
            if (!trace && !isBuilt(traceDescription, buildMap)) {
                trace = new CTrace();
                trace->buildFromDescription(traceDescription, buildMap, meshes);
            }
        }
        addLayer(trace);
    }
    // Hang-ins are passed on as descriptions; no runtime object is made for them in this build.
    for (CHangInDesc* hangIn : description->getHangInsList())
        addHangInDescription(hangIn);
}

// ---------------------------------------------------------------------------
int CHangInInstance::getJointNumber(CJoint* skeleton)
{
    // With a hang-in present its parent group decides alone and the skeleton is not used: a parent
    // that is no joint gives -1, without falling back to the lookup below.
    if (CHangIn* hangIn = getHangIn()) {
        auto* joint = dynamic_cast<CJoint*>(hangIn->getParentGroup());
        return joint ? joint->getJointIndex() : -1;
    }
    // Without a hang-in the joint is looked up in the given skeleton, and -1 again stands for no
    // joint.
    CJoint* joint = getJoint(skeleton);
    return joint ? joint->getJointIndex() : -1;
}
