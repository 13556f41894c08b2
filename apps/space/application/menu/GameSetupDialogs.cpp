/*
 * Builds the menu dialogs for creating, configuring and joining a game, and turns clicks in them
 * into actions. Each dialog creates its controls in build() and its receiveEvent() picks the
 * action by comparing the sender with the stored control pointers. The map chooser and the team
 * editor return their result through a target, a list and an index that the caller sets before
 * showing them modally; index -1 means the selected entry. Maps travel between lists, preview and
 * game start as bare titles, from which the file paths are put together again.
 */
#include "menu/GameSetupDialogs.h"

#include "GUILayer.h"
#include "GameApplication.h"
#include "GameLayer.h"
#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "control/Bevel.h"
#include "control/Button.h"
#include "control/CheckBox.h"
#include "control/Edit.h"
#include "control/Label.h"
#include "control/ListBox.h"
#include "core/MessageBox.h"
#include "desktop/Desktop.h"
#include "desktop/DesktopLink.h"
#include "form/Form.h"
#include "io/FileSystem.h"
#include "painter/StdButtonPainters.h"
#include "painter/StdEditPainters.h"
#include "painter/StdListPainters.h"
#include "painter/StdPainters.h"
#include "text/NumberFormat.h"
#include "text/TextFile.h"
#include "text/Translation.h"
#include "window/Window.h"

namespace {

CQelString setupText(const char16_t* text) { return CLanguageSystem::getInstance()->translate(CQelString(text)); }

// The image, readme and start paths below spell out "maps/" themselves, so a change of folder has
// to be made there as well.
constexpr const char16_t* kMapFolder = u"maps";
constexpr const char16_t* kMapExtension = u".qel3dmap";

// The controls of the forms: the standard look, this dialog as receiver,
// client coordinates of the form.
struct SFormBuilder {
    // Plain pointers, used just for the length of one build() call.
    CEDesktop* d;
    CEForm* form;
    CQelOB* receiver;

    // Sets bounds and receiver in one place and returns the window with its own type, so the
    // helpers can go on to set captions or store the pointer.
    template <class T>
    T* place(T* window, int x, int y, int w, int h) const
    {
        window->setBounds(x, y, w, h);
        window->keyHandler = receiver;
        return window;
    }
    CELabel* label(int x, int y, int w, int h, const CQelString& text) const
    {
        CELabel* l = place(new CELabel(d, form, new CEStdLabelPainter()), x, y, w, h);
        l->setText(text);
        return l;
    }
    CEButton* button(int x, int y, int w, int h, const CQelString& caption) const
    {
        CEButton* b = place(new CEButton(d, form, new CEStdButtonPainter()), x, y, w, h);
        b->setCaption(caption);
        return b;
    }
    CEEdit* edit(int x, int y, int w, int h, const CQelString& caption) const
    {
        CEEdit* e = place(new CEEdit(d, form, new CEStdEditPainter()), x, y, w, h);
        e->setCaption(caption);
        return e;
    }
    CEListBox* list(int x, int y, int w, int h) const
    {
        return place(new CEListBox(d, form, new CEStdListBoxPainter()), x, y, w, h);
    }
    // A lowered bevel, drawn as one line along its top edge.
    CEBevel* bevel(int x, int y, int w, int h) const
    {
        return place(new CEBevel(d, form, new CEStdBevelPainter(true)), x, y, w, h);
    }
    CECheckBox* check(int x, int y, int w, int h, const CQelString& caption, bool checked) const
    {
        CECheckBox* c = place(new CECheckBox(d, form, new CEStdCheckBoxPainter()), x, y, w, h);
        c->setCaption(caption);
        c->setChecked(checked);
        return c;
    }
    // Takes no painter: the preview boxes are drawn by their dialog, in receiveEvent, on event
    // type 17.
    CEPaintBox* paintBox(int x, int y, int w, int h) const { return place(new CEPaintBox(d, form), x, y, w, h); }
};

// The text the entry at index (or, for -1, the selected entry) gets.
void setTargetText(CEListBox* list, int32_t index, const CQelString& text)
{
    if (!list)
        return;
    // Index -1 is resolved when OK is pressed, not when the dialog opens. If the entry has gone by
    // then, the range test drops the text silently.
    const int at = index != -1 ? index : list->getSelectedIndex();
    if (at >= 0 && at < list->getItemCount())
        list->setItemText(at, text);
}

// Cancel of an entry that Add appended takes it out again.
void removeAddedEntry(CEListBox* list, int32_t index)
{
    // With -1 an existing entry was being edited, and Cancel must keep it. With a real index, say
    // 3 after an entry was added to a list of three, the fourth row goes away again.
    if (list && index != -1 && index >= 0 && index < list->getItemCount())
        list->removeItem(index);
}

void showSetupMessage(CGameApplication* app, const CQelString& text)
{
    // Without an application or a GUI layer the text still reaches the player, through a plain
    // message box.
    if (CGUILayer* gui = app ? app->getGUILayer() : nullptr)
        gui->showMessage(text);
    else
        showMessageBox(text, CQelString(u"Orbendal"));
}

void fillWithMaps(CEListBox* list)
{
    if (!list)
        return;
    // Also removes the placeholder row that CSelectMap::build adds.
    list->clear();
    for (const CQelString& title : listClassicMaps())
        list->addItem(title);
}

} // namespace

