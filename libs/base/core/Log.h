// The one log sink: UTF-8 lines to standard output, flushed per line. The sink
// can be replaced (tests capture it, the console layer mirrors it).
#pragma once

#include <functional>
#include <string_view>

class CQelString;

using QelLogSink = std::function<void(std::string_view line)>;

// Writes one line (without its line feed) through the current sink.
void qelLogLine(std::string_view utf8Line);
void qelLogLine(const CQelString& line);
// Installs a sink; an empty function restores standard output. Returns the previous sink.
QelLogSink qelSetLogSink(QelLogSink sink);
