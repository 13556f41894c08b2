/*
 * Publishes the fields of the animation modules as named properties and copies the modules into
 * description records. Both paths work on the same members but do not call each other. For a clip,
 * the collector receives the record first and supplies the mask and rename map records, then the
 * command and curve children are turned into records of their own. The curve source runs the other
 * way and reads a live value from the entity's world object.
 */
#include "animation/AnimationModuls.h"

#include "animation/AnimationTrace.h"
#include "animation/MainAnimationCollectData.h"
#include "description/AnimationDescription.h"
#include "entity/Entity.h"
#include "io/ValueText.h"
#include "server/NetInterfaces.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"
#include "store/Descriptions.h"

namespace QelGame {

namespace {

// The accessor is given the member's address, so it works on the module's own field and not on a
// copy. The text is the default value and has to agree with the member's initialiser in the
// header, as 1.0 does for the speed and -1 for the end time.
template <class T>
void property(CEntityModulDescOperator* op, const char16_t* key, T* member, const CQelString& text)
{
    op->addProperty(key, new CUniversalVarAccessTemplate<T>(member), text);
}

// The entry class must have a classNumber, which tells the operator the type of record the list
// holds.
template <class T>
void list(CEntityModulDescOperator* op, const char16_t* key, CReferenceList<T>* member)
{
    op->addListProperty(key, new CUniversalListReferenceAccess<T>(member), SCode(T::classNumber), {},
                        op->getEntity());
}

// Pairs each mode number with its name. A mode added to the enum needs an entry here as well, or
// the Mode property has no name for it. Every call makes new objects.
std::vector<EntityModulEnumValueDesc*> modeValues()
{
    return {new EntityModulEnumValueDesc(amOnce, u"amOnce"), new EntityModulEnumValueDesc(amLoop, u"amLoop"),
            new EntityModulEnumValueDesc(amPingPong, u"amPingPong"),
            new EntityModulEnumValueDesc(amPingPongOnce, u"amPingPongOnce"),
            new EntityModulEnumValueDesc(amClampForever, u"amClampForever")};
}

} // namespace

void BaseAnimationModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
}

// ------------------------------------------------------------ records

void AnimationJointEntry::describeProperties(CEntityModulDescOperator* op, int flags)
{
    ReferenceADR::describeProperties(op, flags);
    op->setParent(u"ReferenceADR");
    property(op, u"BoneName", &m_boneName, CQelString());
    property(op, u"Amount", &m_amount, floatToString(0));
    property(op, u"Children", &m_children, boolToString(false));
}

void AnimationRenameEntry::describeProperties(CEntityModulDescOperator* op, int flags)
{
    ReferenceADR::describeProperties(op, flags);
    op->setParent(u"ReferenceADR");
    property(op, u"MeshName", &m_meshName, CQelString());
    property(op, u"AnimationName", &m_animationName, CQelString());
}

void AnimationPoint::describeProperties(CEntityModulDescOperator* op, int flags)
{
    ReferenceADR::describeProperties(op, flags);
    op->setParent(u"ReferenceADR");
    property(op, u"Time", &m_time, doubleToString(0));
    property(op, u"Value", &m_value, doubleToString(0));
}

// ------------------------------------------------------------ list modules

void AnimationMaskModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    list(op, u"Bone", &m_bones);
}

// The local reference ends with the function, so the entry lives on through the one the list
// holds. The answered pointer is borrowed and stays good only while the entry is in the list or
// someone else holds it.
AnimationJointEntry* AnimationMaskModul::addBone(const CQelString& boneName, float amount, bool children)
{
    qel_refptr<AnimationJointEntry> entry(new AnimationJointEntry());
    entry->setBoneName(boneName);
    entry->setAmount(amount);
    entry->setChildren(children);
    addBone(entry.get());
    return entry.get();
}

