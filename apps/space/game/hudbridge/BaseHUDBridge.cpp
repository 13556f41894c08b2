/*
 * Builds and runs the bridge tree that keeps GUI widgets in step with HUD elements. Binding a HUD
 * manager to the root makes setupWidget walk the element tree, with the factory supplying a bridge
 * for each child element. From then on think passes down the tree, refreshing each bridge before
 * its children, while getEntity climbs to the root for the entity whose values count. Interactive
 * bridges report to the root's counter as they appear and vanish, so the root has to outlive its
 * children.
 */
#include "hudbridge/BaseHUDBridge.h"

#include <utility>

#include "client/Client.h"
#include "desktop/Desktop.h"
#include "form/Form.h"
#include "hud/BaseHUD.h"
#include "hud/HUDContainer.h"
#include "hud/HUDLayout.h"
#include "hudbridge/ContainerBridges.h"
#include "hudbridge/HUDBridgeFactory.h"
#include "layout/BorderLayout.h"
#include "layout/GridLayout.h"
#include "layout/LayerLayout.h"
#include "layout/Layout.h"
#include "layout/TextLayout.h"
#include "math/Vector.h"
#include "modul/Value.h"
#include "window/Window.h"

namespace QelGame {

namespace {

// Border positions of the HUD side (left, right, top, bottom, centre, box)
// in the GUI's numbering; -1 for a position outside the table.
int borderKindOf(int32_t position)
{
    // Indexed by HUD position: left (0) becomes 2 and top (2) becomes 0. Position 6 gives -1, and
    // makeLayoutInfo then makes nothing, so the widget keeps the layout info it had.
    static constexpr int kinds[6] = {2, 3, 0, 1, 4, 5};
    return position >= 0 && position < 6 ? kinds[position] : -1;
}

CEBaseLayoutInfo* makeLayoutInfo(HUDLayoutInfo* info)
{
    if (auto* border = dynamic_cast<HUDBorderLayoutInfo*>(info)) {
        const int kind = borderKindOf(border->position);
        if (kind < 0)
            return nullptr;
        return new CEBorderLayoutInfo(kind, CVector2(border->shift[0], border->shift[1]),
                                      CVector2(border->size[0], border->size[1]));
    }
    if (auto* layer = dynamic_cast<HUDLayerLayoutInfo*>(info))
        return new CELayerLayoutInfo(static_cast<int32_t>(layer->border));
    if (dynamic_cast<HUDNoLayoutInfo*>(info))
        return new CENoLayoutInfo();
    return nullptr;
}

CEBaseLayout* makeLayout(HUDLayout* layout)
{
    if (auto* border = dynamic_cast<HUDBorderLayout*>(layout))
        return new CEBorderLayout(border->values[0], border->values[1], border->values[2], border->values[3]);
    if (dynamic_cast<HUDLayerLayout*>(layout))
        return new CELayerLayout();
    if (auto* grid = dynamic_cast<HUDGridLayout*>(layout))
        return new CEGridLayout(grid->columns, static_cast<int32_t>(grid->xBorder),
                                static_cast<int32_t>(grid->yBorder));
    if (auto* text = dynamic_cast<HUDTextLayout*>(layout))
        return new CETextLayout(static_cast<int32_t>(text->xBorder), static_cast<int32_t>(text->yBorder));
    return nullptr;
}

} // namespace

BaseHUDBridge::BaseHUDBridge(BaseHUD* element) : BaseHUDBridge(nullptr, nullptr, element) {}

BaseHUDBridge::BaseHUDBridge(BaseHUDBridge* parent, MainHUDBridge* root, BaseHUD* element)
    : m_parent(parent), m_element(element), m_root(root)
{
    if (m_element)
        m_element->addBridge(this);
}

BaseHUDBridge::~BaseHUDBridge()
{
    // Children go first, so their widgets leave this bridge's widget while it is still held.
    clearChildren();
    // Calls the root directly, since a virtual hide() would no longer reach an override of a
    // derived class here. Only a bridge still marked as shown may lower the count.
    if (m_shown && m_root && m_root != this) {
        m_shown = false;
        m_root->hide();
    }
    setWidget(nullptr);
    if (m_element)
        m_element->removeBridge(this);
}

BaseHUDBridge* BaseHUDBridge::getChild(int index) const
{
    return index >= 0 && index < getChildCount() ? m_children[static_cast<size_t>(index)] : nullptr;
}

void BaseHUDBridge::setWidget(CEBaseWindow* widget)
{
    if (widget == m_widget)
        return;
    // The new widget is counted and stored before the old one is taken apart, so code reached from
    // the calls below finds no stale pointer in m_widget. The old reference is held until decRef,
    // after the last use.
    if (widget)
        widget->incRef();
    CEBaseWindow* old = std::exchange(m_widget, widget);
    if (!old)
        return;
    old->removeFromParent();
    // A top-level form sits in its desktop's form list instead.
    if (auto* form = dynamic_cast<CEForm*>(old); form && form->isTopLevel())
        if (CEDesktop* desktop = form->getDesktop())
            desktop->removeForm(form);
    old->decRef();
}

void BaseHUDBridge::updateSelf() {}

void BaseHUDBridge::update()
{
    updateSelf();
    // The size is read again on each turn, so the loop stays in range if an update changes the
    // list.
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->update();
}

CEDesktop* BaseHUDBridge::getDesktop() { return m_root ? m_root->getDesktop() : nullptr; }

CEBaseWindow* BaseHUDBridge::getParentWidget() { return m_parent ? m_parent->getWidget() : nullptr; }

BitmapManager* BaseHUDBridge::getBitmapManager() { return m_root ? m_root->getBitmapManager() : nullptr; }

void BaseHUDBridge::setupWidget()
{
    if (!m_element)
        return;
    if (m_widget) {
        m_widget->setText(m_element->getName());
        if (HUDLayoutInfo* info = m_element->getLayoutInfo())
            if (CEBaseLayoutInfo* made = makeLayoutInfo(info))
                m_widget->setLayoutInfo(made);
        auto* container = dynamic_cast<CEBaseContainer*>(m_widget);
        auto* hudContainer = dynamic_cast<HUDContainer*>(m_element);
        if (container && hudContainer && hudContainer->getLayout())
            if (CEBaseLayout* made = makeLayout(hudContainer->getLayout()))
                container->setLayout(made);
    }
    // The factory is reached through the root, so a bridge outside a tree gets no child bridges.
    HUDBridgeFactory* factory = m_root ? m_root->getFactory() : nullptr;
    if (!factory)
        return;
    const int count = m_element->getModulCount();
    // m_element is tested on each turn because elementGone may clear it while children are being
    // made.
    for (int i = 0; i < count && m_element; ++i) {
        auto* child = dynamic_cast<BaseHUD*>(m_element->getModul(i));
        if (!child)
            continue;
        BaseHUDBridge* bridge = factory->createBridge(this, m_root, child);
        if (!bridge)
            continue;
        // A refused bridge is not in m_children yet, so it is deleted here; its destructor also
        // takes it off its element.
        if (!acceptsChild(bridge)) {
            delete bridge;
            continue;
        }
        // The child is owned before its own setup runs, and that setup descends into its children
        // before the next sibling is made.
        addChild(bridge);
        bridge->setupWidget();
    }
}

bool BaseHUDBridge::acceptsChild(BaseHUDBridge* /*bridge*/) { return true; }

void BaseHUDBridge::addChild(BaseHUDBridge* bridge)
{
    if (bridge)
        m_children.push_back(bridge);
}

void BaseHUDBridge::removeChild(BaseHUDBridge* bridge)
{
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i] == bridge) {
            // Taken off the list before the delete, so the dying child can't be found through its
            // parent.
            m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(i));
            delete bridge;
            return;
        }
    }
}

