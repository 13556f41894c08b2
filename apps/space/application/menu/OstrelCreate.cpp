/*
 * Runs the form that turns a pregenerated seed world into a new playable one. Opening it reloads
 * the seed list, picks the seed and size that Start will copy, and prepares either a preview image
 * or, failing that, a set of map tiles for the paint event. Start checks the name, copies the
 * world with a progress page, launches a game on the copy and then applies the player's name and
 * mode. m_current points into m_seeds, so the two have to change together, and receiveEvent passes
 * control events to these steps.
 */
#include "menu/OstrelCreate.h"

#include <algorithm>
#include <cmath>

#include "GUILayer.h"
#include "GameApplication.h"
#include "GameLayer.h"
#include "ProgressLayer.h"
#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "control/Bevel.h"
#include "control/Button.h"
#include "control/CheckBox.h"
#include "control/Edit.h"
#include "control/Label.h"
#include "control/ListBox.h"
#include "desktop/Desktop.h"
#include "desktop/DesktopLink.h"
#include "form/Form.h"
#include "core/MessageBox.h"
#include "io/FreeFileName.h"
#include "menu/SmallDialogs.h"
#include "painter/BlackListPainters.h"
#include "painter/BlackPainters.h"
#include "painter/StdButtonPainters.h"
#include "server/NetServer.h"
#include "session/LocalClientServer.h"
#include "system/SystemServices.h"
#include "text/NumberFormat.h"
#include "text/TextFile.h"
#include "voxel/world/WorldInfo.h"
#include "text/Translation.h"

namespace {

// Translates at the moment of the call. The form's captions are set once in buildForm, so they
// keep the language in use at that time.
CQelString seedFormText(const char16_t* text) { return CLanguageSystem::getInstance()->translate(CQelString(text)); }

const CVector3 kSeedFormWhite(1.0f, 1.0f, 1.0f);

} // namespace

// The readme view is made here once and refilled by showReadme. As the desktop is reached through
// its link, a missing desktop leaves m_form and the control pointers null, which the other methods
// test for.
COstrelCreate::COstrelCreate(CEDesktop* desktop, CGameApplication* application)
    : m_desktop(desktop ? desktop->getLink() : nullptr), m_app(application)
{
    m_readme = new CReadmeView(desktop);
    buildForm();
}

