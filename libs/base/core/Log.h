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

// Whether a log line lands where standard error lands: no sink is installed
// and standard output and standard error are one file (one terminal, one
// pipe). What is written to standard error is then not logged again, so a
// person at a terminal reads it once.
bool qelLogSharesErrorStream();
// A report for the person who started the program: the text and a line feed
// on standard error, and each of its lines logged unless the log lands there
// too.
void qelReportError(std::string_view text);
