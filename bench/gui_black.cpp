// One frame of a black-themed dialog (a black form holding a button, a
// toggle check box, a list box with a hovered and a selected item, a scroll
// bar and a notebook with three pages) painted by CEDesktop::paint through
// the OpenGL canvas, counted at the OpenGL call seam: OpenGL calls and draw
// calls per frame. The reference is the least number of draw calls any 2D
// back end needs for the frame: the same scene painted on the recording
// canvas gives the frame's primitives in order, and every change of texture
// or of blending between two consecutive primitives ends a batch. Reported:
// gl_calls, draw_calls, bound_draws per frame, ratio = bound_draws /
// draw_calls (1 is the best a batching canvas can do) and calls_per_draw.
//
// The skin is the game's, from the build tree's game folder (apps/space/ombry
// beside bench/). Needs a display (Xvfb will do); without one, or without
// the skin, the benchmark stops with a message.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "canvas/Canvas.h"
#include "canvas/RecordingCanvas.h"
#include "control/Button.h"
#include "control/CheckBox.h"
#include "control/Label.h"
#include "control/ListBox.h"
#include "control/Notebook.h"
#include "control/ScrollBar.h"
#include "core/RefPtr.h"
#include "desktop/Desktop.h"
#include "desktop/Skin.h"
#include "font/FixedTestFont.h"
#include "font/QelFont.h"
#include "form/Form.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLSeam.h"
#include "gl/GLTestWindow.h"
#include "io/FileSystem.h"
#include "painter/BlackListPainters.h"
#include "painter/BlackPainters.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"
#include "window/Window.h"

namespace {

using testsupport::Record;

// The dialog on a desktop of the canvas, opened and settled: the form fully
// faded in, the pointer over the button, item 1 selected, page 1 shown.
qel_refptr<CEDesktop> buildScene(CQelCanvas* canvas)
{
    qel_refptr<CEDesktop> desktop = new CEDesktop(canvas);
    const CVector3 white(1, 1, 1), red(1, 0, 0);
    auto* form = new CEForm(desktop.get(), nullptr,
                            new CEBlackFormPainter(0, 0.3, 0.9f, CQelString(), CQelString()));
    form->setCaption(CQelString(u"Settings"));
    form->setBounds(CIntRect(100, 80, 740, 600));
    auto* button = new CEButton(desktop.get(), form, new CEBlackButtonPainter(white, CQelString(), CQelString(), 0));
    button->setCaption(CQelString(u"Apply"));
    button->setBounds(CIntRect(20, 20, 140, 48));
    auto* box = new CECheckBox(desktop.get(), form, new CEBlackCheckBoxPainter(0, white, CQelString(), CQelString()));
    box->setStyle(2);
    box->setCaption(CQelString(u"Fullscreen"));
    box->setBounds(CIntRect(160, 20, 300, 48));
    auto* list = new CEListBox(desktop.get(), form, new CEBlackListBoxPainter(white, CQelString()));
    list->setBounds(CIntRect(20, 70, 300, 250));
    for (int i = 0; i < 10; ++i)
        list->addItem(CQelString(u"resolution"));
    list->setSelectedIndex(1);
    auto* bar = new CEScrollBar(desktop.get(), form, new CEBlackScrollBarPainter(CVector3(0.5f, 0.5f, 0.5f)));
    bar->setOrientation(true);
    bar->setBounds(CIntRect(320, 70, 600, 86));
    bar->setMax(10.0f);
    bar->setPosition(4.0f);
    auto* book = new CENotebook(desktop.get(), form,
                                new CEBlackNotebookPainter(desktop.get(), red, red, CQelString(), CQelString()));
    book->setBounds(CIntRect(20, 270, 600, 480));
    for (int i = 0; i < 3; ++i) {
        book->addPage(CQelString(u"page"));
        auto* page = new CELabel(desktop.get(), book, new CEBlackLabelPainter(1, white));
        page->setText(CQelString(u"text of a page"));
        page->setBounds(CIntRect(0, 0, 560, 160));
    }
    book->setActivePage(1);
    form->show(false);
    desktop->paint(1.0); // lays the form out
    const CIVector2 over = button->toGlobal(CIVector2(60, 14));
    desktop->mouseMove(-1, over.x, over.y);
    desktop->paint(1.0);
    desktop->paint(1.0);
    return desktop;
}

// The least draw calls of a frame: one, plus one per change of texture or
// blending between consecutive primitives.
int boundDraws(const std::vector<Record>& primitives)
{
    int draws = 0;
    const CQelBitmap* bitmap = nullptr;
    int blending = -1;
    for (const Record& r : primitives) {
        if (r.kind > Record::Sprite) // matrices draw nothing
            continue;
        if (draws == 0 || r.bitmap != bitmap || r.info.blendingmode != blending)
            ++draws;
        bitmap = r.bitmap;
        blending = r.info.blendingmode;
    }
    return draws;
}

struct GameFolder {
    CFileSystem* files = CFileSystem::getInstance();
    CQelString path = fromUtf8(
        std::filesystem::weakly_canonical(std::filesystem::path(toUtf8(sysGetProgramFolder())) / "../apps/space/ombry")
            .string());
    bool mounted = files->addArchive(path, CQelString(u"filesystem")) != nullptr;
    ~GameFolder()
    {
        if (mounted)
            files->removeArchive(path);
    }
};

void BM_BlackDialogFrame(benchmark::State& state)
{
    QuietLog quiet;
    GameFolder game;
    if (!game.mounted) {
        state.SkipWithError("the game folder was not found (build the game data)");
        return;
    }
    testsupport::FixedTestFontInstall font;

    // The reference: the frame's primitives on the recording canvas.
    testsupport::RecordingCanvas recording;
    recording.Font()->setName(CQelString(testsupport::kFixedTestFontName));
    int bound = 0;
    {
        qel_refptr<CEDesktop> desktop = buildScene(&recording);
        if (!desktop->getSkin()->blackFrame) {
            state.SkipWithError("the game folder has no black skin");
            return;
        }
        recording.clearJournal();
        desktop->paint(0.0);
        bound = boundDraws(recording.journal().primitives());
    }

    if (!openBenchGLWindow(state))
        return;
    qel_refptr<CGLCanvas> canvas = new CGLCanvas(nullptr);
    canvas->setCanvasSize(testsupport::kGLTestWidth, testsupport::kGLTestHeight, testsupport::kGLTestWidth,
                          testsupport::kGLTestHeight);
    canvas->Font()->setName(CQelString(testsupport::kFixedTestFontName));
    canvas->setDrawMode(4);
    qel_refptr<CEDesktop> desktop = buildScene(canvas.get());
    canvas->flushBatch();
    glFinish();

    uint64_t calls = 0, draws = 0;
    for (auto _ : state) {
        orb::gl::GLCallCounter counter;
        desktop->paint(0.0);
        canvas->flushBatch();
        calls += counter.calls();
        draws += counter.drawCalls();
        glFinish();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["gl_calls"] = static_cast<double>(calls) / n;
    state.counters["draw_calls"] = static_cast<double>(draws) / n;
    state.counters["bound_draws"] = bound;
    state.counters["ratio"] = draws > 0 ? bound * n / static_cast<double>(draws) : 0.0;
    state.counters["calls_per_draw"] = draws > 0 ? static_cast<double>(calls) / static_cast<double>(draws) : 0.0;
    desktop = nullptr;
    canvas = nullptr;
}

} // namespace

BENCHMARK(BM_BlackDialogFrame)->Unit(benchmark::kMicrosecond);
