// The archive keys of the plant model classes, in the order in which they are
// written and read, with the values a missing key reads as (an absent
// reference stays null).
#include <string>

#include "core/Log.h"
#include "description/DescriptionCycles.h"
#include "io/ObjectArchive.h"
#include "io/XNode.h"
#include "text/TextConvert.h"
#include "undo/ReferenceAdapter.h"
#include "voxel/generate/plants/PlantArchive.h"
#include "voxel/generate/plants/PlantModel.h"
#include "voxel/generate/plants/PlantValues.h"

namespace {

// Each thread has its own count, so loads on other threads do not disturb it. It only grows: the
// refusals of one load are the difference between the counts before and after it, so 3 before and
// 5 after means 2 lost links.
thread_local int tRefusedLinks = 0;

// The child list of an element as a file fills it.
class CElementListAdapter : public CRefusingListAdapter<CALElement> {
public:
    using CRefusingListAdapter<CALElement>::CRefusingListAdapter;

protected:
    // Throws nothing, so the read goes on without the child; the count and the log line are the
    // signs that the model is incomplete.
    void refused(CALElement* element) override
    {
        ++tRefusedLinks;
        qelLogLine("Plant model: an element may not hold its own ancestor (" + toUtf8(element->getClassName()) +
                   "); the link is refused");
    }
};

// Gives the archive the address of the member, so the reference is filled in place. T is the
// member's declared class, which types the adapter.
template <class T>
void readReference(qel_refptr<T>& member, CXNode* node, CWriteReadInterface* info, const char16_t* key)
{
    xreadReferenceAdapter(new CReferenceAdapter<T>(&member), node, info, key);
}

template <class T>
void writeReference(qel_refptr<T>& member, CXNode* node, CWriteReadInterface* info, const char16_t* key)
{
    xwriteReferenceAdapter(new CReferenceAdapter<T>(&member), node, info, key);
}

} // namespace

// Answers for the calling thread only, so call it on the thread that ran the read.
int plantLinksRefused() { return tRefusedLinks; }

void CAnimatedSpline::xread(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xread(node, info);
    // The 2D position travels as a three-component vector: (0.5, 2) is written as (0.5, 2, 0), and
    // a z found in a file is dropped.
    const CVector3 p = node->getPropVector(u"Position", CVector3(0.0f, 0.0f, 0.0f));
    m_position = CVector2(p.x, p.y);
    m_lastM = node->getPropFloat(u"LastM", 0.0f);
    m_nextM = node->getPropFloat(u"NextM", 0.0f);
}

void CAnimatedSpline::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xwrite(node, info);
    node->setPropVector(u"Position", CVector3(m_position.x, m_position.y, 0.0f));
    node->setPropFloat(u"LastM", m_lastM);
    node->setPropFloat(u"NextM", m_nextM);
}

void CValueDefinition::xread(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xread(node, info);
    // A missing key gives 0 and not the value the object held before, so reading into a used
    // object leaves none of its old numbers.
    m_start = node->getPropFloat(u"Start", 0.0f);
    m_ende = node->getPropFloat(u"Ende", 0.0f);
    m_startScal = node->getPropFloat(u"StartScal", 0.0f);
    m_endeScal = node->getPropFloat(u"EndeScal", 0.0f);
    m_operation = node->getPropInt(u"Operation", 0);
    // The plain list adapter is enough here: a spline's own read takes only numbers, so it adds no
    // link that could lead back to this definition.
    xreadReferenceList(new CListReferenceAdapter<CAnimatedSpline>(&m_items), node, info, u"Items");
}

void CValueDefinition::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xwrite(node, info);
    node->setPropFloat(u"Start", m_start);
    node->setPropFloat(u"Ende", m_ende);
    node->setPropFloat(u"StartScal", m_startScal);
    node->setPropFloat(u"EndeScal", m_endeScal);
    node->setPropInt(u"Operation", m_operation);
    xwriteReferenceList(new CListReferenceAdapter<CAnimatedSpline>(&m_items), node, info, u"Items");
}

// The axes are read independently, so a file may give only Y and leave X and Z null.
void CVectorDefinition::xread(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xread(node, info);
    readReference(m_x, node, info, u"X");
    readReference(m_y, node, info, u"Y");
    readReference(m_z, node, info, u"Z");
}

void CVectorDefinition::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xwrite(node, info);
    writeReference(m_x, node, info, u"X");
    writeReference(m_y, node, info, u"Y");
    writeReference(m_z, node, info, u"Z");
}

