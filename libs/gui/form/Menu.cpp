#include "form/Menu.h"

#include <algorithm>
#include <vector>

#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "desktop/Desktop.h"
#include "desktop/DesktopLink.h"
#include "desktop/Skin.h"
#include "font/QelFont.h"
#include "form/Form.h"
#include "math/Numeric.h"
#include "platform/Keys.h"

namespace {

float floatOf(int v) { return static_cast<float>(v); }

} // namespace

CEMenuItem::CEMenuItem(CEMenu* menu, CEMenuItem* parent, const CQelString& caption, int identifier)
    : m_identifier(identifier), m_menu(menu), m_caption(caption), m_parent(parent)
{
}

CEMenuItem::~CEMenuItem()
{
    for (CEMenuItem* item : m_items)
        delete item;
}

CEMenuItem* CEMenuItem::addItem(const CQelString& caption, int identifier)
{
    auto* item = new CEMenuItem(m_menu, this, caption, identifier);
    m_items.push_back(item);
    return item;
}

CEMenuItem* CEMenuItem::addItem(const CQelString& caption) { return addItem(caption, 0); }

CEMenuItem* CEMenuItem::findItem(const CQelString& caption)
{
    for (CEMenuItem* item : m_items)
        if (item->m_caption == caption)
            return item;
    return nullptr;
}

CEMenuItem* CEMenuItem::getItem(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return nullptr;
    return m_items[static_cast<size_t>(index)];
}

int CEMenuItem::indexOf(const CEMenuItem* item) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == item)
            return static_cast<int>(i);
    return -1;
}

void CEMenuItem::setDown(bool down) { m_down = down; }

void CEMenuItem::setDownIfChanged(bool down)
{
    if (m_down != down)
        setDown(down);
}

void CEMenuItem::setDownRecursive(bool down)
{
    setDownIfChanged(down);
    for (CEMenuItem* item : m_items)
        item->setDownRecursive(down);
}

void CEMenuItem::open()
{
    if (m_down)
        return;
    if (m_parent)
        for (CEMenuItem* sibling : m_parent->m_items)
            if (sibling != this)
                sibling->setDownRecursive(false);
    if (!m_down)
        setDown(true);
}

void CEMenuItem::openChain()
{
    for (CEMenuItem* item = this; item; item = item->m_parent)
        item->open();
}

CEMenuItem* CEMenuItem::findItemAt(const CIVector2& p)
{
    if (!m_down && m_parent)
        return nullptr;
    for (CEMenuItem* item : m_items) {
        if (item->m_rect.contains(p))
            return item;
        if (CEMenuItem* found = item->findItemAt(p))
            return found;
    }
    return nullptr;
}

CQelString CEMenuItem::getDisplayCaption() const
{
    return m_checked ? m_caption + CQelString(u" (X)") : m_caption;
}

bool CEMenuItem::isSeparator() const { return m_caption == CQelString(u"-"); }

void CEMenuItem::paintPopup(int x, int y, CEDesktop* desktop)
{
    CQelCanvas* canvas = desktop ? desktop->getCanvas() : nullptr;
    CEDesktopSkin* skin = desktop ? desktop->getSkin() : nullptr;
    if (!canvas || !skin)
        return;
    const int hw = skin->getHalfCornerWidth(), hh = skin->getHalfCornerHeight();
    const int h = std::max(static_cast<int>(canvas->TextHeight()), 16);
    float widest = 0.0f;
    for (CEMenuItem* item : m_items)
        widest = std::max(widest, canvas->TextWidth(item->getDisplayCaption()));
    const int W = 40 + static_cast<int>(widest);
    const int count = getItemCount();
    desktop->drawGrayButton(CIntRect(x, y, x + W, y + h * count + hw + hh));
    int top = y + hh;
    for (CEMenuItem* item : m_items) {
        const CIntRect row(x + hw, top, x + W, top + h);
        item->m_rect = row;
        const bool branch = !item->m_items.empty();
        if (item->m_down && !item->isSeparator()) {
            desktop->drawGrayButtonState(row, true);
            if (branch)
                item->paintPopup(row.m_max.x + hw, top, desktop);
        }
        if (branch)
            desktop->drawButtonCell(x + W - hw - skin->getCellWidth(), top, 7, item->m_down ? 3 : 2);
        if (!item->isSeparator()) {
            canvas->TextOutXY(floatOf(x + hw), floatOf(top), item->getDisplayCaption());
        } else {
            // The bar keeps the same distance from both sides of the popup.
            const int middle = top + h / 2;
            desktop->drawGrayButtonState(CIntRect(x + hw + 2, middle - 2, x + W - hw - 2, middle + 2), true);
        }
        top += h;
    }
}

