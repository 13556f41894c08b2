// Helpers of the application tests: layers that note what the frame does in
// the journal of the shared recording canvas, and an application that runs on
// the headless platform and paints on that canvas.
#pragma once

#include <string>
#include <vector>

#include "application/Application.h"
#include "application/StateApplication.h"
#include "canvas/RecordingCanvas.h"
#include "platform/HeadlessPlatform.h"

namespace apptest {

using testsupport::Journal;
using testsupport::RecordingCanvas;

// A layer with fade times that records every call of the frame.
class RecordingLayer : public CAppLayer {
public:
    RecordingLayer(CStateApplication* app, std::string name, Journal* journal,
                   double fadeIn = 0.0, double fadeOut = 0.0)
        : CAppLayer(app), m_name(std::move(name)), m_journal(journal), m_fadeIn(fadeIn), m_fadeOut(fadeOut)
    {
    }
    double getFadeInTime() override { return m_fadeIn; }
    double getFadeOutTime() override { return m_fadeOut; }
    void onThink(double) override { note("think"); }
    void onThinkBackground(double) override { note("thinkBackground"); }
    void prePaint() override { note("prePaint"); }
    void prePaintBackground() override { note("prePaintBackground"); }
    void clearFrame() override { note("clearFrame"); }
    void paint(CQelCanvas* canvas) override { note(canvas ? "paint" : "paint(no canvas)"); }
    void paintBackground(CQelCanvas*) override { note("paintBackground"); }
    void init() override { note("init"); }
    void exit() override { note("exit"); }
    void activate() override
    {
        note("activate");
        CAppLayer::activate();
    }

    void setFadeTimes(double in, double out)
    {
        m_fadeIn = in;
        m_fadeOut = out;
    }

private:
    void note(const char* what)
    {
        if (m_journal)
            m_journal->note(m_name + "." + what);
    }
    std::string m_name;
    Journal* m_journal;
    double m_fadeIn;
    double m_fadeOut;
};

// A layered application on the headless platform whose render window paints
// on a recording canvas. Counts its frames and exit calls.
class HeadlessStateApp : public CStateApplication {
public:
    explicit HeadlessStateApp(Journal* journal) : m_canvas(journal) { m_canvas.incRef(); }

    void init(int argc, char** argv) override
    {
        createComputer(CQelString(CHeadlessComputer::kName));
        CStateApplication::init(argc, argv);
        if (auto* screen = CHeadlessComputer::current())
            if (CHeadlessRenderWindow* window = screen->headlessScreen().getWindow())
                window->setCanvas(&m_canvas);
    }
    bool step(double dt) override
    {
        ++frames;
        steps.push_back(dt);
        if (onFrame)
            onFrame(frames);
        if (frames >= kFrameLimit)
            return false; // a test that never ends its loop fails instead of hanging
        return CStateApplication::step(dt);
    }
    void exit() override
    {
        ++exitCalls;
        CStateApplication::exit();
    }

    static constexpr int kFrameLimit = 1000;
    int frames = 0;
    int exitCalls = 0;
    std::vector<double> steps;
    std::function<void(int frame)> onFrame;

private:
    RecordingCanvas m_canvas;
};

} // namespace apptest
