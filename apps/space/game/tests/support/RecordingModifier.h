// A target modifier that answers a fixed value and records every call: the
// target, whether it was only a test, and the hit record it was given.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "logic/IModifier.h"

namespace gametest {

class RecordingModifier : public QelGame::IModifier {
public:
    RecordingModifier(std::string name, bool applies) : name(std::move(name)), applies(applies) {}

    bool modify(QelGame::EntityInterface* user, QelGame::Entity* target, bool testOnly,
                QelGame::NetRayResult* hit) override
    {
        calls.push_back({user, target, testOnly, hit});
        if (onModify)
            onModify();
        return applies;
    }
    // Calls that applied (not only tested).
    int applied() const
    {
        int n = 0;
        for (const Call& c : calls)
            n += !c.testOnly;
        return n;
    }
    int tested() const { return static_cast<int>(calls.size()) - applied(); }

    struct Call {
        QelGame::EntityInterface* user;
        QelGame::Entity* target;
        bool testOnly;
        QelGame::NetRayResult* hit;
    };
    std::string name;
    bool applies;
    std::vector<Call> calls;
    std::function<void()> onModify;
};

} // namespace gametest
