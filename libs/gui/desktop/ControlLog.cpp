/*
 * Describes live windows, menus, trees and lists as text lines and logs the lines that are new or
 * have changed. addDesktop hands each form to addForm, which writes the form itself, its menu
 * through addMenu and its controls through the recursive SFormWalk. These functions append to the
 * caller's stream and keep nothing between calls. Only CEControlLog remembers anything: a map from
 * entry to last rectangle, against which logChanged compares each line of a finished text.
 */
#include "desktop/ControlLog.h"

#include "control/Button.h"
#include "control/CheckBox.h"
#include "control/Edit.h"
#include "control/ListBox.h"
#include "control/TreeView.h"
#include "core/Log.h"
#include "desktop/Desktop.h"
#include "form/Form.h"
#include "form/Menu.h"
#include "text/TextConvert.h"
#include "text/TextJoin.h"

namespace ControlLog {

std::string rectText(int l, int t, int r, int b)
{
    return std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," + std::to_string(b);
}

void addLine(std::ostringstream& out, const std::string& name, int l, int t, int r, int b)
{
    // Right and bottom are exclusive, so r == l already means no width; inverted rectangles are
    // dropped as well.
    if (r <= l || b <= t)
        return;
    out << "control " << name << " " << rectText(l, t, r, b) << "\n";
}

void addWindow(std::ostringstream& out, const std::string& name, CEBaseWindow* window)
{
    if (!window || !window->isVisible())
        return;
    // The window's rectangle is relative to its parent. With the parent at 100,50 a rectangle
    // 10,20,60,40 is written as 110,70,160,90; a window without a parent is taken as it is.
    const CIVector2 origin = window->getParent() ? window->getParent()->getAbsolutePosition() : CIVector2(0, 0);
    const CIntRect r = window->getWindowRect();
    addLine(out, name, origin.x + r.m_min.x, origin.y + r.m_min.y, origin.x + r.m_max.x, origin.y + r.m_max.y);
}

void addMenu(std::ostringstream& out, const std::string& path, CEMenuItem* item, int depth)
{
    // The depth limit ends the recursion even if a menu were to contain itself.
    if (!item || depth > 16)
        return;
    for (int i = 0; i < item->getItemCount(); ++i) {
        CEMenuItem* entry = item->getItem(i);
        const std::string name = path + "/" + toUtf8(entry->getCaption());
        // Entries not shown yet are listed with an empty rectangle, so a
        // test learns the path to an entry before it opens its folder.
        const CIntRect r = entry->getRect();
        // Written directly because addLine would drop the empty rectangles.
        out << "control " << name << " " << rectText(r.m_min.x, r.m_min.y, r.m_max.x, r.m_max.y) << "\n";
        addMenu(out, name, entry, depth + 1);
    }
}

void addTree(std::ostringstream& out, CETreeView* tree)
{
    if (!tree || !tree->isVisible())
        return;
    const CIVector2 origin = tree->toGlobal(CIVector2(0, 0));
    for (const CETreeView::SHitEntry& entry : tree->getHitEntries()) {
        std::string path;
        int depth = 0;
        // Climbs from the row to the root and puts each caption in front: "b" below "a" gives
        // "/b", then "/a/b". The root's own caption is left out.
        for (CETreeItem* item = entry.item; item && item != tree->getRoot() && depth < 64;
             item = item->getParent(), ++depth)
            path = qel_text::concat("/", toUtf8(item->getText()), path);
        // Only the root, or a hit entry without an item, leaves the path empty.
        if (path.empty())
            continue;
        const CIntRect& r = entry.rect;
        addLine(out, (entry.kind == CETreeView::HitExpandBox ? "treebox" : "tree") + path, origin.x + r.m_min.x,
                origin.y + r.m_min.y, origin.x + r.m_max.x, origin.y + r.m_max.y);
    }
}

void addFileRows(std::ostringstream& out, CEListBox* list)
{
    if (!list || !list->isVisible())
        return;
    const CIVector2 origin = list->getAbsolutePosition();
    const CIntRect area = list->getItemArea();
    const int line = list->getLineHeight();
    for (int i = 0; i < list->getItemCount(); ++i) {
        // The scroll offset is added, so it is negative once the list is scrolled down. With the
        // area from 10 to 70, lines of 20 and an offset of -40, row 2 starts at 10 and rows 2 to 4
        // are written; a row cut off at either edge is skipped.
        const int top = area.m_min.y + list->getScrollOffset() + i * line;
        if (top < area.m_min.y || top + line > area.m_max.y)
            continue;
        addLine(out, "file/" + toUtf8(list->getItemText(i)), origin.x + area.m_min.x, origin.y + top,
                origin.x + area.m_max.x, origin.y + top + line);
    }
}

namespace {

// One walk serves one form: the two counters run on through all nesting levels, so an edit's
// number is its place in the whole form.
struct SFormWalk {
    std::ostringstream& out;
    std::string prefix; // "" or "<form caption>/"
    int edits = 0, lists = 0;

