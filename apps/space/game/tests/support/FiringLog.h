// Records which event outputs fired, in order, with the entity their "P1"
// parameter carried and the values of their vector, text and number (int,
// float, bool) parameters: one
// creator per watched output, all writing into one log. The creators make no
// events.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "event/Event.h"
#include "event/EventSource.h"
#include "math/Vector.h"
#include "modul/Value.h"
#include "text/QelString.h"

namespace gametest {

struct Firing {
    std::string source;
    QelGame::Entity* p1;
    QelGame::EntityInterface* entity;
    // Whether the entity had a world object when the output fired.
    bool hadWorldObject;
    // The values of the vector and text parameters, and of the int, float
    // and bool ones as numbers, in parameter order.
    std::vector<CVector3> vectors = {};
    std::vector<CQelString> texts = {};
    std::vector<double> numbers = {};
};

class FiringLog {
public:
    // Connects the output (to the given module, which receives nothing).
    void watch(QelGame::EventSource* source, QelGame::EntityModul* anyModul, const std::string& name)
    {
        qel_refptr<Creator> creator(new Creator(this, name));
        if (source->getParamCount() > 0)
            creator->p1 = dynamic_cast<QelGame::IValue<QelGame::Entity*>*>(source->getParamSource(0));
        for (int i = 0; i < source->getParamCount(); ++i) {
            if (auto* v = dynamic_cast<QelGame::IValue<CVector3>*>(source->getParamSource(i)))
                creator->vectors.push_back(v);
            if (auto* t = dynamic_cast<QelGame::IValue<CQelString>*>(source->getParamSource(i)))
                creator->texts.push_back(t);
            creator->addNumber<int>(source->getParamSource(i));
            creator->addNumber<float>(source->getParamSource(i));
            creator->addNumber<bool>(source->getParamSource(i));
        }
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
    // Called with the output's name after each firing is recorded.
    std::function<void(const std::string&)> onFire;

private:
    class Creator : public QelGame::EventCreator {
    public:
        Creator(FiringLog* log, std::string name) : log(log), name(std::move(name)) {}
        QelGame::Event* createEvent(QelGame::EntityInterface* entity) override
        {
            log->firings.push_back(
                {name, p1 ? p1->getValue(entity) : nullptr, entity, entity && entity->getEntity() != nullptr});
            for (auto* v : vectors)
                log->firings.back().vectors.push_back(v->getValue(entity));
            for (auto* t : texts)
                log->firings.back().texts.push_back(t->getValue(entity));
            for (const auto& n : numbers)
                log->firings.back().numbers.push_back(n(entity));
            if (log->onFire)
                log->onFire(name);
            return nullptr;
        }
        template <class T>
        void addNumber(CQelOB* param)
        {
            if (auto* v = dynamic_cast<QelGame::IValue<T>*>(param))
                numbers.push_back([v](QelGame::Entity* e) { return static_cast<double>(v->getValue(e)); });
        }
        int getParamCount() override { return 0; }
        CQelString getParamName(int /*index*/) override { return CQelString(); }
        int getParamType(int /*index*/) override { return 0; }
        void setParamSource(int /*index*/, CQelOB* /*access*/) override {}
        FiringLog* log;
        std::string name;
        QelGame::IValue<QelGame::Entity*>* p1 = nullptr;
        std::vector<QelGame::IValue<CVector3>*> vectors;
        std::vector<QelGame::IValue<CQelString>*> texts;
        std::vector<std::function<double(QelGame::Entity*)>> numbers;
    };
    std::vector<qel_refptr<Creator>> creators;
};

} // namespace gametest