// Answers a bare pointer to a new record on each call, without caching, so a caller that wants
// clips to share one mask has to keep the result.
CAnimationMaskDesc* AnimationMaskModul::createMaskDesc()
{
    auto* mask = new CAnimationMaskDesc();
    for (int i = 0; i < m_bones.getCount(); ++i) {
        AnimationJointEntry* bone = m_bones.get(i);
        // Empty slots are left out, so the record can have fewer joints than the list has entries,
        // and a joint's index need not match its entry's.
        if (!bone)
            continue;
        qel_refptr<CAnimationJointNameDesc> joint(new CAnimationJointNameDesc());
        joint->setAmount(bone->getAmount());
        joint->setBoneName(bone->getBoneName());
        joint->setChildren(bone->getChildren());
        mask->addJoints(joint.get());
    }
    return mask;
}

void AnimationRenameMapModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    list(op, u"Rename", &m_renames);
}

// Appends without looking for an earlier entry of the same mesh name, so duplicates stay side by
// side. The entry is kept alive by the list, as in addBone.
AnimationRenameEntry* AnimationRenameMapModul::addRename(const CQelString& meshName, const CQelString& animationName)
{
    qel_refptr<AnimationRenameEntry> entry(new AnimationRenameEntry());
    entry->setMeshName(meshName);
    entry->setAnimationName(animationName);
    addRename(entry.get());
    return entry.get();
}

// Copies both names unchanged and keeps duplicates in list order; empty slots are dropped as in
// createMaskDesc.
CAnimationRenameMapDesc* AnimationRenameMapModul::createRenameMapDesc()
{
    auto* map = new CAnimationRenameMapDesc();
    for (int i = 0; i < m_renames.getCount(); ++i) {
        AnimationRenameEntry* rename = m_renames.get(i);
        if (!rename)
            continue;
        qel_refptr<CAnimationRenameEntryDesc> entry(new CAnimationRenameEntryDesc());
        entry->setMeshName(rename->getMeshName());
        entry->setAnimationName(rename->getAnimationName());
        map->addEntries(entry.get());
    }
    return map;
}

void AnimationCurveModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    // The key is the name given to the list macro, from which getCurvePoint and getCurvePointCount
    // come, not the name of the member.
    list(op, u"CurvePoint", &m_points);
}

void AnimationCommandModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    property(op, u"Time", &m_time, doubleToString(0));
    property(op, u"CommandName", &m_commandName, CQelString());
    property(op, u"Widget", &m_widget, intToString(0));
    property(op, u"SubID", &m_subId, intToString(0));
}

// ------------------------------------------------------------ AnimationModul

void AnimationModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    BaseAnimationModul::describeProperties(op, flags);
    // The base call has just named EntityModulContainer as the parent, so this has to follow it
    // for the direct base to be the one that remains.
    op->setParent(u"BaseAnimationModul");
    op->addAllowedChildType(SCode(AnimationCommandModul::classNumber));
    property(op, u"SourceSkelet", &m_sourceSkelet, CQelString());
    property(op, u"SourceTrace", &m_sourceTrace, CQelString());
    // Passes the address of the pointer, so the property can change which mask module the clip
    // refers to. The clip does not own that module.
    op->addPointerProperty(u"Mask", new CUniversalPointerSourceAccessTemplate<AnimationMaskModul>(&m_mask),
                           u"AnimationMaskModul");
    op->addPointerProperty(u"RenameMap",
                           new CUniversalPointerSourceAccessTemplate<AnimationRenameMapModul>(&m_renameMap),
                           u"AnimationRenameMapModul");
    property(op, u"Speed", &m_speed, floatToString(1.0f));
    property(op, u"StartTime", &m_startTime, doubleToString(0));
    property(op, u"EndTime", &m_endTime, doubleToString(-1));
    // The mode is held as a plain int, so the default text is the number, 0 for amOnce, and not
    // the name.
    op->addEnumProperty(u"Mode", new CUniversalVarAccessTemplate<int>(&m_mode), intToString(amOnce), modeValues());
}

