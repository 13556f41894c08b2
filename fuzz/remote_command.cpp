// Fuzz target: remote command texts, as map designers write them into the
// properties of map entities. The bytes are read as the UTF-8 text of a map
// property and, a second time, as UTF-16 code units. For each text:
// - the tokenizer reads to the end in at most one token per character plus
//   one, keeps at most 254 characters of a token's text and stops moving
//   only at an error token;
// - the parse either fails with no commands or gives commands whose names
//   are non-empty identifiers, whose arguments are texts or numbers and
//   whose delays are not negative;
// - the text is the command of a map entity named "me" on a server with a
//   second entity "door1": both offer remote events that send the sender's
//   commands again, at once, so every command may come back to its own
//   entity, and one whose int slot takes any number written; the send and
//   a few ticks of the server must end.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "core/RefPtr.h"
#include "event/ForeignParams.h"
#include "event/FrameworkEvents.h"
#include "remote/CommandTokenizer.h"
#include "remote/ParsedEventData.h"
#include "remote/RemoteEventReceiver.h"
#include "remote/RemoteEventSender.h"
#include "server/ServerCore.h"
#include "support/RemoteFixture.h"

namespace {

bool isIdentText(const CQelString& text)
{
    if (text.isEmpty() || text.length() > QelGame::CommandTokenizer::maxTextLength)
        return false;
    for (int i = 0; i < text.length(); ++i) {
        const char16_t c = text.c_str()[i];
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'))
            return false;
    }
    return true;
}

void checkTokens(const CQelString& text)
{
    using T = QelGame::CommandTokenizer;
    T tokens;
    tokens.setText(text);
    for (int count = 0;; ++count) {
        if (count > text.length() + 1)
            __builtin_trap();
        const int before = tokens.getPosition();
        tokens.next();
        if (tokens.getText().length() > T::maxTextLength || tokens.getTextLength() != tokens.getText().length() + 1)
            __builtin_trap();
        tokens.describeToken();
        if (tokens.getKind() == T::tkEndOfFile || tokens.getKind() == T::tkError)
            break;
        if (tokens.getPosition() <= before || tokens.getNumber() < 0)
            __builtin_trap();
    }
}

void checkParse(const CQelString& text)
{
    qel_refptr<QelGame::ParsedEventData> data(new QelGame::ParsedEventData(text));
    if (data->hasError() && data->getCommandCount() != 0)
        __builtin_trap();
    for (int i = 0; i < data->getCommandCount(); ++i) {
        QelGame::ParsedCommand* command = data->getCommand(i);
        if (!isIdentText(command->getEntityName()) || !isIdentText(command->getEventName()) ||
            !(command->getDelay() >= 0))
            __builtin_trap();
        qel_refptr<QelGame::CRemoteEventContainer> params = command->getParams();
        for (int p = 0; p < params->getParamCount(); ++p)
            if (!dynamic_cast<QelGame::ForeignStringParam*>(params->getParam(p)) &&
                !dynamic_cast<QelGame::ForeignFloatParam*>(params->getParam(p)))
                __builtin_trap();
    }
}

// Remote events of the names a seed uses; each sends the class's commands
// again at once.
void addLoopEvents(entitytest::RemoteFixture& f, const entitytest::MapClass& map,
                   entitytest::SlotRecorder* recorder)
{
    for (const char16_t* name : {u"go", u"open"}) {
        QelGame::RemoteEvent* event = f.addRecordedEvent(map, name, recorder);
        event->getEventSource()->addEventToModul(map.sender, new QelGame::Event_RemoteEventSender_sendEventCreator(),
                                                 0, 0);
    }
    // Numbers of any size or none at all reach an int slot.
    QelGame::RemoteEvent* indexed = map.receiver->addRemoteEvent(CQelString(u"set"));
    indexed->addParam(new QelGame::ReceiverParam<int>(CQelString(u"i"), 0));
    indexed->getEventSource()->addEventToModul(map.sender, new QelGame::Event_RemoteEventSender_sendEventCreator(),
                                               0, 0);
    QelGame::RemoteEvent* bare = map.receiver->addRemoteEvent(CQelString(u"ping"));
    bare->getEventSource()->addEventToModul(map.sender, new QelGame::Event_RemoteEventSender_sendEventCreator(), 0,
                                            0);
}

void runOnServer(const CQelString& text)
{
    entitytest::RemoteFixture f;
    qel_refptr<entitytest::SlotRecorder> recorder(new entitytest::SlotRecorder());
    entitytest::MapClass me = f.makeMapClass(u"Me", u"activate");
    addLoopEvents(f, me, recorder.get());
    me.cls->compile();
    entitytest::MapClass door = f.makeMapClass(u"Door", u"activate");
    addLoopEvents(f, door, recorder.get());
    door.cls->compile();
    using Properties = std::map<CQelString, CQelString>;
    entitytest::TestEntity* sender =
        f.place(me.cls, Properties{{CQelString(u"name"), CQelString(u"me")}, {CQelString(u"activate"), text}});
    f.place(door.cls, Properties{{CQelString(u"name"), CQelString(u"door1")}, {CQelString(u"activate"), text}});
    qel_refptr<QelGame::Event> send(new QelGame::Event_RemoteEventSender_sendEvent());
    sender->receiveEvent(nullptr, send.get());
    for (int tick = 0; tick < 4; ++tick)
        f.server->think(1.0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();
    if (size > 4096)
        return 0;
    const CQelString asText = fromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    CQelString units;
    for (size_t i = 0; i + 1 < size; i += 2)
        units.append(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const CQelString asUnits = units;
    for (const CQelString* text : {&asText, &asUnits}) {
        checkTokens(*text);
        checkParse(*text);
    }
    runOnServer(asText);
    return 0;
}
