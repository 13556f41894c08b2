/*
 * Draws the console's diagnostic overlays on top of the ordinary console and handles the keys that
 * leave it. paint runs the base class first and then the build line, autosave notice, water layer
 * view and streaming view, which share one canvas and so depend on the font, pen and brush state
 * left by the step before. The overlays look up the application, game layer and voxel controller
 * anew for each frame and draw nothing when a part they need is absent. Painting also has effects
 * outside the canvas: it can start the save counter and change the water layer setting.
 */
#include "ConsoleLayer.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "GameApplication.h"
#include "GameLayer.h"
#include "session/LocalClientServer.h"
#include "manager/LocalEntityManager.h"
#include "mirror/LocalEntity.h"
#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "voxel/storage/VoxelStorage.h"
#include "voxel/world/OstrelPlayer.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "platform/Platform.h"
#include "settings/EngineData.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/SegmentData.h"

namespace {

COstrelController* runningController(CGameLayer** layer)
{
    // Each link may be missing, so the result is null without an application, a game layer or a
    // controller. The layer is stored even when the controller is null, so callers test the
    // controller first.
    CGameApplication* app = getGameApplication();
    CGameLayer* game = app ? app->getGameLayer() : nullptr;
    if (layer)
        *layer = game;
    return game ? game->getVoxelController() : nullptr;
}

// Whole mebibytes, rounded down: 1572864 bytes are shown as 1.
CQelString mebibytes(uint64_t bytes) { return fromUtf8(std::to_string(bytes / 1048576)); }

} // namespace

#include "canvas/Canvas.h"
#include "font/QelFont.h"
#include "platform/Keys.h"

void CQelConsole::paint(CQelCanvas* canvas)
{
    if (!canvas)
        return;
    // Set again for each frame, because the overlays below can leave another size in the shared
    // font.
    if (CQelFont* font = canvas->Font())
        font->setSize(kFontSize);
    CConsole::paint(canvas);
    drawBuildLine(canvas);
    drawAutosave(canvas);
    drawWaterLayer(canvas);
    drawStreaming(canvas);
}

const char16_t* CQelConsole::blockStateName(int state)
{
    // The state's number is the index, so the order of the names matters and the bound of 15 below
    // must follow the table's length. A caller without a segment passes -1 and gets "Unknown".
    static const char16_t* const names[] = {
        u"hssNormal",
        u"hssGenerate_Need",
        u"hssGenerate_ThreadGenerating",
        u"hssGenerate_WritingThreadResults",
        u"hssGenerate_WritingEnd",
        u"hssLoading_Need",
        u"hssLoading_MemoryStreamThread",
        u"hssLoading_Parsing",
        u"hssSaving_CreatingData",
        u"hssSaving_MemoryStreamInThread",
        u"hssMesh_Need",
        u"hssMesh_CollectingDataForThread",
        u"hssMesh_CreatingInThread",
        u"hssRecalc_Need",
        u"hssRecalc_Updating",
    };
    return state >= 0 && state < 15 ? names[state] : u"Unknown";
}

void CQelConsole::drawAutosave(CQelCanvas* canvas)
{
    CGameLayer* game = nullptr;
    COstrelController* controller = runningController(&game);
    CGameApplication* app = getGameApplication();
    CEngineData* settings = app ? app->m_enginedata.get() : nullptr;
    if (!controller || !settings)
        return;
    // At zero the notice is not yet up, and the clock decides. With an interval of 10 it appears
    // once the clock has passed 600 less kSaveNotice. With any other counter value the clock is
    // not asked and the notice is simply drawn.
    if (controller->getSaveCounter() == 0) {
        if (!settings->getAutoSave() ||
            game->getAutosaveClock() <= static_cast<double>(settings->getAutoSaveInterval()) * 60.0 - kSaveNotice)
            return;
        // Set before the font is tested, so the counter starts even when the notice cannot be
        // drawn.
        controller->setSaveCounter(1);
    }
    CQelFont* font = canvas->Font();
    if (!font)
        return;
    // Each overlay switches to draw mode 3 for its own output and back to 0 at its end, so a
    // return added in between would leak the mode into later drawing.
    canvas->setDrawMode(3);
    const float h = canvas->TextHeight(CQelString(kSaving));
    canvas->Brush()->setColor(CVector3(0.0f, 0.0f, 0.0f));
    canvas->RectangleFill(0.0f, 0.0f, 150.0f, h, di_normal());
    font->setColor(CVector3(1.0f, 1.0f, 1.0f));
    canvas->TextOutXY(0.0f, 0.0f, CQelString(kSaving));
    font->setColor(CVector3(0.0f, 0.0f, 0.0f));
    canvas->setDrawMode(0);
}