namespace {

// The new record comes back as a bare pointer; createDescription puts it into a reference holder
// at once, before handing it on. The same goes for curveDesc.
CAnimationCommandDesc* commandDesc(AnimationCommandModul* command)
{
    auto* desc = new CAnimationCommandDesc();
    desc->setCommandName(command->getCommandName());
    desc->setTime(command->getTime());
    desc->setWidget(command->getWidget());
    desc->setSubID(command->getSubID());
    return desc;
}

CAnimationCurveDesc* curveDesc(AnimationCurveModul* curve)
{
    auto* desc = new CAnimationCurveDesc();
    for (int i = 0; i < curve->getCurvePointCount(); ++i) {
        AnimationPoint* point = curve->getCurvePoint(i);
        if (!point)
            continue;
        qel_refptr<CAnimationPointDesc> pointDesc(new CAnimationPointDesc());
        pointDesc->setTime(point->getTime());
        // The module keeps the value as a double but the record gets a float, so digits beyond
        // float precision are lost: 16777217 becomes 16777216. The time is passed without this
        // cast.
        pointDesc->setValue(static_cast<float>(point->getValue()));
        desc->addPoints(pointDesc.get());
    }
    return desc;
}

} // namespace

void AnimationModul::createDescription(MainAnimationCollectData* collect)
{
    if (!collect)
        return;
    qel_refptr<CAnimationDesc> desc(new CAnimationDesc());
    // The record is handed over still empty and filled afterwards through the same pointer, so the
    // collector must keep this object and not read its settings during the call.
    collect->addAnimation(this, desc.get());
    desc->setName(getName());
    desc->setSourceSkelet(m_sourceSkelet);
    desc->setSourceTrace(m_sourceTrace);
    desc->setSpeed(m_speed);
    desc->setMode(m_mode);
    desc->setStartTime(m_startTime);
    desc->setEndTime(m_endTime);
    // The mask is asked of the collector instead of being built with createMaskDesc here, which
    // lets clips naming the same module share one record. The pointer may be null when the clip
    // has no mask, and is passed on as it is; the rename map works likewise.
    desc->setMask(collect->getMaskDesc(m_mask));
    desc->setRenameMap(collect->getRenameMapDesc(m_renameMap));
    // Commands and curves go to separate lists, so only the order within each kind survives:
    // children command A, curve X, command B give commands A, B and curves X. An empty child slot
    // fails both casts and is passed over.
    for (int i = 0; i < getModulCount(); ++i) {
        EntityModul* child = getModul(i);
        if (auto* command = dynamic_cast<AnimationCommandModul*>(child)) {
            qel_refptr<CAnimationCommandDesc> made(commandDesc(command));
            desc->addCommands(made.get());
        } else if (auto* curve = dynamic_cast<AnimationCurveModul*>(child)) {
            qel_refptr<CAnimationCurveDesc> made(curveDesc(curve));
            desc->addCurves(made.get());
        }
    }
}

// ------------------------------------------------------------ AnimationCurveSource

void AnimationCurveSource::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    // The module offers itself as the source, so reading Result ends in getValue below.
    op->addSource(u"Result", new CUniversalIVarSourceAccessTemplate<float>(this));
    property(op, u"CurveName", &m_curveName, CQelString());
}

// Every failed condition answers 0, so a caller cannot tell a missing world object from a curve
// whose value is 0.
float AnimationCurveSource::getValue(Entity* entity)
{
    // The parent is tested only for its kind. The curve is then looked up by name on the entity's
    // world object, not in this particular trace.
    if (!dynamic_cast<AnimationTraceModul*>(getEntityParent()))
        return 0;
    NetEntity* net = entity ? entity->getEntity() : nullptr;
    return net ? net->animation_getCurve(m_curveName) : 0.0f;
}

} // namespace QelGame
