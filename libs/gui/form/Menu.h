// The menu line of a form: CEMenu with a tree of CEMenuItem. The entries of
// the line are the sub-items of the menu's root item; each may open a popup
// of further items. Selecting a leaf with the mouse sends event 0 with the
// leaf's identifier to the menu's event receiver. A menu with a current item
// is the desktop's open menu.
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CEDesktop;
class CEDesktopLink;
class CEForm;
class CEMenu;
class CQelCanvas;

class CEMenuItem : public CQelOB {
public:
    CEMenuItem(CEMenu* menu, CEMenuItem* parent, const CQelString& caption, int identifier);
    // Deletes the sub-items.
    ~CEMenuItem() override;
    CEMenuItem(const CEMenuItem&) = delete;
    CEMenuItem& operator=(const CEMenuItem&) = delete;

    // A new sub-item appended to this item and owned by it.
    CEMenuItem* addItem(const CQelString& caption, int identifier);
    CEMenuItem* addItem(const CQelString& caption);
    CEMenuItem* findItem(const CQelString& caption);
    int getItemCount() const { return static_cast<int>(m_items.size()); }
    CEMenuItem* getItem(int index) const;
    int indexOf(const CEMenuItem* item) const;

    void setDown(bool down);
    void setDownIfChanged(bool down);
    void setDownRecursive(bool down);
    void open();
    void openChain();
    // p in desktop coordinates.
    CEMenuItem* findItemAt(const CIVector2& p);
    // The caption, with " (X)" when checked.
    CQelString getDisplayCaption() const;
    void paintPopup(int x, int y, CEDesktop* desktop);

    bool isDown() const { return m_down; }
    void setChecked(bool checked) { m_checked = checked; }
    bool isChecked() const { return m_checked; }
    int getIdentifier() const { return m_identifier; }
    const CQelString& getCaption() const { return m_caption; }
    void setCaption(const CQelString& caption) { m_caption = caption; }
    bool isSeparator() const;
    CIntRect getRect() const { return m_rect; }
    void setRect(const CIntRect& rect) { m_rect = rect; }
    CEMenuItem* getParentItem() const { return m_parent; }
    CEMenu* getMenu() const { return m_menu; }

protected:
    std::vector<CEMenuItem*> m_items;
    int32_t m_reserved0 = 0;
    int32_t m_reserved1 = 0;
    bool m_down = false;
    bool m_checked = false;
    int32_t m_identifier;
    CIntRect m_rect{0, 0, 0, 0};
    CEMenu* m_menu;
    CQelString m_caption;
    CEMenuItem* m_parent;
};

class CEMenu : public CQelOB {
public:
    // Creates the root item. The owner sets the event receiver and attaches
    // the menu with CEForm::setMenu.
    CEMenu(CEDesktop* desktop, CEForm* form);
    // Unregisters from the desktop when open; deletes the item tree.
    ~CEMenu() override;
    CEMenu(const CEMenu&) = delete;
    CEMenu& operator=(const CEMenu&) = delete;

    void paint(CEForm* form);
    // Points in desktop coordinates; true when the menu took the event.
    bool mouseDown(int x, int y);
    bool mouseUp(int x, int y, int button);
    bool mouseMove(int x, int y);
    bool keyDown(int key);

    // Keeps the desktop's open menu in step.
    void setCurrentItem(CEMenuItem* item);
    CEMenuItem* getCurrentItem() const { return m_currentItem; }
    int getLineHeight(CQelCanvas* canvas);
    // The rows the top-level entries take in a bar this wide, with the
    // canvas's font: an entry that would run past the bar's end starts a
    // new row (at least one row).
    int getRowCount(CQelCanvas* canvas, int barWidth);
    void moveSelection(int direction, int step);

    CEMenuItem* getRootItem() const { return m_root; }
    CEForm* getForm() const { return m_form; }
    // Null once the desktop has died.
    CEDesktop* getDesktop() const;
    int getStoredLineHeight() const { return m_lineHeight; }

    // Receives the selection events; not counted.
    CQelOB* eventReceiver = nullptr;

protected:
    // The whole tree closes; the menu is no longer the desktop's open menu.
    void close();
    // The item becomes current and its branch opens.
    void select(CEMenuItem* item);
    // Selects the item under the point (desktop coordinates); null where
    // there is none.
    CEMenuItem* selectAt(int x, int y);

    qel_refptr<CEDesktopLink> m_desktopLink;
    CEForm* m_form;
    CEMenuItem* m_root;
    int32_t m_lineHeight = 0;
    CEMenuItem* m_currentItem = nullptr;
};
