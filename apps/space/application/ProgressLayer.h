// The loading page: the layer that long work on the main thread (starting,
// loading, saving and ending a game, making a world) keeps the screen alive
// with. It is never the current layer; the working code calls showProgress
// between its steps, which draws and presents one complete frame before it
// returns, whatever layer is current.
//
// The frame on a canvas of W x H pixels: a black panel from (40, H - 200) to
// (W - 40, H - 40) with the caption at (50, H - 190) and the detail at
// (50, H - 160) in white at size 12; a green bar from (50, H - 90) to
// (50 + (W - 100) * progress, H - 60), not clipped above 1; the percentage
// (rounded, halves away from zero; "0%" for a progress that is no finite
// number) at (55, H - 88); and at (50, 50), 400 pixels wide, a small page
// with the title and, when there is one, the tip of the day (HTML, inserted
// as written).
//
//   layer->showProgress(canvas, u"-", u"Init", 0.25f, false, tip);
//
// Main thread only.
#pragma once

#include "application/StateApplication.h"
#include "core/RefPtr.h"
#include "session/SessionProgress.h"
#include "text/QelString.h"

class CGameApplication;
class CHtmlPageRenderer;
class CHtmlTag;

// It is also the session's loading page (QelGame::CSessionProgress), which
// the game layer hands to its session.
class CProgressLayer : public CAppLayer, public QelGame::CSessionProgress {
public:
    explicit CProgressLayer(CGameApplication* application);
    ~CProgressLayer() override;

    CQelString getClassName() override { return CQelString(u"CProgressLayer"); }

    // Stores caption, detail and progress, sets the tip, then draws one
    // frame and presents it: a black screen, the game layer's frame when
    // paintGame is set and the application has a game layer, then the
    // loading page over it.
    void showProgress(CQelCanvas* canvas, const CQelString& caption, const CQelString& detail, float progress,
                      bool paintGame, const CQelString& tip) override;
    // Stores caption, detail and progress and drops the tip; draws nothing
    // (the canvas is not used).
    void setProgress(CQelCanvas* canvas, const CQelString& caption, const CQelString& detail,
                     float progress) override;
    // Builds the page for the tip; the tip of the page shown already changes
    // nothing (callers may pass the same tip on every call).
    void setTip(const CQelString& tip);
    // Draws the loading page with the stored state (batched 2D mode).
    void paint(CQelCanvas* canvas) override;
    // The session's own generation frames paint the page this way.
    void paintProgress(CQelCanvas* canvas) override { paint(canvas); }

    float getProgress() const { return m_progress; }
    const CQelString& getCaption() const { return m_caption; }
    const CQelString& getDetail() const { return m_detail; }
    const CQelString& getTip() const { return m_tip; }
    // The parsed page; null before the first tip was set.
    CHtmlTag* getPage() const { return m_page.get(); }
    // The percentage text the panel shows for a progress.
    static CQelString percentText(float progress);

private:
    float m_progress = 0.0f;
    CQelString m_caption;
    CQelString m_detail;
    CQelString m_tip;
    qel_refptr<CHtmlTag> m_page;
    CGameApplication* m_game;
    qel_refptr<CHtmlPageRenderer> m_renderer;
};