// ---------------------------------------------------------------------------
CEMenu::CEMenu(CEDesktop* desktop, CEForm* form)
    : m_desktopLink(desktop ? desktop->getLink() : nullptr), m_form(form),
      m_root(new CEMenuItem(this, nullptr, CQelString(), 0))
{
}

CEMenu::~CEMenu()
{
    if (m_currentItem)
        if (CEDesktop* desktop = getDesktop())
            if (desktop->getOpenMenu() == this)
                desktop->setOpenMenu(nullptr);
    delete m_root;
}

CEDesktop* CEMenu::getDesktop() const { return m_desktopLink ? m_desktopLink->get() : nullptr; }

void CEMenu::setCurrentItem(CEMenuItem* item)
{
    m_currentItem = item;
    if (CEDesktop* desktop = getDesktop()) {
        if (item)
            desktop->setOpenMenu(this);
        else if (desktop->getOpenMenu() == this)
            desktop->setOpenMenu(nullptr);
    }
}

void CEMenu::close()
{
    m_root->setDownRecursive(false);
    setCurrentItem(nullptr);
}

void CEMenu::select(CEMenuItem* item)
{
    setCurrentItem(item);
    item->openChain();
}

int CEMenu::getLineHeight(CQelCanvas* canvas)
{
    CEDesktop* desktop = getDesktop();
    const int hh = desktop && desktop->getSkin() ? desktop->getSkin()->getHalfCornerHeight() : 0;
    const float text = canvas ? canvas->TextHeight() : 0.0f;
    return static_cast<int>(text + 2.0f * static_cast<float>(hh));
}

namespace {

// Where the top-level entries stand in a bar from left to right: each rect
// relative to the bar's top left, rows of the line height.
std::vector<CIntRect> layoutBar(CEMenuItem* root, CQelCanvas* canvas, int hw, int barWidth, int lineHeight)
{
    std::vector<CIntRect> rects;
    int x = 5, y = 0;
    for (int i = 0; root && canvas && i < root->getItemCount(); ++i) {
        const int w = static_cast<int>(canvas->TextWidth(root->getItem(i)->getCaption()) + 2.0f * floatOf(hw));
        if (x > 5 && x + w > barWidth) {
            x = 5;
            y += lineHeight;
        }
        rects.emplace_back(x, y, x + w, y + lineHeight);
        x += w + 2 * hw;
    }
    return rects;
}

} // namespace

int CEMenu::getRowCount(CQelCanvas* canvas, int barWidth)
{
    CEDesktop* desktop = getDesktop();
    const int hw = desktop && desktop->getSkin() ? desktop->getSkin()->getHalfCornerWidth() : 0;
    const std::vector<CIntRect> rects = layoutBar(m_root, canvas, hw, barWidth, 1);
    return rects.empty() ? 1 : rects.back().m_max.y;
}

// ---------------------------------------------------------------------------
// Mouse

CEMenuItem* CEMenu::selectAt(int x, int y)
{
    CEMenuItem* item = m_root->findItemAt(CIVector2(x, y));
    if (item)
        select(item);
    return item;
}

bool CEMenu::mouseDown(int x, int y)
{
    // A handler may drop the form, which owns this menu: keep it for the call.
    CEWindowKeepAlive keep(m_form);
    if (selectAt(x, y))
        return true;
    close();
    return false;
}

bool CEMenu::mouseMove(int x, int y)
{
    CEWindowKeepAlive keep(m_form);
    return selectAt(x, y) != nullptr;
}

bool CEMenu::mouseUp(int x, int y, int /*button*/)
{
    CEWindowKeepAlive keep(m_form);
    CEMenuItem* item = selectAt(x, y);
    if (!item)
        return false;
    if (item->getItemCount() > 0)
        return true;
    if (CQelOB* receiver = eventReceiver) {
        bool handled = false;
        receiver->receiveEvent(item, 0, item->getIdentifier(), nullptr, &handled);
    }
    close();
    return true;
}

// ---------------------------------------------------------------------------
// Keyboard

