/*
 * Lets the player choose a disk file by walking through folders, and puts the chosen path into an
 * edit. A click in the list either changes the panel's folder and refills the list, or copies the
 * file's name into the name edit and sends the owner an event of type 2. The owning line answers
 * that event by asking the panel for its selected path, so the edit has to be filled before the
 * event goes out. Controls are created on first use and call back through plain pointers, which
 * both destructors clear.
 */
#include "menu/FileLines.h"

#include <algorithm>
#include <map>
#include <string>

#include "control/Button.h"
#include "control/Edit.h"
#include "control/Label.h"
#include "control/ListBox.h"
#include "desktop/Desktop.h"
#include "form/Form.h"
#include "painter/BlackListPainters.h"
#include "painter/BlackPainters.h"
#include "painter/StdPainters.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"
#include "text/TextFile.h"
#include "window/Window.h"

namespace {

const CVector3 kPanelWhite(1.0f, 1.0f, 1.0f);

// A sub-path of a folder; the root keeps its one separator.
CQelString joinPath(const CQelString& folder, const CQelString& name)
{
    // "/" and "maps" give "/maps", while "/home" and "maps" give "/home/maps"; without this case
    // the root would yield "//maps".
    if (folder == CQelString(u"/"))
        return folder + name;
    return folder + u"/" + name;
}

// The entries of a folder listing, sorted by name: folders or files.
std::map<std::u16string, CLoadPanel::SEntry> listFolder(const CQelString& folder, bool folders)
{
    // The map does the sorting, by UTF-16 code unit, so "Zoo" comes before "abc".
    std::map<std::u16string, CLoadPanel::SEntry> found;
    SysFindData data;
    // A folder that cannot be listed gives an empty result, and no search is left to close.
    if (!sysFindFirst(folder, data))
        return found;
    do {
        // In a do-while loop, continue jumps to the condition, so sysFindNext still moves on to
        // the next entry.
        if (data.isFolder != folders)
            continue;
        CLoadPanel::SEntry entry;
        entry.name = data.name;
        entry.size = static_cast<int64_t>(data.size);
        entry.folder = data.isFolder;
        found.emplace(std::u16string(data.name.c_str(), static_cast<size_t>(data.name.length())), entry);
    } while (sysFindNext(data));
    sysFindClose(data);
    return found;
}

} // namespace

// ---- panel

CLoadPanel::CLoadPanel(CEDesktop* desktop, CEBaseWindow* parentWindow, int x, int y, int width, int height,
                       const CQelString& title)
    : m_folder(sysGetDocumentsFolder()),
      m_title(title),
      m_desktop(desktop),
      m_rect(x, y, x + width, y + height),
      m_parentWindow(parentWindow)
{
}

CLoadPanel::~CLoadPanel()
{
    // The windows stay with the desktop: they stop calling the panel.
    if (m_container) {
        // A receiver that somebody else has installed in the meantime is left in place.
        if (m_container->eventReceiver == this)
            m_container->eventReceiver = nullptr;
        for (CEBaseWindow* w : {static_cast<CEBaseWindow*>(m_nameEdit), static_cast<CEBaseWindow*>(m_list),
                                static_cast<CEBaseWindow*>(m_pathLabel), static_cast<CEBaseWindow*>(m_close)})
            if (w)
                w->keyHandler = nullptr;
    }
}

// The first call builds the windows, and later calls show them again. With a parent window the
// panel is embedded in it; without one it gets a form of its own. Without a desktop nothing
// happens.
void CLoadPanel::open()
{
    if (m_container) {
        // After Close, or after the owner hid the panel: shown again.
        if (auto* form = dynamic_cast<CEForm*>(m_container))
            form->show(false);
        else
            m_container->setVisible(true);
        // The folder is read again because its content may have changed while the panel was
        // hidden.
        refresh();
        return;
    }
    if (!m_desktop)
        return;
    if (m_parentWindow) {
        m_container = new CEPanel(m_desktop, m_parentWindow, new CEStdPanelPainter());
    } else {
        auto* form = new CEForm(m_desktop, nullptr, new CEBlackFormPainter(0, 0.5, 1.0f, CQelString(), CQelString()));
        form->setSizeable(false);
        form->setCaptionBar(false);
        m_container = form;
    }
    m_container->setBounds(0, 0, m_rect.m_max.x - m_rect.m_min.x, m_rect.m_max.y - m_rect.m_min.y);
    if (auto* control = dynamic_cast<CEBaseControl*>(m_container))
        control->setCaption(m_title);
    // All callbacks arrive in receiveEvent, which tells the controls apart by pointer.
    m_container->eventReceiver = this;
    m_nameEdit = new CEEdit(m_desktop, m_container, new CEBlackEditPainter(kPanelWhite, CQelString()));
    m_nameEdit->keyHandler = this;
    m_list = new CEListBox(m_desktop, m_container, new CEBlackListBoxPainter(kPanelWhite, CQelString()));
    m_list->keyHandler = this;
    m_pathLabel = new CELabel(m_desktop, m_container, new CEBlackLabelPainter(1, kPanelWhite));
    m_close = new CEButton(m_desktop, m_container, new CEBlackButtonPainter(kPanelWhite, CQelString(), CQelString(), 0));
    m_close->setCaption(CQelString(u"Close"));
    m_close->keyHandler = this;
    // Comes after the controls are created, since it fills the path label and the list.
    refresh();
    layout();
}