void CQelConsole::drawWaterLayer(CQelCanvas* canvas)
{
    CGameApplication* app = getGameApplication();
    CEngineData* settings = app ? app->m_enginedata.get() : nullptr;
    // settings can only be non-null when app is, which is why app is used below without another
    // test.
    if (!settings || !settings->getDebugDrawMode() || !runningController(nullptr))
        return;
    // N and M raise and lower the water layer once per press.
    CQelComputer* computer = getComputer();
    CQelKeyboard* keyboard = computer ? computer->getKeyboard(0) : nullptr;
    // Answers true only in the frame where the key goes down. The latch lives in the application
    // and so outlasts this call: a key held for three frames gives true, false, false, and
    // releasing it arms the latch again.
    auto pressed = [&](int latch, int key) {
        const bool down = keyboard && keyboard->isKeyDown(key);
        bool& held = app->m_keylatch[latch];
        const bool press = !held && down;
        held = down;
        return press;
    };
    // Both keys are polled before the font is tested, so the layer can be changed even when there
    // is no font to show it.
    if (pressed(2, QelKey::letter('N')))
        settings->setWaterLayer(settings->getWaterLayer() + 1);
    if (pressed(3, QelKey::letter('M')))
        settings->setWaterLayer(settings->getWaterLayer() - 1);
    CQelFont* font = canvas->Font();
    if (!font)
        return;
    canvas->setDrawMode(3);
    font->setSize(6.0f);
    font->setColor(CVector3(1.0f, 1.0f, 1.0f));
    canvas->TextOutXY(0.0f, 0.0f, u"waterlayer(N=+, M=-) = " + fromInt(settings->getWaterLayer()));
    CGameLayer* game = app->getGameLayer();
    // Without collected voxels only the label with the layer number appears.
    if (Array3DYContainer<TOstrelData>* voxels = game ? game->getDebugVoxels() : nullptr)
        drawWaterSlices(canvas, *voxels, settings->getWaterLayer());
    // The overlay's blocks after this one write at size 8.
    font->setSize(8.0f);
    font->setColor(CVector3(0.0f, 0.0f, 0.0f));
    canvas->setDrawMode(0);
}

