// The base of every HUD element module. An element lives on the server side
// as a module of the player's entity class, in a tree under the HUD manager;
// client-side bridges register with it and receive its messages. It holds
// the element's rectangle and margins, caption source, painter kind,
// layout info, visibility and enabled sources, and per-entity client
// objects.
#pragma once

#include <map>
#include <vector>

#include "core/RefPtr.h"
#include "hud/HUDLayout.h"
#include "modul/EntityModulContainer.h"
#include "text/QelString.h"

namespace QelGame {

template <class T>
class IValue;
class BaseHUD;

// What client-side code keeps per entity with an element.
// A detached object (its bridge went) gives way to the next one set.
class BaseHUDClientData : public ReferenceQelOB {
public:
    virtual bool isDetached() const { return false; }
};

// The client-side mirror of an element (hudbridge/BaseHUDBridge.h): it
// registers with the element for its lifetime and receives the element's
// messages through CQelOB::receiveEvent.
class BaseHUDBridge;

class BaseHUD : public EntityModulContainer {
public:
    // The message type that tells the bridges the element's data changed.
    static constexpr int messageDataChanged = 20000;

    // Joins the HUD parent's children when one is given.
    BaseHUD(EntityClass* owner, BaseHUD* hudParent);
    // Bridges that outlive the element no longer reach it.
    ~BaseHUD() override;

    // Drops the entity's client data, then the container's destroy.
    void destroy(EntityInterface* entity) override;
    virtual void setMargins(float left, float top, float right, float bottom);
    virtual BaseHUD* getHUDParent() { return m_hudParent; }
    // The root of the tree (the HUD manager answers itself); null when the
    // chain ends without one.
    virtual BaseHUD* getHUDManager() { return m_hudParent ? m_hudParent->getHUDManager() : nullptr; }

    void setPosition(float left, float top, float width, float height);
    float getLeft() const { return m_left; }
    void setLeft(float v) { m_left = v; }
    float getTop() const { return m_top; }
    void setTop(float v) { m_top = v; }
    float getWidth() const { return m_width; }
    void setWidth(float v) { m_width = v; }
    float getHeight() const { return m_height; }
    void setHeight(float v) { m_height = v; }
    const float* getMargins() const { return m_margins; }
    void setText(IValue<CQelString>* source) { m_text = source; }
    IValue<CQelString>* getText() const { return m_text; }
    // The caption source's value; empty without a source.
    CQelString getCaption(Entity* entity);
    void setPainter(int painter) { m_painter = painter; }
    int getPainter() const { return m_painter; }
    void setVisible(IValue<bool>* source) { m_visible = source; }
    IValue<bool>* getVisible() const { return m_visible; }
    bool getVisibleValue(Entity* entity);
    void setEnabled(IValue<bool>* source) { m_enabled = source; }
    IValue<bool>* getEnabled() const { return m_enabled; }
    bool getEnabledValue(Entity* entity);
    void setInteractive(bool interactive) { m_interactive = interactive; }
    bool getInteractive() const { return m_interactive; }
    // Holds one reference of the info; the same one again changes nothing.
    void setLayoutInfo(HUDLayoutInfo* info) { m_layoutInfo = info; }
    HUDLayoutInfo* getLayoutInfo() const { return m_layoutInfo.get(); }

    // A bridge added twice is held once.
    void addBridge(BaseHUDBridge* bridge);
    void removeBridge(BaseHUDBridge* bridge);
    int getBridgeCount() const { return static_cast<int>(m_bridges.size()); }
    // To every bridge in the order they were added, all sharing one handled
    // flag; a bridge removed while the message goes round is not told.
    void sendToClients(Entity* entity, CQelOB* sender, int type, int parameter, CQelOB* object);
    void notifyDataChange(Entity* entity);
    // The first object set for an entity stays, unless it is detached.
    void setClientData(Entity* entity, BaseHUDClientData* data);
    // Removes the entity's object only while it is that one.
    void clearClientData(Entity* entity, BaseHUDClientData* data);
    BaseHUDClientData* getClientData(Entity* entity) const;

private:
    bool m_interactive = false;
    float m_left = 0;
    float m_top = 0;
    float m_width = 32;
    float m_height = 32;
    float m_margins[4] = {0, 0, 0, 0};
    IValue<CQelString>* m_text = nullptr;
    BaseHUD* m_hudParent;
    qel_refptr<HUDLayoutInfo> m_layoutInfo;
    int32_t m_painter = 0;
    std::map<Entity*, qel_refptr<BaseHUDClientData>> m_clientData;
    std::vector<BaseHUDBridge*> m_bridges; // not owned, in the order added
    IValue<bool>* m_visible = nullptr;
    IValue<bool>* m_enabled = nullptr;
};

} // namespace QelGame
