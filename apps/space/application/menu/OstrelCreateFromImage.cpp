/*
 * Merges three pictures of equal size into the RGBA base image of a new world, writes it into the
 * world's terrain folder and starts a game there. The form's Start event reaches createWorld
 * through receiveEvent; it checks names and files, merges, writes the folder and then launches, so
 * a refusal before the write leaves nothing on disk. The merge compares the declared sizes of all
 * three files before it decodes one, and hands failures back as text for the form to show. The
 * controls point back to this object as their handler until the destructor clears them.
 */
#include "menu/OstrelCreateFromImage.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "GUILayer.h"
#include "GameApplication.h"
#include "GameData.h"
#include "GameLayer.h"
#include "bitmap/BitmapFile.h"
#include "bitmap/ImageHeader.h"
#include "bitmap/PixelFormat.h"
#include "bitmap/QelBitmap.h"
#include "control/Bevel.h"
#include "control/Button.h"
#include "control/CheckBox.h"
#include "control/Edit.h"
#include "control/Label.h"
#include "core/Log.h"
#include "core/MessageBox.h"
#include "desktop/Desktop.h"
#include "desktop/DesktopLink.h"
#include "form/Form.h"
#include "io/FileSystem.h"
#include "io/FreeFileName.h"
#include "io/Stream.h"
#include "menu/FileLines.h"
#include "menu/SeedWorlds.h"
#include "painter/BlackListPainters.h"
#include "painter/BlackPainters.h"
#include "painter/StdButtonPainters.h"
#include "server/NetServer.h"
#include "session/LocalClientServer.h"
#include "session/MapInfo.h"
#include "software/BinCanvas.h"
#include "system/SystemServices.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"
#include "text/TextFile.h"
#include "text/Translation.h"

