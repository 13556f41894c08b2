/*
 * Puts one model file on an entity's world object and keeps that object's drawing and collision in
 * step with a stored flag. Registration has to come first, because it creates the flag's item and
 * the collision system that the later steps read. Creating an entity then sends the model, the
 * shape and the collision type, and afterwards takes a hidden entity out of view again. Later
 * changes of the flag go through setVisible, which stores the value before sending it. Without a
 * world object nothing is sent.
 */
#include "model/ItemModel.h"

#include "class/ModulTable.h"
#include "collision/CollisionObject.h"
#include "description/ModelDescription.h"
#include "entity/Entity.h"
#include "io/NodeItem.h"
#include "io/ValueText.h"
#include "model/ModelModulEvents.h"
#include "property/ItemAccess.h"
#include "server/NetInterfaces.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(ItemModel, SCode(ItemModel::classNumber), rowItemModel);

ItemModel::ItemModel(EntityClass* owner) : ModelModul(owner) {}

ItemModel::~ItemModel() = default;

void ItemModel::describeProperties(CEntityModulDescOperator* op, int flags)
{
    ModelModul::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    EntityClass* owner = op->getEntity();
    op->addInput(u"Model", new CUniversalIVarAccessTemplate<CQelString>(&m_modelInput, owner), dummyModel);
    // The default passed along is a cube of side 1 centred on the origin, written as text.
    op->addProperty(u"BoundingBox", new CUniversalVarAccessTemplate<CBox>(&m_boundingBox),
                    boxToString(CBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f)));
    op->addProperty(u"UseBBox", new CUniversalVarAccessTemplate<bool>(&m_useBBox), boolToString(false));
    op->addProperty(u"ReplaceMaterial", new CUniversalVarAccessTemplate<bool>(&m_replaceMaterial),
                    boolToString(false));
    op->addInput(u"ReplaceMaterial_Old", new CUniversalIVarAccessTemplate<CQelString>(&m_replaceMaterialOld, owner),
                 CQelString());
    op->addInput(u"ReplaceMaterial_New", new CUniversalIVarAccessTemplate<CQelString>(&m_replaceMaterialNew, owner),
                 CQelString());
    describeMeshDescription(op, m_meshDescription);
    op->addMethod(u"updateModel", new CUniversalMethodAccess(new Event_ItemModel_updateModelCreator(), this));
}

void ItemModel::doRegister(CNodeDescription* stateDescription)
{
    ModelModul::doRegister(stateDescription);
    // The item exists only if UseVisible is already set at this point. The module's name keeps the
    // items of several modules apart: a module named "lamp" gets "lampvisible".
    if (m_useVisible)
        property_detail::addDefaultItem(stateDescription, m_visible, getName() + u"visible", true);
    m_collisionSystem = makeClassCollisionSystem();
}

void ItemModel::createEntity(EntityInterface* entity)
{
    updateModel(entity);
    // This must follow updateModel, which ends by setting collision type 1. For a hidden entity
    // applyVisibility then sets view mode 1 and collision type 0; a visible one needs no second
    // send.
    if (!isVisible(entity))
        applyVisibility(entity);
    ModelModul::createEntity(entity);
}

void ItemModel::precache()
{
    ModelModul::precache();
    NetSystem* net = getNetSystem();
    if (!net)
        return;
    // An empty name is skipped here, and the dummy model that stands in for it is loaded by
    // updateModel when it is first needed.
    if (!m_model.isEmpty())
        net->precacheModelData(m_model);
    for (const CQelString& file : m_precacheModels)
        net->precacheModelData(file);
    for (const CQelString& file : m_precacheSkelets)
        net->precacheSkelet(file);
}

void ItemModel::addPrecacheModel(const CQelString& file, const TMeshDescription& /*mesh*/)
{
    // Names are appended without a check for duplicates, and a name counts only if it is added
    // before precache runs.
    m_precacheModels.push_back(file);
}

void ItemModel::updateModel(EntityInterface* entity)
{
    NetEntity* net = entity ? entity->ei_getEntity() : nullptr;
    if (!net)
        return;
    NetSystem* system = getNetSystem();
    if (m_replaceMaterial) {
        qel_refptr<CAdvancedMeshController> controller(new CAdvancedMeshController());
        qel_refptr<CAdvModel> model(new CAdvModel());
        // The controller gets the model while it is still empty. Both names refer to the same
        // object, so the file and the replacement set below still reach it, and the world object
        // receives the controller only once it is complete.
        controller->setMesh(model.get());
        // The Model input wins over the member model, and the dummy model comes last.
        model->setFileName(m_modelInput         ? m_modelInput->getValue(entity)
                           : !m_model.isEmpty() ? m_model
                                                : CQelString(dummyModel));
        qel_refptr<CAdvMaterialReplace> replace(new CAdvMaterialReplace());
        replace->setMaterial_Old_InternName(getReplaceMaterialOldValue(entity));
        replace->setMaterial_New_PrecacheName(getReplaceMaterialNewValue(entity));
        model->addMaterialReplace(replace.get());
        net->setModel(controller.get());
    } else if (m_modelInput || m_model.isEmpty()) {
        // The input's file can differ per entity and is known only now, so it is precached just
        // before use. The member model of the last branch was already loaded by precache.
        const CQelString file = m_modelInput ? m_modelInput->getValue(entity) : CQelString(dummyModel);
        if (system)
            system->precacheModelData(file);
        net->setModel(file, m_meshDescription);
    } else {
        net->setModel(m_model, m_meshDescription);
    }
    if (m_useBBox)
        net->setBoundingBoxAndNode(m_boundingBox, m_collisionSystem.get());
    else
        net->setGroupNode(m_collisionSystem.get());
    net->setCollisionType(1);
}

bool ItemModel::getVisibleFlag(Entity* entity)
{
    return property_detail::readItem(entity, m_visible, true);
}

bool ItemModel::isVisible(Entity* entity)
{
    return !m_useVisible || getVisibleFlag(entity);
}

void ItemModel::setVisible(EntityInterface* entity, bool visible)
{
    // An entity without the stored item is left alone, and so is one whose flag already has the
    // wanted value, so repeated calls send nothing.
    if (!m_useVisible || !property_detail::holds(entity, m_visible) || getVisibleFlag(entity) == visible)
        return;
    // The flag is written first because applyVisibility reads it back instead of taking the new
    // value as an argument.
    property_detail::writeItem(entity, m_visible, visible);
    applyVisibility(entity);
}

void ItemModel::swapVisible(EntityInterface* entity)
{
    // With a stored true this calls setVisible with false, which leads to view mode 1 and
    // collision type 0; a second call brings back 0 and 1.
    if (m_useVisible)
        setVisible(entity, !getVisibleFlag(entity));
}

void ItemModel::applyVisibility(EntityInterface* entity)
{
    NetEntity* net = entity ? entity->ei_getEntity() : nullptr;
    if (!net)
        return;
    if (!m_useVisible) {
        net->setCollisionType(1);
        return;
    }
    const bool visible = getVisibleFlag(entity);
    // The two numbers run in opposite directions: visible is view mode 0 with collision type 1,
    // hidden is view mode 1 with collision type 0.
    net->setViewMode(visible ? 0 : 1);
    net->setCollisionType(visible ? 1 : 0);
}

} // namespace QelGame
