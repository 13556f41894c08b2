// A module that records the framework messages it receives (sender, type,
// parameter, the text when the object is one, the handled flag's address)
// and answers a fixed result.
#pragma once

#include <string>
#include <vector>

#include "modul/EntityModul.h"
#include "text/QelString.h"
#include "text/TextConvert.h"

namespace entitytest {

class MessageModul : public QelGame::EntityModul {
public:
    struct Message {
        CQelOB* sender;
        int type;
        int parameter;
        // "<none>" when the object was no text.
        std::string text;
        bool* handled;
    };

    explicit MessageModul(QelGame::EntityClass* owner) : EntityModul(owner) {}
    using EntityModul::receiveEvent;
    int receiveEvent(CQelOB* sender, int type, int parameter, CQelOB* object, bool* handled) override
    {
        auto* text = dynamic_cast<CQelString*>(object);
        messages.push_back({sender, type, parameter, text ? toUtf8(*text) : std::string("<none>"), handled});
        return answer;
    }

    int answer = 7;
    std::vector<Message> messages;
};

} // namespace entitytest