void CQelConsole::drawWaterSlices(CQelCanvas* canvas, const Array3DYContainer<TOstrelData>& voxels, int32_t waterLayer)
{
    const CIntBox box = voxels.getBox();
    const CIVector3 origin = box.m_min;
    // The box's maximum is exclusive, so the differences are cell counts; an empty box ends the
    // drawing here.
    const int nx = box.m_max.x - box.m_min.x, ny = box.m_max.y - box.m_min.y, nz = box.m_max.z - box.m_min.z;
    if (nx <= 0 || ny <= 0 || nz <= 0)
        return;
    CQelFont* font = canvas->Font();
    CQelBrush* brush = canvas->Brush();
    CQelPen* pen = canvas->Pen();
    // The middle slice: origin.z = 10 with 5 slices gives 25 / 2 = 12. The loop then covers z from
    // three below to three above it, with k = 1 showing the middle itself.
    const int zc = (2 * origin.z + nz) / 2;
    for (int k = -2; k <= 4; ++k) {
        const int z = zc + k - 1;
        // Panels are placed three to a row, 350 pixels apart: k = 4 lands in column 1 of row 1, at
        // X = 370 and Y = 392.
        const float X = static_cast<float>((k % 3) * 350 + 20), Y = static_cast<float>((k / 3) * 350 + 42);
        brush->setColor(CVector3(0.0f, 0.0f, 0.0f));
        brush->setAlpha(0.5f);
        canvas->Rectangle(X, Y, X + 16.0f * nx, Y + 16.0f * ny, di_normal());
        brush->setAlpha(1.0f);
        if (z < origin.z || z >= box.m_max.z)
            continue; // the slice lies outside the collected voxels: its panel stays empty
        for (int i = 1; i <= ny; ++i) {
            // Rows run downwards on the canvas but upwards in the world: with origin.y = 0 and 8
            // rows, i = 1 shows y = 7 and i = 8 shows y = 0.
            const int y = origin.y + ny - i;
            const float top = Y + 16.0f * static_cast<float>(i - 1);
            for (int c = 0; c < nx; ++c) {
                const int x = origin.x + c;
                const float left = X + 16.0f * static_cast<float>(c);
                // Set for each cell, because the previous cell may have left the brush blue.
                brush->setColor(CVector3(0.5f, 0.5f, 0.5f));
                pen->setColor(CVector3(1.0f, 1.0f, 1.0f));
                font->setColor(CVector3(1.0f, 1.0f, 1.0f));
                // The slice title, row numbers and column numbers are written by the cells along
                // the panel's top and left edges, just outside the grid.
                if (i == 1 && c == 0)
                    canvas->TextOutXY(left + 2.0f, top - 36.0f, u"Slice: " + fromInt(z));
                if (c == 0)
                    canvas->TextOutXY(left - 20.0f, top + 2.0f, fromInt(y));
                // Neighbouring column numbers are staggered so that they do not overlap: x = 4
                // stands 12 pixels above the grid, x = 5 stands 24 above it.
                if (i == 1)
                    canvas->TextOutXY(left + 2.0f, top - 12.0f - 12.0f * static_cast<float>(x % 2), fromInt(x));
                const TOstrelData& cell = voxels.getData(CIVector3(x, y, z));
                // A cell with any of the low 16 bits set is filled. Bit 17 is looked at only when
                // these are all zero and gives a red outline; the remaining cells get a white one.
                if ((cell.m_data[0] & 0xFFFFu) != 0) {
                    brush->setAlpha(0.5f);
                    canvas->Rectangle(left, top, left + 16.0f, top + 16.0f, di_normal());
                    brush->setAlpha(1.0f);
                } else if (cell.m_data[0] & (1u << 17)) {
                    pen->setColor(CVector3(1.0f, 0.0f, 0.0f));
                    canvas->RectangleLine(left, top, left + 16.0f, top + 16.0f, di_normal());
                    // Back to white at once, so that the red stays with this one cell.
                    pen->setColor(CVector3(1.0f, 1.0f, 1.0f));
                } else {
                    canvas->RectangleLine(left, top, left + 16.0f, top + 16.0f, di_normal());
                }
                font->setSize(6.0f);
                // The low four bits give an amount from 0 to 15, so 15 - amount below cannot wrap
                // although it is unsigned.
                const uint32_t amount = cell.m_data[2] & 0xFu;
                if (amount == 0)
                    continue;
                // When bit 4 or 5 is set the layer is the 10-bit number in bits 14 to 23, from 0
                // to 1023; otherwise the cell's own y counts as its layer.
                const int32_t layer =
                    (cell.m_data[2] & 0x30u) != 0 ? static_cast<int32_t>((cell.m_data[2] >> 14) & 0x3FFu) : y;
                // The red mark goes under the blue fill. Both have an alpha of 0.25, so both
                // colours remain visible in a cell of the chosen layer.
                if (layer == waterLayer) {
                    brush->setColor(CVector3(1.0f, 0.0f, 0.0f));
                    brush->setAlpha(0.25f);
                    canvas->Rectangle(left, top, left + 16.0f, top + 16.0f, di_normal());
                }
                brush->setColor(CVector3(0.0f, 0.0f, 1.0f));
                brush->setAlpha(0.25f);
                // The fill rises from the bottom edge in proportion to the amount: 15 covers all
                // 16 pixels, while 3 starts 12.8 pixels down and is 3.2 high.
                canvas->Rectangle(left, top + static_cast<float>(15 - amount) * 16.0f / 15.0f, left + 16.0f, top + 16.0f,
                                  di_normal());
                brush->setAlpha(1.0f);
                canvas->TextOutXY(left + 1.0f, top + 1.0f, fromInt(layer));
            }
        }
    }
}