bool CLoadPanel::isShown() const { return m_container && m_container->isVisible(); }

// Stacks the controls from the top and bottom edges, with the list taking the space between. For
// an inner area of 600 by 400, w is 595: the edit spans y 5 to 30, the list 33 to 342, the path
// 345 to 370 and the button 370 to 395, its right edge capped at 150.
void CLoadPanel::layout()
{
    if (!m_container)
        return;
    const CIntRect inner = m_container->getInnerRect();
    const int w = inner.m_max.x - inner.m_min.x - 5;
    const int h = inner.m_max.y - inner.m_min.y;
    if (m_nameEdit)
        m_nameEdit->setBounds(CIntRect(5, 5, w, 30));
    if (m_list)
        m_list->setBounds(CIntRect(5, 33, w, h - 58));
    if (m_pathLabel)
        m_pathLabel->setBounds(CIntRect(5, h - 55, w, h - 30));
    if (m_close)
        m_close->setBounds(CIntRect(5, h - 30, std::min(w, 150), h - 5));
}

void CLoadPanel::setBounds(int x, int y, int width, int height)
{
    m_rect = CIntRect(x, y, x + width, y + height);
    layout();
}

void CLoadPanel::setFolder(const CQelString& folder)
{
    m_folder = folder;
    refresh();
}

void CLoadPanel::refresh()
{
    // An empty or vanished folder falls back to the documents folder, so the panel has a starting
    // point.
    if (m_folder.isEmpty() || !sysFileExists(m_folder))
        m_folder = sysGetDocumentsFolder();
    if (m_pathLabel)
        m_pathLabel->setText(m_folder);
    // Two passes, so that folders are listed ahead of files, each group sorted by name.
    const auto folders = listFolder(m_folder, true);
    const auto files = listFolder(m_folder, false);
    // Entries and list rows are cleared and refilled together because receiveEvent uses the row
    // number as an index into m_entries.
    m_entries.clear();
    if (m_list)
        m_list->clear();
    // The way up, in every folder but the root.
    if (m_folder != CQelString(u"/"))
        addEntry(SEntry{CQelString(u".."), kUpSize, true});
    for (const auto* set : {&folders, &files})
        for (const auto& [key, entry] : *set)
            if (key != u"." && key != u"..")
                addEntry(entry);
}

void CLoadPanel::addEntry(const SEntry& entry)
{
    m_entries.push_back(entry);
    // The slash marks folders in the list text only; the stored name stays bare, so joinPath and
    // the ".." test can use it directly.
    if (m_list)
        m_list->addItem(entry.folder ? entry.name + u"/" : entry.name);
}

CQelString CLoadPanel::getSelectedPath() const
{
    if (!m_list || m_list->getSelectedIndex() == -1 || !m_nameEdit)
        return CQelString();
    // The name comes from the edit, not from the selected row, so text typed over it counts. The
    // selection is merely a condition.
    const CQelString name = m_nameEdit->getCaption();
    if (name.isEmpty())
        return CQelString();
    const CQelString path = joinPath(m_folder, name);
    return sysFileExists(path) ? path : CQelString();
}

void CLoadPanel::hide()
{
    // An embedded panel is not a form and stays visible; before open() the cast of the null
    // pointer gives null and nothing happens.
    if (auto* form = dynamic_cast<CEForm*>(m_container))
        form->hide();
}

void CLoadPanel::pick()
{
    if (!m_owner)
        return;
    bool handled = false;
    // The event carries no path. The owner calls getSelectedPath() while handling it.
    m_owner->receiveEvent(this, 2, 0, nullptr, &handled);
}