// Collects the titles of the map files, without folder and extension, in the order of the file
// map. Callers rebuild a path from a title, so "arena" stands for maps/arena.qel3dmap.
std::vector<CQelString> listClassicMaps()
{
    CFileInfoMap names;
    CFileSystem::getInstance()->findFiles(CQelString(kMapFolder), CQelString(kMapExtension), names, true, false);
    std::vector<CQelString> titles;
    for (const auto& [name, info] : names) {
        if (info.folder)
            continue;
        CQelString title = name;
        extractFileTitle(title);
        titles.push_back(title);
    }
    return titles;
}

// ---- map preview

CMapPreview::CMapPreview(CEDesktop* desktop)
    : m_desktop(desktop ? desktop->getLink() : nullptr), m_readme(new CReadmeView(desktop))
{
}

CMapPreview::~CMapPreview() = default;

// Image numbers start at 1: "arena" and 1 give maps/arena_1.jpg.
CQelString CMapPreview::imagePath(const CQelString& name, int32_t number)
{
    return u"maps/" + name + u"_" + fromInt(number) + u".jpg";
}

// Returns false for a missing file and leaves the current picture alone, which is how next() and
// prev() notice the end of the series.
bool CMapPreview::load(const CQelString& path)
{
    if (!fileExists(path))
        return false;
    // The bitmap object is made once and reused for later pictures. It comes from the desktop's
    // canvas if there is one, otherwise a plain bitmap takes its place.
    if (!m_bitmap) {
        CEDesktop* d = m_desktop ? m_desktop->get() : nullptr;
        CQelCanvas* canvas = d ? d->getCanvas() : nullptr;
        CQelBitmap* made = canvas ? canvas->CreateCBitmap() : nullptr;
        m_bitmap = made ? made : new CQelBitmap();
    }
    m_bitmap->loadFromFile(path, true, true, 0);
    return true;
}

// Starts the picture series of another map. m_index counts from 0 while the files count from 1, so
// index 0 belongs to image 1.
void CMapPreview::pick(const CQelString& name)
{
    m_name = name;
    m_index = 0;
    load(imagePath(m_name, 1));
}

bool CMapPreview::next()
{
    // From index 0 this tries image 2. The index moves only after the load succeeded, so at the
    // last picture it stays where it is.
    if (!load(imagePath(m_name, m_index + 2)))
        return false;
    ++m_index;
    return true;
}

bool CMapPreview::prev()
{
    // The image before the current one has the number m_index: at index 2 image 3 is showing,
    // image 2 is loaded and the index becomes 1. At index 0 there is nothing before it.
    if (m_index <= 0 || !load(imagePath(m_name, m_index)))
        return false;
    --m_index;
    return true;
}

void CMapPreview::showReadme()
{
    // The readme is content like the map: found and read through the mounts.
    const CQelString path = u"maps/" + m_name + u".txt";
    // A map without a readme opens no window.
    if (!fileExists(path))
        return;
    CQelString text;
    loadFromFileSystem(text, path);
    CEListBox* list = m_readme->getList();
    m_readme->show();
    if (!list)
        return;
    list->clear();
    // The list shows one row per line of text.
    const int lines = getLineCount(text);
    for (int i = 0; i < lines; ++i)
        list->addItem(getLineCopy(text, i));
}

// Until the next load the paint handlers find no bitmap and draw nothing.
void CMapPreview::dropBitmap() { m_bitmap = nullptr; }

// ---- map chooser

CSelectMap::CSelectMap(CEDesktop* desktop) : CMenuDialog(desktop), m_preview(desktop) {}

CSelectMap::~CSelectMap() = default;