void CEMenu::moveSelection(int direction, int step)
{
    CEMenuItem* current = m_currentItem;
    if (!current)
        return;
    CEMenuItem* parent = current->getParentItem();
    CEMenuItem* target = nullptr;
    if (step != 0) {
        if (parent)
            target = parent->getItem(wrapIndex(parent->indexOf(current) + step, parent->getItemCount()));
    } else if (direction == 1) {
        target = current->getItem(0);
    } else if (parent && parent != m_root) {
        target = parent;
    }
    if (target)
        select(target);
}

bool CEMenu::keyDown(int key)
{
    CEWindowKeepAlive keep(m_form);
    CEMenuItem* p = m_currentItem;
    if (!p) {
        if (key != QelKey::function(10))
            return false;
        if (CEMenuItem* first = m_root->getItem(0))
            setCurrentItem(first);
        return true;
    }
    // Whether a movement has a target; without one the menu closes.
    bool found = true;
    const bool onLine = p->getParentItem() == m_root;
    if (key == QelKey::Left) {
        moveSelection(onLine ? 0 : -1, onLine ? -1 : 0);
    } else if (key == QelKey::Right) {
        if (onLine)
            moveSelection(0, 1);
        else if ((found = p->getItemCount() > 0))
            moveSelection(1, 0);
    } else if (key == QelKey::Down) {
        if (!onLine)
            moveSelection(0, 1);
        else if ((found = p->getItemCount() > 0))
            moveSelection(1, 0);
    } else if (key == QelKey::Up && !onLine) {
        moveSelection(0, -1);
    }
    if (!found)
        close();
    return true;
}

// ---------------------------------------------------------------------------
// Painting

void CEMenu::paint(CEForm* form)
{
    CEDesktop* desktop = getDesktop();
    CQelCanvas* canvas = desktop ? desktop->getCanvas() : nullptr;
    CEDesktopSkin* skin = desktop ? desktop->getSkin() : nullptr;
    if (!form || !canvas || !skin)
        return;
    CEWindowKeepAlive keep(form);
    const int hw = skin->getHalfCornerWidth(), hh = skin->getHalfCornerHeight();
    if (CQelFont* font = canvas->Font())
        font->setColor(CVector3(0.0f, 0.0f, 0.0f));

    // The line is what the form painter reserves for an attached menu.
    CEMenu* attached = form->getMenu();
    form->setMenu(nullptr);
    const CIntRect without = form->getInnerRect();
    form->setMenu(this);
    const CIntRect with = form->getInnerRect();
    form->setMenu(attached);
    m_lineHeight = std::abs(with.m_min.y - without.m_min.y);
    const CIntRect line(without.m_min.x, without.m_min.y, without.m_max.x, without.m_min.y + m_lineHeight);
    if (skin->grayBackground && line.width() > 0 && line.height() > 0)
        canvas->DrawRepeat(floatOf(line.m_min.x), floatOf(line.m_min.y), floatOf(line.width()),
                           floatOf(line.height()), skin->grayBackground.get(), di_normal());

    // Another menu was opened since: this one closes.
    if (m_currentItem && desktop->getOpenMenu() != this) {
        m_currentItem = nullptr;
        m_root->setDownRecursive(false);
    }

    const CVector2 mouse = desktop->getMousePosition();
    const CIVector2 pointer(static_cast<int>(mouse.x), static_cast<int>(mouse.y));
    // Entries that do not fit the bar wrap onto further rows, which the form
    // painter reserves (getRowCount), instead of running out of the form.
    const int rows = std::max(getRowCount(canvas, line.width()), 1);
    const int rowHeight = m_lineHeight / rows;
    const std::vector<CIntRect> rects = layoutBar(m_root, canvas, hw, line.width(), rowHeight);
    for (int i = 0; i < m_root->getItemCount() && i < static_cast<int>(rects.size()); ++i) {
        CEMenuItem* entry = m_root->getItem(i);
        const CIntRect rect(line.m_min.x + rects[i].m_min.x, line.m_min.y + rects[i].m_min.y,
                            line.m_min.x + rects[i].m_max.x, line.m_min.y + rects[i].m_max.y);
        entry->setRect(rect);
        if (entry->isDown()) {
            desktop->drawGrayButtonState(rect, true);
            entry->paintPopup(rect.m_min.x, rect.m_max.y, desktop);
        } else if (rect.contains(pointer)) {
            desktop->drawGrayButtonState(rect, false);
        }
        canvas->TextOutXY(floatOf(rect.m_min.x + hw), floatOf(rect.m_min.y + hh), entry->getCaption());
    }
}
