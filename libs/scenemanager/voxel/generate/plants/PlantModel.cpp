/*
 * Builds plant elements with their starting definitions, walks the element tree to notify, freeze
 * or search it, and moves it between memory and plant files. Children may be shared between
 * parents, so the freeze and search walks pass over what they have already seen. Freezing is split
 * in two: freezeAll walks the tree, while the virtual freezeParts marks one element and the
 * definitions it holds. Loading replaces the plant's root element even on failure, so the returned
 * code tells whether there is one to use.
 */
#include "voxel/generate/plants/PlantModel.h"

#include <string>
#include <vector>

#include "core/Log.h"
#include "description/DescriptionCycles.h"
#include "io/ClassCollector.h"
#include "io/ObjectFile.h"
#include "text/TextConvert.h"
#include "voxel/generate/plants/PlantArchive.h"

// Start and Ende are 1 but the scale factors stay 0, so each definition evaluates to 0 until they
// are set; with StartScal and EndeScal both 1 it gives 1.
CALElement::CALElement()
    : m_elementCount(new CValueDefinition(1.0f)),
      m_elementBranches(new CValueDefinition(1.0f)),
      m_elementSize(new CVectorDefinition(CVector3(1.0f, 1.0f, 1.0f))),
      m_elementTranslation(new CVectorDefinition(CVector3(1.0f, 1.0f, 1.0f))),
      m_elementRotation(new CVectorDefinition(CVector3(1.0f, 1.0f, 1.0f))),
      m_elementSubRotation(new CVectorDefinition(CVector3(1.0f, 1.0f, 1.0f))),
      m_elementCSubRotation(new CVectorDefinition(CVector3(1.0f, 1.0f, 1.0f)))
{
}

void CALElement::deleteMe(CQelOB* info)
{
    // A collector gathers each element once: shared children are not walked
    // again (a file can share one sub-tree at every level).
    if (auto* collector = dynamic_cast<CClassCollector*>(info); collector && collector->contains(this))
        return;
    // With an info that is no collector the cast above gives null, and a child shared by two
    // parents gets the notice once from each.
    CQelOB::deleteMe(info);
    for (CALElement* child : m_items)
        if (child)
            child->deleteMe(info);
}

namespace {

template <class T>
void freezeHeld(const qel_refptr<T>& part)
{
    if (part)
        part->freezeAll();
}

} // namespace

void CALElement::freezeParts()
{
    freeze();
    freezeHeld(m_elementCount);
    freezeHeld(m_elementBranches);
    freezeHeld(m_elementSize);
    freezeHeld(m_elementTranslation);
    freezeHeld(m_elementRotation);
    freezeHeld(m_elementSubRotation);
    freezeHeld(m_elementCSubRotation);
}

void CALElement::freezeAll()
{
    std::vector<CALElement*> pending{this};
    while (!pending.empty()) {
        CALElement* element = pending.back();
        pending.pop_back();
        // A shared child can be pushed twice before it is first popped: with root holding B and C,
        // and C holding B, the stack becomes B, B. Skipping is right only because freezeAll also
        // freezes what lies below; an element marked by freeze() alone would keep its children
        // changeable.
        if (element->isFrozen())
            continue;
        element->freezeParts();
        for (CALElement* child : element->m_items)
            if (child && !child->isFrozen())
                pending.push_back(child);
    }
}

// Each override calls its base first; without that call the definitions held by the base class
// would stay changeable.
void CALSegmentedElement::freezeParts()
{
    CALElement::freezeParts();
    freezeHeld(m_subRotation);
    freezeHeld(m_cSubRotation);
    freezeHeld(m_size);
    freezeHeld(m_scale);
}

void CALExtrusion::freezeParts()
{
    CALSegmentedElement::freezeParts();
    freezeHeld(m_translation);
    freezeHeld(m_rotation);
    freezeHeld(m_branches);
    freezeHeld(m_branchMove);
}

void CALRingElement::freezeParts()
{
    CALSegmentedElement::freezeParts();
    freezeHeld(m_radius);
}

void CALPlant::freezeAll()
{
    freeze();
    freezeHeld(m_element);
}

bool CALElement::reaches(const CALElement* candidate) const
{
    // The callback lists one node's children for the search. wouldCycle asks it of the new child:
    // if A holds B, adding A to B is refused because A reaches B.
    return descriptionReaches(this, candidate, [](const CALElement* node, std::vector<const CALElement*>& out) {
        for (CALElement* child : node->m_items)
            if (child)
                out.push_back(child);
    });
}

CALSegmentedElement::CALSegmentedElement()
    : m_subRotation(new CVectorDefinition()),
      m_cSubRotation(new CVectorDefinition()),
      m_size(new CVectorDefinition(CVector3(1.0f, 1.0f, 1.0f))),
      m_scale(new CVectorDefinition(CVector3(1.0f, 1.0f, 1.0f)))
{
}

CALExtrusion::CALExtrusion()
    : m_translation(new CVectorDefinition(CVector3(0.0f, 0.5f, 0.0f))),
      m_rotation(new CVectorDefinition()),
      m_branches(new CValueDefinition(1.0f)),
      m_branchMove(new CValueDefinition())
{
}

CALRingElement::CALRingElement() : m_radius(new CVectorDefinition(CVector3(0.0f, 0.0f, 1.0f))) {}

int CALPlant::loadFromFile(const CQelString& path) { return load(path, false); }

int CALPlant::loadFromContentFile(const CQelString& name) { return load(name, true); }

int CALPlant::load(const CQelString& path, bool content)
{
    // The count is taken before reading, so only links refused during this load make it differ
    // below.
    const int refusedBefore = plantLinksRefused();
    CQelOB* root = nullptr;
    int code = content ? loadObjectFromContentFile(path, nullptr, &root) : loadObjectFromXMLFile(path, nullptr, &root);
    // Keeps a counted root alive until m_element takes its own reference; a root that is not
    // adopted is released on return.
    qel_refptr<ReferenceQelOB> hold;
    if (auto* counted = dynamic_cast<ReferenceQelOB*>(root))
        hold = counted;
    else
        delete root;
    CALElement* element = dynamic_cast<CALElement*>(hold.get());
    const std::string name = toUtf8(path);
    if (code != 0) {
        qelLogLine("Plant model \"" + name + "\" could not be loaded (" + std::to_string(code) + ")");
    } else if (!element) {
        qelLogLine("Plant model \"" + name + "\" holds no plant element as its root object");
        code = OBJFILE_NO_ROOT_OBJECT;
    } else if (plantLinksRefused() != refusedBefore) {
        qelLogLine("Plant model \"" + name + "\" refused: an element would be its own ancestor");
        // Dropped whole, since the tree that was read lacks the refused link.
        element = nullptr;
        code = OBJFILE_NO_ROOT_OBJECT;
    }
    // Runs on failure too, so a failed load leaves no old element behind. Movement is untouched.
    m_element = element;
    return code;
}

int CALPlant::saveToFile(const CQelString& path)
{
    if (!m_element)
        return OBJFILE_NO_ROOT_OBJECT;
    return saveObjectToXMLFile(path, m_element.get());
}