void CSelectMap::build(CEDesktop* d)
{
    CEForm* form = makeForm(d, false, 207, 236, 556, 354, setupText(u"Select Map"));
    const SFormBuilder b{d, form, this};
    m_playerInfo = b.label(212, 20, 47, 13, setupText(u"Player Info"));
    m_info = b.label(212, 36, 18, 13, setupText(u"Info"));
    m_mapNameLabel = b.label(212, 4, 49, 13, setupText(u"Map Name"));
    m_previewBox = b.paintBox(213, 52, 320, 240);
    m_mapList = b.list(0, 28, 205, 265);
    // A placeholder, replaced by the real titles in fillMapList().
    m_mapList->addItem(setupText(u"Map List"));
    m_nameEdit = b.edit(0, 4, 205, 21, setupText(u"Map Name"));
    m_ok = b.button(0, 296, 75, 25, setupText(u"OK"));
    m_cancel = b.button(80, 296, 75, 25, setupText(u"Cancel"));
    m_readmeButton = b.button(468, 28, 65, 21, setupText(u"Readme"));
    m_prev = b.button(356, 296, 85, 25, setupText(u"Prev Image"));
    m_next = b.button(448, 296, 85, 25, setupText(u"Next Image"));
}

// The form has to exist before the list can be filled, hence the early show() on first use.
// fillMapList() then shows the dialog in any case.
void CSelectMap::open()
{
    if (!m_form)
        show();
    fillMapList();
}

// Reads the map folder anew on every call, so added or removed maps turn up the next time the
// chooser opens.
void CSelectMap::fillMapList()
{
    fillWithMaps(m_mapList);
    show();
}

// Index -1 edits the entry selected in the list; any other value names an entry just added, which
// Cancel will remove. The list is not held and must live until OK or Cancel.
void CSelectMap::setTarget(CEListBox* list, int32_t index, const CQelString& result)
{
    m_target = list;
    m_targetIndex = index;
    m_result = result;
}

// Copies the selected title into the name edit and starts its picture series. It is also called
// directly by CAdvProperties::editMap, so it reads the list's selection instead of relying on an
// event.
void CSelectMap::selectMap()
{
    if (!m_mapList)
        return;
    const int index = m_mapList->getSelectedIndex();
    if (index < 0 || index >= m_mapList->getItemCount())
        return;
    const CQelString name = m_mapList->getItemText(index);
    if (m_nameEdit)
        m_nameEdit->setCaption(name);
    m_preview.pick(name);
}

void CSelectMap::onOk()
{
    // The edit decides, not the list, so a name typed by hand is taken too.
    m_result = m_nameEdit ? m_nameEdit->getCaption() : CQelString();
    setTargetText(m_target, m_targetIndex, m_result);
    hide();
}

void CSelectMap::onCancel()
{
    removeAddedEntry(m_target, m_targetIndex);
    hide();
}

int CSelectMap::receiveEvent(CQelOB* sender, int type, int, CQelOB* object, bool* handled)
{
    if (!sender)
        return 0;
    // Painting is dealt with before the click test below, because it comes with another event type
    // and carries the canvas as its object.
    if (sender == m_previewBox && type == 17) {
        // Unscaled from the box's corner; the canvas window of the box clips.
        auto* canvas = dynamic_cast<CQelCanvas*>(object);
        if (canvas && m_preview.getBitmap())
            canvas->Draw(0, 0, m_preview.getBitmap(), di_normal());
        return 0;
    }
    if (type != 0)
        return 0;
    // handled is set only for a control this dialog reacts to; for other senders the caller's flag
    // stays as it was.
    bool acted = true;
    if (sender == m_mapList)
        selectMap();
    else if (sender == m_ok)
        onOk();
    else if (sender == m_cancel)
        onCancel();
    else if (sender == m_readmeButton)
        m_preview.showReadme();
    else if (sender == m_prev)
        m_preview.prev();
    else if (sender == m_next)
        m_preview.next();
    else
        acted = false;
    if (acted && handled)
        *handled = true;
    return 0;
}

// ---- advanced properties

CAdvProperties::CAdvProperties(CEDesktop* desktop) : CMenuDialog(desktop), m_chooser(new CSelectMap(desktop)) {}

CAdvProperties::~CAdvProperties() = default;