void CQelConsole::drawStreaming(CQelCanvas* canvas)
{
    CGameLayer* game = nullptr;
    COstrelController* controller = runningController(&game);
    CGameApplication* app = getGameApplication();
    CEngineData* settings = app ? app->m_enginedata.get() : nullptr;
    CQelFont* font = canvas->Font();
    if (!controller || !settings || !settings->getDebugMode() || !font)
        return;
    canvas->setDrawMode(3);
    const CVector3 white(1.0f, 1.0f, 1.0f);
    canvas->Pen()->setColor(white);
    font->setColor(white);
    // Measured at the size the earlier overlays left in the font. It is the line spacing for both
    // the worker texts and the memory box.
    const float h = canvas->TextHeight(CQelString(u"Thread"));
    // Blocks per second of the working set's time (0 before any time).
    const double time = controller->getSegmentTime();
    char rate[64];
    std::snprintf(rate, sizeof rate, "%f",
                  time > 0.0 ? static_cast<double>(controller->getSegmentCount()) / time : 0.0);
    canvas->TextOutXY(0.0f, 70.0f, u"segments/time " + fromUtf8(rate));
    // The workers' slots are set and cleared by the controller's tick on
    // this thread.
    for (int j = 0; j < COstrelController::kWorkerCount; ++j) {
        // Each worker has a column 250 pixels wide: worker 2 writes at x = 500 and its dividing
        // line stands at 750.
        const float x = 250.0f * static_cast<float>(j);
        canvas->Line(x + 250.0f, 100.0f, x + 250.0f, 200.0f);
        canvas->TextOutXY(x, 100.0f, u"Thread " + fromInt(j));
        const COstrelController::SBlockWorker& worker = controller->getWorker(j);
        // An idle slot shows only its heading; its block is not read.
        if (!worker.busy)
            continue;
        const CIVector3& b = worker.block;
        canvas->TextOutXY(x, h + 100.0f,
                          u"(" + fromInt(b.x) + u", " + fromInt(b.y) + u", " + fromInt(b.z) + u")");
        COstrelHeightSegment* segment = controller->getHeightSegment(b);
        // A busy worker's block may have no height segment; -1 then selects the name "Unknown"
        // instead of reading a null pointer.
        canvas->TextOutXY(x, 2.0f * h + 100.0f, CQelString(blockStateName(segment ? segment->getState() : -1)));
    }
    drawColumnMap(canvas, *controller);
    QelGame::LocalClientServer* session = game ? game->getSession() : nullptr;
    drawEntityBoxes(canvas, session ? session->getEntityManager() : nullptr);
    // The memory box at the top right.
    canvas->Pen()->setColor(white);
    font->setColor(white);
    const float w = static_cast<float>(canvas->getWidth());
    canvas->Brush()->setColor(CVector3(0.0f, 0.0f, 0.0f));
    canvas->RectangleFill(w - 200.0f, 0.0f, w, 150.0f, di_normal());
    // game needs no test here: the controller was reached through it, and a missing controller has
    // already ended the function.
    const SysMemoryStatus& m = game->getMemoryStatus();
    const struct {
        const char16_t* label;
        uint64_t value;
    } rows[] = {{u"VM: ", m.commitTotal},          {u"VM System Used: ", m.commitUsed},
                {u"VM Application: ", m.processWorkingSet}, {u"Heap Size: ", m.commitUsedAgain},
                {u"Allocated Mem: ", m.processResident},    {u"Maximum Allowed: ", game->getMemoryLimit()}};
    // The count has to match the rows above; a row added there is not drawn until this limit grows
    // with it. Texts start 2 pixels inside the box, which is 200 wide.
    for (int i = 0; i < 6; ++i)
        canvas->TextOutXY(w - 198.0f, static_cast<float>(i) * h + 2.0f, CQelString(rows[i].label) + mebibytes(rows[i].value));
    font->setColor(CVector3(0.0f, 0.0f, 0.0f));
    canvas->setDrawMode(0);
}

