/*
 * Runs a modeless form that offers the saved worlds of a folder and starts a game on the chosen
 * one. Opening it reads each world description into m_worlds and adds its title to the list box in
 * the same pass, so a list row and a vector index mean the same world. Selecting a row fills the
 * size label, m_worldPath and the first preview; paging and loading then work from m_worldPath and
 * m_imageIndex. Control events arrive in receiveEvent, which tells the controls apart by pointer.
 */
#include "menu/LoadOstrel.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "GUILayer.h"
#include "GameApplication.h"
#include "GameLayer.h"
#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "control/Bevel.h"
#include "control/Button.h"
#include "control/Label.h"
#include "control/ListBox.h"
#include "core/MessageBox.h"
#include "desktop/Desktop.h"
#include "desktop/DesktopLink.h"
#include "form/Form.h"
#include "painter/BlackListPainters.h"
#include "painter/BlackPainters.h"
#include "painter/StdButtonPainters.h"
#include "system/SystemServices.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"
#include "text/TextFile.h"
#include "text/Translation.h"
#include "voxel/world/WorldInfo.h"

namespace {

const CVector3 kLoadFormWhite(1.0f, 1.0f, 1.0f);

CQelString kilometres(int32_t half, int32_t meter)
{
    // Widened to 64 bits before the multiplication, since a half size above 16777215 times 128 no
    // longer fits 32 bits. The integer division comes before the doubling: half 16 with meter 4
    // gives 2048 / 4 = 512, doubled 1024 metres, printed as "1.0".
    const int64_t metres = (static_cast<int64_t>(half) * 128 / meter) * 2;
    char text[48];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(metres) / 1000.0);
    return fromUtf8(text);
}

} // namespace

CQelString worldSizeText(int32_t halfWidth, int32_t halfHeight, int32_t meter)
{
    // Also keeps the division in kilometres away from zero.
    if (meter <= 0)
        meter = 4;
    return u"Size: " + kilometres(halfWidth, meter) + u" x " + kilometres(halfHeight, meter) + u" km";
}

CQelString worldPreviewFile(const CQelString& worldFile, int n) { return worldFile + u"_" + fromInt(n) + u".jpg"; }

// Keeps the desktop's link instead of a plain pointer; each use asks the link again and copes with
// null. Without a desktop no form is built, and the control pointers stay null.
CLoadOstrel::CLoadOstrel(CEDesktop* desktop, CGameApplication* application)
    : m_desktop(desktop ? desktop->getLink() : nullptr), m_app(application)
{
    buildForm();
}

CLoadOstrel::~CLoadOstrel()
{
    m_worlds.clear();
    m_preview = nullptr;
    // The form and its children were given this object as their handler. Both pointers are cleared
    // so that a form which outlives the dialog sends nothing to a destroyed object.
    if (m_form) {
        m_form->keyHandler = nullptr;
        m_form->eventReceiver = nullptr;
        for (int i = 0; i < m_form->getChildCount(); ++i)
            if (CEBaseWindow* child = m_form->getChild(i)) {
                child->keyHandler = nullptr;
                child->eventReceiver = nullptr;
            }
    }
}

// Builds the hidden form once; a second call returns early because m_form is set. The controls are
// created with the form as parent and kept here as plain pointers, while the form itself is held
// by a counted reference.
void CLoadOstrel::buildForm()
{
    CEDesktop* desktop = m_desktop ? m_desktop->get() : nullptr;
    if (m_form || !desktop)
        return;
    auto* form = new CEForm(desktop, nullptr, new CEBlackFormPainter(0, 0.3, 1.0f, CQelString(), CQelString()));
    m_form = form;
    form->setBounds(265, 252, 677, 364);
    form->setCaption(CQelString(u"Load World"));
    form->setSizeable(false);
    form->keyHandler = this;
    form->eventReceiver = this;
    form->setVisible(false);
    auto button = [&](const char16_t* caption, int x, int y, int w, int h) {
        auto* b = new CEButton(desktop, form, new CEBlackButtonPainter(kLoadFormWhite, CQelString(), CQelString(), 0));
        b->setBounds(x, y, w, h);
        b->setCaption(CQelString(caption));
        b->keyHandler = this;
        return b;
    };
    m_worldsLabel = new CELabel(desktop, form, new CEBlackLabelPainter(0, kLoadFormWhite));
    m_worldsLabel->setBounds(4, 20, 25, 13);
    m_worldsLabel->setText(CQelString(u"Worlds"));
    m_previewBox = new CEPaintBox(desktop, form);
    // The size 427 x 240 is repeated as the target rectangle in receiveEvent; change both
    // together.
    m_previewBox->setBounds(228, 52, 427, 240);
    m_previewBox->keyHandler = this;
    m_separator = new CEBevel(desktop, form, new CEStdBevelPainter(true));
    m_separator->setBounds(4, 296, 652, 5);
    m_sizeLabel = new CELabel(desktop, form, new CEBlackLabelPainter(0, kLoadFormWhite));
    m_sizeLabel->setBounds(228, 36, 18, 13);
    m_sizeLabel->setText(CQelString());
    m_load = button(u"Load", 571, 304, 75, 25);
    m_list = new CEListBox(desktop, form, new CEBlackListBoxPainter(kLoadFormWhite, CQelString()));
    m_list->setBounds(4, 36, 205, 233);
    m_list->keyHandler = this;
    m_nextImage = button(u"Next Image", 571, 264, 85, 25);
    m_nextImage->setVisible(false);
    m_prevImage = button(u"Prev Image", 483, 264, 85, 25);
    m_prevImage->setVisible(false);
    m_abort = button(u"Abort", 483, 304, 85, 25);
}

