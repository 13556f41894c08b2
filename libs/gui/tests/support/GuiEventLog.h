// An event receiver for GUI tests: keeps every receiveEvent call in order
// (sender, type, parameter, object, and the point and button of a mouse
// record); an optional action runs inside each call, after it is kept.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "core/QelOB.h"
#include "window/Window.h"

namespace guitest {

class GuiEventLog : public CQelOB {
public:
    // One call. A mouse record lives only for its call: its point and button
    // are kept and the object is left null; other objects are kept as sent.
    struct Entry {
        CQelOB* sender = nullptr;
        int type = 0;
        int param = 0;
        int x = 0, y = 0, button = 0;
        CQelOB* object = nullptr;
        bool operator==(const Entry&) const = default;
        friend void PrintTo(const Entry& e, std::ostream* os)
        {
            *os << "(" << e.sender << ", " << e.type << ", " << e.param << ", " << e.x << ", " << e.y << ", "
                << e.button << ", " << e.object << ")";
        }
    };
    // The type and parameter of a call.
    struct SEvent {
        int type;
        int param;
        bool operator==(const SEvent&) const = default;
        friend void PrintTo(const SEvent& e, std::ostream* os) { *os << "(" << e.type << ", " << e.param << ")"; }
    };

    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override
    {
        Entry e{sender, type, param};
        auto* mouse = dynamic_cast<CEMouseEventData*>(object);
        if (mouse) {
            e.x = mouse->x;
            e.y = mouse->y;
            e.button = mouse->button;
        } else {
            e.object = object;
        }
        if (checkCalls) {
            EXPECT_NE(handled, nullptr);
            if (handled) {
                EXPECT_FALSE(*handled);
            }
            if (type == GuiEventMouseDown || type == GuiEventMouseUp || type == GuiEventMouseMove) {
                EXPECT_NE(mouse, nullptr) << "a mouse event carries its record";
            }
        }
        entries.push_back(e);
        if (action)
            action(type);
        return 0;
    }

    // The (type, parameter) pairs of all calls.
    std::vector<SEvent> events() const
    {
        std::vector<SEvent> out;
        for (const Entry& e : entries)
            out.push_back({e.type, e.param});
        return out;
    }
    // The types of all calls.
    std::vector<int> types() const
    {
        std::vector<int> out;
        for (const Entry& e : entries)
            out.push_back(e.type);
        return out;
    }
    // The calls of one type.
    std::vector<Entry> ofType(int type) const
    {
        std::vector<Entry> out;
        for (const Entry& e : entries)
            if (e.type == type)
                out.push_back(e);
        return out;
    }
    int count(int type) const { return static_cast<int>(ofType(type).size()); }
    void clear() { entries.clear(); }

    std::vector<Entry> entries;
    // Runs inside each call with its type.
    std::function<void(int type)> action;
    // Checks each call as a window makes it: a handled flag is given and
    // still false, and a mouse press, release or move carries its record.
    bool checkCalls = false;
};

} // namespace guitest