void CQelConsole::drawColumnMap(CQelCanvas* canvas, COstrelController& controller)
{
    CVoxelStorage* storage = controller.getStorage();
    if (!storage)
        return;
    // The number of columns along one side of a big segment. A height of 512 gives 4; anything
    // below 128 gives 0 and draws no map.
    const int n = storage->getWorldVoxelHeight() / 128;
    if (n <= 0)
        return;
    if (CQelFont* font = canvas->Font())
        font->setColor(CVector3(0.0f, 0.0f, 0.0f));
    CQelPen* pen = canvas->Pen();
    std::vector<CIVector2> bigSegments;
    storage->listBigSegments(bigSegments);
    for (const CIVector2& big : bigSegments)
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) {
                // Turns a big segment and an offset into a column position: with n = 4, big
                // segment (1, 2) and offsets 3 and 0 give column (7, 8), drawn at (356, 364).
                const int cx = big.x * n + a, cz = big.y * n + b;
                // The cast yields null both for a column that is not there and for segment data of
                // another type, so one test skips both.
                auto* column = dynamic_cast<COstrelSegmentData128*>(storage->getSegmentData(CIVector2(cx, cz)));
                if (!column)
                    continue;
                pen->setColor(columnColour(*column));
                // The squares are 7 pixels wide on a grid of 8, which leaves a gap of one pixel
                // between neighbours.
                canvas->RectangleLine(300.0f + 8.0f * cx, 300.0f + 8.0f * cz, 307.0f + 8.0f * cx, 307.0f + 8.0f * cz,
                                      di_normal());
            }
    // The column of the first player (the one the working set follows).
    if (COstrelPlayer* player = controller.getFirstPlayer()) {
        // Uses the origin and scale of the columns above, so the cross falls on the square of the
        // player's block.
        const float x = 300.0f + 8.0f * player->getBlock().x, z = 300.0f + 8.0f * player->getBlock().z;
        canvas->Line(x, z, x + 8.0f, z + 8.0f);
        canvas->Line(x + 8.0f, z, x, z + 8.0f);
    }
    pen->setColor(CVector3(0.0f, 0.0f, 0.0f));
    // The borders come last so that they lie over the column squares. With n = 4, big segment (1,
    // 2) spans 332 to 364 across and 364 to 396 down.
    for (const CIVector2& big : bigSegments)
        canvas->RectangleLine(300.0f + 8.0f * big.x * n, 300.0f + 8.0f * big.y * n, 300.0f + 8.0f * (big.x * n + n),
                              300.0f + 8.0f * (big.y * n + n), di_normal());
}

