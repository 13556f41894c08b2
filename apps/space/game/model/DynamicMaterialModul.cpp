/*
 * Gives each entity a client-side material that is created on demand, filled once by a virtual
 * hook and destroyed when the entity leaves. Both createEntity and getMaterialName go through
 * updateMaterial, which does nothing once a material exists, so their order does not matter. The
 * material, its graphic objects and the name number live in a data object attached to the entity's
 * node, while the module itself holds only the inputs and the last number given. The sign variant
 * fills the material with a text object and later changes that object in place.
 */
#include "model/DynamicMaterialModul.h"

#include "entity/Entity.h"
#include "io/ReferenceItem.h"
#include "math/Box.h"
#include "model/SignEvents.h"
#include "property/ItemAccess.h"
#include "server/NetInterfaces.h"
#include "server/ServerCore.h"
#include "text/NumberFormat.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_SignModul_updateText);

CDynamicMaterialData::CDynamicMaterialData() = default;
CDynamicMaterialData::~CDynamicMaterialData() = default;

DynamicMaterialModul::DynamicMaterialModul(EntityClass* owner) : EntityModulContainer(owner) {}
DynamicMaterialModul::~DynamicMaterialModul() = default;

CQelString DynamicMaterialModul::getClassName()
{
    return CQelString(u"DynamicMaterialModul");
}

void DynamicMaterialModul::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    // A repeated registration keeps the first item, so data already stored through it stays
    // reachable.
    if (!m_dataItem && stateDescription)
        m_dataItem = static_cast<CReferenceItemNull<CDynamicMaterialData>*>(stateDescription->addItem(
            new CReferenceItemNull<CDynamicMaterialData>(getName() + u"DynamicMatData", 0)));
}

NetSystem* DynamicMaterialModul::netSystemOf(Entity* entity)
{
    ServerCore* server = entity ? entity->getServer() : nullptr;
    return server ? server->getNetSystem() : nullptr;
}

CDynamicMaterialData* DynamicMaterialModul::getData(Entity* entity)
{
    if (!property_detail::holds(entity, m_dataItem))
        return nullptr;
    CDynamicMaterialData* data = m_dataItem->get(entity->getNode());
    if (!data) {
        data = new CDynamicMaterialData();
        m_dataItem->set(entity->getNode(), data); // the item holds it
    }
    return data;
}

// The third entity to ask, with unique name "sign" and input "shop", gets "sign_shop_3". The name
// is put together anew on each call, so the input has to stay the same for as long as the material
// is in use.
CQelString DynamicMaterialModul::nameOf(Entity* entity, CDynamicMaterialData* data)
{
    if (data->number == 0)
        data->number = ++m_lastNumber;
    CQelString name = getUniqueName() + u"_" + getMaterialNameValue(entity) + u"_";
    appendInt(name, data->number);
    return name;
}

CQelString DynamicMaterialModul::getMaterialName(Entity* entity)
{
    updateMaterial(entity);
    CDynamicMaterialData* data = getData(entity);
    return data ? nameOf(entity, data) : CQelString();
}

void DynamicMaterialModul::updateMaterial(Entity* entity)
{
    CDynamicMaterialData* data = getData(entity);
    if (!data || data->material)
        return;
    // Reading the inputs and calling the net system can run other code; this reference keeps the
    // data object alive until the method returns.
    qel_refptr<CDynamicMaterialData> keep(data);
    const CQelString name = nameOf(entity, data);
    NetSystem* system = netSystemOf(entity);
    NetDynamicMaterial* material = system ? system->createDynamicMaterial(name, getWidthValue(entity),
                                                                          getHeightValue(entity),
                                                                          getFormatValue(entity))
                                          : nullptr;
    // The second look at data->material covers a nested call that has made the material in the
    // meantime; the one already stored is kept.
    if (!material || data->material)
        return;
    // Stored before filling, so a request for the name from within fillMaterial finds the material
    // and does not create another.
    data->material = material;
    fillMaterial(entity, data, material);
}

void DynamicMaterialModul::createEntity(EntityInterface* entity)
{
    EntityModulContainer::createEntity(entity);
    updateMaterial(entity);
}

void DynamicMaterialModul::releaseMaterial(Entity* entity)
{
    if (!property_detail::holds(entity, m_dataItem))
        return;
    // Reads the item directly, because getData would create a data object just to release nothing.
    CDynamicMaterialData* data = m_dataItem->get(entity->getNode());
    if (!data)
        return;
    // What was drawn into the material goes with it: nothing addresses it
    // afterwards.
    data->graphicObjects.clear();
    // The local reference keeps the material alive while the member is cleared ahead of Destroy. A
    // second call, as when destroy follows destroyEntity, then finds nothing to do. The number is
    // left alone for a return to the world.
    if (qel_refptr<NetDynamicMaterial> material = data->material) {
        data->material = nullptr;
        material->Destroy();
    }
}

void DynamicMaterialModul::destroyEntity(EntityInterface* entity)
{
    releaseMaterial(entity);
    EntityModulContainer::destroyEntity(entity);
}

void DynamicMaterialModul::destroy(EntityInterface* entity)
{
    EntityModulContainer::destroy(entity);
    releaseMaterial(entity);
}

// ---- sign

CQelString SignModul::getClassName()
{
    return CQelString(u"SignModul");
}

void SignModul::fillMaterial(Entity* entity, CDynamicMaterialData* data, NetDynamicMaterial* material)
{
    NetSystem* system = netSystemOf(entity);
    if (!system || !data || !material)
        return;
    qel_refptr<NetSimpleGraphicObject> layer(system->createSimpleGraphicObject(0));
    // Giving up here or at the text object leaves graphicObjects empty. The material still counts
    // as made, so filling is not tried again and updateText does nothing.
    if (!layer)
        return;
    material->setLayer(layer.get());
    qel_refptr<NetSimpleGraphicObject> text(system->createSimpleGraphicObject(1));
    if (!text)
        return;
    layer->addChild(text.get());
    text->setText(getTextValue(entity));
    const float margin = 5.0f;
    // A 128 by 128 material gives a rectangle from (5, 5) to (123, 123). The size is taken from
    // the material itself, not from the inputs.
    text->setRect(CRect(margin, margin, static_cast<float>(material->getWidth()) - margin,
                        static_cast<float>(material->getHeight()) - margin));
    // Only the text object is recorded, and updateText relies on it being the first entry.
    data->graphicObjects.push_back(text);
}

void SignModul::updateText(Entity* entity)
{
    CDynamicMaterialData* data = getData(entity);
    if (!data || data->graphicObjects.empty())
        return;
    data->graphicObjects.front()->setText(getTextValue(entity));
}

} // namespace QelGame
