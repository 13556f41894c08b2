// An event receiver for GUI tests: keeps every receiveEvent call (type,
// parameter, object, and the point of a mouse record) in order.
#pragma once

#include <vector>

#include "core/QelOB.h"
#include "window/Window.h"

namespace guitest {

class GuiEventLog : public CQelOB {
public:
    struct Entry {
        int type;
        int param;
        CQelOB* object;
        // The point and button of a CEMouseEventData, else 0.
        int x, y, button;
    };

    int receiveEvent(CQelOB* /*sender*/, int type, int param, CQelOB* object, bool* /*handled*/) override
    {
        Entry e{type, param, object, 0, 0, 0};
        if (auto* mouse = dynamic_cast<CEMouseEventData*>(object)) {
            e.x = mouse->x;
            e.y = mouse->y;
            e.button = mouse->button;
        }
        entries.push_back(e);
        return 0;
    }
    int count(int type) const
    {
        int n = 0;
        for (const Entry& e : entries)
            n += e.type == type;
        return n;
    }
    // The entries of one type.
    std::vector<Entry> of(int type) const
    {
        std::vector<Entry> out;
        for (const Entry& e : entries)
            if (e.type == type)
                out.push_back(e);
        return out;
    }
    void clear() { entries.clear(); }

    std::vector<Entry> entries;
};

} // namespace guitest