void CAdvProperties::build(CEDesktop* d)
{
    CEForm* form = makeForm(d, false, 241, 154, 406, 310, CQelString(u"Erweiterte Einstellungen"));
    const SFormBuilder b{d, form, this};
    m_listPanel = b.bevel(4, 4, 221, 193);
    m_listLabel = b.label(8, 8, 49, 13, setupText(u"Kartenliste"));
    m_bottomPanel = b.bevel(4, 241, 381, 33);
    m_respawnLabel = b.label(236, 68, 66, 13, setupText(u"Respawn Zeit"));
    m_waitLabel = b.label(236, 112, 121, 13, setupText(u"Wartezeit vor Spielebegin"));
    m_dedicated = b.check(236, 24, 97, 17, setupText(u"Dedicated"), false);
    m_rotation = b.list(8, 24, 129, 169);
    m_mapChange = b.check(236, 4, 101, 17, setupText(u"Kartenwechsel"), false);
    m_add = b.button(144, 24, 75, 25, setupText(u"Hinzufügen"));
    m_delete = b.button(144, 52, 75, 25, setupText(u"Löschen"));
    m_deleteAll = b.button(144, 80, 75, 25, setupText(u"Alle löschen"));
    m_edit = b.button(144, 108, 75, 25, setupText(u"Bearbeiten"));
    m_up = b.button(144, 136, 75, 25, setupText(u"Nach oben"));
    m_down = b.button(144, 164, 75, 25, setupText(u"Nach unten"));
    m_ok = b.button(8, 245, 75, 25, setupText(u"OK"));
    m_demoMode = b.check(8, 205, 137, 17, setupText(u"Demomodus"), false);
    m_record = b.check(8, 225, 97, 17, setupText(u"Aufzeichnen"), false);
    m_playBack = b.check(195, 225, 137, 17, setupText(u"Wiedergeben"), true);
    m_demoFile = b.edit(192, 205, 193, 21, setupText(u"Meine Demo.demo"));
    m_demoFileLabel = b.label(112, 205, 121, 13, setupText(u"Demodatei:"));
    m_cheats = b.check(236, 44, 97, 17, setupText(u"Cheats"), false);
    m_respawnTime = b.edit(236, 84, 121, 21, setupText(u"0"));
    m_waitTime = b.edit(236, 128, 121, 21, setupText(u"0"));
}

// Appends a placeholder first, so the chooser has an entry to write to: with two maps in the list
// "-" becomes index 2, which OK overwrites and Cancel removes.
void CAdvProperties::addMap()
{
    if (!m_rotation)
        return;
    m_rotation->addItem(CQelString(u"-"));
    m_chooser->open();
    const int last = m_rotation->getItemCount() - 1;
    // The target must be set before showModal(), since OK and Cancel act on it.
    m_chooser->setTarget(m_rotation, last, m_rotation->getItemText(last));
    if (CEForm* form = m_chooser->getForm())
        form->showModal(true);
}

// Opens the chooser on the selected entry. With -1 as target index, Cancel leaves that entry
// unchanged.
void CAdvProperties::editMap()
{
    if (!m_rotation)
        return;
    const int selected = m_rotation->getSelectedIndex();
    if (selected < 0 || selected >= m_rotation->getItemCount())
        return;
    // Comes before the search below, as open() refills the map list.
    m_chooser->open();
    const CQelString name = m_rotation->getItemText(selected);
    m_chooser->setTarget(m_rotation, -1, name);
    // Set apart from the search, so a name that matches no listed map is still shown for editing.
    if (CEEdit* edit = m_chooser->getNameEdit())
        edit->setCaption(name);
    if (CEListBox* maps = m_chooser->getMapList())
        for (int i = 0; i < maps->getItemCount(); ++i)
            if (maps->getItemText(i) == name) {
                // selectMap() reads the list's selection, which therefore has to be set first.
                maps->setSelectedIndex(i);
                m_chooser->selectMap();
                break;
            }
    if (CEForm* form = m_chooser->getForm())
        form->showModal(true);
}

// Returns the index of the removed entry, or -1 if nothing was selected. A missing list also gives
// -1, and the test returns before the list is used.
int CAdvProperties::removeSelectedMap()
{
    const int selected = m_rotation ? m_rotation->getSelectedIndex() : -1;
    if (selected < 0 || selected >= m_rotation->getItemCount())
        return -1;
    m_rotation->removeItem(selected);
    return selected;
}

void CAdvProperties::clearMaps()
{
    if (m_rotation)
        m_rotation->clear();
}

// Swaps the selected entry with the one above and lets the selection follow, so repeated clicks
// carry the same map upwards. It returns the old index: in A, B, C with C selected the order
// becomes A, C, B, the selection 1 and the result 2. The top entry stays put and returns 0.
int CAdvProperties::moveMapUp()
{
    const int selected = m_rotation ? m_rotation->getSelectedIndex() : -1;
    if (selected < 0 || selected >= m_rotation->getItemCount())
        return -1;
    if (selected > 0) {
        m_rotation->swapItems(selected, selected - 1);
        m_rotation->setSelectedIndex(selected - 1);
    }
    return selected;
}

// The mirror of moveMapUp(): the last entry stays put but its index is still returned, and -1
// means that nothing was selected.
int CAdvProperties::moveMapDown()
{
    const int selected = m_rotation ? m_rotation->getSelectedIndex() : -1;
    if (selected < 0 || selected >= m_rotation->getItemCount())
        return -1;
    if (selected + 1 < m_rotation->getItemCount()) {
        m_rotation->swapItems(selected, selected + 1);
        m_rotation->setSelectedIndex(selected + 1);
    }
    return selected;
}

