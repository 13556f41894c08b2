#include "form/Menu.h"

#include "desktop/Desktop.h"
#include "desktop/DesktopLink.h"
#include "form/Form.h"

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
void CEMenuItem::open() {}
void CEMenuItem::openChain() {}
CEMenuItem* CEMenuItem::findItemAt(const CIVector2& /*p*/) { return nullptr; }

CQelString CEMenuItem::getDisplayCaption() const { return m_caption; }
void CEMenuItem::paintPopup(int /*x*/, int /*y*/, CEDesktop* /*desktop*/) {}
bool CEMenuItem::isSeparator() const { return m_caption == CQelString(u"-"); }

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

void CEMenu::paint(CEForm* /*form*/) {}
bool CEMenu::mouseDown(int /*x*/, int /*y*/) { return false; }
bool CEMenu::mouseUp(int /*x*/, int /*y*/, int /*button*/) { return false; }
bool CEMenu::mouseMove(int /*x*/, int /*y*/) { return false; }
bool CEMenu::keyDown(int /*key*/) { return false; }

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

int CEMenu::getLineHeight(CQelCanvas* /*canvas*/) { return 0; }
void CEMenu::moveSelection(int /*direction*/, int /*step*/) {}