void CLoadOstrel::show()
{
    if (m_list)
        m_list->clear();
    // Emptied together with the list box, because selectWorld uses the selected row as an index
    // into this vector.
    m_worlds.clear();
    m_preview = nullptr;
    if (m_app) {
        // The files on disk whose name ends exactly in ".ozemap".
        namespace fs = std::filesystem;
        // The set sorts the names, so the rows do not depend on the order in which the file system
        // returns them.
        std::set<std::string> names;
        // With an error code the iterator reports a missing or unreadable folder here instead of
        // throwing; the loop then does not run and the list stays empty.
        std::error_code error;
        for (fs::directory_iterator it(fs::path(toUtf8(m_app->m_usermappath)), error), end; !error && it != end;
             it.increment(error)) {
            const std::string name = it->path().filename().string();
            // A length above 7 demands at least one character before the extension: "a.ozemap" (8)
            // passes, a file named just ".ozemap" (7) does not.
            if (name.size() > 7 && name.compare(name.size() - 7, 7, ".ozemap") == 0 && it->is_regular_file(error))
                names.insert(name);
        }
        // Collected so that the player gets one message after the loop, not one for each file.
        std::vector<std::string> refused;
        for (const std::string& name : names) {
            // A description that does not read, or that no world can be run
            // with, is not offered; the player is told (the reason is in the
            // log line of the reader).
            qel_refptr<COrbendalInfo> info(new COrbendalInfo(m_app->m_usermappath + u"/" + fromUtf8(name)));
            if (!info->getLoaded()) {
                refused.push_back(name);
                // Skips both the vector and the list box, which keeps their indices equal.
                continue;
            }
            CQelString title = info->getWorldName();
            if (title.isEmpty()) {
                // A world without a name of its own is listed by its file name less the 7
                // characters of the extension: "Island.ozemap" becomes "Island".
                title = fromUtf8(name.substr(0, name.size() - 7));
            }
            m_worlds.push_back(info);
            if (m_list)
                m_list->addItem(title);
        }
        if (refused.size() == 1)
            showMessage(translatedWith(kOneWorldRefused, fromUtf8(refused[0])));
        else if (!refused.empty())
            showMessage(translatedWith(kWorldsRefused, fromUtf8(std::to_string(refused.size()))));
    }
    if (m_form)
        m_form->show(true);
}

void CLoadOstrel::hide()
{
    if (m_form)
        m_form->hide();
}

bool CLoadOstrel::isShown() const { return m_form && m_form->isVisible(); }

void CLoadOstrel::loadPreview(int n)
{
    const CQelString file = worldPreviewFile(m_worldPath, n);
    if (!sysFileExists(file))
        return;
    // The bitmap is made at the first preview after show and reused for later ones. The canvas
    // makes it where there is one; a plain bitmap stands in otherwise.
    if (!m_preview) {
        CEDesktop* desktop = m_desktop ? m_desktop->get() : nullptr;
        CQelCanvas* canvas = desktop ? desktop->getCanvas() : nullptr;
        CQelBitmap* made = canvas ? canvas->CreateCBitmap() : nullptr;
        m_preview = made ? made : new CQelBitmap();
    }
    // The "§" mark opens the rest as a plain disk path.
    m_preview->loadFromFile(u"\u00a7" + file, true, true, 0);
    // The index counts from 0 while file numbers count from 1: after picture 3 it is 2. The paging
    // methods rely on this offset.
    m_imageIndex = n - 1;
}

