/*
 * Implements the element's side of the link between HUD modules and their client-side bridges,
 * together with the value sources and the client objects kept per entity. Bridges join through
 * addBridge, and notifyDataChange reaches them through sendToClients. The element does not own its
 * bridges, so its destructor only tells them that it is gone.
 */
#include "hud/BaseHUD.h"

#include <algorithm>
#include <vector>

#include "entity/Entity.h"
#include "hud/BaseHUDEvents.h"
#include "hudbridge/BaseHUDBridge.h"
#include "modul/Value.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_BaseHUD_notifyDataChange);

BaseHUD::BaseHUD(EntityClass* owner, BaseHUD* hudParent) : EntityModulContainer(owner), m_hudParent(hudParent)
{
    // This runs before a derived element is constructed, so virtual calls made on it during
    // registration reach the BaseHUD versions.
    if (m_hudParent)
        m_hudParent->registerModul(this);
}

BaseHUD::~BaseHUD()
{
    for (BaseHUDBridge* bridge : m_bridges)
        bridge->elementGone();
}

void BaseHUD::destroy(EntityInterface* entity)
{
    // Dropped here so that no entry stays behind under the pointer of an entity that is gone.
    m_clientData.erase(entity);
    EntityModulContainer::destroy(entity);
}

void BaseHUD::setMargins(float left, float top, float right, float bottom)
{
    m_margins[0] = left;
    m_margins[1] = top;
    m_margins[2] = right;
    m_margins[3] = bottom;
}

void BaseHUD::setPosition(float left, float top, float width, float height)
{
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
}

CQelString BaseHUD::getCaption(Entity* entity)
{
    return m_text ? m_text->getValue(entity) : CQelString();
}

bool BaseHUD::getVisibleValue(Entity* entity)
{
    // No source means visible; getEnabledValue has the same default.
    return m_visible ? m_visible->getValue(entity) : true;
}

bool BaseHUD::getEnabledValue(Entity* entity)
{
    return m_enabled ? m_enabled->getValue(entity) : true;
}

void BaseHUD::addBridge(BaseHUDBridge* bridge)
{
    // A second entry would deliver each message to the bridge twice.
    if (bridge && std::find(m_bridges.begin(), m_bridges.end(), bridge) == m_bridges.end())
        m_bridges.push_back(bridge);
}

void BaseHUD::removeBridge(BaseHUDBridge* bridge)
{
    auto it = std::find(m_bridges.begin(), m_bridges.end(), bridge);
    if (it != m_bridges.end())
        m_bridges.erase(it);
}

void BaseHUD::sendToClients(Entity* /*entity*/, CQelOB* sender, int type, int parameter, CQelOB* object)
{
    bool handled = false;
    // A bridge may leave (or another join) while it is told: walk a copy.
    const std::vector<BaseHUDBridge*> bridges(m_bridges);
    // The copy fixes who can be told, and the lookup in the live list skips bridges that left
    // meanwhile. A bridge that joins during the round waits for the next message. A set handled
    // flag does not end the loop.
    for (BaseHUDBridge* bridge : bridges)
        if (std::find(m_bridges.begin(), m_bridges.end(), bridge) != m_bridges.end())
            bridge->receiveEvent(sender, type, parameter, object, &handled);
}

void BaseHUD::notifyDataChange(Entity* entity)
{
    sendToClients(entity, this, messageDataChanged, 0, nullptr);
}

void BaseHUD::setClientData(Entity* entity, BaseHUDClientData* data)
{
    auto [it, added] = m_clientData.emplace(entity, qel_refptr<BaseHUDClientData>(data));
    // With A stored, setting B changes nothing until A is detached; then B takes its place.
    if (!added && (!it->second || it->second->isDetached()))
        it->second = data;
}

void BaseHUD::clearClientData(Entity* entity, BaseHUDClientData* data)
{
    auto it = m_clientData.find(entity);
    // The identity check keeps a late clear for a replaced object from removing its successor.
    if (it != m_clientData.end() && it->second.get() == data)
        m_clientData.erase(it);
}

BaseHUDClientData* BaseHUD::getClientData(Entity* entity) const
{
    auto it = m_clientData.find(entity);
    return it == m_clientData.end() ? nullptr : it->second.get();
}

} // namespace QelGame
