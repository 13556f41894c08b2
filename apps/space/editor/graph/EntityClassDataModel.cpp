/*
 * Turns an entity's tree of modules into a graph of boxes, slot rows and connecting lines, draws
 * it and edits the modules from mouse input. A paint with m_changed set runs rebuild, which fills
 * the description cache, the slot map and the flat module list that drawing, hit testing and
 * moving then read. The same paint records hit elements for what is in sight, and mouseDown,
 * connect and the tool tips look only at those. Layout and routing write sizes, positions and
 * dropped links with no undo document attached, while moves, buttons and new connections run in a
 * user edit scope.
 */
#include "graph/EntityClassDataModel.h"

#include <algorithm>
#include <cmath>

#include "canvas/Canvas.h"
#include "core/Log.h"
#include "font/QelFont.h"
#include "graph/EditScopes.h"
#include "model/GameCanvas.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "store/Instances.h"
#include "store/PropertyValues.h"
#include "text/NumberFormat.h"
#include "view/SubEditor.h"

using namespace QelGame;

namespace QelEditor {

namespace {

const CVector3 kBlack(0, 0, 0);
const CVector3 kWhite(1, 1, 1);
const CVector3 kSelectedPen(1, 0, 0);
const CVector3 kSelectedBrush(1, 0.8f, 0.8f);

// Integer results of the layout truncate toward zero.
float trunc(float v) { return std::trunc(v); }

// All four edges count as inside, so a point on the border shared by two rows is in both;
// elementAt settles it by taking the one recorded last.
bool contains(const CRect& r, const CVector2& p)
{
    return r.m_min.x <= p.x && p.x <= r.m_max.x && r.m_min.y <= p.y && p.y <= r.m_max.y;
}

// Tests for a gap on either axis and negates it, so rectangles that only touch along an edge meet
// as well.
bool meets(const CRect& a, const CRect& b)
{
    return !(b.m_min.x > a.m_max.x || b.m_min.y > a.m_max.y || a.m_min.x > b.m_max.x || a.m_min.y > b.m_max.y);
}

// A null property gives null, as dynamic_cast passes null through; callers therefore hand over the
// result of another cast without testing it first.
EntityModulNormalProperty* asInput(EntityModulProperty* p)
{
    auto* normal = dynamic_cast<EntityModulNormalProperty*>(p);
    return normal && normal->getMode() == pmInput ? normal : nullptr;
}

// A property that shows as a row: events, pointers, identities (methods
// included), inputs and sources.
bool isRowProperty(EntityModulProperty* p)
{
    // A normal property is decided here alone: in a mode other than input or source it gets no
    // row, and itemHeight and paintRow both rely on that answer to agree on heights.
    if (auto* normal = dynamic_cast<EntityModulNormalProperty*>(p))
        return normal->getMode() == pmInput || normal->getMode() == pmSource;
    return dynamic_cast<EntityModulEvent*>(p) || dynamic_cast<EntityModulIDSourceProperty*>(p) ||
           dynamic_cast<EntityModulIDProperty*>(p);
}

// Lines attach at the row's left for events, pointers and inputs, at its
// right for sources and identities.
bool attachesLeft(EntityModulProperty* p)
{
    if (auto* normal = dynamic_cast<EntityModulNormalProperty*>(p))
        return normal->getMode() == pmInput;
    return dynamic_cast<EntityModulEvent*>(p) || dynamic_cast<EntityModulIDSourceProperty*>(p);
}

// The letter shown before an input's name. An input in any mode other than the three named, a
// linked one included, shows "C: ".
const char16_t* modePrefix(int mode)
{
    switch (mode) {
    case ivNone: return u"N: ";
    case ivStatic: return u"S: ";
    case ivInstanced: return u"I: ";
    default: return u"C: ";
    }
}

// The slot's text, made again when the input's mode changed since.
const CQelString& slotLabel(EntityDescriptionSlot* slot)
{
    // Slots that are not inputs use mode -1, so their text is made once and kept for the slot's
    // life. A changed property name shows when a rebuild has made new slots.
    EntityModulNormalProperty* input = asInput(slot->property.get());
    const int mode = input ? static_cast<int>(input->getIValueType()) : -1;
    if (slot->labelMode != mode || slot->label.isEmpty()) {
        CQelString text;
        if (input)
            text.append(modePrefix(mode));
        text.append(slot->property->getName());
        slot->label = text;
        slot->labelMode = mode;
    }
    return slot->label;
}

void setDisconnect(EntityDescriptionSlot* slot, float R)
{
    // The flag is a snapshot taken at layout time; the rectangle is written only for a linked
    // slot, so it must not be read while connected is false. Example: a row from x 0 to 150 and y
    // 20 to 32 with R = 12 gives a square from (140, 22) to (148, 30).
    slot->connected = slot->property && slot->property->hasLink();
    if (slot->connected)
        slot->disconnect = CRect(slot->row.m_max.x - R + 2, slot->row.m_min.y + 2, slot->row.m_max.x - 2,
                                 slot->row.m_max.y - 2);
}

const CQelString& className(EntityClassInstance* item)
{
    // The cached description is tried first, then a lookup; an item whose class has no description
    // still shows the class name it carries itself.
    EntityClassDesc* description = item->getCachedDescription();
    if (!description)
        description = item->getClassDescription();
    return description ? description->getName() : item->getDescName();
}

} // namespace

// Members are built in declaration order and destroyed in reverse, so the undo document is
// attached before the timed step begins and stays attached until the step has ended. Swapping the
// two members would break that.
CUserEditScope::CUserEditScope() : m_document(EntityGeneralStore::getInstance()->getUndoDocument()) {}

// The lowest gap is used, so a freed number comes back: with "Unnamed0" and "Unnamed2" in the set
// the result is "Unnamed1". The fallback after 999 is not looked up in the set and relies on the
// new code being unique.
CQelString makeUniqueName(const std::set<CQelString>& names, const CQelString& base)
{
    for (int i = 0; i < 1000; ++i) {
        CQelString candidate = base;
        candidate.append(fromInt(i));
        if (names.count(candidate) == 0)
            return candidate;
    }
    CQelString candidate = base;
    candidate.append(codeToString(createCode()));
    return candidate;
}

// One limit serves both nestings, modules within modules and lists within list items. Each
// recursive walk here tests it, which also bounds the stack.
int CEntityClassDataModel::maxDepth() { return EntityGeneralStore::maxBuildDepth; }

CEntityClassDataModel::CEntityClassDataModel(GameEntityInstance* entity, CSubEditor* editor)
    : m_editor(editor), m_entity(entity)
{
}

CEntityClassDataModel::~CEntityClassDataModel()
{
    releaseElements();
    clearBuild();
}

// ------------------------------------------------------------ descriptions

EntityDescription* CEntityClassDataModel::getDescription(EntityModulInstance* modul)
{
    // A description is made at the first request and kept until clearBuild, so layout, routing and
    // painting share one box, one set of slots and one set of lines per module. The returned
    // pointer is not counted for the caller and must not be kept across clearBuild.
    auto it = m_cache.find(modul);
    if (it != m_cache.end())
        return it->second.get();
    qel_refptr<EntityDescription> made(new EntityDescription(this, modul));
    m_cache.emplace(modul, made);
    return made.get();
}

EntityDescription* CEntityClassDataModel::getRootDescription()
{
    // The root description belongs to no module; it holds the lines between modules that have no
    // common ancestor.
    if (!m_root)
        m_root = new EntityDescription(this, nullptr);
    return m_root.get();
}

void CEntityClassDataModel::addSlot(EntityDescriptionSlot* slot)
{
    // The property is the key, so a slot without one is ignored. Routing finds both ends of a line
    // through this map: a row that is not registered gets no line.
    if (slot && slot->property)
        m_slots.emplace(slot->property.get(), slot);
}

EntityDescriptionSlot* CEntityClassDataModel::findSlot(EntityModulProperty* property) const
{
    auto it = m_slots.find(property);
    return it == m_slots.end() ? nullptr : it->second.get();
}

void CEntityClassDataModel::clearBuild()
{
    // Hit elements and list labels are not part of this; paint drops them itself before it
    // rebuilds.
    m_flat.clear();
    m_cache.clear();
    m_slots.clear();
    m_root = nullptr;
}

void CEntityClassDataModel::releaseElements() { m_elements.clear(); }

void CEntityClassDataModel::depthExceeded(EntityClassInstance* at)
{
    // paintRow can come here in each paint, so the flag holds the log to one line until the next
    // rebuild resets it.
    if (m_depthLogged)
        return;
    m_depthLogged = true;
    CQelString line(u"Entity class graph: the module tree below ");
    // A list item that is not a module has no module name to give, and the line is then written
    // without one.
    if (auto* modul = dynamic_cast<EntityModulInstance*>(at))
        line.append(modul->getModulName());
    line.append(u" is deeper than ");
    line.append(fromInt(maxDepth()));
    line.append(u" levels; the deeper levels are left out");
    qelLogLine(line);
}

// ------------------------------------------------------------------ rebuild

void CEntityClassDataModel::rebuild()
{
    // Covers the whole rebuild, so correcting a position or dropping a dead link never becomes an
    // undo step. The scopes opened again in layoutModule and routeConnections nest: they save a
    // null document and put null back.
    CLayoutWriteScope layout;
    m_depthLogged = false;
    clearBuild();
    if (m_entity) {
        // The first pass settles the data: layout moves children to their places and routing
        // removes connections whose far end is gone. Routing needs a finished layout of all trees,
        // because a line can end at a slot in another tree.
        for (EntityModulInstance* modul : m_entity->getModuls())
            if (modul)
                layoutTree(modul, false, 0);
        for (EntityModulInstance* modul : m_entity->getModuls())
            if (modul)
                routeTree(modul, 0);
    }
    // The descriptions still hold boxes and link flags from before the first pass moved children
    // and dropped links. They are thrown away and made again, this time with sizes only, so the
    // drawn state follows the corrected data.
    clearBuild();
    if (m_entity) {
        for (EntityModulInstance* modul : m_entity->getModuls())
            if (modul)
                layoutTree(modul, true, 0);
        for (EntityModulInstance* modul : m_entity->getModuls())
            if (modul)
                routeTree(modul, 0);
    }
    // Line ends are spread along the box edges only after all routing, since the spacing depends
    // on the final number of ends at each edge.
    placeLineEnds(getRootDescription());
    if (!m_entity)
        return;
    for (EntityModulInstance* modul : m_entity->getModuls())
        if (modul)
            placeTree(modul, 0);
    for (EntityModulInstance* modul : m_entity->getModuls()) {
        if (!modul)
            continue;
        // Top modules without an entity are given this one; a module that already has one keeps
        // it.
        if (!modul->getEntityInstanceField())
            modul->setEntityInstance(m_entity.get());
        collectFlat(modul, 0);
    }
}

void CEntityClassDataModel::layoutTree(EntityModulInstance* modul, bool sizesOnly, int depth)
{
    // Children come before their parent because layoutModule reads the children's finished boxes
    // to size the parent's.
    if (depth >= maxDepth()) {
        depthExceeded(modul);
        return;
    }
    for (EntityModulInstance* child : modul->getChildren())
        if (child)
            layoutTree(child, sizesOnly, depth + 1);
    layoutModule(modul, sizesOnly);
}

void CEntityClassDataModel::routeTree(EntityModulInstance* modul, int depth)
{
    if (depth >= maxDepth()) {
        depthExceeded(modul);
        return;
    }
    for (EntityModulInstance* child : modul->getChildren())
        if (child)
            routeTree(child, depth + 1);
    routeConnections(modul);
}

void CEntityClassDataModel::placeTree(EntityModulInstance* modul, int depth)
{
    // Returns without a report, as layoutTree has already walked the same tree to the same limit
    // and logged it.
    if (depth >= maxDepth())
        return;
    EntityDescription* description = getDescription(modul);
    placeLineEnds(description);
    for (EntityModulInstance* child : modul->getChildren())
        if (child)
            placeTree(child, depth + 1);
}

void CEntityClassDataModel::collectFlat(EntityModulInstance* modul, int depth)
{
    if (depth >= maxDepth())
        return;
    // Pre-order, a module before its children; the position in this list is the index that
    // getObject gives out.
    m_flat.pushBack(modul);
    for (EntityModulInstance* child : modul->getChildren())
        if (child)
            collectFlat(child, depth + 1);
}

// ------------------------------------------------------------------- layout

float CEntityClassDataModel::itemHeight(EntityClassInstance* item, int depth) const
{
    // Measures without drawing and must follow the same rules as paintListItem and paintRow, or
    // the box would not fit its rows. Example with R = 12: an open item with two row properties
    // and one closed list is 12 + 24 + 12 = 48 high, a closed item 12.
    const float R = m_rowHeight;
    float h = R;
    if (!item->getShowChildren())
        return h;
    for (EntityModulProperty* p : item->getProperties()) {
        if (!p)
            continue;
        if (auto* list = dynamic_cast<EntityModulListProperty*>(p))
            h += depth + 1 < maxDepth() ? listHeight(list, depth + 1) : 0;
        else if (isRowProperty(p))
            h += R;
    }
    return h;
}

float CEntityClassDataModel::listHeight(EntityModulListProperty* list, int depth) const
{
    // The header row always counts; the items count only while the list is open, and null items
    // take no height, as in paintList.
    float h = m_rowHeight;
    if (list->getShowChildren())
        for (EntityClassInstance* item : list->getChildren())
            if (item)
                h += itemHeight(item, depth);
    return h;
}

void CEntityClassDataModel::layoutModule(EntityModulInstance* modul, bool sizesOnly)
{
    if (!modul)
        return;
    CLayoutWriteScope layout;
    EntityDescription* D = getDescription(modul);
    const float R = m_rowHeight;

    // 1. the slot columns
    const float slotHeight = std::max(trunc(R * static_cast<float>(D->leftSlots.getCount())),
                                      trunc(R * static_cast<float>(D->rightSlots.getCount())));
    // 2. the lists
    D->hasLists = false;
    // Starts at zero and is truncated after each list, so with fractional row heights the sum can
    // be slightly less than the exact height.
    float listTotal = 0;
    if (!D->lists.empty()) {
        D->hasLists = true;
        for (EntityModulListProperty* list : D->lists)
            listTotal = trunc(listTotal + listHeight(list, 0));
    }
    // Ten units separate the lists from the children section; without lists there is no gap.
    const float padded = listTotal == 0 ? 0 : listTotal + 10;

    // 3. the children
    const CRect& box = D->box;
    // These come from the box's upper left corner, which this method never changes; only the lower
    // right corner is set in step 4. That is why they can be computed before the size is known.
    const float childrenLeft = box.m_min.x + 20;
    const float childrenTop = box.m_min.y + 20 + padded;
    // The defaults are the narrowest box: 150 for the contents plus 20 at each side. They stand
    // for a module that allows no children and for a free layout that has none yet.
    float inner = 150;
    float boxWidth = 190;
    float contentHeight = 0;
    const int mode = D->classDescription ? D->classDescription->getChildMode() : 0;
    if (D->allowsChildren) {
        float childrenHeight = 0;
        bool freeWithoutChildren = false;
        // Mode 1 stacks the children in a column: the widest child gives the width and the heights
        // add up.
        if (mode == 1) {
            inner = 0;
            for (EntityModulInstance* child : modul->getChildren()) {
                if (!child)
                    continue;
                const CRect& c = getDescription(child)->box;
                inner = std::max(inner, c.getWidth());
                childrenHeight += c.getHeight();
            }
        } else if (mode == 2) {
            inner = 0;
            for (EntityModulInstance* child : modul->getChildren()) {
                if (!child)
                    continue;
                const CRect& c = getDescription(child)->box;
                inner += c.getWidth();
                childrenHeight = std::max(childrenHeight, c.getHeight());
            }
        } else if (mode == 0) {
            // Mode 0 leaves the children where they are, so the box must reach the furthest right
            // and bottom edge among them. The start values lie far below usual coordinates so that
            // the first child replaces them.
            float right = -1000000, bottom = -1000000;
            bool any = false;
            for (EntityModulInstance* child : modul->getChildren()) {
                if (!child)
                    continue;
                any = true;
                const CRect& c = getDescription(child)->box;
                right = std::max(right, c.m_max.x);
                bottom = std::max(bottom, c.m_max.y);
            }
            if (any) {
                // Header and list offsets are taken off here and added again below, so the area
                // ends exactly at the lowest child. Example: box at (0, 0), R = 12, no lists, a
                // child reaching to (300, 150): inner is 280, childrenHeight 150 - 32 = 118,
                // contentHeight 130, and the area ends at 20 + 130 = 150.
                inner = right - childrenLeft;
                childrenHeight = bottom - (R + childrenTop);
            } else {
                freeWithoutChildren = true;
            }
        } else {
            inner = 0;
        }
        if (!freeWithoutChildren) {
            // Contents narrower than 150 are widened to it; otherwise the box gets the 20 unit
            // margin on both sides, so inner 280 gives a box 320 wide.
            if (inner < 150) {
                inner = 150;
                boxWidth = 190;
            } else {
                boxWidth = inner + 40;
            }
        }
        contentHeight = trunc(childrenHeight + R + padded);
    } else {
        contentHeight = padded;
    }

    // 4. the box's size, written to the module and read back
    const float boxHeight = std::max(contentHeight, slotHeight) + 40;
    modul->setSize(CVector2(boxWidth, boxHeight));
    const CVector2 size = modul->getSize();
    D->box.m_max.x = D->box.m_min.x + size.x;
    D->box.m_max.y = D->box.m_min.y + size.y;

    // 5. the rectangles
    const float left = D->box.m_min.x + 20;
    const float top = D->box.m_min.y + 20;
    // The section includes the "Children" header row, the area starts one row below it; both end
    // at the same bottom edge.
    D->childrenSection = CRect(left, childrenTop, left + inner, top + contentHeight);
    D->childrenArea = CRect(left, childrenTop + R, left + inner, top + contentHeight);
    D->listArea = CRect(left, top, left + inner, top + listTotal);
    // The box with both slot columns. Painting uses it to skip modules out of sight, and moving
    // uses its corner as the object's origin.
    D->outer = CRect(D->box.m_min.x - kSlotRowWidth, D->box.m_min.y, D->box.m_max.x + kSlotRowWidth, D->box.m_max.y);

    // 6. the slot rows
    float y = top;
    // Module slots lie outside the box, inputs of a line at the outer edge of the row and half a
    // row down, so a line to such a slot does not have to cross the module's own edge.
    for (EntityDescriptionSlot* slot : D->leftSlots) {
        slot->row = CRect(D->box.m_min.x - kSlotRowWidth, y, D->box.m_min.x, y + R);
        slot->point = CVector2(D->box.m_min.x - kSlotRowWidth, y + R / 2);
        setDisconnect(slot, R);
        y += R;
    }
    y = top;
    for (EntityDescriptionSlot* slot : D->rightSlots) {
        slot->row = CRect(D->box.m_max.x, y, D->box.m_max.x + kSlotRowWidth, y + R);
        slot->point = CVector2(D->box.m_max.x + kSlotRowWidth, y + R / 2);
        setDisconnect(slot, R);
        y += R;
    }

    // 7. the rows of the lists (their slots)
    y = D->listArea.m_min.y;
    for (EntityModulListProperty* list : D->lists)
        y += paintList(nullptr, modul, modul, list, CRect(D->listArea.m_min.x, y, D->listArea.m_max.x,
                                                          D->listArea.m_max.y), 0);

    // 8. the children's places
    if (sizesOnly || !D->allowsChildren)
        return;
    const CRect area = D->childrenArea;
    if (mode == 1) {
        // Each child starts where the one before ends: with the area's top at 32 and heights 40
        // and 60 the children go to 32 and 72. Their cached boxes keep the old place until rebuild
        // makes new descriptions.
        float at = area.m_min.y;
        for (EntityModulInstance* child : modul->getChildren()) {
            if (!child)
                continue;
            child->setPosition(CVector2(area.m_min.x, at));
            at += getDescription(child)->box.getHeight();
        }
    } else if (mode == 2) {
        float at = area.m_min.x;
        for (EntityModulInstance* child : modul->getChildren()) {
            if (!child)
                continue;
            child->setPosition(CVector2(at, area.m_min.y));
            at += getDescription(child)->box.getWidth();
        }
    } else if (mode == 0) {
        for (EntityModulInstance* child : modul->getChildren()) {
            if (!child)
                continue;
            // A free child is only pushed right or down, by just the distance it sticks out: with
            // the area's left edge at 20 and the box at 5 it moves by 15. A child inside the area
            // keeps its place.
            const CRect& c = getDescription(child)->box;
            CVector2 position = child->getPosition();
            if (c.m_min.x < area.m_min.x)
                position.x += area.m_min.x - c.m_min.x;
            if (c.m_min.y < area.m_min.y)
                position.y += area.m_min.y - c.m_min.y;
            child->setPosition(position);
        }
    }
}

// ------------------------------------------------------------------ routing

void CEntityClassDataModel::routeConnections(EntityModulInstance* modul)
{
    if (!modul)
        return;
    CLayoutWriteScope layout;
    EntityDescription* D = getDescription(modul);
    // Only the properties that store a link are routed: events, pointers and inputs. Sources and
    // identities are just the far ends, so each connection is drawn once.
    for (EntityDescriptionSlot* slot : D->rightSlots)
        if (dynamic_cast<EntityModulEvent*>(slot->property.get()))
            routeProperty(slot->property.get(), modul);
    for (EntityDescriptionSlot* slot : D->leftSlots)
        if (dynamic_cast<EntityModulIDSourceProperty*>(slot->property.get()) || asInput(slot->property.get()))
            routeProperty(slot->property.get(), modul);
    for (EntityModulListProperty* list : D->lists)
        routeItemProperties(list, 0);
}

void CEntityClassDataModel::routeItemProperties(EntityModulListProperty* list, int depth)
{
    if (depth >= maxDepth()) {
        depthExceeded(list->getParent());
        return;
    }
    for (EntityClassInstance* item : list->getChildren()) {
        if (!item)
            continue;
        // The item, not the module, is passed as owner; route uses the difference to see that the
        // line starts inside the module's box.
        for (EntityModulProperty* p : item->getProperties()) {
            if (!p)
                continue;
            if (auto* inner = dynamic_cast<EntityModulListProperty*>(p))
                routeItemProperties(inner, depth + 1);
            else
                routeProperty(p, item);
        }
    }
}

void CEntityClassDataModel::routeProperty(EntityModulProperty* property, EntityClassInstance* owner)
{
    if (auto* event = dynamic_cast<EntityModulEvent*>(property)) {
        // The index advances only past an entry that stays, because a deletion moves the next
        // entry into the same place. Only a negative result deletes; 0 means that the connection
        // is kept but not drawn.
        for (int i = 0; i < event->getEntryCount();) {
            EntityModulEventEntry* entry = event->getEntry(i);
            if (!entry || route(event, owner, true, entry->getID(), false) < 0)
                event->deleteEntry(i);
            else
                ++i;
        }
    } else if (auto* pointer = dynamic_cast<EntityModulIDSourceProperty*>(property)) {
        // A null identity means that nothing is pointed at, so there is nothing to route or to
        // clear.
        if (!pointer->getID().isNull() && route(pointer, owner, false, pointer->getID(), true) < 0)
            pointer->setID(SCode());
    } else if (EntityModulNormalProperty* input = asInput(property)) {
        // Only a linked input has a source to follow. When that source cannot be reached, mode and
        // source are reset together, so no input stays linked to nothing.
        if (input->getIValueType() == ivLink && route(input, owner, false, input->getSource(), false) < 0) {
            input->setIValueType(ivNone);
            input->setSource(SCode());
        }
    }
}

int CEntityClassDataModel::route(EntityModulProperty* near, EntityClassInstance* owner, bool outgoing,
                                 const SCode& target, bool idSource)
{
    // The result tells the caller what to do with the link: 1 when lines were made, 0 when an end
    // has no row at present and the link stays undrawn, -1 when the link must be removed.
    EntityModulInstance* nearModul = owner ? owner->getModulInstance() : nullptr;
    EntityDescriptionSlot* nearSlot = findSlot(near);
    // Without a row at the near end (a collapsed list) nothing is drawn and
    // the connection stays.
    if (!nearModul || !nearSlot)
        return 0;
    EntityGeneralStore* store = EntityGeneralStore::getInstance();
    EntityModulInstance* farModul = nullptr;
    EntityModulProperty* farProperty = nullptr;
    CVector2 farPoint;
    // A pointer names a whole module and its line ends at the centre of that module's box; the
    // other kinds name a source property and end at that property's slot.
    if (idSource) {
        farModul = dynamic_cast<EntityModulInstance*>(store->findClassInstance(target));
        if (!farModul)
            return -1;
        if (farModul != nearModul)
            farPoint = getDescription(farModul)->box.center();
    } else {
        farProperty = store->findSourceProperty(target);
        EntityClassInstance* farOwner = farProperty ? farProperty->getParent() : nullptr;
        farModul = farOwner ? farOwner->getModulInstance() : nullptr;
        if (!farModul)
            return -1;
        if (farModul != nearModul) {
            // The far property exists but its row is hidden, for example in a collapsed list.
            // Returning -1 here would delete the user's link merely because a list was closed.
            EntityDescriptionSlot* farSlot = findSlot(farProperty);
            if (!farSlot)
                return 0;
            farPoint = farSlot->point;
        }
    }
    // A link from a module to itself is not kept: the caller removes it.
    if (farModul == nearModul)
        return -1;

    // The chains list the boxes a line has to cross, outermost first. Module slots lie outside
    // their box, so the module itself is added only when the end is a row inside one of its lists.
    // A pointer has no far property and so never adds the far module.
    std::vector<EntityModulInstance*> nearChain, farChain;
    nearModul->collectAncestors(nearChain);
    farModul->collectAncestors(farChain);
    if (owner != nearModul)
        nearChain.push_back(nearModul);
    if (farProperty && farProperty->getParent() != farModul)
        farChain.push_back(farModul);
    // Counts the equal start of both chains; k is then the index of the innermost common ancestor,
    // or -1 for none. Example: near A, B and far A, C give common = 1 and k = 0, so lines go into
    // B, then A, then C.
    int common = 0;
    while (common < static_cast<int>(nearChain.size()) && common < static_cast<int>(farChain.size()) &&
           nearChain[static_cast<size_t>(common)] == farChain[static_cast<size_t>(common)])
        ++common;
    const int k = common - 1;

    // Neighbouring lines share one point object, so when placeLineEnds moves it along a box edge
    // both lines follow and the path stays joined.
    qel_refptr<EntitySharedPoint> current;
    auto startPoint = [&]() -> EntitySharedPoint* {
        if (!current) {
            current = new EntitySharedPoint();
            current->x = nearSlot->point.x;
            current->y = nearSlot->point.y;
        }
        return current.get();
    };
    // From the innermost near box outwards, one line per box that is left, each held by the box it
    // crosses. For an outgoing line the end point lies on the right edge, with a stub of 5 inside
    // the box and one of 10 outside it.
    for (int j = static_cast<int>(nearChain.size()) - 1; j >= k + 1; --j) {
        qel_refptr<EntityDescLine> line(new EntityDescLine());
        line->start = startPoint();
        qel_refptr<EntitySharedPoint> point(new EntitySharedPoint());
        point->incomingStub = outgoing ? -5.0f : 5.0f;
        point->outgoingStub = outgoing ? 10.0f : -10.0f;
        line->end = point;
        line->endEdge = outgoing ? EntityDescLine::edgeRight : EntityDescLine::edgeLeft;
        getDescription(nearChain[static_cast<size_t>(j)])->addLine(line.get());
        current = point;
    }
    {
        qel_refptr<EntityDescLine> line(new EntityDescLine());
        line->start = startPoint();
        qel_refptr<EntitySharedPoint> point(new EntitySharedPoint());
        line->end = point;
        // The one line that is always made, held by the common ancestor or by the root
        // description; it joins the near and the far part of the path.
        EntityDescription* holder =
            k >= 0 ? getDescription(farChain[static_cast<size_t>(k)]) : getRootDescription();
        holder->addLine(line.get());
        current = point;
    }
    // From the outermost far box inwards. Here the line's start is the point on the box edge, so
    // the edge is set on the start and the new point is passed on as the end.
    for (int j = k + 1; j < static_cast<int>(farChain.size()); ++j) {
        qel_refptr<EntityDescLine> line(new EntityDescLine());
        line->start = current;
        qel_refptr<EntitySharedPoint> point(new EntitySharedPoint());
        point->incomingStub = outgoing ? -10.0f : 10.0f;
        point->outgoingStub = outgoing ? 5.0f : -5.0f;
        line->end = point;
        line->startEdge = outgoing ? EntityDescLine::edgeLeft : EntityDescLine::edgeRight;
        getDescription(farChain[static_cast<size_t>(j)])->addLine(line.get());
        current = point;
    }
    // The last point made is the far end, whichever loop made it. The points between get their
    // coordinates from placeLineEnds later.
    current->x = farPoint.x;
    current->y = farPoint.y;
    return 1;
}

void CEntityClassDataModel::placeLineEnds(EntityDescription* description)
{
    if (!description)
        return;
    // Spreads the ends evenly down each edge, starting 10 units below the top. Example: a box from
    // y 0 to 120 has a span of 100, so four left ends lie at 10, 35, 60 and 85. The counts
    // leftEnds and rightEnds are divisors and must not be zero when a line names that edge.
    const CRect& box = description->box;
    const float first = box.m_min.y + 10;
    const float span = (box.m_max.y - 10) - first;
    int left = 0, right = 0;
    auto place = [&](EntitySharedPoint* point, int edge) {
        if (!point)
            return;
        if (edge == EntityDescLine::edgeLeft) {
            point->x = box.m_min.x;
            point->y = first + (static_cast<float>(left) / static_cast<float>(description->leftEnds)) * span;
            ++left;
        } else if (edge == EntityDescLine::edgeRight) {
            point->x = box.m_max.x;
            point->y = first + (static_cast<float>(right) / static_cast<float>(description->rightEnds)) * span;
            ++right;
        }
    };
    for (EntityDescLine* line : description->lines) {
        place(line->end.get(), line->endEdge);
        place(line->start.get(), line->startEdge);
    }
}

// ----------------------------------------------------------------- painting

const CQelString& CEntityClassDataModel::listLabel(EntityModulListProperty* list)
{
    // The text is made again only when the number of children changes; a changed list name shows
    // after paint has cleared the labels for a rebuild.
    ListLabel& label = m_listLabels[list];
    if (label.count != list->getChildCount()) {
        CQelString text(u"List(");
        text.append(fromInt(list->getChildCount()));
        text.append(u"): ");
        text.append(list->getName());
        label.text = text;
        label.count = list->getChildCount();
    }
    return label.text;
}

void CEntityClassDataModel::paint(CGameCanvas* canvas, CQelOB* /*unused*/)
{
    if (!canvas)
        return;
    // Row height is measured before the rebuild because the layout is built in multiples of it;
    // without a target canvas the last measured height stays in use.
    if (CQelCanvas* target = canvas->getCanvas()) {
        target->Font()->setSize(8 * canvas->getZoom());
        m_rowHeight = target->TextHeight();
    }
    // Elements are recorded only in the paint that rebuilds; other paints draw and leave the
    // recorded ones as they are.
    m_recording = false;
    if (m_changed) {
        m_recording = true;
        // Cleared before the rebuild, not after it, so that a change flagged during the work is
        // kept for the next paint.
        m_changed = false;
        releaseElements();
        m_listLabels.clear();
        rebuild();
    }
    // Lines between the top modules are drawn first and so lie beneath the boxes.
    paintLines(canvas, getRootDescription());
    if (m_entity)
        for (EntityModulInstance* modul : m_entity->getModuls())
            if (modul)
                paintModule(canvas, modul, m_editor && m_editor->isSelected(modul), 0);
    m_recording = false;
}

void CEntityClassDataModel::paintModule(CGameCanvas* canvas, EntityModulInstance* modul, bool selected, int depth)
{
    if (depth >= maxDepth())
        return;
    // Looks in the cache directly instead of calling getDescription, so painting never makes a
    // description that has not been laid out.
    auto found = m_cache.find(modul);
    if (found == m_cache.end())
        return;
    EntityDescription* D = found->second.get();
    // Out of sight, the module's whole subtree is skipped along with it.
    if (!canvas->isVisible(D->outer))
        return;
    const float R = m_rowHeight;
    const CVector3& pen = selected ? kSelectedPen : kBlack;
    const CVector3& brush = selected ? kSelectedBrush : kWhite;
    canvas->fillRect(D->box, pen, brush, 1);
    // Recorded before the module's own rows and buttons, so those win in elementAt, while the
    // plain box still hides whatever was recorded beneath it.
    addNoneRect(canvas, D->box, D);
    canvas->drawText(CRect(D->box.m_min.x + R, D->box.m_min.y, D->box.m_max.x, D->box.m_min.y + R), D->title, 8, pen);
    for (EntityDescriptionSlot* slot : D->leftSlots)
        slot->paint(this, canvas);
    for (EntityDescriptionSlot* slot : D->rightSlots)
        slot->paint(this, canvas);
    if (D->hasLists) {
        float y = D->listArea.m_min.y;
        for (EntityModulListProperty* list : D->lists)
            y += paintList(canvas, modul, modul, list,
                           CRect(D->listArea.m_min.x, y, D->listArea.m_max.x, D->listArea.m_max.y), 0);
    }
    if (!D->allowsChildren) {
        paintLines(canvas, D);
        return;
    }
    const CRect& S = D->childrenSection;
    const int n = D->modulDescription ? D->modulDescription->getAllowChildTypes().getCount() : 0;
    const float fn = static_cast<float>(n);
    canvas->fillRect(CRect(S.m_min.x, S.m_min.y, S.m_max.x, S.m_min.y + R), kBlack, kWhite, 1);
    static const CQelString kChildren(u"Children");
    canvas->drawText(CRect(S.m_min.x + R, S.m_min.y, S.m_max.x - R * fn, S.m_min.y + R), kChildren, 8, kBlack);
    // The buttons are flush right, one row height wide each. Example with R = 12, three types and
    // a right edge at 300: they start at 264, 276 and 288. The index t is what act uses to pick
    // the child type, so a null type leaves its place empty rather than shifting the rest.
    for (int t = 0; t < n; ++t) {
        EntityModulDesc* type = D->modulDescription->getAllowChildTypes().get(t);
        if (!type)
            continue;
        const float ft = static_cast<float>(t);
        addIconButton(canvas, modul,
                      CRect(S.m_max.x - R * (fn - ft), S.m_min.y, S.m_max.x - R * (fn - ft - 1), S.m_min.y + R),
                      buttonAdd, t, u"Add: ", &type->getName());
    }
    canvas->fillRect(D->childrenArea, kBlack, kWhite, 1);
    // Drawn after the area is filled, which would otherwise cover the lines, and before the
    // children, whose boxes lie on top of them.
    paintLines(canvas, D);
    for (EntityModulInstance* child : modul->getChildren())
        if (child)
            paintModule(canvas, child, m_editor && m_editor->isSelected(child), depth + 1);
}

float CEntityClassDataModel::paintList(CGameCanvas* canvas, EntityModulInstance* modul, EntityClassInstance* owner,
                                       EntityModulListProperty* list, const CRect& rect, int depth)
{
    // One walk with two uses: with a null canvas it measures and makes the slots, with a canvas it
    // draws. Both return the same height, and a header out of sight is not drawn but still counts.
    const float R = m_rowHeight;
    const bool expanded = list->getShowChildren();
    if (canvas) {
        const CRect header(rect.m_min.x, rect.m_min.y, rect.m_max.x, rect.m_min.y + R);
        if (canvas->isVisible(header)) {
            canvas->fillRect(header, kBlack, kWhite, 1);
            addIconButton(canvas, list, CRect(rect.m_min.x, rect.m_min.y, rect.m_min.x + R, rect.m_min.y + R),
                          expanded ? buttonHideChildren : buttonShowChildren, 0,
                          expanded ? u"Hide Children" : u"Show Children");
            canvas->drawText(CRect(rect.m_min.x + R, rect.m_min.y, rect.m_max.x, rect.m_min.y + R), listLabel(list),
                             8, kBlack);
            // m_types is shared by all lists, and a nested list fills it again; it must not be
            // read after the items below have been painted.
            m_types.clear();
            list->getAllowedTypes(m_types);
            const float n = static_cast<float>(m_types.size());
            for (size_t i = 0; i < m_types.size(); ++i) {
                const float fi = static_cast<float>(i);
                addIconButton(canvas, list,
                              CRect(rect.m_max.x - R * (n - fi), rect.m_min.y, rect.m_max.x - R * (n - fi - 1),
                                    rect.m_min.y + R),
                              buttonAdd, static_cast<int>(i), u"Add: ", m_types[i] ? &m_types[i]->getName() : nullptr);
            }
        }
    }
    (void)owner;
    float height = R;
    if (!expanded)
        return height;
    float y = rect.m_min.y + R;
    // The index j counts null items too, since the Delete button hands it back to the list as the
    // child's real index.
    for (int j = 0; j < list->getChildCount(); ++j) {
        EntityClassInstance* item = list->getChild(j);
        if (!item)
            continue;
        const float h = paintListItem(canvas, modul, item, CRect(rect.m_min.x + R, y, rect.m_max.x, rect.m_max.y), list,
                                      j, depth);
        y += h;
        height += h;
    }
    return height;
}

float CEntityClassDataModel::paintListItem(CGameCanvas* canvas, EntityModulInstance* modul, EntityClassInstance* item,
                                           const CRect& rect, EntityModulListProperty* list, int index, int depth)
{
    const float R = m_rowHeight;
    const bool open = item->getShowChildren();
    if (canvas) {
        const CRect header(rect.m_min.x, rect.m_min.y, rect.m_max.x, rect.m_min.y + R);
        if (canvas->isVisible(header)) {
            // An item without lists or rows has nothing to unfold and gets no show or hide button.
            bool hasRows = false;
            for (EntityModulProperty* p : item->getProperties())
                if (p && (dynamic_cast<EntityModulListProperty*>(p) || isRowProperty(p)))
                    hasRows = true;
            canvas->fillRect(header, kBlack, kWhite, 1);
            if (hasRows)
                addIconButton(canvas, item, CRect(rect.m_min.x, rect.m_min.y, rect.m_min.x + R, rect.m_min.y + R),
                              open ? buttonHideChildren : buttonShowChildren, 0,
                              open ? u"Hide Children" : u"Show Children");
            canvas->drawText(CRect(rect.m_min.x + R, rect.m_min.y, rect.m_max.x - 2 * R, rect.m_min.y + R),
                             className(item), 8, kBlack);
            // Delete carries the list and the item's index, because the list does the removing;
            // Edit carries the item itself.
            addIconButton(canvas, list, CRect(rect.m_max.x - 2 * R, rect.m_min.y, rect.m_max.x - R, rect.m_min.y + R),
                          buttonDelete, index, u"Delete");
            addIconButton(canvas, item, CRect(rect.m_max.x - R, rect.m_min.y, rect.m_max.x, rect.m_min.y + R),
                          buttonEdit, 0, u"Edit");
        }
    }
    float height = R;
    if (!open)
        return height;
    float y = rect.m_min.y + R;
    // Rows are indented by one row height for each level; a property that shows nothing returns
    // height 0 and leaves no gap.
    for (EntityModulProperty* p : item->getProperties()) {
        const float h = paintRow(canvas, p, modul, item, CRect(rect.m_min.x + R, y, rect.m_max.x, rect.m_max.y), depth);
        y += h;
        height += h;
    }
    return height;
}

float CEntityClassDataModel::paintRow(CGameCanvas* canvas, EntityModulProperty* property, EntityModulInstance* modul,
                                      EntityClassInstance* item, const CRect& rect, int depth)
{
    if (!property)
        return 0;
    if (auto* list = dynamic_cast<EntityModulListProperty*>(property)) {
        // The same depth test as in itemHeight, so a list that is left out takes no height in
        // either.
        if (depth + 1 >= maxDepth()) {
            depthExceeded(item);
            return 0;
        }
        return paintList(canvas, modul, item, list, rect, depth + 1);
    }
    if (!isRowProperty(property))
        return 0;
    const float R = m_rowHeight;
    // When drawing, the slot made during layout is looked up and painted at its stored place. Its
    // height counts even if no slot is found, to keep the rows below in step.
    if (canvas) {
        if (EntityDescriptionSlot* slot = findSlot(property))
            slot->paint(this, canvas);
        return R;
    }
    qel_refptr<EntityDescriptionSlot> slot(new EntityDescriptionSlot());
    slot->property = property;
    slot->modul = modul;
    slot->listItem = item;
    slot->row = CRect(rect.m_min.x, rect.m_min.y, rect.m_max.x, rect.m_min.y + R);
    // The line attaches at the middle of the row's height, at the side that attachesLeft picks.
    slot->point = CVector2(attachesLeft(property) ? rect.m_min.x : rect.m_max.x, rect.m_min.y + R / 2);
    setDisconnect(slot.get(), R);
    addSlot(slot.get());
    return R;
}

void EntityDescriptionSlot::paint(CEntityClassDataModel* model, CGameCanvas* canvas)
{
    // The row goes first so that the buttons added after it are drawn on top and found first by
    // elementAt.
    model->paintSlotRow(canvas, this, row, 0);
    if (EntityModulNormalProperty* input = asInput(property.get())) {
        // One button leads round the modes: static to instanced, instanced to none, none to
        // static. A linked input gets none of these and leaves its mode through "Disconnect"
        // instead.
        const int mode = input->getIValueType();
        const CRect button(row.m_min.x, row.m_min.y, row.m_min.x + 20, row.m_max.y);
        if (mode == ivStatic)
            model->addIconButton(canvas, property.get(), button, CEntityClassDataModel::buttonMakeInstanced, 0,
                                 u"Make Instanced Property");
        else if (mode == ivInstanced)
            model->addIconButton(canvas, property.get(), button, CEntityClassDataModel::buttonMakeNone, 0,
                                 u"Make None Property");
        else if (mode == ivNone)
            model->addIconButton(canvas, property.get(), button, CEntityClassDataModel::buttonMakeStatic, 0,
                                 u"Make Static Property");
    }
    if (connected)
        model->addIconButton(canvas, property.get(), disconnect, CEntityClassDataModel::buttonDisconnect, 0,
                             u"Disconnect");
}

void CEntityClassDataModel::paintSlotRow(CGameCanvas* canvas, EntityDescriptionSlot* slot, const CRect& row, int index)
{
    if (!canvas->isVisible(row))
        return;
    canvas->fillRect(row, kBlack, kWhite, 1);
    EntityModulNormalProperty* input = asInput(slot->property.get());
    // Leaves room for the 20 unit wide mode button, which a linked input does not have.
    const float indent = input && input->getIValueType() != ivLink ? 20.0f : 0.0f;
    canvas->drawText(CRect(row.m_min.x + 1 + indent, row.m_min.y + 1, row.m_max.x - 1, row.m_max.y - 1), slotLabel(slot),
                     8, kBlack);
    if (m_recording) {
        qel_refptr<SSlot> element(new SSlot());
        element->rect = row;
        element->index = index;
        element->data = slot->property.get();
        m_elements.pushBack(element.get());
    }
}

void CEntityClassDataModel::paintLines(CGameCanvas* canvas, EntityDescription* description)
{
    for (EntityDescLine* line : description->lines) {
        const EntitySharedPoint* s = line->start.get();
        const EntitySharedPoint* e = line->end.get();
        if (!s || !e)
            continue;
        // A stub is a short horizontal piece at a point. The slanted line then runs between the
        // stubs' outer ends, so it does not meet the box edge at an angle.
        CVector2 from(s->x, s->y);
        if (s->outgoingStub != 0) {
            const CVector2 stub(s->x + s->outgoingStub, s->y);
            canvas->drawLine(from, stub, kBlack, 1);
            from = stub;
        }
        CVector2 to(e->x, e->y);
        if (e->incomingStub != 0) {
            const CVector2 stub(e->x + e->incomingStub, e->y);
            canvas->drawLine(to, stub, kBlack, 1);
            to = stub;
        }
        canvas->drawLine(from, to, kBlack, 1);
    }
}

void CEntityClassDataModel::addButton(CGameCanvas* canvas, ReferenceQelOB* data, const CRect& rect, int type,
                                      int index, const char16_t* text, const CQelString* name)
{
    // The text is what getToolTip returns; a name, when given, is appended, so "Add: " is followed
    // by the type's name.
    if (!m_recording || !canvas->isVisible(rect))
        return;
    qel_refptr<SButton> button(new SButton());
    button->rect = rect;
    button->index = index;
    button->data = data;
    button->type = type;
    button->text = CQelString(text);
    if (name)
        button->text.append(*name);
    m_elements.pushBack(button.get());
}

void CEntityClassDataModel::addIconButton(CGameCanvas* canvas, ReferenceQelOB* data, const CRect& rect, int type,
                                          int index, const char16_t* text, const CQelString* name)
{
    // Out of sight nothing shows, so the icon is drawn only in sight.
    if (!canvas->isVisible(rect))
        return;
    canvas->drawIconButton(rect, type);
    addButton(canvas, data, rect, type, index, text, name);
}

void CEntityClassDataModel::addNoneRect(CGameCanvas* canvas, const CRect& rect, EntityDescription* description)
{
    if (!m_recording || !canvas->isVisible(rect))
        return;
    qel_refptr<SNoneRect> element(new SNoneRect());
    element->rect = rect;
    element->data = description;
    m_elements.pushBack(element.get());
}

// ------------------------------------------------------------- hit testing

CEntityClassDataModel::SGUIElement* CEntityClassDataModel::elementAt(const CVector2& point)
{
    if (!acceptsHits())
        return nullptr;
    // Searches from the last recorded element back, so what was drawn on top is found first.
    for (int i = m_elements.getCount() - 1; i >= 0; --i) {
        SGUIElement* element = m_elements.get(i);
        if (contains(element->rect, point))
            return element;
    }
    return nullptr;
}

CEntityClassDataModel::SSlot* CEntityClassDataModel::slotElementAt(const CVector2& point)
{
    // Only the topmost element counts: over a button within a slot row the result is null, so no
    // connection starts or ends there.
    return dynamic_cast<SSlot*>(elementAt(point));
}

CQelString CEntityClassDataModel::getToolTip(const CVector2& point)
{
    if (auto* button = dynamic_cast<SButton*>(elementAt(point)))
        return button->text;
    return CQelString();
}

// ------------------------------------------------------------------ objects

EntityModulInstance* CEntityClassDataModel::flatModul(const SModelObject& object) const
{
    // The view's objects are plain pointers: only one still in the flat list
    // (which holds its modules) is used.
    if (!object.object)
        return nullptr;
    // The index is tried first as a shortcut. After a rebuild it can be stale, so the pointer must
    // match too, and otherwise the whole list is searched. The passed pointer is only compared,
    // never followed.
    if (object.index >= 0 && object.index < m_flat.getCount() &&
        static_cast<CQelOB*>(m_flat.get(object.index)) == object.object)
        return m_flat.get(object.index);
    for (EntityModulInstance* modul : m_flat)
        if (static_cast<CQelOB*>(modul) == object.object)
            return modul;
    return nullptr;
}

SModelObject CEntityClassDataModel::getObject(int index)
{
    SModelObject object;
    if (index < 0 || index >= m_flat.getCount())
        return object;
    object.object = m_flat.get(index);
    object.index = index;
    return object;
}

bool CEntityClassDataModel::objectIntersects(const SModelObject& object, const CRect& rect)
{
    EntityModulInstance* modul = flatModul(object);
    // Tests the box alone, without the slot columns, whereas getObjectBounds returns the outer
    // rectangle.
    return modul && meets(getDescription(modul)->box, rect);
}

CRect CEntityClassDataModel::getObjectBounds(const SModelObject& object)
{
    EntityModulInstance* modul = flatModul(object);
    return modul ? getDescription(modul)->outer : CRect(0, 0, 0, 0);
}

void CEntityClassDataModel::moveObjectTo(const SModelObject& object, const CVector2& point)
{
    EntityModulInstance* modul = flatModul(object);
    if (!modul)
        return;
    const CRect& outer = getDescription(modul)->outer;
    // Never past the document's left or top edge (a module already beyond
    // it stays where it is rather than jump).
    const CRect document = getDocumentRect();
    // Example with the document's left edge at 0: a module at 50 asked to go to -30 stops at 0.
    // One already at -20 has -20 as its limit, so it can move right but not further left.
    const CVector2 to(std::max(point.x, std::min(document.m_min.x, outer.m_min.x)),
                      std::max(point.y, std::min(document.m_min.y, outer.m_min.y)));
    const CVector2 delta(to.x - outer.m_min.x, to.y - outer.m_min.y);
    // Leaves before the edit scope is opened, so a move of zero writes nothing.
    if (delta.x == 0 && delta.y == 0)
        return;
    CUserEditScope edit;
    // The module and its tree, pre-order, to the depth the graph shows.
    std::vector<std::pair<EntityModulInstance*, int>> stack{{modul, 0}};
    // Positions are absolute, not relative to the parent, so each descendant is moved by the same
    // delta. Children are pushed last to first, so that the first one is taken next.
    while (!stack.empty()) {
        auto [at, depth] = stack.back();
        stack.pop_back();
        const CVector2& position = at->getPosition();
        at->setPosition(CVector2(position.x + delta.x, position.y + delta.y));
        if (depth + 1 >= maxDepth())
            continue;
        for (int i = at->getChildCount() - 1; i >= 0; --i)
            if (EntityModulInstance* child = at->getChild(i))
                stack.push_back({child, depth + 1});
    }
}

// ------------------------------------------------------------------ editing

int CEntityClassDataModel::mouseDown(const SEditorMouseEvent& event, int /*button*/)
{
    // Returns 1 when a button was run, 2 over a slot row, from which a connection can be drawn,
    // and 0 for a plain box or empty ground.
    SGUIElement* element = elementAt(CVector2(event.x, event.y));
    if (!element)
        return 0;
    if (auto* button = dynamic_cast<SButton*>(element)) {
        // Holds the button, and with it the object in its data, while act runs, even if the edit
        // leads to the hit elements being released.
        qel_refptr<SButton> held(button);
        act(button);
        setChanged();
        return 1;
    }
    return dynamic_cast<SSlot*>(element) ? 2 : 0;
}

void CEntityClassDataModel::act(SButton* button)
{
    // What X and i mean depends on the button's type, as set where the button was painted. Each
    // case casts X again and does nothing when the type does not fit.
    ReferenceQelOB* X = button->data.get();
    const int i = button->index;
    CUserEditScope edit;
    switch (button->type) {
    case buttonDisconnect:
        if (auto* property = dynamic_cast<EntityModulProperty*>(X)) {
            // releaseLinks gathers the identities whose links elsewhere must go as well. The null
            // code is taken out, since it names no target, and with nothing left the entity is not
            // searched.
            CodeSet ids;
            property->releaseLinks(ids);
            ids.erase(SCode());
            if (m_entity && !ids.empty())
                m_entity->removeLinksTo(ids);
        }
        break;
    case buttonShowChildren:
    case buttonHideChildren:
        // Both types flip the current state, so the object decides the outcome and not the
        // button's kind.
        if (auto* list = dynamic_cast<EntityModulListProperty*>(X))
            list->setShowChildren(!list->getShowChildren());
        else if (auto* instance = dynamic_cast<EntityClassInstance*>(X))
            instance->setShowChildren(!instance->getShowChildren());
        break;
    case buttonEdit:
        if (auto* instance = dynamic_cast<EntityClassInstance*>(X))
            if (m_editor)
                m_editor->showProperties(instance);
        break;
    case buttonDelete:
        if (auto* list = dynamic_cast<EntityModulListProperty*>(X)) {
            // The index was recorded at paint time, so it is checked against the list as it is
            // now.
            if (i < 0 || i >= list->getChildCount())
                break;
            // The editor is told while the child still exists; after deleteChild the pointer could
            // no longer be relied on.
            if (m_editor)
                m_editor->forgetObject(list->getChild(i));
            list->deleteChild(i);
        }
        break;
    case buttonAdd:
        if (auto* list = dynamic_cast<EntityModulListProperty*>(X)) {
            list->addElement(i);
        } else if (auto* modul = dynamic_cast<EntityModulInstance*>(X)) {
            auto* description = dynamic_cast<EntityModulDesc*>(modul->getClassDescription());
            if (!description || i < 0 || i >= description->getAllowChildTypes().getCount())
                break;
            EntityModulDesc* type = description->getAllowChildTypes().get(i);
            qel_refptr<EntityClassInstance> made(EntityClassInstance::createInstanceForDescription(type));
            auto* child = dynamic_cast<EntityModulInstance*>(made.get());
            if (!type || !child)
                break;
            // Names have to be unique only among the children of this module, and they are
            // collected before the new child is added. With "Door" and "Unnamed0" present the
            // child becomes "Unnamed1".
            std::set<CQelString> names;
            modul->collectChildNames(names);
            child->setModulName(makeUniqueName(names, CQelString(u"Unnamed")));
            child->setParent(modul);
            modul->pushBackChild(child);
        }
        break;
    case buttonMakeInstanced:
        if (auto* input = asInput(dynamic_cast<EntityModulProperty*>(X)))
            input->setIValueType(ivInstanced);
        break;
    case buttonMakeStatic:
        if (auto* input = asInput(dynamic_cast<EntityModulProperty*>(X)))
            input->setIValueType(ivStatic);
        break;
    case buttonMakeNone:
        if (auto* input = asInput(dynamic_cast<EntityModulProperty*>(X)))
            input->setIValueType(ivNone);
        break;
    default:
        break;
    }
}

void CEntityClassDataModel::addEventConnection(EntityModulEvent* event, EntityModulProperty* method)
{
    auto* target = dynamic_cast<EntityModulMethod*>(method);
    if (!event || !target)
        return;
    // A method already connected to this event is not entered twice, so repeating the drag changes
    // nothing.
    for (EntityModulEventEntry* entry : event->getEntries())
        if (entry && entry->getID() == target->getID())
            return;
    qel_refptr<EntityModulEventEntry> entry(new EntityModulEventEntry());
    entry->setID(target->getID());
    event->pushBackEntry(entry.get());
}

void CEntityClassDataModel::connectInput(EntityModulNormalProperty* input, EntityModulProperty* source)
{
    // A method is an identity too but yields no value, so it is refused here by its own test.
    auto* identity = dynamic_cast<EntityModulIDProperty*>(source);
    if (!input || !identity || dynamic_cast<EntityModulMethod*>(source))
        return;
    // The source's value type is its member description's.
    auto* description = dynamic_cast<EntityModulNormalPropertyDesc*>(source->getDescription());
    // Types must be equal; nothing is converted, and a source without a normal property
    // description is refused.
    if (!description || description->getType() != static_cast<int>(input->getType()))
        return;
    // The source is set before the mode, so the input is never in link mode with its old source.
    input->setSource(identity->getID());
    input->setIValueType(ivLink);
}

void CEntityClassDataModel::connect(const SEditorMouseEvent& press, const SEditorMouseEvent& release, int /*button*/)
{
    SSlot* from = slotElementAt(CVector2(press.x, press.y));
    if (!from)
        return;
    auto* P = dynamic_cast<EntityModulProperty*>(from->data.get());
    if (!P)
        return;
    SSlot* to = slotElementAt(CVector2(release.x, release.y));
    auto* Q = to ? dynamic_cast<EntityModulProperty*>(to->data.get()) : nullptr;
    // Both properties are held for the length of the edit, independent of the hit elements they
    // were read from.
    qel_refptr<ReferenceQelOB> heldFrom(from->data.get());
    qel_refptr<ReferenceQelOB> heldTo(to ? to->data.get() : nullptr);
    CUserEditScope edit;
    if (Q) {
        // Each pair is tried both ways round, so the user may drag from either end.
        if (auto* event = dynamic_cast<EntityModulEvent*>(P); event && dynamic_cast<EntityModulMethod*>(Q)) {
            addEventConnection(event, Q);
            return;
        }
        if (auto* event = dynamic_cast<EntityModulEvent*>(Q); event && dynamic_cast<EntityModulMethod*>(P)) {
            addEventConnection(event, P);
            return;
        }
        // A method passes this test as an identity and is then refused in connectInput, so
        // dragging between an input and a method changes nothing.
        if (EntityModulNormalProperty* input = asInput(P); input && dynamic_cast<EntityModulIDProperty*>(Q)) {
            connectInput(input, Q);
            return;
        }
        if (EntityModulNormalProperty* input = asInput(Q); input && dynamic_cast<EntityModulIDProperty*>(P)) {
            connectInput(input, P);
            return;
        }
    }
    // A pointer takes a module rather than a slot as its target, found from the release point. Its
    // identity is written only if the module is of the kind the pointer's description asks for;
    // otherwise the old target stays.
    if (auto* pointer = dynamic_cast<EntityModulIDSourceProperty*>(P)) {
        EntityModulInstance* target = flatModul(objectAt(CVector2(release.x, release.y)));
        auto* description = dynamic_cast<EntityModulPointerPropertyDesc*>(pointer->getDescription());
        if (!target || !description)
            return;
        if (target->isKindOf(description->getType()))
            pointer->setID(target->getID());
    }
}

} // namespace QelEditor