void BaseHUDBridge::clearChildren()
{
    // A dying child may reach back into this bridge: the list is empty by
    // then.
    std::vector<BaseHUDBridge*> children;
    children.swap(m_children);
    for (BaseHUDBridge* child : children)
        delete child;
}

void BaseHUDBridge::applyGeometry(CEBaseWindow* widget)
{
    if (!m_element)
        return;
    // Each value is truncated by itself: left 10.6 and width 20.6 put the right edge at 30, not
    // 31.
    setGeometry(widget, static_cast<int>(m_element->getLeft()), static_cast<int>(m_element->getTop()),
                static_cast<int>(m_element->getWidth()), static_cast<int>(m_element->getHeight()));
}

void BaseHUDBridge::setGeometry(CEBaseWindow* widget, int x, int y, int width, int height)
{
    if (!widget)
        return;
    widget->setBounds(x, y, width, height);
    // The client rectangle holds edges, not sizes: x 10, y 20, width 100 and height 50 give (10,
    // 20, 110, 70).
    widget->setClientRect(CIntRect(x, y, x + width, y + height));
    const float* f = m_element ? m_element->getMargins() : nullptr;
    // One margin above 0 is enough to pass on all four as they are; otherwise each is set to -1.
    if (f && (f[0] > 0 || f[1] > 0 || f[2] > 0 || f[3] > 0))
        widget->setRelativeRect(f[0], f[1], f[2], f[3]);
    else
        widget->setRelativeRect(-1, -1, -1, -1);
}