int CAdvProperties::receiveEvent(CQelOB* sender, int type, int, CQelOB*, bool* handled)
{
    if (!sender || type != 0)
        return 0;
    bool acted = true;
    if (sender == m_add)
        addMap();
    else if (sender == m_delete)
        removeSelectedMap();
    else if (sender == m_deleteAll)
        clearMaps();
    else if (sender == m_edit)
        editMap();
    else if (sender == m_up)
        moveMapUp();
    else if (sender == m_down)
        moveMapDown();
    else if (sender == m_ok)
        hide();
    else
        acted = false;
    if (acted && handled)
        *handled = true;
    return 0;
}

// ---- team editor

void CTeamEdit::build(CEDesktop* d)
{
    CEForm* form = makeForm(d, false, 409, 341, 298, 154, CQelString(u"Team"));
    const SFormBuilder b{d, form, this};
    m_nameLabel = b.label(4, 8, 31, 13, CQelString(u"Name:"));
    m_colourLabel = b.label(4, 48, 110, 13, CQelString(u"Spielreferenz (blue/red)"));
    m_nameEdit = b.edit(4, 24, 273, 21, CQelString());
    // The colour edit starts with a usable value, the same one that a newly added team has.
    m_colourEdit = b.edit(4, 64, 273, 21, CQelString(u"blue"));
    m_ok = b.button(4, 92, 75, 25, setupText(u"OK"));
    m_cancel = b.button(84, 92, 75, 25, setupText(u"Cancel"));
}

void CTeamEdit::setTarget(CEListBox* list, int32_t index, const CQelString& text)
{
    m_target = list;
    m_targetIndex = index;
    m_text = text;
}

void CTeamEdit::onOk()
{
    // A team is stored as one string, name and colour joined by "@": "The Reds" and "red" become
    // "The Reds@red". CGameRulesForm::editTeam takes it apart again.
    m_text = (m_nameEdit ? m_nameEdit->getCaption() : CQelString()) + u"@" +
             (m_colourEdit ? m_colourEdit->getCaption() : CQelString());
    setTargetText(m_target, m_targetIndex, m_text);
    hide();
}

void CTeamEdit::onCancel()
{
    // Removes the "Team@blue" entry that addTeam() put in; when an existing team is edited the
    // index is -1 and nothing is removed.
    removeAddedEntry(m_target, m_targetIndex);
    hide();
}

int CTeamEdit::receiveEvent(CQelOB* sender, int type, int, CQelOB*, bool* handled)
{
    if (!sender || type != 0)
        return 0;
    bool acted = true;
    if (sender == m_ok)
        onOk();
    else if (sender == m_cancel)
        onCancel();
    else
        acted = false;
    if (acted && handled)
        *handled = true;
    return 0;
}

// ---- game rules

const char16_t* const CGameRulesForm::kGameTypes[kGameTypeCount] = {
    u"Singleplayer", u"Deathmatch",        u"Team Deathmatch", u"Capture the Flag",
    u"Domination",   u"Last Man Standing", u"Classic Fight"};

CGameRulesForm::CGameRulesForm(CEDesktop* desktop) : CMenuDialog(desktop), m_teamEdit(new CTeamEdit(desktop)) {}

CGameRulesForm::~CGameRulesForm() = default;

void CGameRulesForm::build(CEDesktop* d)
{
    CEForm* form = makeForm(d, false, 255, 220, 520, 262, setupText(u"Game Rules"));
    const SFormBuilder b{d, form, this};
    m_switchPanel = b.bevel(360, 4, 141, 189);
    m_typePanel = b.bevel(0, 4, 145, 189);
    m_limitPanel = b.bevel(148, 4, 209, 189);
    m_typeLabel = b.label(4, 8, 35, 13, setupText(u"Game Type"));
    m_fragLabel = b.label(152, 8, 38, 13, setupText(u"Frag limit"));
    m_timeLabel = b.label(152, 48, 98, 13, setupText(u"Time limit (in Minutes)"));
    m_teamsLabel = b.label(152, 88, 32, 13, setupText(u"Teams"));
    m_switchLabel = b.label(368, 8, 103, 13, setupText(u"Additional Settings"));
    m_bottomPanel = b.bevel(0, 196, 501, 33);
    // The rows follow the order of kGameTypes, and CServerCreate::openRules uses a type constant
    // as row number, so entries must not be sorted or skipped.
    m_gameTypes = b.list(4, 24, 137, 165);
    for (const char16_t* type : kGameTypes)
        m_gameTypes->addItem(setupText(type));
    m_fragLimit = b.edit(152, 24, 201, 21, CQelString(u"20"));
    m_timeLimit = b.edit(152, 64, 201, 21, CQelString(u"0"));
    m_teams = b.list(152, 104, 117, 85);
    // List entries have the form name@colour, which the team editor reads and writes.
    m_teams->addItem(CQelString(u"The Blues@blue"));
    m_teams->addItem(CQelString(u"The Reds@red"));
    m_add = b.button(276, 104, 77, 25, setupText(u"Add"));
    m_delete = b.button(276, 132, 77, 25, setupText(u"Delete"));
    m_edit = b.button(276, 160, 77, 25, setupText(u"Edit"));
    m_switches = b.list(368, 24, 125, 107);
    for (const char16_t* name :
         {u"Friendly Fire", u"Instand Respawn", u"Teambalance", u"Bots", u"Froeche aktivieren :-)"})
        m_switches->addItem(setupText(name));
    m_switches->setCheckList(true);
    m_switchValue = b.edit(368, 134, 125, 21, setupText(u"1"));
    m_settings = b.button(368, 164, 125, 25, setupText(u"Settings"));
    m_ok = b.button(4, 200, 75, 25, setupText(u"OK"));
}

