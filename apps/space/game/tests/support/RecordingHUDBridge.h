// A client-side bridge double: registers with a HUD element for its
// lifetime and records every message the element sends, with the handled
// flag as it arrived; it can mark messages handled, and can join a shared
// order log to show in which order the bridges were told.
#pragma once

#include <string>
#include <vector>

#include "hud/BaseHUD.h"
#include "hudbridge/BaseHUDBridge.h"
#include "text/QelString.h"

namespace gametest {

struct HUDMessage {
    CQelOB* sender;
    int type;
    int parameter;
    // The text when the message carried one (the object is a CQelString).
    std::u16string text;
    bool hasObject;
    bool handledBefore;
};

class RecordingHUDBridge : public QelGame::BaseHUDBridge {
public:
    explicit RecordingHUDBridge(QelGame::BaseHUD* element, bool handles = false,
                                std::vector<const RecordingHUDBridge*>* order = nullptr)
        : BaseHUDBridge(element), handles(handles), order(order)
    {
    }
    int receiveEvent(CQelOB* sender, int type, int parameter, CQelOB* object, bool* handled) override
    {
        HUDMessage m{sender, type, parameter, {}, object != nullptr, *handled};
        if (auto* text = dynamic_cast<CQelString*>(object))
            m.text.assign(text->c_str(), static_cast<size_t>(text->length()));
        messages.push_back(m);
        if (order)
            order->push_back(this);
        if (handles)
            *handled = true;
        return 0;
    }
    std::vector<int> types() const
    {
        std::vector<int> t;
        for (const HUDMessage& m : messages)
            t.push_back(m.type);
        return t;
    }

    bool handles;
    std::vector<const RecordingHUDBridge*>* order;
    std::vector<HUDMessage> messages;
};

} // namespace gametest
