/*
 * Log lines go to an installed sink or, without one, to standard output, while error reports go to
 * standard error and then, where needed, through the same log path. One recursive mutex guards the
 * sink and stays held while it runs, so lines from several threads never overlap and a sink that
 * logs from its own thread does not deadlock.
 */
#include "core/Log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "text/QelString.h"
#include "text/TextConvert.h"

namespace {
struct LogState {
    std::recursive_mutex lock;
    QelLogSink sink;
};

LogState& logState()
{
    static LogState state;
    return state;
}

void writeStdout(std::string_view line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
} // namespace

void qelLogLine(std::string_view utf8Line)
{
    LogState& s = logState();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (s.sink)
        s.sink(utf8Line);
    else
        writeStdout(utf8Line);
}

void qelLogLine(const CQelString& line) { qelLogLine(toUtf8(line)); }

QelLogSink qelSetLogSink(QelLogSink sink)
{
    LogState& s = logState();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // The old sink is moved out before it is overwritten, so the caller can reinstall it later.
    QelLogSink previous = std::move(s.sink);
    s.sink = std::move(sink);
    return previous;
}

bool qelLogSharesErrorStream()
{
    {
        LogState& s = logState();
        std::lock_guard<std::recursive_mutex> guard(s.lock);
        if (s.sink)
            return false;
    }
    struct stat out {};
    struct stat err {};
    if (fstat(STDOUT_FILENO, &out) != 0 || fstat(STDERR_FILENO, &err) != 0)
        return false;
    // Device and inode together identify a file, so equal pairs mean both descriptors reach the
    // same one.
    return out.st_dev == err.st_dev && out.st_ino == err.st_ino;
}

void qelReportError(std::string_view text)
{
    // Where both streams are one, the log lines written before stay before it.
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    if (qelLogSharesErrorStream())
        return;
    // Splits at line feeds: "a\nb" logs "a" and "b". The <= lets an empty text still log one empty
    // line, and "a\n" logs "a" and then an empty line.
    for (size_t start = 0; start <= text.size();) {
        const size_t end = text.find('\n', start);
        qelLogLine(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
}