namespace {

CQelString imageFormText(const char16_t* text) { return CLanguageSystem::getInstance()->translate(CQelString(text)); }

const CVector3 kImageFormWhite(1.0f, 1.0f, 1.0f);

// The declared size of a picture file, read before any pixel; false when
// the file cannot be opened or is no picture the loader takes.
bool probeSize(const CQelString& path, int64_t& width, int64_t& height)
{
    qel_refptr<CStream> stream(CFileSystem::getInstance()->openDiskFile(u"\u00a7" + path, 0));
    if (!stream)
        return false;
    SImageExtent extent;
    const bool probed = probeImageExtent(*stream, path, extent);
    // A picture the reader refuses for its size still gives the size its
    // header declares, so that the form can say it is too large.
    width = extent.width;
    height = extent.height;
    return probed;
}

// A source picture decoded into a software bitmap; null when it does not
// decode.
qel_refptr<CQelBitmap> loadSource(const CQelString& path)
{
    CBinCreator creator;
    qel_refptr<CQelBitmap> bitmap(creator.createBitmap());
    bitmap->loadFromFile(u"\u00a7" + path, true, true, 0);
    // Success is read from the bitmap's own flag, not from loadFromFile. A failed bitmap is
    // released here, so callers have only null to test.
    if (bitmap->getLoadFailed())
        return nullptr;
    return bitmap;
}

// The red bytes of the source, mirrored top to bottom, into one channel of
// the RGBA base image.
void copyRed(CQelBitmap& source, const CBitmapLock& target, int channel)
{
    CBitmapLock lock;
    source.lock(lock);
    // The loop bounds come from the target, so the source must have the same size.
    // mergeHeightMapImages compares the decoded size before it calls this.
    const int w = target.width, h = target.height;
    std::vector<CVector4> row(static_cast<size_t>(w));
    const int bits = getFormatBitsPerPixel(lock.format);
    for (int y = 0; y < h; ++y) {
        // The channel is a byte offset inside the four-byte target pixel. With channel 1 the
        // writes of a row land on bytes 1, 5, 9 and so on, and leave the other channels as they
        // are.
        uint8_t* out = target.data + static_cast<ptrdiff_t>(y) * target.rowSize + channel;
        // With h = 512, target row 0 takes source row 511 and target row 511 takes source row 0.
        const int sourceRow = h - 1 - y;
        // These two formats are copied byte by byte without a detour through floats. The source
        // advances by its own pixel size, for example 4 bytes at 32 bits, while the target always
        // advances by 4.
        if (lock.data && (lock.format == 1 || lock.format == 3)) {
            // Red is the first byte of both.
            const int step = bits / 8;
            const uint8_t* in = lock.data + static_cast<ptrdiff_t>(sourceRow) * lock.rowSize;
            for (int x = 0; x < w; ++x, in += step, out += 4)
                *out = *in;
        } else {
            // Other formats, and a lock that gives no data pointer, go through readPixelSpan,
            // which fills one row of float vectors at a time.
            readPixelSpan(lock, row.data(), sourceRow, 0, w);
            for (int x = 0; x < w; ++x, out += 4)
                *out = static_cast<uint8_t>(std::clamp(row[static_cast<size_t>(x)].x, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    }
    source.unlock(lock);
}

} // namespace

// The divisions drop remainders, and the longer side decides. 2048 x 1024 gives max(8, 4) / 2 + 1
// = 5; a picture with both sides below 512 gives 1; the largest side allowed, 8192, gives 32 / 2 +
// 1 = 17.
int32_t heightMapWorldSize(int width, int height) { return std::max(width / 256, height / 256) / 2 + 1; }

// Makes two passes over one table of sources: the first settles the size, the second decodes and
// copies one picture at a time. An empty failure text means success, and only then are image,
// width and height set.
SHeightMapMerge mergeHeightMapImages(const CQelString& heightMap, const CQelString& vegetation,
                                     const CQelString& climate)
{
    SHeightMapMerge result;
    // The position in this table is also the target channel passed to copyRed, so reordering the
    // entries would swap the colours of the base image. The height map has no size message because
    // it is the one the other two are measured against.
    struct SSource {
        const CQelString* path;
        const char16_t* name;
        const char16_t* sizeMessage;
    } sources[3] = {
        {&heightMap, u"heightmap", nullptr},
        {&vegetation, u"vegetation", u"The size of the vegetation file is not equal to the size of the heightmap."},
        {&climate, u"clima zone", u"The size of the clima zone file is not equal to the size of the heightmap."},
    };
    // Every size first, from the headers: nothing is decoded or allocated
    // for a picture that is too large or that does not match.
    int64_t w = 0, h = 0;
    for (int i = 0; i < 3; ++i) {
        int64_t sw = 0, sh = 0;
        const bool probed = probeSize(*sources[i].path, sw, sh);
        // Tested ahead of probed, because a refused picture can still report its size and "too
        // large" tells the player more than "could not be read". A side of 8192 passes, 8193 does
        // not. The other two need no limit of their own, since they must equal the height map.
        if (i == 0 && (sw > kMaxHeightMapSide || sh > kMaxHeightMapSide)) {
            result.failure = u"The heightmap file is too large: at most " + fromInt(int(kMaxHeightMapSide)) +
                             u" x " + fromInt(int(kMaxHeightMapSide)) + u" pixels.";
            return result;
        }
        if (!probed || sw <= 0 || sh <= 0) {
            result.failure = u"The " + CQelString(sources[i].name) + u" file could not be read '" + *sources[i].path +
                             u"'";
            return result;
        }
        if (i == 0) {
            w = sw;
            h = sh;
        } else if (sw != w || sh != h) {
            result.failure = CQelString(sources[i].sizeMessage);
            return result;
        }
    }
    CBinCreator creator;
    qel_refptr<CQelBitmap> image(creator.createBitmap());
    // Both sides lie between 1 and 8192 by now, so the casts to int lose nothing. Format 3 has the
    // four bytes per pixel that copyRed steps over.
    image->setSize(static_cast<int>(w), static_cast<int>(h), 3);
    // The fill also sets alpha to its full value. copyRed writes channels 0 to 2 only, so this is
    // where the opaque alpha comes from.
    image->fill(CVector4(0.0f, 0.0f, 0.0f, 1.0f));
    CBitmapLock target;
    image->lock(target);
    for (int i = 0; i < 3; ++i) {
        // The reference lives for one turn of the loop, so each decoded source is released before
        // the next is loaded. If the target lock gave no data, nothing is decoded and the null
        // source ends in the message below.
        qel_refptr<CQelBitmap> source = target.data ? loadSource(*sources[i].path) : nullptr;
        // The decoded size is compared again because the first pass trusted the header alone.
        // copyRed walks the source by the target's size and would read past the end of a smaller
        // one.
        if (source && (source->getWidth() != w || source->getHeight() != h)) {
            image->unlock(target);
            result.failure = i == 0 ? u"The heightmap file could not be read '" + heightMap + u"'"
                                    : CQelString(sources[i].sizeMessage);
            return result;
        }
        if (!source) {
            // The target stays locked across the loop, so each early return has to unlock it
            // first.
            image->unlock(target);
            result.failure = u"The " + CQelString(sources[i].name) + u" file could not be read '" + *sources[i].path +
                             u"'";
            return result;
        }
        copyRed(*source, target, i);
    }
    image->unlock(target);
    result.image = image;
    result.width = static_cast<int>(w);
    result.height = static_cast<int>(h);
    return result;
}

// Keeps the desktop's link and not the desktop itself. Without a desktop no form is built, the
// control pointers stay null, and show, hideAll and createWorld return without doing anything.
COstrelCreateFromImage::COstrelCreateFromImage(CEDesktop* desktop, CGameApplication* application)
    : m_desktop(desktop ? desktop->getLink() : nullptr), m_app(application)
{
    buildForm();
}

// The desktop may still hold the form after this object is gone, so the form and its children must
// not keep it as their handler. Children handled by another object keep their handler.
COstrelCreateFromImage::~COstrelCreateFromImage()
{
    m_climate = nullptr;
    m_vegetation = nullptr;
    m_heightMap = nullptr;
    m_lastMapInfo = nullptr;
    if (m_form) {
        m_form->keyHandler = nullptr;
        m_form->eventReceiver = nullptr;
        for (int i = 0; i < m_form->getChildCount(); ++i)
            if (CEBaseWindow* child = m_form->getChild(i))
                if (child->keyHandler == this)
                    child->keyHandler = nullptr;
    }
}

// Returns at once when a form exists, so a repeated call does not build a second set of controls.
void COstrelCreateFromImage::buildForm()
{
    CEDesktop* desktop = m_desktop ? m_desktop->get() : nullptr;
    if (m_form || !desktop)
        return;
    auto* form = new CEForm(desktop, nullptr, new CEBlackFormPainter(0, 0.3, 1.0f, CQelString(), CQelString()));
    m_form = form;
    form->setBounds(265, 252, 877, 364);
    form->setCaption(imageFormText(u"Create New World from Heightmap"));
    form->setSizeable(false);
    form->keyHandler = this;
    form->eventReceiver = this;
    form->setVisible(false);
    auto button = [&](const char16_t* caption, int x, int y) {
        auto* b = new CEButton(desktop, form, new CEBlackButtonPainter(kImageFormWhite, CQelString(), CQelString(), 0));
        b->setBounds(x, y, 85, 25);
        b->setCaption(imageFormText(caption));
        // The handler is what brings the button's events to receiveEvent, which tells the buttons
        // apart by their address.
        b->keyHandler = this;
        return b;
    };
    auto edit = [&](int x, const CQelString& text) {
        auto* e = new CEEdit(desktop, form, new CEBlackEditPainter(kImageFormWhite, CQelString()));
        e->setBounds(x, 16, 201, 21);
        e->setCaption(text);
        e->keyHandler = this;
        return e;
    };
    auto line = [&](const char16_t* caption, int y, const char16_t* example) {
        qel_refptr<COstrelLoaderLine> l(new COstrelLoaderLine(desktop, form, CQelString(caption)));
        l->create(CIntRect(4, y, 4 + 550, y + 18));
        // The line starts with an example picture. The game path is joined without a separator, so
        // it has to end in one.
        l->setFileName((m_app ? m_app->m_gamepath : CQelString()) + u"seeds/examples/" + example);
        return l;
    };
    m_mapNameLabel = new CELabel(desktop, form, new CEBlackLabelPainter(0, kImageFormWhite));
    m_mapNameLabel->setBounds(4, 0, 62, 13);
    m_mapNameLabel->setText(imageFormText(u"Map Name"));
    m_heightMap = line(u"Heightmap", 50, u"example1.jpg");
    m_vegetation = line(u"Vegetation Density", 100, u"example1vegetation.jpg");
    m_climate = line(u"Clima Zone", 150, u"example1sun.jpg");
    m_separator = new CEBevel(desktop, form, new CEStdBevelPainter(true));
    m_separator->setBounds(4, 296, 652, 5);
    m_start = button(u"Start", 671, 304);
    // Left empty here, because show writes a fresh proposal at each opening.
    m_mapNameEdit = edit(4, CQelString());
    m_playerNameEdit = edit(209, CQelString(kDefaultPlayer));
    m_peaceful = new CECheckBox(desktop, form,
                                new CEBlackCheckBoxPainter(0, kImageFormWhite, CQelString(), CQelString()));
    m_peaceful->setBounds(414, 16, 201, 21);
    m_peaceful->setCaption(CQelString(u"Peaceful"));
    m_peaceful->keyHandler = this;
    auto* playerLabel = new CELabel(desktop, form, new CEBlackLabelPainter(0, kImageFormWhite));
    playerLabel->setBounds(209, 0, 62, 13);
    playerLabel->setText(imageFormText(u"Player Name"));
    m_cancel = button(u"Cancel", 583, 304);
}

void COstrelCreateFromImage::show()
{
    if (m_app && m_mapNameEdit) {
        // The free name is sought as a full path in the map folder. The two extract calls then
        // shorten the string in place to the bare title, because createWorld adds the folder and
        // the extension itself. A name typed at an earlier opening is overwritten; the player name
        // and the picture paths stay.
        CQelString proposal = findFreeFileName(m_app->m_usermappath + u"/NewWorld", CQelString(u".ozemap"), 1);
        extractFileName(proposal);
        extractFileTitle(proposal);
        m_mapNameEdit->setCaption(proposal);
    }
    if (m_form)
        m_form->show(true);
}

bool COstrelCreateFromImage::isShown() const { return m_form && m_form->isVisible(); }

void COstrelCreateFromImage::hideAll()
{
    if (m_form)
        m_form->hide();
    // The panels of the three lines are hidden one by one, besides the form.
    for (COstrelLoaderLine* l : {m_heightMap.get(), m_vegetation.get(), m_climate.get()})
        if (l)
            l->hidePanel();
}

void COstrelCreateFromImage::showMessage(const CQelString& text)
{
    // Without a GUI layer the text goes to a message box, so a refusal still reaches the player.
    if (CGUILayer* gui = m_app ? m_app->getGUILayer() : nullptr)
        gui->showMessage(text);
    else
        showMessageBox(text, CQelString(u"Orbendal"));
}

// Returns silently if a needed control or the application is absent. Each later failure shows one
// message and leaves the form open for another try; only success hides it.
bool COstrelCreateFromImage::createWorld()
{
    if (!m_app || !m_mapNameEdit || !m_heightMap || !m_vegetation || !m_climate)
        return false;
    const CQelString typed = m_mapNameEdit->getCaption();
    const CQelString player = m_playerNameEdit ? m_playerNameEdit->getCaption() : CQelString();
    const bool peaceful = m_peaceful && m_peaceful->isChecked();
    // Only the file name uses the cleaned text. The world's description keeps the name as typed,
    // so the two can differ.
    const CQelString safe = makeSafeFileName(typed);
    const CQelString refusal = newWorldNameRefusal(safe, m_app->m_usermappath);
    if (!refusal.isEmpty()) {
        showMessage(refusal);
        return false;
    }
    const CQelString world = m_app->m_usermappath + u"/" + safe + u".ozemap";
    const CQelString heightPath = m_heightMap->getFileName();
    const CQelString vegetationPath = m_vegetation->getFileName();
    const CQelString climatePath = m_climate->getFileName();
    // The files are looked for before the merge so that a missing one is reported as missing; the
    // merge would call it unreadable.
    if (!sysFileExists(heightPath)) {
        showMessage(u"The heightmap file does not exists '" + heightPath + u"'");
        return false;
    }
    if (!sysFileExists(vegetationPath)) {
        showMessage(u"The vegetation file does not exists '" + vegetationPath + u"'");
        return false;
    }
    if (!sysFileExists(climatePath)) {
        showMessage(u"The clima zone file does not exists '" + climatePath + u"'");
        return false;
    }
    const SHeightMapMerge merged = mergeHeightMapImages(heightPath, vegetationPath, climatePath);
    if (!merged.failure.isEmpty()) {
        showMessage(merged.failure);
        return false;
    }
    // A terrain folder without its document is an older world: not written over.
    const CQelString terrain = world + u"_ozeterrain";
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::exists(fs::path(toUtf8(terrain)), error)) {
        showMessage(u"A world with the filename '" + safe + u"' already exists.\n Can not create world.");
        return false;
    }
    // This call sets the error code anew, so the test below does not see a result left by the
    // exists check.
    fs::create_directories(fs::path(toUtf8(terrain)), error);
    // The image can be used without a null test, because an empty failure text comes only with a
    // finished image.
    if (error || !merged.image->saveToFile(u"\u00a7" + terrain + u"/" + kBaseImage, CQelBitmap::SavePNG)) {
        // Without this removal the leftover folder would make a second try under the same name
        // stop at the exists check above.
        fs::remove_all(fs::path(toUtf8(terrain)), error);
        showMessage(u"The base image could not be saved in '" + terrain + u"'.\n Can not create world.");
        return false;
    }

    qel_refptr<CMapInfo> info(new CMapInfo());
    info->name = typed;
    info->seed = 0;
    info->size = heightMapWorldSize(merged.width, merged.height);
    // Just the file name, without the terrain folder it was saved in.
    info->mapFile = CQelString(kBaseImage);
    info->landscapeStart = 64.0f;
    info->landscapeHeight = 128.0f;
    info->gridSize = 1.0f;
    info->waitForMap = false;
    for (int i = 0; i < m_app->m_mods.getCount(); ++i) {
        CGameMod* mod = m_app->m_mods[i];
        if (!mod || mod->getIgnore())
            continue;
        qelLogLine(u"Add Mod to New World: " + mod->getDescriptionFile());
        info->mods.push_back(mod->getDescriptionFile());
    }
    // Stored before the launch, so the description can still be read after a failed start.
    m_lastMapInfo = info;

    CGameLayer* game = m_app->getGameLayer();
    if (game)
        game->setServerDialogMode(true);
    // The launch takes a raw pointer; info and m_lastMapInfo keep the object alive during the
    // call. Without a game layer the same branch shows the general text instead of the layer's own
    // reason.
    if (!game || !game->launchGame(world, true, false, CQelString(u"localhost"), true, info.get())) {
        showMessage(game ? game->startFailureText(CGUILayer::kNotStarted)
                         : CLanguageSystem::getInstance()->translate(CQelString(CGUILayer::kNotStarted)));
        return false;
    }
    m_app->switchState(game);
    // The player's name and mode can be set only once the launch has made a session with a server.
    // Both values were read from the form at the top.
    if (QelGame::LocalClientServer* session = game->getSession())
        if (QelGame::NetServer* server = session->getServer())
            server->setPlayerNameAndMode(session->getPlayer(), player, peaceful);
    hideAll();
    return true;
}

// Reacts to events of type 0 from the two buttons. Start counts as handled even when createWorld
// refuses; other senders leave the flag untouched for whoever comes next.
int COstrelCreateFromImage::receiveEvent(CQelOB* sender, int type, int, CQelOB*, bool* handled)
{
    if (!sender || type != 0)
        return 0;
    if (sender == m_start) {
        createWorld();
    } else if (sender == m_cancel) {
        hideAll();
    } else {
        return 0;
    }
    if (handled)
        *handled = true;
    return 0;
}
