// Map entities that trigger each other by name: a server core with the
// recording net system (which answers the map group properties), classes
// with a remote event receiver in their standard slot and optionally a
// remote event sender, entities placed from a map group, and a creator
// that records what the slots of a remote event hold when its event is
// made.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "event/Event.h"
#include "event/EventSource.h"
#include "modul/Value.h"
#include "remote/RemoteEventReceiver.h"
#include "remote/RemoteEventSender.h"
#include "support/EntityFixture.h"
#include "support/RecordingNet.h"

namespace entitytest {

// Makes HitEvents and records, per event, the entity and the values of its
// two bound sources (a text and a number) at that moment.
class SlotRecorder : public QelGame::EventCreator {
public:
    struct Made {
        QelGame::Entity* entity;
        CQelString text;
        float number;
    };
    QelGame::Event* createEvent(QelGame::EntityInterface* entity) override
    {
        made.push_back({entity, text ? text->getValue(entity) : CQelString(),
                        number ? number->getValue(entity) : 0.0f});
        return new HitEvent();
    }
    int getParamCount() override { return 2; }
    CQelString getParamName(int index) override
    {
        return index == 0 ? CQelString(u"text") : index == 1 ? CQelString(u"number") : CQelString();
    }
    int getParamType(int index) override { return index == 0 ? 4 : index == 1 ? 1 : 0; }
    void setParamSource(int index, CQelOB* access) override
    {
        if (index == 0)
            text = dynamic_cast<QelGame::IValue<CQelString>*>(access);
        else if (index == 1)
            number = dynamic_cast<QelGame::IValue<float>*>(access);
    }
    std::vector<Made> made;
    QelGame::IValue<CQelString>* text = nullptr;
    QelGame::IValue<float>* number = nullptr;
};

struct MapClass {
    SlotClass* cls;
    QelGame::RemoteEventReceiver* receiver;
    QelGame::RemoteEventSender* sender; // null without one
    CountingModul* counter;             // a fixed target for connections
};

struct RemoteFixture : ServerFixture {
    RemoteFixture() : net(new RecordingNetSystem()) { server->setNetSystem(net.get()); }
    ~RemoteFixture() { entities.clear(); }

    // Not compiled yet: add remote events and connections, then compile.
    MapClass makeMapClass(const char16_t* name, const char16_t* senderName = nullptr)
    {
        SlotClass* cls = makeSlotClass(name);
        auto* receiver = new QelGame::RemoteEventReceiver(cls);
        receiver->setName(CQelString(u"remotereceiver"));
        cls->registerModul(receiver);
        cls->slots[QelGame::EventSource::tkRemoteReceiver] = receiver;
        QelGame::RemoteEventSender* sender = nullptr;
        if (senderName) {
            sender = new QelGame::RemoteEventSender(cls);
            sender->setName(CQelString(senderName, false));
            cls->registerModul(sender);
        }
        auto* counter = new CountingModul(cls);
        cls->registerModul(counter);
        return {cls, receiver, sender, counter};
    }

    // A remote event with a text and a number slot whose source records
    // them through the recorder, aimed at the class's counter.
    QelGame::RemoteEvent* addRecordedEvent(const MapClass& map, const char16_t* name, SlotRecorder* recorder)
    {
        QelGame::RemoteEvent* event = map.receiver->addRemoteEvent(CQelString(name, false));
        auto* text = new QelGame::ReceiverParam<CQelString>(CQelString(u"text"), CQelString(u"none"));
        auto* number = new QelGame::ReceiverParam<float>(CQelString(u"number"), -1.0f);
        event->addParam(text);
        event->addParam(number);
        recorder->setParamSource(0, text);
        recorder->setParamSource(1, number);
        event->getEventSource()->addEventToModul(map.counter, recorder, 0, 0);
        return event;
    }

    // An entity placed from a map group with these properties: created and
    // put into the world.
    TestEntity* place(QelGame::EntityClass* cls, const std::map<CQelString, CQelString>& properties)
    {
        groups.push_back(std::make_unique<RecordingNetGroup>());
        groups.back()->properties = properties;
        TestEntity* entity = makeEntity(cls);
        entity->group = groups.back().get();
        entity->create();
        entity->setEntityState(QelGame::esWorld);
        return entity;
    }

    qel_refptr<RecordingNetSystem> net;
    std::vector<std::unique_ptr<RecordingNetGroup>> groups;
};

} // namespace entitytest
