// Fuzz target: the AI state a save holds for a creature (a binary node
// document read from a real file, or else XML text) read through the object
// archive, as the AI controller's per-entity item reads it. Read as an AI
// controller's data, it is handed to a creature of a class with an AI
// controller and checked: at most the documented number of goals, no empty
// entry, every goal belongs to the data, the current goal is none or one of
// them; then it thinks, hears a sense begin and end without a trigger,
// writes its debug text, and is written, read back and written again to the
// same bytes. Read as a single goal, it answers its rules without data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "ai/AIController.h"
#include "ai/AIControllerData.h"
#include "ai/AIGoals.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "io/ObjectArchive.h"
#include "server/ServerCore.h"
#include "text/StringList.h"

namespace {

class Creature : public QelGame::EntityInterface {
public:
    explicit Creature(QelGame::ServerCore* server) : EntityInterface(server) {}
};

void check(QelGame::CAIControllerData* data)
{
    const int count = data->getGoalCount();
    if (count > QelGame::CAIControllerData::maxArchivedGoals)
        __builtin_trap();
    for (int i = 0; i < count; ++i)
        if (!data->getGoal(i) || data->getGoal(i)->getController() != data)
            __builtin_trap();
    QelGame::CAIGoal* current = data->getCurrentGoal();
    if (current && data->indexOfGoal(current) < 0)
        __builtin_trap();
}

qel_refptr<QelGame::CAIControllerData> reread(const std::vector<uint8_t>& bytes)
{
    qel_refptr<CMemoryStream> in(new CMemoryStream(const_cast<uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), false));
    CQelOB* read = nullptr;
    if (loadObjectFromBinaryStream(in.get(), nullptr, &read) != 0)
        __builtin_trap();
    qel_refptr<QelGame::CAIControllerData> data = fuzzHeldObject<QelGame::CAIControllerData>(read);
    if (!data)
        __builtin_trap();
    return data;
}

void runData(QelGame::CAIControllerData* data, QelGame::AIController* ai, QelGame::Entity* creature)
{
    data->setEntity(creature);
    data->setController(ai);
    check(data);
    for (int i = 0; i < 3; ++i) {
        data->think(0.5);
        check(data);
    }
    data->onEntitySensed(nullptr);
    data->onEntityLost(nullptr);
    qel_refptr<CStringList> lines(new CStringList());
    data->writeDebugHTML(*lines);

    const std::vector<uint8_t> first = fuzzSavedObjectBytes(data);
    qel_refptr<QelGame::CAIControllerData> back = reread(first);
    check(back.get());
    if (fuzzSavedObjectBytes(back.get()) != first)
        __builtin_trap();
}

void runGoal(QelGame::CAIGoal* goal)
{
    goal->getUrgency();
    goal->getPriority();
    goal->isEating();
    goal->isValid(0.5f, true);
    qel_refptr<CStringList> lines(new CStringList());
    goal->writeDebugHTML(*lines);
    if (lines->size() != 1 || goal->createGoalAI(nullptr, 0, nullptr, nullptr, nullptr))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();
    qel_refptr<CXDocument> document = fuzzNodeDocument("aidata", data, size);
    if (!document)
        return 0;
    QelGame::ServerCore server;
    qel_refptr<QelGame::EntityClass> wolves(new QelGame::EntityClass(&server, CQelString(u"Wolf")));
    auto* ai = new QelGame::AIController(wolves.get());
    ai->setName(u"brain");
    wolves->registerModul(ai);
    wolves->compile();
    qel_refptr<Creature> creature(new Creature(&server));
    creature->setEntity(wolves.get());
    creature->create();

    CQelOB* object = nullptr;
    loadObjectFromNode(document->getRoot(), nullptr, &object);
    qel_refptr<ReferenceQelOB> read = fuzzHeldObject<ReferenceQelOB>(object);
    if (auto* aiData = dynamic_cast<QelGame::CAIControllerData*>(read.get()))
        runData(aiData, ai, creature.get());
    else if (auto* goal = dynamic_cast<QelGame::CAIGoal*>(read.get()))
        runGoal(goal);
    read = nullptr;
    creature = nullptr;
    wolves = nullptr;
    return 0;
}
