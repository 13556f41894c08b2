/*
 * Turns one module instance into its layout record. The constructor takes over the name and
 * rectangle, sorts each property it recognises into the list properties or one of the two slot
 * columns, and enters each slot in the model. addLine is called later, once connections are
 * routed, and keeps the edge counts in step with the lines. Without an instance the record keeps
 * its defaults and serves as the root.
 */
#include "graph/EntityDescription.h"

#include "graph/EntityClassDataModel.h"
#include "store/Descriptions.h"
#include "store/Instances.h"
#include "store/PropertyValues.h"

using namespace QelGame;

namespace QelEditor {

EntityDescription::EntityDescription(CEntityClassDataModel* owner, EntityModulInstance* instance)
    : modul(instance), model(owner)
{
    childrenSection = box;
    if (!instance)
        return;
    classDescription = instance->getClassDescription();
    // Null both for a missing class description and for one of another type, so allowsChildren
    // then ends up false.
    modulDescription = dynamic_cast<EntityModulDesc*>(classDescription);
    name = instance->getModulName();
    title = name;
    if (classDescription) {
        title.append(u" (");
        title.append(classDescription->getName());
        title.append(u")");
    }
    const CVector2& position = instance->getPosition();
    const CVector2& size = instance->getSize();
    // Stored as two corners: position (10, 20) with size (100, 50) gives a box from (10, 20) to
    // (110, 70).
    box = CRect(position.x, position.y, position.x + size.x, position.y + size.y);
    childrenSection = box;
    // The default of true is left to the root; a module needs at least one non-null allowed child
    // type.
    allowsChildren = false;
    if (modulDescription)
        for (EntityModulDesc* type : modulDescription->getAllowChildTypes())
            if (type)
                allowsChildren = true;

    for (int i = 0; i < instance->getPropertyCount(); ++i) {
        EntityModulProperty* property = instance->getProperty(i);
        if (!property)
            continue;
        // Stays null for list properties and for normal properties that are neither input nor
        // source; those get no slot.
        CReferenceGrowList<EntityDescriptionSlot>* column = nullptr;
        if (auto* list = dynamic_cast<EntityModulListProperty*>(property)) {
            lists.push_back(list);
        } else if (auto* normal = dynamic_cast<EntityModulNormalProperty*>(property)) {
            if (normal->getMode() == pmInput)
                column = &leftSlots;
            else if (normal->getMode() == pmSource)
                column = &rightSlots;
        } else if (dynamic_cast<EntityModulEvent*>(property)) {
            column = &rightSlots;
        } else if (dynamic_cast<EntityModulMethod*>(property)) {
            column = &leftSlots;
        } else if (dynamic_cast<EntityModulIDProperty*>(property)) {
            column = &rightSlots;
        } else if (dynamic_cast<EntityModulIDSourceProperty*>(property)) {
            column = &leftSlots;
        }
        if (!column)
            continue;
        qel_refptr<EntityDescriptionSlot> slot(new EntityDescriptionSlot());
        slot->property = property;
        slot->modul = instance;
        // Counts skipped properties too, so it can differ from the slot's place in its column.
        slot->propertyIndex = i;
        column->pushBack(slot.get());
        if (model)
            model->addSlot(slot.get());
    }
    hasLists = !lists.empty();
}

EntityDescription::~EntityDescription() = default;

void EntityDescription::addLine(EntityDescLine* line)
{
    if (!line)
        return;
    lines.pushBack(line);
    // Each end counts by itself: a line with both ends on the left edge adds two to leftEnds, a
    // free end adds nothing.
    if (line->endEdge == EntityDescLine::edgeLeft)
        ++leftEnds;
    else if (line->endEdge == EntityDescLine::edgeRight)
        ++rightEnds;
    if (line->startEdge == EntityDescLine::edgeLeft)
        ++leftEnds;
    else if (line->startEdge == EntityDescLine::edgeRight)
        ++rightEnds;
}

} // namespace QelEditor
