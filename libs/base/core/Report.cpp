#include "core/Report.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "core/Log.h"
#include "core/MessageBox.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"

namespace {

struct BoxState {
    std::mutex lock;
    QelMessageBoxHandler handler;
};

BoxState& boxState()
{
    static BoxState state;
    return state;
}

// Standard error only: the caller logs the text itself.
void defaultBox(const CQelString& text, const CQelString& title)
{
    std::string line = toUtf8(title) + ": " + toUtf8(text) + "\n";
    std::fflush(stdout);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// True when a handler of the program's own showed it, false for the default.
bool showBox(const CQelString& text, const CQelString& title)
{
    QelMessageBoxHandler handler;
    {
        BoxState& s = boxState();
        std::lock_guard<std::mutex> guard(s.lock);
        handler = s.handler;
    }
    if (!handler) {
        defaultBox(text, title);
        return false;
    }
    handler(text, title);
    return true;
}

// The box, then its text as a log line, unless the default box wrote it to
// standard error and the log lands there too: a terminal shows it once.
void showBoxAndLog(const CQelString& text, const CQelString& title)
{
    if (showBox(text, title) || !qelLogSharesErrorStream())
        qelLogLine(text);
}

CQelString decimal(int value) { return fromInt(value); }

CQelString narrowText(const char* text)
{
    CQelString s;
    s.assignMultiByte(text);
    return s;
}

// "QELASSERT: %S \n\n Datei: %S \n Zeile: %i \n Datum der Kompilierung: %S"
// and an optional tail, cut to 255 units like the fixed report buffer.
CQelString fixedReportText(const CQelString& expression, const CQelString& file, int line, const CQelString& date,
                           const CQelString* message)
{
    CQelString text = CQelString(u"QELASSERT: ") + expression + u" \n\n Datei: " + file + u" \n Zeile: " +
                      decimal(line) + u" \n Datum der Kompilierung: " + date;
    if (message)
        text = text + u"\n\n" + *message;
    if (text.length() > 255)
        text = CQelString(text, 0, 255);
    return text;
}

void logAssertLine(const char16_t* tag, const CQelString& expression, const CQelString& file, int line,
                   const CQelString& date)
{
    qelLogLine(CQelString(tag, false) + expression + u" in " + file + u" on line " + decimal(line) + u" date " +
               date);
}

} // namespace

QelMessageBoxHandler qelSetMessageBoxHandler(QelMessageBoxHandler handler)
{
    BoxState& s = boxState();
    std::lock_guard<std::mutex> guard(s.lock);
    QelMessageBoxHandler previous = std::move(s.handler);
    s.handler = std::move(handler);
    return previous;
}

void showMessageBox(const CQelString& text, const CQelString& title) { showBoxAndLog(text, title); }

void showErrorBox(const CQelString& text) { showBoxAndLog(text, CQelString(u"Error")); }

void showErrorBox(const char16_t* text) { showErrorBox(CQelString(text, false)); }

CQelString assertMessageText(const CQelString& expression, const CQelString& file, int line, const CQelString& date,
                             const CQelString& message)
{
    return CQelString(u"QEL_ASSERT") + expression + u"\n\n Datei: " + file + u" \n Zeile: " + decimal(line) +
           u" \n Datum der Komplierung: " + date + u"\n Message: " + message;
}

void assertFailedMessage(const char16_t* expression, const char* file, int line, const char* date,
                         const CQelString& message)
{
    CQelString expr(expression, false);
    CQelString fileText = narrowText(file);
    CQelString dateText = narrowText(date);
    logAssertLine(u"QEL_ASSERT", expr, fileText, line, dateText);
    showErrorBox(assertMessageText(expr, fileText, line, dateText, message));
}

void assertFailed(const char16_t* expression, const char* file, int line, const char* date)
{
    CQelString expr(expression, false);
    CQelString fileText = narrowText(file);
    CQelString dateText = narrowText(date);
    logAssertLine(u"QELASSERT", expr, fileText, line, dateText);
    showErrorBox(fixedReportText(expr, fileText, line, dateText, nullptr));
    std::fflush(nullptr);
    std::_Exit(QEL_ASSERT_EXIT_CODE);
}

void assertReport(const CQelString& expression, const CQelString& file, int line, const CQelString& date,
                  const CQelString& message)
{
    showBoxAndLog(fixedReportText(expression, file, line, date, &message), CQelString(u"Error"));
}

// --- message outlet

void CQelGeneralGUIInterface::titledMessage(const CQelString& title, const CQelString& text)
{
    qelLogLine(title + u":" + text);
}

void CQelGeneralGUIInterface::errorMessage(int, const CQelString& text) { titledMessage(CQelString(u"Error"), text); }

void CQelGeneralGUIInterface::logMessage(int, const CQelString& text) { titledMessage(CQelString(u"Log"), text); }

namespace {
CQelGeneralGUI*& instanceSlot()
{
    static CQelGeneralGUI* instance = nullptr;
    return instance;
}
} // namespace

CQelGeneralGUI::CQelGeneralGUI() : m_interface(new CQelGeneralGUIInterface()) {}

CQelGeneralGUI* CQelGeneralGUI::getInstance()
{
    // Made once, thread-safe, and kept until the process ends.
    static CQelGeneralGUI* instance = [] {
        CQelGeneralGUI* made = new CQelGeneralGUI();
        instanceSlot() = made;
        return made;
    }();
    return instance;
}

CQelGeneralGUI* CQelGeneralGUI::peekInstance() { return instanceSlot(); }

void CQelGeneralGUI::titledMessage(const CQelString& title, const CQelString& text)
{
    getInstance()->m_interface->titledMessage(title, text);
}

void CQelGeneralGUI::errorMessage(int code, const CQelString& text) { getInstance()->m_interface->errorMessage(code, text); }

void CQelGeneralGUI::logMessage(int code, const CQelString& text) { getInstance()->m_interface->logMessage(code, text); }
