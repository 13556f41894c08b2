// An event creator for the game benchmarks: it counts the events it is asked
// to make and makes none, so a benchmark sees how often a source fires
// without the cost of an event.
#pragma once

#include "event/Event.h"
#include "text/QelString.h"

class CountingEventCreator : public QelGame::EventCreator {
public:
    explicit CountingEventCreator(long* count) : m_count(count) {}
    QelGame::Event* createEvent(QelGame::EntityInterface* /*entity*/) override
    {
        ++*m_count;
        return nullptr;
    }
    int getParamCount() override { return 0; }
    CQelString getParamName(int /*index*/) override { return CQelString(); }
    int getParamType(int /*index*/) override { return 0; }
    void setParamSource(int /*index*/, CQelOB* /*access*/) override {}

private:
    long* m_count;
};
