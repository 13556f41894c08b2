#include "core/Log.h"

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
    QelLogSink previous = std::move(s.sink);
    s.sink = std::move(sink);
    return previous;
}