    void walk(CEBaseWindow* parent, int depth)
    {
        if (depth > 32)
            return;
        for (int i = 0; i < parent->getChildCount(); ++i) {
            CEBaseWindow* child = parent->getChild(i);
            // A hidden window hides its whole subtree here, and its edits and lists take no
            // number.
            if (!child || !child->isVisible())
                continue;
            if (auto* button = dynamic_cast<CEButton*>(child))
                addWindow(out, "button/" + prefix + toUtf8(button->getCaption()), button);
            else if (auto* check = dynamic_cast<CECheckBox*>(child))
                addWindow(out, "check/" + prefix + toUtf8(check->getCaption()), check);
            else if (auto* edit = dynamic_cast<CEEdit*>(child))
                addWindow(out, "edit/" + prefix + std::to_string(edits++), edit);
            else if (auto* list = dynamic_cast<CEListBox*>(child))
                addWindow(out, "list/" + prefix + std::to_string(lists++), list);
            // Controls are searched too, not only plain containers, so nested ones are found.
            walk(child, depth + 1);
        }
    }
};

} // namespace

void addForm(std::ostringstream& out, CEForm* form, bool plain)
{
    if (!form || !form->isVisible())
        return;
    const std::string caption = toUtf8(form->getCaption());
    addWindow(out, "form/" + caption, form);
    if (form->getMenu())
        addMenu(out, "menu/" + caption, form->getMenu()->getRootItem());
    SFormWalk walk{out, plain ? std::string() : caption + "/"};
    walk.walk(form, 0);
}

void addDesktop(std::ostringstream& out, CEDesktop* desktop, CEForm* mainForm)
{
    if (!desktop)
        return;
    // With a null mainForm no form matches, and all names carry their form's caption.
    for (int i = 0; i < desktop->getFormCount(); ++i)
        if (CEForm* form = desktop->getForm(i))
            addForm(out, form, form == mainForm);
}

} // namespace ControlLog

void CEControlLog::logChanged(const std::string& lines)
{
    std::istringstream in(lines);
    std::string line;
    // Entries that share a name (a menu's separators "-") are told apart by
    // their place among the text's entries of that name: keyed by the name
    // alone, each would overwrite the other's rectangle, and both would be
    // logged again with every text.
    std::map<std::string, int> seen;
    while (std::getline(in, line)) {
        // The rectangle holds no space, so the last space ends the name even when a caption
        // contains spaces.
        const size_t at = line.rfind(' ');
        if (at == std::string::npos)
            continue;
        const std::string name = line.substr(0, at), rect = line.substr(at + 1);
        const int occurrence = seen[name]++;
        // The second "control menu/F/-" gets the key of that name, a newline and "1". A line read
        // by getline holds no newline, so such a key cannot equal another entry's name.
        const std::string key = occurrence ? name + '\n' + std::to_string(occurrence) : name;
        // try_emplace leaves an existing rectangle untouched, so the old one can still be
        // compared. Entries absent from this text stay in the map: a control that returns to the
        // same place is not logged again.
        auto [entry, added] = m_logged.try_emplace(key, rect);
        if (!added && entry->second == rect)
            continue;
        entry->second = rect;
        qelLogLine(line);
    }
}
