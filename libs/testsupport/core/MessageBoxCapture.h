// Counts the message boxes shown while it lives, in place of the handler that
// was set before (restored at the end).
#pragma once

#include "core/Report.h"

namespace testsupport {

struct MessageBoxCapture {
    MessageBoxCapture()
    {
        previous = qelSetMessageBoxHandler([this](const CQelString&, const CQelString&) { ++boxes; });
    }
    ~MessageBoxCapture() { qelSetMessageBoxHandler(previous); }
    MessageBoxCapture(const MessageBoxCapture&) = delete;
    MessageBoxCapture& operator=(const MessageBoxCapture&) = delete;
    int boxes = 0;
    QelMessageBoxHandler previous;
};

} // namespace testsupport