int CLoadPanel::receiveEvent(CQelOB* sender, int type, int, CQelOB*, bool*)
{
    if (!sender || type != 0)
        return 0;
    if (sender == m_nameEdit) {
        pick();
    } else if (sender == m_close) {
        hide();
    } else if (sender == m_list) {
        const int index = m_list->getSelectedIndex();
        if (index < 0 || index >= static_cast<int>(m_entries.size()))
            return 0;
        // A copy, because refresh() clears m_entries and would leave a reference dangling.
        const SEntry entry = m_entries[static_cast<size_t>(index)];
        if (entry.folder && entry.name == CQelString(u"..")) {
            CQelString up = m_folder;
            removeFileName(up);
            // When cutting off the last part leaves nothing, the parent is the root.
            m_folder = up.isEmpty() ? CQelString(u"/") : up;
            refresh();
        } else if (entry.folder) {
            m_folder = joinPath(m_folder, entry.name);
            refresh();
        } else {
            // Must precede pick(), as the owner reads the path back through this edit.
            m_nameEdit->setCaption(entry.name);
            pick();
        }
    }
    return 0;
}

// ---- line

COstrelLoaderLine::COstrelLoaderLine(CEDesktop* desktop, CEBaseWindow* parent, const CQelString& caption)
    : m_desktop(desktop), m_parent(parent), m_caption(caption)
{
    // No parent window, so the panel opens as a separate form of 600 by 400. Its windows are not
    // built until the first open().
    m_panel = new CLoadPanel(desktop, nullptr, 0, 0, 600, 400, u"Select: " + caption);
    m_panel->setOwner(this);
}

COstrelLoaderLine::~COstrelLoaderLine()
{
    // The panel is reference counted and may outlive the line, so it must forget its owner.
    if (m_panel)
        m_panel->setOwner(nullptr);
    for (CEBaseWindow* w : {static_cast<CEBaseWindow*>(m_label), static_cast<CEBaseWindow*>(m_pathEdit),
                            static_cast<CEBaseWindow*>(m_browse)})
        if (w)
            w->keyHandler = nullptr;
    m_panel = nullptr;
}

// Builds the controls once, with m_label as the mark that they exist. Only the rectangle's corner
// matters: at (10, 20) the label starts at (10, 20), the edit at (10, 40) and the button at (760,
// 40).
void COstrelLoaderLine::create(const CIntRect& rect)
{
    if (!m_desktop || !m_parent || m_label)
        return;
    const int x = rect.m_min.x, y = rect.m_min.y;
    m_label = new CELabel(m_desktop, m_parent, new CEBlackLabelPainter(0, kPanelWhite));
    m_label->setBounds(x, y, 100, 20);
    m_label->setText(m_caption + u":");
    m_label->keyHandler = this;
    m_pathEdit = new CEEdit(m_desktop, m_parent, new CEBlackEditPainter(kPanelWhite, CQelString()));
    m_pathEdit->setBounds(x, y + 20, 750, 20);
    m_pathEdit->setCaption(sysGetDocumentsFolder());
    m_pathEdit->keyHandler = this;
    m_browse = new CEButton(m_desktop, m_parent, new CEBlackButtonPainter(kPanelWhite, CQelString(), CQelString(), 0));
    m_browse->setBounds(x + 750, y + 20, 20, 20);
    m_browse->setCaption(CQelString(u"..."));
    m_browse->keyHandler = this;
}

void COstrelLoaderLine::setFileName(const CQelString& path)
{
    if (m_pathEdit)
        m_pathEdit->setCaption(path);
}

// Until something is picked or set, this is the documents folder that create() put into the edit.
CQelString COstrelLoaderLine::getFileName() const { return m_pathEdit ? m_pathEdit->getCaption() : CQelString(); }

void COstrelLoaderLine::hidePanel()
{
    if (m_panel)
        m_panel->hide();
}

int COstrelLoaderLine::receiveEvent(CQelOB* sender, int type, int, CQelOB*, bool*)
{
    if (!sender)
        return 0;
    // A click on the button opens the panel; a pick in the panel fills the edit. A picked path
    // that does not exist comes back empty and empties the edit.
    if (sender == m_browse && type == 0 && m_panel)
        m_panel->open();
    else if (sender == m_panel.get() && type == 2 && m_pathEdit)
        m_pathEdit->setCaption(m_panel->getSelectedPath());
    return 0;
}
