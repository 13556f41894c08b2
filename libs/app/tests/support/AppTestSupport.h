// Shared helpers of the application tests: a scripted loop clock, a canvas
// and layers that record what the frame does, and an application that runs
// on the headless platform.
#pragma once

#include <string>
#include <vector>

#include "application/Application.h"
#include "application/StateApplication.h"
#include "canvas/Canvas.h"
#include "core/Log.h"
#include "platform/HeadlessPlatform.h"

namespace apptest {

// A loop clock that gives the listed times one after the other (the last one
// again when the list is used up). Installed for the lifetime of the object.
class ScriptedClock {
public:
    explicit ScriptedClock(std::vector<double> times) : m_times(std::move(times))
    {
        setRunLoopClock([this] {
            const size_t i = m_next < m_times.size() ? m_next : m_times.size() - 1;
            ++m_next;
            return m_times[i];
        });
    }
    ~ScriptedClock() { setRunLoopClock(nullptr); }
    size_t reads() const { return m_next; }

private:
    std::vector<double> m_times;
    size_t m_next = 0;
};

// Collects log lines while alive.
class LogCapture {
public:
    LogCapture()
    {
        m_previous = qelSetLogSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { qelSetLogSink(m_previous); }
    bool contains(const std::string& part) const
    {
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;

private:
    QelLogSink m_previous;
};

// A canvas that writes its frame calls into a shared journal.
class RecordingCanvas : public CQelCanvas {
public:
    explicit RecordingCanvas(std::vector<std::string>* journal) : m_journal(journal) {}
    void setModelViewMatrix(const CMatrix&) override {}
    void setProjectionMatrix(const CMatrix&) override {}
    void setTextureMatrix(int, const CMatrix&) override {}
    int getWidth() override { return 960; }
    int getHeight() override { return 720; }
    void beginPaint() override { m_journal->push_back("begin"); }
    void endPaint() override { m_journal->push_back("end"); }

private:
    std::vector<std::string>* m_journal;
};

// A layer with fade times that records every call of the frame.
class RecordingLayer : public CAppLayer {
public:
    RecordingLayer(CStateApplication* app, std::string name, std::vector<std::string>* journal,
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
            m_journal->push_back(m_name + "." + what);
    }
    std::string m_name;
    std::vector<std::string>* m_journal;
    double m_fadeIn;
    double m_fadeOut;
};

// A layered application on the headless platform whose render window paints
// on a recording canvas. Counts its frames and exit calls.
class HeadlessStateApp : public CStateApplication {
public:
    explicit HeadlessStateApp(std::vector<std::string>* journal) : m_canvas(journal) { m_canvas.incRef(); }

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