// Reads the keys shared by all elements; the single, extrusion and ring elements call this first
// and then add their own. The definitions from ElementCount on are the factors makeChildParams
// multiplies into the children's parameters; they do not shape this element's own pieces.
void CALElement::xread(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xread(node, info);
    m_sysPosition = node->getPropVector(u"SysPosition", CVector3(0.0f, 0.0f, 0.0f));
    m_sysRotation = node->getPropVector(u"SysRotation", CVector3(0.0f, 0.0f, 0.0f));
    // Scales default to 1 because enterFrame applies SysScal to everything the element and its
    // children paint: a 0 would flatten them and leave the matrix without an inverse for
    // setFromStack.
    m_sysScal = node->getPropVector(u"SysScal", CVector3(1.0f, 1.0f, 1.0f));
    m_primPosition = node->getPropVector(u"PrimPosition", CVector3(0.0f, 0.0f, 0.0f));
    m_primRotation = node->getPropVector(u"PrimRotation", CVector3(0.0f, 0.0f, 0.0f));
    m_primScal = node->getPropVector(u"PrimScal", CVector3(1.0f, 1.0f, 1.0f));
    m_shapeName = node->getPropString(u"ShapeName", CQelString());
    m_resX = node->getPropInt(u"ResX", 1);
    m_resY = node->getPropInt(u"ResY", 1);
    m_bottomRadius = node->getPropFloat(u"BottomRadius", 1.0f);
    m_topRadius = node->getPropFloat(u"TopRadius", 1.0f);
    m_material = node->getPropString(u"Material", CQelString());
    // The adapter also gets this element, to refuse a child that is one of its ancestors.
    // Generation recurses through m_items, so a loop would descend until the work budget or the
    // stack limit ended it.
    xreadReferenceList(new CElementListAdapter(this, &m_items), node, info, u"Items");
    // With -1 an extrusion grows the child on its first segment and on every branch step; a number
    // from 0 names one segment. Rings and single elements do not look at it.
    m_parentPosition = node->getPropInt(u"ParentPosition", -1);
    readReference(m_elementCount, node, info, u"ElementCount");
    readReference(m_elementBranches, node, info, u"ElementBranches");
    readReference(m_elementSize, node, info, u"ElementSize");
    readReference(m_elementTranslation, node, info, u"ElementTranslation");
    readReference(m_elementRotation, node, info, u"ElementRotation");
    readReference(m_elementSubRotation, node, info, u"ElementSubRotation");
    readReference(m_elementCSubRotation, node, info, u"ElementCSubRotation");
}

void CALElement::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xwrite(node, info);
    node->setPropVector(u"SysPosition", m_sysPosition);
    node->setPropVector(u"SysRotation", m_sysRotation);
    node->setPropVector(u"SysScal", m_sysScal);
    node->setPropVector(u"PrimPosition", m_primPosition);
    node->setPropVector(u"PrimRotation", m_primRotation);
    node->setPropVector(u"PrimScal", m_primScal);
    node->setPropString(u"ShapeName", m_shapeName);
    node->setPropInt(u"ResX", m_resX);
    node->setPropInt(u"ResY", m_resY);
    node->setPropFloat(u"BottomRadius", m_bottomRadius);
    node->setPropFloat(u"TopRadius", m_topRadius);
    node->setPropString(u"Material", m_material);
    // Writing adds no links to the list, so the ancestor check of the reading adapter is not
    // needed.
    xwriteReferenceList(new CListReferenceAdapter<CALElement>(&m_items), node, info, u"Items");
    node->setPropInt(u"ParentPosition", m_parentPosition);
    writeReference(m_elementCount, node, info, u"ElementCount");
    writeReference(m_elementBranches, node, info, u"ElementBranches");
    writeReference(m_elementSize, node, info, u"ElementSize");
    writeReference(m_elementTranslation, node, info, u"ElementTranslation");
    writeReference(m_elementRotation, node, info, u"ElementRotation");
    writeReference(m_elementSubRotation, node, info, u"ElementSubRotation");
    writeReference(m_elementCSubRotation, node, info, u"ElementCSubRotation");
}

void CALSingleElement::xread(CXNode* node, CWriteReadInterface* info)
{
    CALElement::xread(node, info);
    // Multiplied by the inherited size to give the piece's scaled size, so the default of 1 takes
    // the parent's factor unchanged.
    m_size = node->getPropVector(u"Size", CVector3(1.0f, 1.0f, 1.0f));
}

