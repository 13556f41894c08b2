// The client-side mirror of the HUD tree. A bridge binds one HUD element
// (a module of the player's class, hud/) to one GUI widget: it makes and
// places the widget, copies the element's values into it every frame,
// hands the widget's user actions back to the element and owns the bridges
// of the element's children. MainHUDBridge is the root of a tree; it holds
// no widget, binds the HUD manager and the player entity, and counts the
// interactive elements on screen.
//
// Every bridge registers with its element for its lifetime, so the element
// reaches it with its messages (CQelOB::receiveEvent, the element as the
// sender). An element that goes first tells its bridges (elementGone);
// from then on they leave it alone.
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "text/QelString.h"

class CEBaseWindow;
class CEDesktop;

namespace QelGame {

class BaseHUD;
class BitmapManager;
class Client;
class Entity;
class HUDBridgeFactory;
class MainHUDBridge;

class BaseHUDBridge : public CQelOB {
public:
    // A bridge outside any tree: it registers with the element, nothing
    // more (no parent, no root).
    explicit BaseHUDBridge(BaseHUD* element);
    BaseHUDBridge(BaseHUDBridge* parent, MainHUDBridge* root, BaseHUD* element);
    // The child bridges first, then the widget leaves its parent window, the
    // bridge leaves its element and the widget is released. A bridge that
    // was shown lowers the root's open-element count.
    ~BaseHUDBridge() override;
    BaseHUDBridge(const BaseHUDBridge&) = delete;
    BaseHUDBridge& operator=(const BaseHUDBridge&) = delete;

    // The bound HUD element; null once the element has gone.
    BaseHUD* getElement() const { return m_element; }
    // Called by the element as it is destroyed.
    void elementGone() { m_element = nullptr; }
    BaseHUDBridge* getParent() const { return m_parent; }
    MainHUDBridge* getRoot() const { return m_root; }
    // Null until setupWidget made it.
    CEBaseWindow* getWidget() const { return m_widget; }
    bool isShown() const { return m_shown; }
    int getChildCount() const { return static_cast<int>(m_children.size()); }
    BaseHUDBridge* getChild(int index) const;

    // The operations in their fixed order.
    virtual void updateSelf();
    // updateSelf, then every child's update.
    virtual void update();
    virtual CEDesktop* getDesktop();
    // The parent bridge's widget; null without a parent.
    virtual CEBaseWindow* getParentWidget();
    virtual BitmapManager* getBitmapManager();
    // The common setup after a kind made its widget: name, layout info,
    // layout, then one child bridge per child element in the element order.
    virtual void setupWidget();
    virtual bool acceptsChild(BaseHUDBridge* bridge);
    // Takes ownership.
    virtual void addChild(BaseHUDBridge* bridge);
    // Deletes the bridge when it is a child.
    virtual void removeChild(BaseHUDBridge* bridge);
    virtual void clearChildren();
    // setGeometry with the element's rectangle, truncated to whole pixels.
    virtual void applyGeometry(CEBaseWindow* widget);
    virtual void setGeometry(CEBaseWindow* widget, int x, int y, int width, int height);
    // syncVisibility when both widget and element exist.
    virtual void refresh(double dt);
    // refresh, then the children, unless there is no entity or the element
    // has a visible source that is false for it.
    virtual void think(double dt);
    virtual void show();
    virtual void hide();
    // The entity whose values the bridge shows: the parent's.
    virtual Entity* getEntity();

    // The widget follows the element's visible and enabled values; an
    // interactive element shows or hides the bridge with it.
    void syncVisibility();

protected:
    // Keeps the widget with one reference (the previous one is let go).
    void setWidget(CEBaseWindow* widget);

    std::vector<BaseHUDBridge*> m_children; // owned, in creation order
    BaseHUDBridge* m_parent = nullptr;
    CEBaseWindow* m_widget = nullptr; // counted
    BaseHUD* m_element;
    MainHUDBridge* m_root = nullptr;
    bool m_shown = false;
};

// The root of a bridge tree: no parent, no widget; its element is the bound
// HUD manager, and it points to itself as the root.
class MainHUDBridge : public BaseHUDBridge {
public:
    // Neither is owned; the client outlives the root.
    MainHUDBridge(CEDesktop* desktop, HUDBridgeFactory* factory, Client* client);
    // The tree goes, then the HUD manager and the entity are forgotten.
    ~MainHUDBridge() override;

    CEDesktop* getDesktop() override { return m_desktop; }
    BitmapManager* getBitmapManager() override;
    // Only form bridges sit directly under the root.
    bool acceptsChild(BaseHUDBridge* bridge) override;
    void show() override { ++m_openElements; }
    void hide() override { --m_openElements; }
    Entity* getEntity() override { return m_entity; }

    // A HUD manager other than the bound one replaces the tree (the old
    // bridges go before the new ones are made; none for null). The entity
    // is stored in every case.
    void bindHUDManager(Entity* entity, BaseHUD* hudManager);
    BaseHUD* getHUDManager() const { return m_element; }
    // The interactive elements now on screen.
    int32_t getOpenElements() const { return m_openElements; }
    HUDBridgeFactory* getFactory() const { return m_factory; }
    Client* getClient() const { return m_client; }

private:
    CEDesktop* m_desktop;
    Entity* m_entity = nullptr;
    HUDBridgeFactory* m_factory;
    int32_t m_openElements = 0;
    Client* m_client;
};

} // namespace QelGame
