/*
 * Runs the two forms that save and load games by name. Their shared base lists the titles found in
 * the save folder, keeps the picked one in m_saveName and draws its preview. Loading works from
 * m_saveName, while saving reads the name edit, into which a pick is copied. Each receiveEvent
 * offers the event to the preview first and then matches the sender against its buttons and list.
 * Both check that the name is a plain file name before they ask the game layer to act.
 */
#include "menu/SaveLoadGame.h"

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "GUILayer.h"
#include "GameApplication.h"
#include "GameLayer.h"
#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "control/Bevel.h"
#include "control/Button.h"
#include "control/Edit.h"
#include "control/Label.h"
#include "control/ListBox.h"
#include "core/MessageBox.h"
#include "desktop/Desktop.h"
#include "form/Form.h"
#include "gamedir/GameFile.h"
#include "painter/StdButtonPainters.h"
#include "painter/StdEditPainters.h"
#include "painter/StdListPainters.h"
#include "painter/StdPainters.h"
#include "session/LocalClientServer.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"
#include "text/Translation.h"
#include "window/Window.h"

namespace {

CQelString saveText(const char16_t* text) { return CLanguageSystem::getInstance()->translate(CQelString(text)); }

CELabel* makeSaveLabel(CEDesktop* d, CEForm* form, int x, int y, int w, int h, const CQelString& text)
{
    auto* label = new CELabel(d, form, new CEStdLabelPainter());
    label->setBounds(x, y, w, h);
    label->setText(text);
    return label;
}

CEButton* makeSaveButton(CEDesktop* d, CEForm* form, CQelOB* receiver, int x, int y, const char16_t* caption)
{
    auto* button = new CEButton(d, form, new CEStdButtonPainter());
    button->setBounds(x, y, 75, 25);
    button->setCaption(saveText(caption));
    // Without the receiver as handler, the button's events would not reach the dialog's
    // receiveEvent.
    button->keyHandler = receiver;
    return button;
}

} // namespace