void CALSingleElement::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CALElement::xwrite(node, info);
    node->setPropVector(u"Size", m_size);
}

void CALExtrusion::xread(CXNode* node, CWriteReadInterface* info)
{
    CALElement::xread(node, info);
    // The count before scaling: pieceCount multiplies it by the inherited factor, so 10 with a
    // factor of 0.5 gives 5 segments.
    m_itemsCount = node->getPropInt(u"ItemsCount", 10);
    m_stdSize = node->getPropFloat(u"StdSize", 0.25f);
    readReference(m_translation, node, info, u"Translation");
    readReference(m_rotation, node, info, u"Rotation");
    readReference(m_subRotation, node, info, u"SubRotation");
    readReference(m_cSubRotation, node, info, u"CSubRotation");
    readReference(m_size, node, info, u"Size");
    readReference(m_scale, node, info, u"Scale");
    readReference(m_branches, node, info, u"Branches");
    readReference(m_branchMove, node, info, u"BranchMove");
    // Both flags turn children by 180 degrees: Pairs grows them a second time on the same segment,
    // ChangeSides flips them from one segment to the next.
    m_pairs = node->getPropBool(u"Pairs", false);
    m_changeSides = node->getPropBool(u"ChangeSides", false);
}

void CALExtrusion::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CALElement::xwrite(node, info);
    node->setPropInt(u"ItemsCount", m_itemsCount);
    node->setPropFloat(u"StdSize", m_stdSize);
    writeReference(m_translation, node, info, u"Translation");
    writeReference(m_rotation, node, info, u"Rotation");
    writeReference(m_subRotation, node, info, u"SubRotation");
    writeReference(m_cSubRotation, node, info, u"CSubRotation");
    writeReference(m_size, node, info, u"Size");
    writeReference(m_scale, node, info, u"Scale");
    writeReference(m_branches, node, info, u"Branches");
    writeReference(m_branchMove, node, info, u"BranchMove");
    node->setPropBool(u"Pairs", m_pairs);
    node->setPropBool(u"ChangeSides", m_changeSides);
}

void CALRingElement::xread(CXNode* node, CWriteReadInterface* info)
{
    CALElement::xread(node, info);
    m_itemsCount = node->getPropInt(u"ItemsCount", 10);
    readReference(m_subRotation, node, info, u"SubRotation");
    readReference(m_cSubRotation, node, info, u"CSubRotation");
    readReference(m_size, node, info, u"Size");
    // The radius is multiplied by the inherited translation, not by the size, when generate moves
    // a piece outwards.
    readReference(m_radius, node, info, u"Radius");
    m_startAngle = node->getPropVector(u"StartAngle", CVector3(0.0f, 0.0f, 0.0f));
    // The defaults make a full turn about y, so 10 pieces stand 36 degrees apart.
    m_stopAngle = node->getPropVector(u"StopAngle", CVector3(0.0f, 360.0f, 0.0f));
    m_stdSize = node->getPropFloat(u"StdSize", 0.25f);
    readReference(m_scale, node, info, u"Scale");
}

void CALRingElement::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CALElement::xwrite(node, info);
    node->setPropInt(u"ItemsCount", m_itemsCount);
    writeReference(m_subRotation, node, info, u"SubRotation");
    writeReference(m_cSubRotation, node, info, u"CSubRotation");
    writeReference(m_size, node, info, u"Size");
    writeReference(m_radius, node, info, u"Radius");
    node->setPropVector(u"StartAngle", m_startAngle);
    node->setPropVector(u"StopAngle", m_stopAngle);
    node->setPropFloat(u"StdSize", m_stdSize);
    writeReference(m_scale, node, info, u"Scale");
}

void CALPlant::xread(CXNode* node, CWriteReadInterface* info)
{
    // A plant is not an element and reads none of CALElement's keys; it only points to the root of
    // the element tree.
    CQelOB::xread(node, info);
    readReference(m_element, node, info, u"Element");
    // Added to the position by the generate overload that takes position and rotation; the one
    // that takes a finished frame does not apply it.
    m_movement = node->getPropVector(u"Movement", CVector3(0.0f, 0.0f, 0.0f));
}

void CALPlant::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xwrite(node, info);
    writeReference(m_element, node, info, u"Element");
    node->setPropVector(u"Movement", m_movement);
}