// The first test that matches decides, so the viewer count plays no part once the column has a
// segment info.
CVector3 CQelConsole::columnColour(const COstrelSegmentData128& column)
{
    // With the terrain renderer's record: red once nobody views the column
    // (it waits in the idle list), green while it is in use; without one:
    // white while viewers are registered, grey with no active height
    // segment, else dark blue.
    if (column.getSegmentInfo())
        return column.getUnpinned() ? CVector3(1.0f, 0.0f, 0.0f) : CVector3(0.0f, 1.0f, 0.0f);
    if (column.getViewerCount() > 0)
        return CVector3(1.0f, 1.0f, 1.0f);
    if (column.getActiveSegmentCount() < 1)
        return CVector3(0.5f, 0.5f, 0.5f);
    return CVector3(0.0f, 0.0f, 0.75f);
}

void CQelConsole::drawEntityBoxes(CQelCanvas* canvas, QelGame::LocalEntityManager* manager)
{
    if (!canvas || !manager)
        return;
    canvas->Pen()->setColor(CVector3(1.0f, 0.0f, 0.0f));
    for (int i = 0; i < manager->getEntityCount(); ++i) {
        QelGame::LocalEntity* entity = manager->getEntity(i);
        if (!entity)
            continue;
        const CVector3 p = entity->getPosition();
        const CBox b = entity->getBoundingBox();
        // The view from above uses x and z only, at a quarter pixel per unit from the same origin
        // (300, 300) as the column map.
        const float x0 = (p.x + b.m_min.x) * 0.25f + 300.0f, z0 = (p.z + b.m_min.z) * 0.25f + 300.0f;
        // Keeps small entities visible: with x at 100 and a box from -1 to 1, the edges are 324.75
        // and 325.25, and the right one is moved to 325.75.
        const float x1 = std::max((p.x + b.m_max.x) * 0.25f + 300.0f, x0 + 1.0f);
        const float z1 = std::max((p.z + b.m_max.z) * 0.25f + 300.0f, z0 + 1.0f);
        canvas->RectangleLine(x0, z0, x1, z1, di_normal());
    }
}

void CQelConsole::drawBuildLine(CQelCanvas* canvas)
{
    CQelFont* font = canvas->Font();
    if (!font)
        return;
    // Kept and restored at the end, since the autosave notice that follows measures its text with
    // the same font.
    const float previous = font->getSize();
    const CQelString line = CQelString(kBuildPrefix) + getInfoText();
    canvas->setDrawMode(3);
    // The size must be set before TextWidth is called below, or the right alignment would be
    // computed for another size.
    font->setSize(kBuildFontSize);
    font->setColor(CVector3(1.0f, 0.0f, 0.0f));
    // A line wider than the canvas starts at the left edge, so its beginning stays readable.
    canvas->TextOutXY(std::max(0.0f, static_cast<float>(canvas->getWidth()) - canvas->TextWidth(line) - kBuildMargin),
                      0.0f, line);
    font->setColor(CVector3(0.0f, 0.0f, 0.0f));
    font->setSize(previous);
    canvas->setDrawMode(0);
}

bool CQelConsole::handleKey(const TKeyEvent& event)
{
    // Escape, F1 and F2 leave the console. Without menus to go to, these keys too are passed to
    // the base class like any others.
    const bool leaves =
        event.key == QelKey::Escape || event.key == QelKey::F1 || event.key == QelKey::function(2);
    if (!leaves || !m_menus)
        return CConsole::handleKey(event);
    CGameApplication* app = getGameApplication();
    CGameLayer* game = app ? app->getGameLayer() : nullptr;
    const bool running = game && game->getSession() && game->getSession()->isRunning();
    // Only F2 with a running session leads to the game; F2 without one, Escape and F1 lead to the
    // menus.
    CAppLayer* target = event.key == QelKey::function(2) && running ? static_cast<CAppLayer*>(game) : m_menus;
    // The key that leaves is still down in the layer it leads to: its latch
    // is set there, so that it does not lead straight back.
    if (app) {
        if (event.key == QelKey::Escape)
            app->m_keylatch[0] = true;
        if (event.key == QelKey::function(2))
            app->m_keylatch[1] = true;
    }
    m_application->switchState(target);
    return true;
}