COstrelCreate::~COstrelCreate()
{
    m_preview = nullptr;
    m_mapTiles.clear();
    m_readme = nullptr;
    m_seeds.clear();
    // The form stays with the desktop; it no longer reports here.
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

// The progress interval is measured with this clock; a clock set through setClock must count in
// seconds like kProgressInterval.
double COstrelCreate::now() const { return m_clock ? m_clock() : sysGetTime(); }

// Does its work once: a set m_form makes later calls return. The lambdas capture locals by
// reference and are used only inside this method.
void COstrelCreate::buildForm()
{
    CEDesktop* desktop = m_desktop ? m_desktop->get() : nullptr;
    if (m_form || !desktop)
        return;
    auto* form = new CEForm(desktop, nullptr, new CEBlackFormPainter(0, 0.3, 1.0f, CQelString(), CQelString()));
    m_form = form;
    form->setBounds(265, 252, 677, 364);
    form->setCaption(seedFormText(u"Create New World"));
    form->setSizeable(false);
    form->keyHandler = this;
    form->eventReceiver = this;
    form->setVisible(false);
    auto button = [&](const char16_t* caption, int x, int y, int w, int h) {
        auto* b = new CEButton(desktop, form, new CEBlackButtonPainter(kSeedFormWhite, CQelString(), CQelString(), 0));
        b->setBounds(x, y, w, h);
        b->setCaption(seedFormText(caption));
        b->keyHandler = this;
        return b;
    };
    auto edit = [&](int x, int y, const CQelString& text) {
        auto* e = new CEEdit(desktop, form, new CEBlackEditPainter(kSeedFormWhite, CQelString()));
        e->setBounds(x, y, 201, 21);
        e->setCaption(text);
        e->keyHandler = this;
        return e;
    };
    m_mapNameLabel = new CELabel(desktop, form, new CEBlackLabelPainter(0, kSeedFormWhite));
    m_mapNameLabel->setBounds(4, 0, 62, 13);
    m_mapNameLabel->setText(seedFormText(u"Map Name"));
    m_previewBox = new CEPaintBox(desktop, form);
    // paintPreview draws into the same 427 x 240 area through its own constants, so a new size has
    // to be entered in both places.
    m_previewBox->setBounds(228, 52, 427, 240);
    m_previewBox->keyHandler = this;
    m_separator = new CEBevel(desktop, form, new CEStdBevelPainter(true));
    m_separator->setBounds(4, 296, 652, 5);
    m_start = button(u"Start", 571, 304, 85, 25);
    m_mapNameEdit = edit(4, 16, CQelString());
    m_playerNameEdit = edit(209, 16, CQelString(kDefaultPlayer));
    m_peaceful = new CECheckBox(desktop, form,
                                new CEBlackCheckBoxPainter(0, kSeedFormWhite, CQelString(), CQelString()));
    m_peaceful->setBounds(414, 16, 201, 21);
    m_peaceful->setCaption(CQelString(u"Peaceful"));
    m_peaceful->keyHandler = this;
    auto* playerLabel = new CELabel(desktop, form, new CEBlackLabelPainter(0, kSeedFormWhite));
    playerLabel->setBounds(209, 0, 62, 13);
    playerLabel->setText(seedFormText(u"Player Name"));
    m_nextImage = button(u"Next Image", 571, 264, 85, 25);
    m_nextImage->setVisible(false);
    m_prevImage = button(u"Prev Image", 483, 264, 85, 25);
    m_prevImage->setVisible(false);
    m_readmeButton = button(u"Readme", 484, 28, 65, 21);
    m_readmeButton->setVisible(false);
    m_cancel = button(u"Cancel", 483, 304, 85, 25);
}

void COstrelCreate::show()
{
    m_preview = nullptr;
    m_mapTiles.clear();
    m_seeds = loadSeedDescriptions();
    // The old descriptions were released with the previous list, so the pointer into them is
    // dropped before anything can use it.
    m_current = nullptr;
    m_imageIndex = 0;
    // The preview shows the seed Start copies.
    const CSeedPredefined* world = nullptr;
    for (const qel_refptr<CSeedDescription>& seed : m_seeds) {
        // The inner break leaves just the loop over the entries; testing world here skips the
        // remaining seeds, so the first match wins.
        if (world || !seed || seed->seed != CQelString(kSeedText))
            continue;
        for (const qel_refptr<CSeedPredefined>& entry : seed->predefined)
            if (entry && entry->worldsize == kWorldSize) {
                // Set only when the seed also has an entry of the wanted size. A matching seed
                // without one leaves m_current null, and then no image is loaded either.
                m_current = seed.get();
                world = entry.get();
                break;
            }
    }
    loadImage();
    // The far-view map is the fallback and is read only when loadImage left no picture, as
    // paintPreview would prefer the picture anyway.
    if (!m_preview && world)
        loadWorldMap(*world);
    if (m_app && m_mapNameEdit) {
        // The search works on a full path; the two calls after it cut the proposal down in place
        // to the bare name for the edit field, such as "NewWorld1".
        CQelString proposal = findFreeFileName(m_app->m_usermappath + u"/NewWorld", CQelString(u".ozemap"), 1);
        extractFileName(proposal);
        extractFileTitle(proposal);
        m_mapNameEdit->setCaption(proposal);
    }
    if (m_form)
        m_form->show(true);
}

void COstrelCreate::hide()
{
    if (m_form)
        m_form->hide();
}

bool COstrelCreate::isShown() const { return m_form && m_form->isVisible(); }

CSeedPredefined* COstrelCreate::searchPredefined(const CQelString& seedText, int32_t worldSize)
{
    // The leading :: reaches the free function, which the member of the same name hides.
    return ::searchPredefined(m_seeds, seedText, worldSize);
}

void COstrelCreate::showMessage(const CQelString& text)
{
    if (CGUILayer* gui = m_app ? m_app->getGUILayer() : nullptr)
        gui->showMessage(text);
    else
        showMessageBox(text, CQelString(u"Orbendal"));
}

// Every refusal returns false before hide, so the form stays open with the typed text. The checks
// on the name and the seed come first, while nothing has been written to disk.
bool COstrelCreate::createWorld()
{
    if (!m_app || !m_mapNameEdit)
        return false;
    const CQelString typed = m_mapNameEdit->getCaption();
    const CQelString player = m_playerNameEdit ? m_playerNameEdit->getCaption() : CQelString();
    const bool peaceful = m_peaceful && m_peaceful->isChecked();
    // Two names go on from here: the file-safe one forms the path, and the typed one is stored as
    // the world's name.
    const CQelString safe = makeSafeFileName(typed);
    // An empty text means the name is accepted; the safe form is tested because that is what the
    // file will be called.
    const CQelString refusal = newWorldNameRefusal(safe, m_app->m_usermappath);
    if (!refusal.isEmpty()) {
        showMessage(refusal);
        return false;
    }
    const CQelString world = m_app->m_usermappath + u"/" + safe + u".ozemap";
    // Looks in the list that show has read. Before the first show it is empty, and the message
    // about a missing seed world follows.
    CSeedPredefined* entry = searchPredefined(CQelString(kSeedText), kWorldSize);
    if (!entry) {
        showMessage(seedFormText(kNoSeedWorld));
        return false;
    }

    CGameLayer* game = m_app->getGameLayer();
    if (game)
        game->noteStartPressed();
    SWorldCopy copy;
    // m_gamepath is joined without a slash and must end in one, unlike m_usermappath, which gets
    // its slash added.
    copy.sourceDocument = m_app->m_gamepath + u"seeds/" + entry->mapname + u".ozemap";
    copy.targetDocument = world;
    copy.worldName = typed;
    m_progressPages = 0;
    // Starting from the present time means a copy that ends within 0.2 s shows no page at all.
    double last = now();
    CEDesktop* desktop = m_desktop ? m_desktop->get() : nullptr;
    // The callback refers to locals of this method, so it must not be called after createWorld
    // returns. With calls at 0.1, 0.25, 0.4 and 0.5 s after the start it draws at 0.25 and 0.5,
    // because 0.4 is just 0.15 s after the last page.
    copy.progress = [&](const CQelString& name, int done, int total) {
        if (now() - last <= kProgressInterval)
            return;
        if (m_app->m_progresslayer && desktop && desktop->getCanvas()) {
            // The bar shows done / total, for example 3 of 12 as 0.25. A total of 0 counts as
            // finished and avoids a division by zero.
            m_app->m_progresslayer->showProgress(desktop->getCanvas(), world, u"Copying files: " + name,
                                                 total ? static_cast<float>(done) / static_cast<float>(total) : 1.0f,
                                                 false, CQelString());
            ++m_progressPages;
        }
        // Read again after drawing, so the time spent on the page itself does not count towards
        // the next interval.
        last = now();
    };
    const CQelString failure = copySeedWorld(copy);
    if (!failure.isEmpty()) {
        // Takes back the note made before the copy, since no launch will follow.
        if (game)
            game->noteStartPressed(false);
        showMessage(failure);
        return false;
    }

    if (game)
        game->setServerDialogMode(true);
    // The world is on disk by now. A failed launch reports the reason and returns without removing
    // the copy.
    if (!game || !game->launchGame(world, true, false, CQelString(u"localhost"), true, nullptr)) {
        showMessage(game ? game->startFailureText(CGUILayer::kNotStarted)
                         : CLanguageSystem::getInstance()->translate(CQelString(CGUILayer::kNotStarted)));
        return false;
    }
    m_app->switchState(game);
    // Peaceful is the server's creative mode: the player builds freely and
    // nothing takes it as a target.
    if (QelGame::LocalClientServer* session = game->getSession())
        if (QelGame::NetServer* server = session->getServer())
            server->setPlayerNameAndMode(session->getPlayer(), player, peaceful);
    hide();
    return true;
}

void COstrelCreate::loadImage()
{
    if (!m_current)
        return;
    // The file number is the index plus 1: prefix "isle" at index 0 gives "seeds/isle_1.jpg".
    const CQelString path =
        u"seeds/" + m_current->bitmapprefix + u"_" + fromInt(m_imageIndex + 1) + u".jpg";
    if (!sysFileExists(path))
        return;
    qel_refptr<CQelBitmap> bitmap(newBitmap());
    bitmap->loadFromFile(path, true, true, 0);
    m_preview = bitmap;
}

// Returns a plain pointer that callers put into a qel_refptr at once. Without a desktop or canvas
// a bare bitmap is made, so the result is not null.
CQelBitmap* COstrelCreate::newBitmap() const
{
    CEDesktop* desktop = m_desktop ? m_desktop->get() : nullptr;
    CQelCanvas* canvas = desktop ? desktop->getCanvas() : nullptr;
    CQelBitmap* made = canvas ? canvas->CreateCBitmap() : nullptr;
    return made ? made : new CQelBitmap();
}

void COstrelCreate::loadWorldMap(const CSeedPredefined& world)
{
    // The map name becomes part of a disk path below, so a name that is not a relative content
    // name loads no tiles.
    if (!m_app || !isRelativeContentName(world.mapname))
        return;
    const CQelString document = m_app->m_gamepath + u"seeds/" + world.mapname + u".ozemap";
    const CQelString folder = document + u"_ozeterrain/";
    std::vector<SFarMapTile> tiles = findFarMapTiles(folder);
    // Only the world's own segments: the grey ones around it are no part of it.
    qel_refptr<COrbendalInfo> info(new COrbendalInfo(document));
    // If the description does not load, the world's bounds are unknown and all tiles found are
    // kept.
    if (info->getLoaded())
        tiles = farMapTilesInWorld(std::move(tiles), info->getHalfWidth(), info->getHalfHeight());
    for (const SFarMapTile& tile : tiles) {
        qel_refptr<CQelBitmap> bitmap(newBitmap());
        // The "§" mark opens the rest as a plain disk path.
        bitmap->loadFromFile(u"\u00a7" + tile.path, true, true, 0);
        // A tile whose picture gave no size is left out. The others keep their places, because
        // drawing goes by their x and z and not by their order.
        if (bitmap->getWidth() > 0 && bitmap->getHeight() > 0)
            m_mapTiles.push_back({bitmap, tile.x, tile.z});
    }
}

// The preview image stretched over the box; the world map as square tiles
// (x across, z up), as large as the box allows, in its middle. Both fade with the form.
void COstrelCreate::paintPreview(CQelCanvas* canvas)
{
    float opacity = 1.0f;
    // The opacity comes from the form's painter on every paint; with another kind of painter, or
    // no form, it stays at 1 and the preview is drawn opaque.
    if (auto* painter = m_form ? dynamic_cast<CEBlackFormPainter*>(m_form->getPainter()) : nullptr)
        opacity = painter->getContentAlpha();
    constexpr float kWidth = 427.0f, kHeight = 240.0f;
    if (m_preview) {
        canvas->DrawStretch(CRect(0, 0, kWidth, kHeight),
                            CRect(0, 0, static_cast<float>(m_preview->getWidth()),
                                  static_cast<float>(m_preview->getHeight())),
                            m_preview.get(), di_alpha_combine(opacity));
        return;
    }
    // Needed before front() is called, which requires at least one tile.
    if (m_mapTiles.empty())
        return;
    int32_t x0 = m_mapTiles.front().x, x1 = x0, z0 = m_mapTiles.front().z, z1 = z0;
    for (const SMapTile& t : m_mapTiles) {
        x0 = std::min(x0, t.x), x1 = std::max(x1, t.x);
        z0 = std::min(z0, t.z), z1 = std::max(z1, t.z);
    }
    // Both ends count, hence the + 1: x from -2 to 1 makes 4 columns.
    const float columns = static_cast<float>(x1 - x0 + 1), rows = static_cast<float>(z1 - z0 + 1);
    // The tighter direction sets the side. For 4 x 4 tiles 427 / 4 = 106.75 and 240 / 4 = 60, so
    // the side is 60, left is 93 and top is 0. Rounding down gives whole coordinates, so
    // neighbouring tiles share an exact edge.
    const float side = std::floor(std::min(kWidth / columns, kHeight / rows));
    const float left = std::floor((kWidth - side * columns) / 2), top = std::floor((kHeight - side * rows) / 2);
    // Continuing the 4 x 4 case with z from -2 to 1, the tile at z 1 gets y 0 and the one at z -2
    // gets y 180.
    for (const SMapTile& t : m_mapTiles) {
        // North up, as the world map has it: the largest z is the top row
        // (rows the other way round met at a seam).
        const float x = left + side * static_cast<float>(t.x - x0), y = top + side * static_cast<float>(z1 - t.z);
        canvas->DrawStretch(CRect(x, y, x + side, y + side),
                            CRect(0, 0, static_cast<float>(t.bitmap->getWidth()),
                                  static_cast<float>(t.bitmap->getHeight())),
                            t.bitmap.get(), di_alpha_combine(opacity));
    }
}

void COstrelCreate::nextImage()
{
    if (!m_current)
        return;
    // The index is 0 for picture 1, so the file to look for is index + 2. It is tested before the
    // index moves, which keeps the index on an existing picture at the end of the row.
    const CQelString next =
        u"seeds/" + m_current->bitmapprefix + u"_" + fromInt(m_imageIndex + 2) + u".jpg";
    if (!sysFileExists(next))
        return;
    ++m_imageIndex;
    loadImage();
}

void COstrelCreate::prevImage()
{
    // The index must not fall below 0, as loadImage would then ask for a file numbered 0 or less.
    if (!m_current || m_imageIndex == 0)
        return;
    --m_imageIndex;
    loadImage();
}

void COstrelCreate::showReadme()
{
    if (!m_current || !m_readme)
        return;
    if (CEListBox* list = m_readme->getList()) {
        list->clear();
        CQelString line;
        const CQelString& text = m_current->text;
        // Runs one step past the last character so that the final line is added even without a
        // line break after it. An empty text therefore gives one empty row, and "a\r\nb" gives the
        // rows "a" and "b".
        for (int i = 0; i <= text.length(); ++i) {
            if (i == text.length() || text.c_str()[i] == u'\n') {
                list->addItem(line);
                line = CQelString();
            } else if (text.c_str()[i] != u'\r') {
                line.append(text.c_str()[i]);
            }
        }
    }
    m_readme->show();
}

int COstrelCreate::receiveEvent(CQelOB* sender, int type, int, CQelOB* object, bool* handled)
{
    // A null sender would equal any control pointer that is still null because no form was built.
    if (!sender)
        return 0;
    auto mark = [&] {
        if (handled)
            *handled = true;
    };
    if (sender == m_previewBox && type == 17) {
        // The paint event carries its canvas as the object. It returns without setting handled,
        // unlike the button events below.
        if (auto* canvas = dynamic_cast<CQelCanvas*>(object))
            paintPreview(canvas);
        return 0;
    }
    if (type != 0)
        return 0;
    if (sender == m_start) {
        // The result is dropped here; createWorld has already shown its message where it refused,
        // and the form is still open.
        createWorld();
        mark();
    } else if (sender == m_nextImage) {
        nextImage();
        mark();
    } else if (sender == m_prevImage) {
        prevImage();
        mark();
    } else if (sender == m_readmeButton) {
        showReadme();
        mark();
    } else if (sender == m_cancel) {
        hide();
        mark();
    }
    return 0;
}