void CLoadOstrel::selectWorld()
{
    if (!m_list)
        return;
    const int index = m_list->getSelectedIndex();
    // Covers a list without a selection as well as a row beyond the vector.
    if (index < 0 || index >= static_cast<int>(m_worlds.size()))
        return;
    COrbendalInfo* world = m_worlds[static_cast<size_t>(index)].get();
    if (m_sizeLabel)
        m_sizeLabel->setText(worldSizeText(world->getHalfWidth(), world->getHalfHeight(), world->getMeter()));
    m_worldPath = world->getPath();
    // Reset before the load, because loadPreview sets the index only when it finds the file.
    m_imageIndex = 0;
    loadPreview(1);
    // Paging needs a second picture, so a world with "_1.jpg" alone hides both buttons.
    const bool more = sysFileExists(worldPreviewFile(m_worldPath, 1)) && sysFileExists(worldPreviewFile(m_worldPath, 2));
    if (m_nextImage)
        m_nextImage->setVisible(more);
    if (m_prevImage)
        m_prevImage->setVisible(more);
}

void CLoadOstrel::nextImage()
{
    // With picture 1 shown the index is 0, so the next file is number 2. A missing number ends the
    // paging there.
    if (!m_worldPath.isEmpty() && sysFileExists(worldPreviewFile(m_worldPath, m_imageIndex + 2)))
        loadPreview(m_imageIndex + 2);
}

void CLoadOstrel::prevImage()
{
    // The index equals the previous picture's file number: at index 2 picture 3 is shown and
    // picture 2 gets loaded. Index 0 is the first picture and has no predecessor.
    if (!m_worldPath.isEmpty() && m_imageIndex > 0)
        loadPreview(m_imageIndex);
}

void CLoadOstrel::showMessage(const CQelString& text)
{
    if (CGUILayer* gui = m_app ? m_app->getGUILayer() : nullptr)
        gui->showMessage(text);
    else
        showMessageBox(text, CQelString(u"Orbendal"));
}

bool CLoadOstrel::loadWorld()
{
    // Takes the row selected at this moment, so Load does not depend on an earlier click event
    // having arrived.
    selectWorld();
    // The file may have gone since show filled the list, so it is looked up again.
    if (m_worldPath.isEmpty() || !sysFileExists(m_worldPath)) {
        showMessage(CQelString(kNoWorld));
        return false;
    }
    CGameLayer* game = m_app ? m_app->getGameLayer() : nullptr;
    if (game)
        game->setServerDialogMode(true);
    // A failed launch is reported and returns before hide, which leaves the form open for another
    // choice.
    if (!game || !game->launchGame(m_worldPath, m_startFlag, false, CQelString(u"localhost"), true, nullptr)) {
        showMessage(game ? game->startFailureText(CGUILayer::kNotStarted) : CQelString(CGUILayer::kNotStarted));
        return false;
    }
    // m_app needs no test here, as a non-null game can only have come from it.
    m_app->switchState(game);
    hide();
    return true;
}

int CLoadOstrel::receiveEvent(CQelOB* sender, int type, int, CQelOB* object, bool* handled)
{
    // Control pointers are null until buildForm has run with a desktop; a null sender would
    // otherwise match one of them below.
    if (!sender)
        return 0;
    auto mark = [&] {
        if (handled)
            *handled = true;
    };
    if (sender == m_previewBox && type == 17) {
        // For this event the object is expected to be the canvas to draw on; the cast turns
        // anything else into null and nothing is drawn. The whole bitmap is stretched to the box,
        // whatever its proportions.
        auto* canvas = dynamic_cast<CQelCanvas*>(object);
        if (canvas && m_preview)
            canvas->DrawStretch(CRect(0, 0, 427, 240),
                                CRect(0, 0, static_cast<float>(m_preview->getWidth()),
                                      static_cast<float>(m_preview->getHeight())),
                                m_preview.get(), di_normal());
        return 0;
    }
    if (type != 0)
        return 0;
    if (sender == m_load) {
        // The result can be ignored, since loadWorld has already told the player about a failure.
        loadWorld();
        mark();
    } else if (sender == m_list) {
        selectWorld();
        mark();
    } else if (sender == m_nextImage) {
        nextImage();
        mark();
    } else if (sender == m_prevImage) {
        prevImage();
        mark();
    } else if (sender == m_abort) {
        hide();
        mark();
    }
    return 0;
}