// Works like CAdvProperties::addMap: the entry is appended first and its index becomes the target,
// so OK fills it in and Cancel takes it out.
void CGameRulesForm::addTeam()
{
    if (!m_teams)
        return;
    m_teams->addItem(CQelString(u"Team@blue"));
    m_teamEdit->show();
    const int last = m_teams->getItemCount() - 1;
    m_teamEdit->setTarget(m_teams, last, m_teams->getItemText(last));
    if (CEForm* form = m_teamEdit->getForm())
        form->showModal(true);
}

// Splits the selected entry into the editor's two fields. The target index is -1, so OK writes
// back to the selection and Cancel changes nothing.
void CGameRulesForm::editTeam()
{
    if (!m_teams)
        return;
    const int selected = m_teams->getSelectedIndex();
    if (selected < 0 || selected >= m_teams->getItemCount())
        return;
    m_teamEdit->show();
    const CQelString text = m_teams->getItemText(selected);
    m_teamEdit->setTarget(m_teams, -1, text);
    // Name before the first "@", at most so many characters of colour after.
    const int at = text.indexOf(CQelString(u"@"));
    CQelString name, colour;
    // For "The Reds@red" the separator is at 8, so the name takes the 8 characters before it and
    // the colour starts at 9.
    if (at >= 0) {
        text.copySubstring(name, 0, at);
        text.copySubstring(colour, at + 1, CTeamEdit::kMaxColourLength);
    } else {
        // Without a separator the text counts as a colour and the name stays empty.
        text.copySubstring(colour, 0, CTeamEdit::kMaxColourLength);
    }
    if (CEEdit* edit = m_teamEdit->getNameEdit())
        edit->setCaption(name);
    if (CEEdit* edit = m_teamEdit->getColourEdit())
        edit->setCaption(colour);
    if (CEForm* form = m_teamEdit->getForm())
        form->showModal(true);
}

// Returns the removed index, or -1 when there is no list or no valid selection.
int CGameRulesForm::deleteTeam()
{
    const int selected = m_teams ? m_teams->getSelectedIndex() : -1;
    if (selected < 0 || selected >= m_teams->getItemCount())
        return -1;
    m_teams->removeItem(selected);
    return selected;
}

int CGameRulesForm::receiveEvent(CQelOB* sender, int type, int, CQelOB*, bool* handled)
{
    if (!sender || type != 0)
        return 0;
    bool acted = true;
    if (sender == m_add)
        addTeam();
    else if (sender == m_delete)
        deleteTeam();
    else if (sender == m_edit)
        editTeam();
    else if (sender == m_settings) {
    } else if (sender == m_ok)
        hide();
    else
        acted = false;
    if (acted && handled)
        *handled = true;
    return 0;
}

// ---- server creation

CServerCreate::CServerCreate(CEDesktop* desktop, CGameApplication* application)
    : CMenuDialog(desktop), m_app(application), m_preview(desktop), m_rules(new CGameRulesForm(desktop)),
      m_advanced(new CAdvProperties(desktop))
{
    // Shown and hidden at once, so that its form exists before the player first opens it.
    m_advanced->show();
    m_advanced->hide();
    buildForm();
}

CServerCreate::~CServerCreate() = default;

// Does its work once, with m_form as the mark. open() calls it again, which builds the form later
// if there was no desktop at construction.
void CServerCreate::buildForm()
{
    if (m_form)
        return;
    CEDesktop* d = desktop();
    if (!d)
        return;
    build(d);
    // Relies on build() having set m_form through makeForm().
    m_form->hide();
    m_rules->show();
    m_rules->hide();
}