std::vector<CQelString> listSaveGames(const CQelString& folder)
{
    namespace fs = std::filesystem;
    const std::string extension = toUtf8(CQelString(CSaveGameDialog::kSaveExtension));
    // The set sorts by the bytes of the UTF-8 names, so "Save10" comes before "Save2" and "Zoo"
    // before "apple".
    std::set<std::string> names;
    std::error_code error;
    // The error code form throws nothing for a missing folder: the loop does not start and the
    // list is empty. An error while advancing ends the scan with the names found so far. One from
    // is_regular_file only skips its entry, because increment sets the code anew before the next
    // test.
    for (fs::directory_iterator it(fs::path(toUtf8(folder)), error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The name must be longer than the extension, so a file called just ".qelsave" is not
        // listed with an empty title. "Save1.qelsave" has 13 characters, 8 of them the extension,
        // which leaves "Save1". The comparison is case-sensitive.
        if (name.size() > extension.size() &&
            name.compare(name.size() - extension.size(), extension.size(), extension) == 0 &&
            it->is_regular_file(error))
            names.insert(name.substr(0, name.size() - extension.size()));
    }
    std::vector<CQelString> titles;
    for (const std::string& name : names)
        titles.push_back(fromUtf8(name));
    return titles;
}

// ---- shared

CSaveGameDialog::CSaveGameDialog(CEDesktop* desktop, CGameApplication* application)
    : CMenuDialog(desktop), m_app(application)
{
}

CSaveGameDialog::~CSaveGameDialog() { m_preview = nullptr; }

// Only joins the parts and does not check the name. Callers have to pass it through
// isPlainGameFileName before they use the path.
CQelString CSaveGameDialog::savePath(const CQelString& name) const
{
    return (m_app ? m_app->m_usersavepath : CQelString()) + u"/" + name + kSaveExtension;
}

void CSaveGameDialog::open()
{
    // The save folder on disk: save games are the player's files, not
    // content of the mounted archives.
    if (m_list) {
        // Refilled at each opening, so games saved since the last one appear and deleted ones
        // vanish.
        m_list->clear();
        if (m_app)
            for (const CQelString& title : listSaveGames(m_app->m_usersavepath))
                m_list->addItem(title);
    }
    show();
}

void CSaveGameDialog::pickEntry()
{
    if (!m_list)
        return;
    const int index = m_list->getSelectedIndex();
    // Without a valid selection the earlier pick and its preview stay.
    if (index < 0 || index >= m_list->getItemCount())
        return;
    // Must be set before onPicked, because the save form's override copies it into the edit.
    m_saveName = m_list->getItemText(index);
    onPicked();
    // For "Save1" this is "Save1_1.jpg" in the save folder.
    const CQelString preview = (m_app ? m_app->m_usersavepath : CQelString()) + u"/" + m_saveName + kPreviewSuffix;
    if (!sysFileExists(preview))
        return;
    // The bitmap is made at the first pick that has a preview and reused afterwards. It comes from
    // the desktop's canvas where there is one; otherwise a plain bitmap takes its place.
    if (!m_preview) {
        CEDesktop* d = desktop();
        CQelCanvas* canvas = d ? d->getCanvas() : nullptr;
        CQelBitmap* made = canvas ? canvas->CreateCBitmap() : nullptr;
        m_preview = made ? made : new CQelBitmap();
    }
    // The "§" mark opens the rest as a plain disk path.
    m_preview->loadFromFile(u"\u00a7" + preview, true, true, 0);
}

// Accepts only events of type 17 from the preview box. The event counts as the preview's even when
// there is no picture or no canvas to draw on, so the caller looks no further.
bool CSaveGameDialog::paintPreview(CQelOB* sender, int type, CQelOB* object)
{
    if (!sender || sender != m_previewBox || type != 17)
        return false;
    auto* canvas = dynamic_cast<CQelCanvas*>(object);
    if (canvas && m_preview)
        canvas->Draw(0, 0, m_preview.get(), di_normal());
    return true;
}

void CSaveGameDialog::message(const CQelString& text)
{
    if (CGUILayer* gui = m_app ? m_app->getGUILayer() : nullptr)
        gui->showMessage(text);
    else
        showMessageBox(text, CQelString(u"Orbendal"));
}

// ---- save

CSaveGame::CSaveGame(CEDesktop* desktop, CGameApplication* application) : CSaveGameDialog(desktop, application)
{
    // The form is built here and not in the base constructor, because a virtual call there would
    // not reach CSaveGame::build. Without a desktop the control pointers stay null.
    if (CEDesktop* d = this->desktop()) {
        build(d);
        m_form->hide();
    }
}

void CSaveGame::build(CEDesktop* d)
{
    CEForm* form = makeForm(d, false, 265, 252, 570, 358, saveText(u"Spiel speichern"));
    m_nameLabel = makeSaveLabel(d, form, 4, 0, 62, 13, saveText(u"Speicherstelle"));
    m_listLabel = makeSaveLabel(d, form, 4, 46, 25, 13, saveText(u"Speicherstellen"));
    m_previewBox = new CEPaintBox(d, form);
    m_previewBox->setBounds(228, 52, 320, 240);
    // Lets the box's paint events arrive in receiveEvent, which passes them to paintPreview.
    m_previewBox->keyHandler = this;
    m_info[0] = makeSaveLabel(d, form, 228, 4, 49, 13, CQelString());
    m_separator = new CEBevel(d, form, new CEStdBevelPainter(true));
    m_separator->setBounds(4, 296, 545, 5);
    m_info[1] = makeSaveLabel(d, form, 228, 20, 47, 13, CQelString());
    m_info[2] = makeSaveLabel(d, form, 228, 36, 18, 13, CQelString());
    m_save = makeSaveButton(d, form, this, 4, 304, u"Speichern");
    // The edit gets no handler here, because save reads its text when the button is pressed.
    // "Save1" is the first proposal, until the player types or picks a name.
    m_nameEdit = new CEEdit(d, form, new CEStdEditPainter());
    m_nameEdit->setBounds(4, 16, 201, 21);
    m_nameEdit->setCaption(CQelString(u"Save1"));
    m_list = new CEListBox(d, form, new CEStdListBoxPainter());
    m_list->setBounds(4, 62, 205, 207);
    m_list->keyHandler = this;
    m_cancel = makeSaveButton(d, form, this, 244, 304, u"Abbrechen");
}

void CSaveGame::onPicked()
{
    // Picking an entry thus prepares to save over it under the same name.
    if (m_nameEdit)
        m_nameEdit->setCaption(m_saveName);
}

bool CSaveGame::save()
{
    const CQelString name = m_nameEdit ? m_nameEdit->getCaption() : CQelString();
    // The typed name becomes a file of the save folder: a plain name only.
    if (!QelGame::isPlainGameFileName(name)) {
        message(saveText(kBadName));
        return false;
    }
    CGameLayer* game = m_app ? m_app->getGameLayer() : nullptr;
    QelGame::LocalClientServer* session = game ? game->getSession() : nullptr;
    // A session exists only if both the application and the game layer do, so the calls below need
    // no further null tests.
    if (!session || !session->canSaveMap()) {
        message(saveText(kCannotSave));
        return false;
    }
    hide();
    // No result is taken from saveGame; true from this method means that the save was handed to
    // the game.
    game->saveGame(savePath(name));
    m_app->switchState(game);
    return true;
}

int CSaveGame::receiveEvent(CQelOB* sender, int type, int, CQelOB* object, bool* handled)
{
    bool acted = paintPreview(sender, type, object);
    if (!acted && sender && type == 0) {
        // Assumed handled and taken back for an unknown sender. A refused save still counts as
        // handled, since the player has seen its message.
        acted = true;
        if (sender == m_save)
            save();
        else if (sender == m_list)
            pickEntry();
        else if (sender == m_cancel)
            hide();
        else
            acted = false;
    }
    if (acted && handled)
        *handled = true;
    return 0;
}

// ---- load

CLoadGame::CLoadGame(CEDesktop* desktop, CGameApplication* application) : CSaveGameDialog(desktop, application)
{
    if (CEDesktop* d = this->desktop()) {
        build(d);
        m_form->hide();
    }
}

void CLoadGame::build(CEDesktop* d)
{
    CEForm* form = makeForm(d, false, 265, 252, 570, 364, saveText(u"Load Game"));
    m_listLabel = makeSaveLabel(d, form, 4, 20, 25, 13, saveText(u"Save game"));
    m_previewBox = new CEPaintBox(d, form);
    m_previewBox->setBounds(228, 52, 320, 240);
    m_previewBox->keyHandler = this;
    m_info[0] = makeSaveLabel(d, form, 228, 4, 49, 13, CQelString());
    m_separator = new CEBevel(d, form, new CEStdBevelPainter(true));
    m_separator->setBounds(4, 296, 545, 5);
    m_info[1] = makeSaveLabel(d, form, 228, 20, 47, 13, CQelString());
    m_info[2] = makeSaveLabel(d, form, 228, 36, 18, 13, CQelString());
    m_load = makeSaveButton(d, form, this, 4, 304, u"Load");
    m_list = new CEListBox(d, form, new CEStdListBoxPainter());
    // There is no name edit above this list, so it starts higher than in the save form, at 36
    // instead of 62. Both end at the same height: 36 + 233 = 62 + 207 = 269.
    m_list->setBounds(4, 36, 205, 233);
    m_list->keyHandler = this;
    m_close = makeSaveButton(d, form, this, 244, 304, u"Close");
}

bool CLoadGame::load()
{
    const CQelString path = savePath(m_saveName);
    // A name picked from the list is a file title of the folder; anything
    // else is no save game.
    if (!QelGame::isPlainGameFileName(m_saveName) || !sysFileExists(path)) {
        message(saveText(kNoSave));
        return false;
    }
    CGameLayer* game = m_app ? m_app->getGameLayer() : nullptr;
    // Loading comes before hiding, unlike in save, so that after a failure the form is still open
    // for another pick.
    if (!game || !game->loadGame(path)) {
        // The menus stay; a running game is as it was.
        message(saveText(kNotLoaded));
        return false;
    }
    hide();
    m_app->switchState(game);
    return true;
}

int CLoadGame::receiveEvent(CQelOB* sender, int type, int, CQelOB* object, bool* handled)
{
    // Follows the same pattern as the save form. An event from the list only picks the entry;
    // loading waits for the Load button.
    bool acted = paintPreview(sender, type, object);
    if (!acted && sender && type == 0) {
        acted = true;
        if (sender == m_load)
            load();
        else if (sender == m_list)
            pickEntry();
        else if (sender == m_close)
            hide();
        else
            acted = false;
    }
    if (acted && handled)
        *handled = true;
    return 0;
}
