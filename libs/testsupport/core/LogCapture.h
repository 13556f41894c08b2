// Collects the lines of the log sink while it lives, in place of the sink that
// was set before (restored at the end).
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
    bool contains(const std::string& part) const
    {
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }
    int countStartingWith(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& l : lines)
            n += l.rfind(prefix, 0) == 0;
        return n;
    }

    std::vector<std::string> lines;

private:
    QelLogSink m_previous;
};

} // namespace testsupport