void CServerCreate::build(CEDesktop* d)
{
    CEForm* form = makeForm(d, false, 265, 252, 570, 364, setupText(u"Create New Game"));
    const SFormBuilder b{d, form, this};
    m_serverNameLabel = b.label(4, 0, 62, 13, setupText(u"Server Name"));
    m_mapLabel = b.label(4, 80, 25, 13, setupText(u"Map"));
    m_playerCountLabel = b.label(4, 40, 63, 13, setupText(u"Player Count"));
    m_passwordLabel = b.label(112, 40, 46, 13, setupText(u"Password:"));
    // The same 320 by 240 as the target rectangle in receiveEvent; change both together.
    m_previewBox = b.paintBox(228, 52, 320, 240);
    m_mapNameLabel = b.label(228, 4, 49, 13, setupText(u"Map Name"));
    m_separator = b.bevel(4, 296, 545, 5);
    m_playerInfo = b.label(228, 20, 47, 13, setupText(u"Player Info"));
    m_info = b.label(228, 36, 18, 13, setupText(u"Info"));
    m_start = b.button(4, 304, 75, 25, setupText(u"Start"));
    m_serverName = b.edit(4, 16, 201, 21, setupText(u"Server 1"));
    m_mapList = b.list(4, 96, 205, 173);
    m_playerCount = b.edit(4, 56, 105, 21, CQelString(u"8"));
    m_password = b.edit(112, 56, 93, 21, CQelString());
    m_load = b.button(84, 304, 75, 25, setupText(u"Load"));
    m_save = b.button(164, 304, 75, 25, setupText(u"Save"));
    m_next = b.button(464, 304, 85, 25, setupText(u"Next"));
    m_prev = b.button(376, 304, 85, 25, setupText(u"Prev"));
    m_readmeButton = b.button(484, 28, 65, 21, setupText(u"Readme"));
    m_cancel = b.button(244, 304, 75, 25, setupText(u"Cancel"));
    m_rulesButton = b.button(4, 272, 75, 25, setupText(u"Spielregeln"));
    m_advancedButton = b.button(84, 272, 125, 25, setupText(u"Erweiterte Einstellungen"));
}

// The form comes first because the list belongs to it. The map list is read afresh and the picture
// of an earlier visit dropped, so the dialog opens with an empty preview.
void CServerCreate::open()
{
    buildForm();
    fillWithMaps(m_mapList);
    m_preview.dropBitmap();
    show();
}

void CServerCreate::selectMap()
{
    if (!m_mapList)
        return;
    const int index = m_mapList->getSelectedIndex();
    if (index < 0 || index >= m_mapList->getItemCount())
        return;
    // The pick also fixes the map that startGame() will use.
    m_preview.pick(m_mapList->getItemText(index));
}

bool CServerCreate::startGame()
{
    // The map is the one last picked in the preview, so a title "arena" leads to
    // maps/arena.qel3dmap. The empty name is tested separately, since nothing may have been picked
    // yet.
    const CQelString path = u"maps/" + m_preview.getName() + kMapExtension;
    if (m_preview.getName().isEmpty() || !fileExists(path)) {
        showSetupMessage(m_app, setupText(kNoMap));
        return false;
    }
    // The form is hidden before the start and shown again if the start fails.
    hide();
    CGUILayer* gui = m_app ? m_app->getGUILayer() : nullptr;
    CGameLayer* game = m_app ? m_app->getGameLayer() : nullptr;
    // Without a game layer the mode defaults to true.
    const bool mode = game ? game->getServerDialogMode() : true;
    if (gui && gui->startGameFromMenu(path, mode, false, CQelString(u"localhost"), false))
        return true;
    // Not started: the GUI layer has said so; the form comes back.
    show();
    return false;
}

void CServerCreate::openRules()
{
    // Shown first, so the list exists when its row is selected. The choice goes back to the
    // classic fight each time the rules are opened from here.
    m_rules->show();
    if (CEListBox* types = m_rules->getGameTypeList())
        types->setSelectedIndex(CGameRulesForm::kClassicFight);
}

