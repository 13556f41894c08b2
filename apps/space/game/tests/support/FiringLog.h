// Records which event outputs fired, in order, with the entity their "P1"
// parameter carried: one creator per watched output, all writing into one
// log. The creators make no events.
#pragma once

#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "event/Event.h"
#include "event/EventSource.h"
#include "modul/Value.h"

namespace gametest {

struct Firing {
    std::string source;
    QelGame::Entity* p1;
    QelGame::EntityInterface* entity;
    // Whether the entity had a world object when the output fired.
    bool hadWorldObject;
};

class FiringLog {
public:
    // Connects the output (to the given module, which receives nothing).
    void watch(QelGame::EventSource* source, QelGame::EntityModul* anyModul, const std::string& name)
    {
        qel_refptr<Creator> creator(new Creator(this, name));
        if (source->getParamCount() > 0)
            creator->p1 = dynamic_cast<QelGame::IValue<QelGame::Entity*>*>(source->getParamSource(0));
        source->addEventToModul(anyModul, creator.get(), 0, 0);
        creators.push_back(creator);
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const Firing& f : firings)
            out.push_back(f.source);
        return out;
    }

    std::vector<Firing> firings;

private:
    class Creator : public QelGame::EventCreator {
    public:
        Creator(FiringLog* log, std::string name) : log(log), name(std::move(name)) {}
        QelGame::Event* createEvent(QelGame::EntityInterface* entity) override
        {
            log->firings.push_back(
                {name, p1 ? p1->getValue(entity) : nullptr, entity, entity && entity->getEntity() != nullptr});
            return nullptr;
        }
        int getParamCount() override { return 0; }
        CQelString getParamName(int /*index*/) override { return CQelString(); }
        int getParamType(int /*index*/) override { return 0; }
        void setParamSource(int /*index*/, CQelOB* /*access*/) override {}
        FiringLog* log;
        std::string name;
        QelGame::IValue<QelGame::Entity*>* p1 = nullptr;
    };
    std::vector<qel_refptr<Creator>> creators;
};

} // namespace gametest
