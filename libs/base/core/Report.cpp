/*
 * Turns failed checks and error messages into text, shows that text through a replaceable box
 * handler and writes it to the log. The assert functions build their text from an expression, a
 * source name shortened by reportSourceName, a line and a date; the text then goes through
 * showBoxAndLog, which decides whether it still needs a log line. The box handler is process-wide
 * state behind a mutex. The message outlet at the end has a process-wide instance of its own and
 * goes straight to the log without a box.
 */
#include "core/Report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/Log.h"
#include "core/MessageBox.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"

namespace {

// An empty handler stands for the default box. The lock covers both the copy made in showBox and
// the exchange in qelSetMessageBoxHandler.
struct BoxState {
    std::mutex lock;
    QelMessageBoxHandler handler;
};

BoxState& boxState()
{
    // Built on the first call, so a handler can be installed or a box shown even while other
    // static objects are still being initialised.
    static BoxState state;
    return state;
}

// Standard error only: the caller logs the text itself.
void defaultBox(const CQelString& text, const CQelString& title)
{
    std::string line = toUtf8(title) + ": " + toUtf8(text) + "\n";
    // Empties stdout first, so that earlier program output comes before the report when both
    // streams reach the same terminal.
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
        // The handler is copied under the lock and called after its release. A handler may
        // therefore show another box or install a new handler; with the lock held, either would
        // block on this non-recursive mutex.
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
    // The operand order matters: showBox has to run in any case, and the log is asked about its
    // stream only when the default box did the output.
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

// The path's components with "." dropped and "name/.." folded; ".." that
// reach above a relative start stay, above "/" they go.
std::vector<std::u16string> pathComponents(const CQelString& path, bool& absolute)
{
    const std::u16string_view text(path.c_str(), static_cast<size_t>(path.length()));
    absolute = !text.empty() && text.front() == u'/';
    std::vector<std::u16string> parts;
    size_t start = 0;
    // The "<=" gives a trailing "/" one last empty part, which is dropped like the one before a
    // leading "/". When no further "/" is found, start becomes size + 1 and the loop ends.
    // "/a/./b/../c" yields a, c with absolute set; "../../x/../y" yields "..", "..", y.
    while (start <= text.size()) {
        size_t end = text.find(u'/', start);
        if (end == std::u16string_view::npos)
            end = text.size();
        const std::u16string_view part = text.substr(start, end - start);
        if (part == u"..") {
            if (!parts.empty() && parts.back() != u"..")
                parts.pop_back();
            else if (!absolute)
                parts.emplace_back(part);
        } else if (!part.empty() && part != u".") {
            parts.emplace_back(part);
        }
        start = end + 1;
    }
    return parts;
}

// Where the source root lies as this build names source files: this file's
// own name without its place below the root.
const std::vector<std::u16string>& sourceRootComponents()
{
    // Computed once. With __FILE__ as "/src/libs/base/core/Report.cpp" the root is an empty
    // component followed by "src"; the empty one marks an absolute path, so that a relative name
    // cannot match it by accident.
    static const std::vector<std::u16string> root = [] {
        bool absolute = false;
        std::vector<std::u16string> parts = pathComponents(narrowText(__FILE__), absolute);
        const char16_t* const below[] = {u"libs", u"base", u"core", u"Report.cpp"};
        // The size test keeps end() - 4 inside the vector. The names in below must follow this
        // file's place in the tree: on a mismatch the root is empty and reportSourceName shortens
        // no absolute name.
        if (parts.size() < 4 || !std::equal(std::begin(below), std::end(below), parts.end() - 4))
            return std::vector<std::u16string>();
        parts.resize(parts.size() - 4);
        if (absolute)
            parts.insert(parts.begin(), std::u16string());
        return parts;
    }();
    return root;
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
    // The message stands last and is lost first; a long expression can push out the file and line
    // as well.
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

// With the root "/src", "/src/libs/a/b.cpp" becomes "libs/a/b.cpp". An absolute name outside the
// root is returned as it was given, and "../../x/y.cpp" becomes "x/y.cpp".
CQelString reportSourceName(const CQelString& file)
{
    bool absolute = false;
    std::vector<std::u16string> parts = pathComponents(file, absolute);
    // The same empty marker as in sourceRootComponents, needed for the component-wise comparison
    // below.
    if (absolute)
        parts.insert(parts.begin(), std::u16string());
    const std::vector<std::u16string>& root = sourceRootComponents();
    size_t skip = 0;
    // The strict ">" leaves at least one component to name the file after the root is skipped.
    if (!root.empty() && parts.size() > root.size() && std::equal(root.begin(), root.end(), parts.begin()))
        skip = root.size();
    else if (absolute)
        return file;
    // Stops before the last component, so a name made only of ".." still gives "..".
    while (skip + 1 < parts.size() && parts[skip] == u"..")
        ++skip;
    std::u16string joined;
    for (size_t i = skip; i < parts.size(); ++i)
        joined += (i > skip ? u"/" : u"") + parts[i];
    CQelString name;
    name.assign(joined.data(), static_cast<int>(joined.size()));
    return name;
}

QelMessageBoxHandler qelSetMessageBoxHandler(QelMessageBoxHandler handler)
{
    BoxState& s = boxState();
    std::lock_guard<std::mutex> guard(s.lock);
    // Moved out so that the caller can put it back later by passing the returned value, even when
    // that is empty.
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
    CQelString fileText = reportSourceName(narrowText(file));
    CQelString dateText = narrowText(date);
    // Logged before the box, so the record exists even if a handler blocks or does not return. The
    // box text follows as a log entry of its own under the rule in showBoxAndLog.
    logAssertLine(u"QEL_ASSERT", expr, fileText, line, dateText);
    showErrorBox(assertMessageText(expr, fileText, line, dateText, message));
}

void assertFailed(const char16_t* expression, const char* file, int line, const char* date)
{
    CQelString expr(expression, false);
    CQelString fileText = reportSourceName(narrowText(file));
    CQelString dateText = narrowText(date);
    logAssertLine(u"QELASSERT", expr, fileText, line, dateText);
    showErrorBox(fixedReportText(expr, fileText, line, dateText, nullptr));
    // _Exit runs no atexit functions or static destructors and need not write out buffered data,
    // so all open output streams are flushed here first.
    std::fflush(nullptr);
    std::_Exit(QEL_ASSERT_EXIT_CODE);
}

// Unlike the two functions above it writes no separate assert line; the log gets the box text
// alone.
void assertReport(const CQelString& expression, const CQelString& file, int line, const CQelString& date,
                  const CQelString& message)
{
    showBoxAndLog(fixedReportText(expression, reportSourceName(file), line, date, &message), CQelString(u"Error"));
}

// --- message outlet

void CQelGeneralGUIInterface::titledMessage(const CQelString& title, const CQelString& text)
{
    qelLogLine(title + u":" + text);
}

void CQelGeneralGUIInterface::errorMessage(int, const CQelString& text) { titledMessage(CQelString(u"Error"), text); }

void CQelGeneralGUIInterface::logMessage(int, const CQelString& text) { titledMessage(CQelString(u"Log"), text); }

namespace {
// A second pointer beside the one in getInstance, so that peekInstance can look without creating
// the outlet.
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
        // Never deleted, so the outlet still works when destructors of other static objects report
        // something at exit.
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