int CServerCreate::receiveEvent(CQelOB* sender, int type, int, CQelOB* object, bool* handled)
{
    if (!sender)
        return 0;
    if (sender == m_previewBox && type == 17) {
        auto* canvas = dynamic_cast<CQelCanvas*>(object);
        // The whole bitmap is scaled to fill the box, whatever its proportions: 640 by 480 is
        // halved, and a square picture is stretched sideways. CSelectMap draws the same pictures
        // unscaled.
        if (CQelBitmap* bitmap = m_preview.getBitmap(); canvas && bitmap)
            canvas->DrawStretch(CRect(0.0f, 0.0f, 320.0f, 240.0f),
                                CRect(0.0f, 0.0f, static_cast<float>(bitmap->getWidth()),
                                      static_cast<float>(bitmap->getHeight())),
                                bitmap, di_normal());
        return 0;
    }
    if (type != 0)
        return 0;
    // Stays true for the controls named below and turns false for any other sender, so handled is
    // set only for this dialog's own clicks.
    bool acted = true;
    if (sender == m_start)
        startGame();
    else if (sender == m_mapList)
        selectMap();
    else if (sender == m_load || sender == m_save) {
    } else if (sender == m_next)
        m_preview.next();
    else if (sender == m_prev)
        m_preview.prev();
    else if (sender == m_readmeButton)
        m_preview.showReadme();
    else if (sender == m_cancel)
        hide();
    else if (sender == m_rulesButton)
        openRules();
    else if (sender == m_advancedButton)
        m_advanced->show();
    else
        acted = false;
    if (acted && handled)
        *handled = true;
    return 0;
}

// ---- join

CJoinGame::CJoinGame(CEDesktop* desktop, CGameApplication* application) : CMenuDialog(desktop), m_app(application)
{
}

void CJoinGame::build(CEDesktop* d)
{
    CEForm* form = makeForm(d, false, 275, 204, 608, 444, setupText(u"Join"));
    const SFormBuilder b{d, form, this};
    m_previewBox = b.paintBox(4, 168, 320, 240);
    // Lies over the top 20 pixels of the preview box, which starts at the same corner.
    m_host = b.edit(4, 168, 320, 20, setupText(u"localhost"));
    // Undoes the receiver set by the builder: the host edit sends no events here, and join() reads
    // its text when needed.
    m_host->keyHandler = nullptr;
    struct SLabel {
        int x, y, w;
        const char16_t* text;
    };
    // Position, width and text of the labels; the height is 13 for all of them. The count of 11
    // also appears in the loop below, and m_labels needs room for as many.
    static const SLabel labels[11] = {
        {4, 152, 45, u"Preview"},          {4, 60, 34, u"Name: "},         {4, 76, 28, u"Map:"},
        {4, 92, 66, u"Player Count:"},     {4, 108, 89, u"Max Player Count:"}, {4, 124, 78, u"Ping"},
        {104, 60, 59, u"Server Name"},     {104, 76, 49, u"Map Name"},     {104, 92, 57, u"Player Count"},
        {104, 108, 54, u"Max Players"},    {104, 124, 31, u"Speed"}};
    for (int i = 0; i < 11; ++i)
        m_labels[i] = b.label(labels[i].x, labels[i].y, labels[i].w, 13, setupText(labels[i].text));
    m_servers = b.list(328, 4, 261, 405);
    m_back = b.button(152, 140, 85, 25, setupText(u"Back"));
    m_nextPage = b.button(240, 140, 85, 25, setupText(u"Next"));
    m_join = b.button(4, 4, 75, 25, setupText(u"Join"));
    m_cancel = b.button(4, 32, 75, 25, setupText(u"Cancel"));
    m_readme = b.button(64, 140, 85, 25, setupText(u"Readme"));
    m_refresh = b.button(248, 4, 75, 25, setupText(u"Refresh"));
    m_sortName = b.button(248, 32, 75, 25, setupText(u"Sort By Name"));
    m_sortPing = b.button(248, 60, 75, 25, setupText(u"Sort By Ping"));
    m_sortMap = b.button(248, 88, 75, 25, setupText(u"Sort By Map"));
    m_filter = b.button(168, 4, 75, 25, setupText(u"Filter"));
}

// Starts through the same GUI layer call as CServerCreate::startGame, but with an empty map path
// and the host from the edit. Without an application or GUI layer it returns false.
bool CJoinGame::join()
{
    const CQelString host = m_host ? m_host->getCaption() : CQelString();
    // Without a running game afterwards the GUI layer says so and the
    // form stays open for another host.
    CGUILayer* gui = m_app ? m_app->getGUILayer() : nullptr;
    return gui && gui->startGameFromMenu(CQelString(), true, true, host, false);
}

int CJoinGame::receiveEvent(CQelOB* sender, int type, int, CQelOB*, bool* handled)
{
    if (!sender || type != 0)
        return 0;
    bool acted = true;
    if (sender == m_join)
        join();
    else if (sender == m_cancel)
        hide();
    else if (sender != m_servers && sender != m_back && sender != m_nextPage && sender != m_readme &&
             sender != m_refresh && sender != m_sortName && sender != m_sortPing && sender != m_sortMap &&
             sender != m_filter)
        acted = false;
    if (acted && handled)
        *handled = true;
    return 0;
}
