// Records the message boxes shown while it lives (their texts and titles in
// UTF-8), in place of the handler that was set before (restored at the end).
//
//   testsupport::MessageBoxCapture shown;
//   openSomething("missing.txt");
//   EXPECT_TRUE(shown.contains("missing.txt"));
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/Report.h"
#include "text/TextConvert.h"

namespace testsupport {

struct MessageBoxCapture {
    MessageBoxCapture()
    {
        previous = qelSetMessageBoxHandler([this](const CQelString& text, const CQelString& title) {
            std::lock_guard<std::mutex> lock(m_adding); // boxes may come from several threads at once
            ++boxes;
            texts.push_back(toUtf8(text));
            titles.push_back(toUtf8(title));
        });
    }
    ~MessageBoxCapture() { qelSetMessageBoxHandler(previous); }
    MessageBoxCapture(const MessageBoxCapture&) = delete;
    MessageBoxCapture& operator=(const MessageBoxCapture&) = delete;

    // Whether a box's text holds the part.
    bool contains(const std::string& part) const
    {
        for (const std::string& t : texts)
            if (t.find(part) != std::string::npos)
                return true;
        return false;
    }

    int boxes = 0;
    std::vector<std::string> texts;
    std::vector<std::string> titles;
    QelMessageBoxHandler previous;

private:
    std::mutex m_adding;
};

} // namespace testsupport
