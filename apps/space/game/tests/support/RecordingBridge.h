// A client bridge of a HUD element that records the messages it receives
// (type, parameter, sender, and whether an earlier bridge had marked the
// message handled); one that handles marks every message handled.
#pragma once

#include <vector>

#include "hud/BaseHUD.h"

namespace gametest {

class RecordingBridge : public QelGame::BaseHUDBridge {
public:
    explicit RecordingBridge(QelGame::BaseHUD* element, bool handles = false)
        : BaseHUDBridge(element), handles(handles)
    {
    }
    int receiveEvent(CQelOB* sender, int type, int parameter, CQelOB*, bool* handled) override
    {
        received.push_back(type);
        parameters.push_back(parameter);
        lastSender = sender;
        sawHandled = *handled;
        if (handles)
            *handled = true;
        return 0;
    }
    bool handles;
    std::vector<int> received;
    std::vector<int> parameters;
    CQelOB* lastSender = nullptr;
    bool sawHandled = false;
};

} // namespace gametest
