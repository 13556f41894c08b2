// Reports of the framework: the error box (which also goes to the log), the
// reports of failed checks, and the message outlet CQelGeneralGUI.
//
// Boxes go through a replaceable handler. The default handler writes the box
// to standard error and returns at once, so nothing ever waits for a person;
// a GUI installs a handler of its own. After the handler returns, the box text
// is written to the log as one line, except where the default handler wrote
// it to standard error and the log lands in the same place (one terminal or
// pipe for both, qelLogSharesErrorStream): there it shows once.
#pragma once

#include <functional>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"

// Shows a box with the text, a title and one OK button.
using QelMessageBoxHandler = std::function<void(const CQelString& text, const CQelString& title)>;
// Installs a handler; an empty function restores the default. Returns the
// previous handler (empty when it was the default).
QelMessageBoxHandler qelSetMessageBoxHandler(QelMessageBoxHandler handler);

// The box (title "Error"), then the text as one log line. A null text shows
// and logs the empty text.
void showErrorBox(const char16_t* text);
void showErrorBox(const CQelString& text);

// Report of a failed check with a message; the caller continues and reports
// a failure of its own. The file is named by reportSourceName. Logs
// "QEL_ASSERT<expression> in <file> on line <n>
// date <date>", then shows the box text (which is also logged).
void assertFailedMessage(const char16_t* expression, const char* file, int line, const char* date,
                         const CQelString& message);
// Report of a failed check that cannot go on: the report as above (with
// "QELASSERT"), then the process ends with exit status QEL_ASSERT_EXIT_CODE.
[[noreturn]] void assertFailed(const char16_t* expression, const char* file, int line, const char* date);
// The "QELASSERT: ..." report with a message, cut to 255 units; the caller
// continues.
void assertReport(const CQelString& expression, const CQelString& file, int line, const CQelString& date,
                  const CQelString& message);

constexpr int QEL_ASSERT_EXIT_CODE = 3;

// A source file's name as the reports give it: relative to the source root
// when the name (as the compiler saw it, absolute or relative to the build)
// lies below it, so that a report reads the same from any build folder;
// otherwise without the leading "../" and with "." and "name/.." folded.
CQelString reportSourceName(const CQelString& file);

// The box text of assertFailedMessage (no length limit).
CQelString assertMessageText(const CQelString& expression, const CQelString& file, int line,
                             const CQelString& date, const CQelString& message);

// QEL_ASSERT(expression, message) evaluates to true when the expression holds;
// otherwise it reports and evaluates to false, so the checking code can return
// its own failure value:  if (!QEL_ASSERT(stream, u"no stream")) return -1;
#define QEL_ASSERT(expression, message)                                                                  \
    (static_cast<bool>(expression) ? true                                                                \
                                   : (::assertFailedMessage(u"" #expression, __FILE__, __LINE__, __DATE__, \
                                                            CQelString(message)),                         \
                                      false))
// QELASSERT(expression): reports and ends the process when the expression fails.
#define QELASSERT(expression)                                                                         \
    do {                                                                                              \
        if (!static_cast<bool>(expression))                                                           \
            ::assertFailed(u"" #expression, __FILE__, __LINE__, __DATE__);                            \
    } while (0)

// The three outputs, without touching the process-wide instance.
class CQelGeneralGUIInterface : public ReferenceQelOB {
public:
    // title, ":" and text as one log line.
    void titledMessage(const CQelString& title, const CQelString& text);
    // "Error:" and the text; the number is not used.
    void errorMessage(int code, const CQelString& text);
    // "Log:" and the text.
    void logMessage(int code, const CQelString& text);
};

// The framework's message outlet; one instance per process, made on first use.
class CQelGeneralGUI : public CQelOB {
public:
    static CQelGeneralGUI* getInstance();
    // Null until getInstance made the instance.
    static CQelGeneralGUI* peekInstance();

    static void titledMessage(const CQelString& title, const CQelString& text);
    static void errorMessage(int code, const CQelString& text);
    static void logMessage(int code, const CQelString& text);

    CQelGeneralGUIInterface* getInterface() const { return m_interface.get(); }

private:
    CQelGeneralGUI();
    qel_refptr<CQelGeneralGUIInterface> m_interface;
};
