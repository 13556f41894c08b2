#include "ConsoleLayer.h"

#include <string>

#include "GameApplication.h"
#include "GameLayer.h"
#include "session/LocalClientServer.h"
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
    CGameApplication* app = getGameApplication();
    CGameLayer* game = app ? app->getGameLayer() : nullptr;
    if (layer)
        *layer = game;
    return game ? game->getVoxelController() : nullptr;
}

CQelString mebibytes(uint64_t bytes) { return fromUtf8(std::to_string(bytes / 1048576)); }

} // namespace

#include "canvas/Canvas.h"
#include "font/QelFont.h"
#include "platform/Keys.h"

void CQelConsole::paint(CQelCanvas* canvas)
{
    if (!canvas)
        return;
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
    if (controller->getSaveCounter() == 0) {
        if (!settings->getAutoSave() ||
            game->getAutosaveClock() <= static_cast<double>(settings->getAutoSaveInterval()) * 60.0 - kSaveNotice)
            return;
        controller->setSaveCounter(1);
    }
    CQelFont* font = canvas->Font();
    if (!font)
        return;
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
    if (!settings || !settings->getDebugDrawMode() || !runningController(nullptr))
        return;
    // N and M raise and lower the water layer once per press.
    CQelComputer* computer = getComputer();
    CQelKeyboard* keyboard = computer ? computer->getKeyboard(0) : nullptr;
    auto pressed = [&](int latch, int key) {
        const bool down = keyboard && keyboard->isKeyDown(key);
        bool& held = app->m_keylatch[latch];
        const bool press = !held && down;
        held = down;
        return press;
    };
    if (pressed(2, QelKey::letter('N')))
        settings->setWaterLayer(settings->getWaterLayer() + 1);
    if (pressed(3, QelKey::letter('M')))
        settings->setWaterLayer(settings->getWaterLayer() - 1);
    CQelFont* font = canvas->Font();
    if (!font)
        return;
    canvas->setDrawMode(3);
    const float previous = font->getSize();
    font->setSize(6.0f);
    font->setColor(CVector3(1.0f, 1.0f, 1.0f));
    canvas->TextOutXY(0.0f, 0.0f, u"waterlayer(N=+, M=-) = " + fromInt(settings->getWaterLayer()));
    font->setSize(previous);
    font->setColor(CVector3(0.0f, 0.0f, 0.0f));
    canvas->setDrawMode(0);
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
    const float h = canvas->TextHeight(CQelString(u"Thread"));
    // The workers' slots are set and cleared by the controller's tick on
    // this thread.
    for (int j = 0; j < COstrelController::kWorkerCount; ++j) {
        const float x = 250.0f * static_cast<float>(j);
        canvas->Line(x + 250.0f, 100.0f, x + 250.0f, 200.0f);
        canvas->TextOutXY(x, 100.0f, u"Thread " + fromInt(j));
        const COstrelController::SBlockWorker& worker = controller->getWorker(j);
        if (!worker.busy)
            continue;
        const CIVector3& b = worker.block;
        canvas->TextOutXY(x, h + 100.0f,
                          u"(" + fromInt(b.x) + u", " + fromInt(b.y) + u", " + fromInt(b.z) + u")");
        COstrelHeightSegment* segment = controller->getHeightSegment(b);
        canvas->TextOutXY(x, 2.0f * h + 100.0f, CQelString(blockStateName(segment ? segment->getState() : -1)));
    }
    // The memory box at the top right.
    const float w = static_cast<float>(canvas->getWidth());
    canvas->Brush()->setColor(CVector3(0.0f, 0.0f, 0.0f));
    canvas->RectangleFill(w - 200.0f, 0.0f, w, 150.0f, di_normal());
    const SysMemoryStatus& m = game->getMemoryStatus();
    const struct {
        const char16_t* label;
        uint64_t value;
    } rows[] = {{u"VM: ", m.commitTotal},          {u"VM System Used: ", m.commitUsed},
                {u"VM Application: ", m.processWorkingSet}, {u"Heap Size: ", m.commitUsedAgain},
                {u"Allocated Mem: ", m.processResident},    {u"Maximum Allowed: ", game->getMemoryLimit()}};
    for (int i = 0; i < 6; ++i)
        canvas->TextOutXY(w - 198.0f, static_cast<float>(i) * h + 2.0f, CQelString(rows[i].label) + mebibytes(rows[i].value));
    font->setColor(CVector3(0.0f, 0.0f, 0.0f));
    canvas->setDrawMode(0);
}

void CQelConsole::drawBuildLine(CQelCanvas* canvas)
{
    CQelFont* font = canvas->Font();
    if (!font)
        return;
    const float previous = font->getSize();
    const CQelString line = CQelString(kBuildPrefix) + getInfoText();
    canvas->setDrawMode(3);
    font->setSize(kBuildFontSize);
    font->setColor(CVector3(1.0f, 0.0f, 0.0f));
    canvas->TextOutXY(static_cast<float>(canvas->getWidth()) - canvas->TextWidth(line), 0.0f, line);
    font->setColor(CVector3(0.0f, 0.0f, 0.0f));
    font->setSize(previous);
    canvas->setDrawMode(0);
}

bool CQelConsole::handleKey(const TKeyEvent& event)
{
    const bool leaves =
        event.key == QelKey::Escape || event.key == QelKey::F1 || event.key == QelKey::function(2);
    if (!leaves || !m_menus)
        return CConsole::handleKey(event);
    CGameApplication* app = getGameApplication();
    CGameLayer* game = app ? app->getGameLayer() : nullptr;
    const bool running = game && game->getSession() && game->getSession()->isRunning();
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
