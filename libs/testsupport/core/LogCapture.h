// Collects the lines of the log sink while it lives, in place of the sink that
// was set before (restored at the end); QuietLog drops them.
//
//   testsupport::LogCapture log;
//   loadSomething("broken.png");
//   EXPECT_TRUE(log.contains("broken.png"));
#pragma once

#include <string>
#include <vector>

#include "core/Log.h"

namespace testsupport {

class LogCapture {
public:
    LogCapture()
    {
        m_previous = qelSetLogSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { qelSetLogSink(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Whether a line holds the text.
    bool contains(const std::string& part) const { return countContaining(part) > 0; }
    int countContaining(const std::string& part) const
    {
        int n = 0;
        for (const std::string& l : lines)
            n += l.find(part) != std::string::npos;
        return n;
    }
    int countStartingWith(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& l : lines)
            n += l.rfind(prefix, 0) == 0;
        return n;
    }
    void clear() { lines.clear(); }

    std::vector<std::string> lines;

private:
    QelLogSink m_previous;
};

// Keeps the log quiet while it lives: for tests that provoke reports they do
// not look at.
class QuietLog {
public:
    QuietLog() : m_previous(qelSetLogSink([](std::string_view) {})) {}
    ~QuietLog() { qelSetLogSink(m_previous); }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

private:
    QelLogSink m_previous;
};

} // namespace testsupport
