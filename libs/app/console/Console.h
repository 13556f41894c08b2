// CConsole: the application layer of the text console. A panel slides down
// from the top of the screen (0.4 of the canvas height, in 0.5 s) with the
// command line at its bottom and the history of output above it; whether the
// panel is open or not, recent output is shown for a few seconds as an
// overlay at fixed places of the screen. Command lines go to a command-line
// interpreter (CCommandLineSystemInterface); what it prints, and everything
// written to the program's console stream, lands in the history.
//
// Keys are taken from keyboard 0 of the global computer only while the panel
// is opening or open; key-up events are skipped. Enter runs the line; Home,
// End, cursor left and right move the cursor; Backspace and Delete remove a
// character; any other key inserts its character (except 0, line feed and
// carriage return). Derived consoles see every key first through handleKey;
// once a key has started the console's fade-out, the keys after it stay in
// the queue for the next layer.
//
// Main thread only.
#pragma once

#include <memory>

#include "application/StateApplication.h"
#include "core/RefPtr.h"
#include "io/CommandSystem.h"
#include "io/InputOutputHook.h"
#include "system/Console.h"

class CConsole;
class CQelBitmap;

// What running commands write goes into the console's stream; they read
// nothing.
class InputOutputHookConsole : public InputOutputHook {
public:
    explicit InputOutputHookConsole(CConsole* console) : m_console(console) {}
    CQelString readLine() override { return CQelString(); }
    void writeString(const CQelString& text) override;
    // The console is gone: later writes are dropped.
    void detach() { m_console = nullptr; }

private:
    CConsole* m_console;
};

// The interpreter of a console that has no real one yet: every non-empty
// line is answered with an error.
class CNoCommandSystem : public CCommandLineSystemInterface {
public:
    static constexpr const char16_t* kAnswer = u"No command interpreter is loaded";
    CQelString execute(const CQelString& line) override;
};

class CConsole : public CAppLayer, public CLineCallBack {
public:
    static constexpr float kHeightFactor = 0.4f;
    static constexpr int kCommandLineCapacity = 1024;
    static constexpr int kRingSize = 4096;
    static constexpr int kLineCapacity = 256;
    static constexpr int kScrollMargin = 100;
    static constexpr const char16_t* kBackgroundPicture = u"hud/consolebg.jpg";

    // Becomes the global console; its stream becomes the program's console
    // stream; the interpreter gets the console's input/output hook. A null
    // interpreter is replaced by CNoCommandSystem.
    CConsole(CStateApplication* application, CCommandLineSystemInterface* commandSystem);
    ~CConsole() override;

    double getFadeInTime() override { return 0.5; }
    double getFadeOutTime() override { return 0.5; }
    void onThink(double) override {}
    void onThinkBackground(double) override {}
    // Draw mode 3, the console, draw mode 0.
    void paint(CQelCanvas* canvas) override;
    // The same as paint: the overlay shows while the panel is closed too.
    void paintBackground(CQelCanvas* canvas) override { paint(canvas); }
    // Loads the background picture; the command line's scroll becomes 0.
    void init() override;
    // Deletes the command line.
    void exit() override;
    // Starts the fade-out; what was shown as recent output while the panel
    // was open (the typed lines and their answers) leaves the overlay with
    // it, so that nothing of it stays over the layer that comes next.
    void deactivate() override;
    CQelString getClassName() override { return CQelString(u"CConsole"); }

    // Draws overlay, panel, command line and history, then takes the keys.
    virtual void drawConsole(CQelCanvas* canvas);
    // Echoes "> text", runs the line and prints "Error: message" when it failed.
    virtual void executeLine(const CQelString& text);
    // One pressed key while the console takes input; true when it was used.
    virtual bool handleKey(const TKeyEvent& event);

    // CLineCallBack: one line of the history (mode 0) or the overlay (mode 1).
    int drawLine(const char16_t* first, int firstLength, const char16_t* second, int secondLength, int mode,
                 int kind) override;

    CDataConsoleStream* getStream() { return m_stream.get(); }
    CDataConsole* getDataConsole() { return m_dataConsole.get(); }
    CCommandLine* getCommandLine() { return m_commandLine.get(); }
    CCommandLineSystemInterface* getCommandSystem() { return m_commandSystem.get(); }
    void setInfoText(const CQelString& text) { m_infoText = text; }
    const CQelString& getInfoText() const { return m_infoText; }
    // The info text's top and its distance from the right edge on the open
    // panel; 0 and 0 by default. A layer that draws its own line at the top
    // right moves it below that line. It is drawn in the console's white.
    void setInfoTextPlace(float top, float rightMargin)
    {
        m_infoTextTop = top;
        m_infoTextMargin = rightMargin;
    }
    float getInfoTextTop() const { return m_infoTextTop; }
    // Whether the console offers what only developers use; set once at start-up.
    void setDeveloperMode(bool on) { m_developerMode = on; }
    bool getDeveloperMode() const { return m_developerMode; }
    void setShowAllLines(bool on) { m_showAllLines = on; }
    bool getShowAllLines() const { return m_showAllLines; }
    int getScroll() const { return m_scroll; }
    // The panel's fraction of the canvas height now (0 .. 0.4).
    float getPanelFraction();
    // Whether keys are taken now (opening or open).
    bool takesInput();

protected:
    bool m_showAllLines = false;
    CQelString m_infoText;
    float m_infoTextTop = 0.0f;
    float m_infoTextMargin = 0.0f;
    bool m_developerMode = false;
    qel_refptr<CQelBitmap> m_background;
    std::unique_ptr<CCommandLine> m_commandLine;
    std::unique_ptr<CDataConsole> m_dataConsole;
    std::unique_ptr<CDataConsoleStream> m_stream;
    float m_heightFactor = kHeightFactor;
    int m_historyY = 0;
    int m_lineHeight = 0;
    int m_margin = 2;
    int m_textX = 2;
    int m_scroll = 0;
    CQelCanvas* m_canvas = nullptr;
    qel_refptr<CCommandLineSystemInterface> m_commandSystem;
    qel_refptr<InputOutputHookConsole> m_hook;
    int m_overlayLeft = 0, m_overlayRight = 0, m_overlayMiddle = 0;
    int m_halfWidth = 0, m_halfHeight = 0, m_width = 0;
};

// The global console: the one made last that still lives; null without one.
CConsole* getConsole();
