// How often each help text has been shown to the current user. The client
// shows a text only while its count is small and marks a dismissed one as
// used up; the application keeps the counts with the user's game data.
#pragma once

#include <cstdint>

namespace QelGame {

class HelpTextUsage {
public:
    // Help indexes run from 0 to this; the client ignores any other before
    // it asks the store.
    static constexpr int32_t maxIndex = 4095;

    virtual ~HelpTextUsage() = default;
    virtual int32_t getUsageCount(int32_t index) = 0;
    virtual void setUsageCount(int32_t index, int32_t count) = 0;
};

} // namespace QelGame