void BaseHUDBridge::refresh(double /*dt*/)
{
    if (m_widget && m_element)
        syncVisibility();
}

void BaseHUDBridge::syncVisibility()
{
    if (!m_widget || !m_element)
        return;
    Entity* entity = getEntity();
    const bool visible = m_element->getVisibleValue(entity);
    if (m_widget->isVisible() != visible) {
        m_widget->setVisible(visible);
        update();
    }
    // update() is virtual and may have dropped the widget or the element, so both are tested
    // again.
    if (!m_widget || !m_element)
        return;
    m_widget->setEnabled(m_element->getEnabledValue(entity));
    // m_shown limits the calls to real changes. Calling show() every frame would raise the root's
    // count each time.
    if (m_element->getInteractive()) {
        if (visible && !m_shown)
            show();
        else if (!visible && m_shown)
            hide();
    }
}

void BaseHUDBridge::think(double dt)
{
    refresh(dt);
    Entity* entity = getEntity();
    if (!entity || !m_element)
        return;
    // refresh has already run, so the element's own widget is hidden before the children are
    // skipped.
    if (m_element->getVisible() && !m_element->getVisibleValue(entity))
        return;
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->think(dt);
}

void BaseHUDBridge::show()
{
    if (m_root && m_root != this)
        m_root->show();
    m_shown = true;
}

void BaseHUDBridge::hide()
{
    if (m_root && m_root != this)
        m_root->hide();
    m_shown = false;
}

// Climbs parent by parent to MainHUDBridge, which answers with its bound entity. Without a parent
// the answer is null, and think stops after refresh.
Entity* BaseHUDBridge::getEntity() { return m_parent ? m_parent->getEntity() : nullptr; }

// ---------------------------------------------------------------------------

MainHUDBridge::MainHUDBridge(CEDesktop* desktop, HUDBridgeFactory* factory, Client* client)
    : BaseHUDBridge(nullptr, nullptr, nullptr), m_desktop(desktop), m_factory(factory), m_client(client)
{
    // setupWidget takes the factory from m_root, so without this the root would make no children.
    m_root = this;
}

MainHUDBridge::~MainHUDBridge()
{
    // Must happen here and not in the base destructor: shown children call hide() on the root,
    // which has to be a complete MainHUDBridge still.
    clearChildren();
    if (m_element)
        m_element->removeBridge(this);
    // Cleared so that the base destructor doesn't remove this bridge from the element a second
    // time.
    m_element = nullptr;
    m_entity = nullptr;
}

BitmapManager* MainHUDBridge::getBitmapManager() { return m_client ? m_client->getBitmapManager() : nullptr; }

bool MainHUDBridge::acceptsChild(BaseHUDBridge* bridge) { return dynamic_cast<FormHUDBridge*>(bridge) != nullptr; }

void MainHUDBridge::bindHUDManager(Entity* entity, BaseHUD* hudManager)
{
    // For the manager already bound, the tree stays and only the entity changes.
    if (hudManager != m_element) {
        clearChildren();
        if (m_element)
            m_element->removeBridge(this);
        m_element = hudManager;
        // Stored before setupWidget, because new bridges may ask for the entity through getEntity
        // during their setup.
        m_entity = entity;
        if (m_element) {
            m_element->addBridge(this);
            setupWidget();
        }
    }
    m_entity = entity;
}

} // namespace QelGame
