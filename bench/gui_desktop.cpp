// CEDesktop::paint of 20 forms, each with 30 panels, all with the standard
// painters, on the recording canvas of the test support (the journal is
// cleared before every frame), against the same frame's primitives emitted
// by hand into a flat array: for each form the two nine-part skin frames
// computed from its rectangle, then the cursor. The set-up paints one frame
// of each and stops with an error unless both give the same primitives
// (kind, bitmap, source and destination, in order).
//
// The skin is the game's, from the build tree's game folder (apps/space/ombry
// beside bench/); without it the benchmark stops with a message. Reported:
// ours_ns, ref_ns per frame and ratio = reference / ours (above 1: ours is
// faster), items = windows painted.
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "bitmap/QelBitmap.h"
#include "canvas/RecordingCanvas.h"
#include "core/RefPtr.h"
#include "desktop/Desktop.h"
#include "desktop/Skin.h"
#include "font/FixedTestFont.h"
#include "font/QelFont.h"
#include "form/Form.h"
#include "io/FileSystem.h"
#include "painter/StdPainters.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"
#include "window/Window.h"

namespace {

using testsupport::Record;

constexpr int kForms = 20;
constexpr int kPanels = 30;

// Appends a primitive as the recording canvas writes it.
void emit(std::vector<Record>& out, Record::Kind kind, CQelBitmap* bitmap, const CRect& source,
          const CRect& destination)
{
    Record& r = out.emplace_back();
    r.kind = kind;
    r.bitmap = bitmap;
    r.source = source;
    r.destination = destination;
}

CRect rectOf(int l, int t, int r, int b)
{
    return CRect(static_cast<float>(l), static_cast<float>(t), static_cast<float>(r), static_cast<float>(b));
}

// The nine stretched parts of a skin over (L, T, R, B), split by inner.
void emitSkinFrame(std::vector<Record>& out, CQelBitmap* skin, const CIntRect& inner, int L, int T, int R, int B)
{
    const int W = skin->getWidth(), H = skin->getHeight();
    const int il = inner.m_min.x, it = inner.m_min.y, ir = inner.m_max.x, ib = inner.m_max.y;
    const int bw = W - ir, bh = H - ib;
    const int parts[9][8] = {
        {0, 0, il, it, L, T, L + il, T + it},
        {ir, 0, W, it, R - bw, T, R, T + it},
        {0, ib, il, H, L, B - bh, L + il, B},
        {ir, ib, W, H, R - bw, B - bh, R, B},
        {0, it, il, ib, L, T + it, L + il, B - bh},
        {ir, it, W, ib, R - bw, T + it, R, B - bh},
        {il, 0, ir, it, L + il, T, R - bw, T + it},
        {il, ib, ir, H, L + il, B - bh, R - bw, B},
        {il, it, ir, ib, L + il, T + it, R - bw, B - bh},
    };
    for (const auto& p : parts)
        emit(out, Record::Stretch, skin, rectOf(p[0], p[1], p[2], p[3]), rectOf(p[4], p[5], p[6], p[7]));
}

struct Scene {
    CFileSystem* files = CFileSystem::getInstance();
    CQelString gameFolder = fromUtf8(
        std::filesystem::weakly_canonical(std::filesystem::path(toUtf8(sysGetProgramFolder())) / "../apps/space/ombry")
            .string());
    testsupport::FixedTestFontInstall font;
    testsupport::RecordingCanvas canvas;
    qel_refptr<CEDesktop> desktop;
    std::vector<CIntRect> formRects;

    bool open()
    {
        if (!files->addArchive(gameFolder, CQelString(u"filesystem")))
            return false;
        canvas.Font()->setName(CQelString(testsupport::kFixedTestFontName));
        desktop = new CEDesktop(&canvas);
        for (int f = 0; f < kForms; ++f) {
            auto* form = new CEForm(desktop.get(), nullptr, new CEStdFormPainter());
            const CIntRect r(20 + 25 * f, 20 + 15 * f, 420 + 25 * f, 320 + 15 * f);
            form->setBounds(r);
            formRects.push_back(r);
            for (int p = 0; p < kPanels; ++p) {
                auto* panel = new CEPanel(desktop.get(), form, new CEStdPanelPainter());
                panel->setBounds(CIntRect(5 + 64 * (p % 6), 5 + 44 * (p / 6), 65 + 64 * (p % 6), 45 + 44 * (p / 6)));
            }
            form->show(false);
        }
        desktop->mouseMove(-1, 300, 200);
        // The first frame measures the captions and runs the layouts.
        desktop->paint(0.01);
        CEDesktopSkin* skin = desktop->getSkin();
        return skin->silverButton.normal && skin->blueButton.normal && skin->cursor;
    }

    ~Scene()
    {
        desktop = nullptr;
        files->removeArchive(gameFolder);
    }

    // One frame by hand: the forms' frames bottom to top (as the desktop
    // stacks them), then the cursor at the pointer.
    void reference(std::vector<Record>& out)
    {
        out.clear();
        CEDesktopSkin* skin = desktop->getSkin();
        const int caption = static_cast<int>(8.0f + 2.0f * static_cast<float>(skin->getHalfCornerHeight()));
        for (int i = 0; i < desktop->getFormCount(); ++i) {
            const CIntRect r = desktop->getForm(i)->getWindowRect();
            emitSkinFrame(out, skin->silverButton.normal.get(), skin->silverButton.inner, r.m_min.x, r.m_min.y,
                          r.m_max.x, r.m_max.y);
            emitSkinFrame(out, skin->blueButton.normal.get(), skin->blueButton.inner, r.m_min.x, r.m_min.y,
                          r.m_max.x, r.m_min.y + caption);
        }
        CQelBitmap* cursor = skin->cursor.get();
        const CVector2 m = desktop->getMousePosition();
        const float w = static_cast<float>(cursor->getWidth()), h = static_cast<float>(cursor->getHeight());
        emit(out, Record::Segment, cursor, CRect(0, 0, w, h), CRect(m.x, m.y, m.x + w, m.y + h));
    }

    void ours()
    {
        canvas.clearJournal();
        desktop->paint(0.01);
    }
};

// Empty when both frames hold the same primitives; else what differs.
std::string compareFrames(const std::vector<Record>& ours, const std::vector<Record>& ref)
{
    if (ours.size() != ref.size())
        return "primitive counts differ: " + std::to_string(ours.size()) + " against " + std::to_string(ref.size());
    for (size_t i = 0; i < ours.size(); ++i)
        if (ours[i].kind != ref[i].kind || ours[i].bitmap != ref[i].bitmap || !(ours[i].source == ref[i].source) ||
            !(ours[i].destination == ref[i].destination))
            return "primitive " + std::to_string(i) + " differs";
    return std::string();
}

void BM_DesktopPaint(benchmark::State& state)
{
    QuietLog quiet;
    Scene scene;
    if (!scene.open()) {
        state.SkipWithError("the game folder's skin was not found (build the target game_skin_data)");
        return;
    }
    std::vector<Record> flat;
    flat.reserve(1024);
    scene.ours();
    scene.reference(flat);
    const std::string difference = compareFrames(scene.canvas.journal().primitives(), flat);
    if (!difference.empty()) {
        state.SkipWithError(("the frames differ: " + difference).c_str());
        return;
    }
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { scene.ours(); });
        timer.ref += PairTimer::time([&] { scene.reference(flat); });
        benchmark::DoNotOptimize(flat.data());
    }
    timer.report(state, kForms * (kPanels + 1));
}
BENCHMARK(BM_DesktopPaint);

} // namespace
