#include "rules/GameHurtModul.h"

#include "entity/Entity.h"
#include "io/NodeItem.h"
#include "property/ItemAccess.h"

namespace QelGame {

namespace {
const char* const kReason = "GameHurtModul::enterObject";

// A count that saves never carry: a read entity starts at 0.
class UnsavedCount : public CDefaultItem<int> {
public:
    explicit UnsavedCount(const CQelString& name) : CDefaultItem<int>(name, 0, 0) {}
    void xreadItem(CNode* node, CXNode* /*xnode*/, CWriteReadInterface* /*context*/) override { set(node, 0); }
    void xwriteItem(CNode* /*node*/, CXNode* /*xnode*/, CWriteReadInterface* /*context*/) override {}
};
} // namespace

void GameHurtModul::doRegister(CNodeDescription* stateDescription)
{
    SensorReceiverModul::doRegister(stateDescription);
    if (!m_held && stateDescription)
        m_held = static_cast<CDefaultItem<int>*>(stateDescription->addItem(new UnsavedCount(getName() + u"hurtthinks")));
}

int GameHurtModul::getHeldThinks(Entity* entity)
{
    return property_detail::readItem(entity, m_held, 0);
}

void GameHurtModul::enterObject(EntityInterface* sensor, Entity* /*object*/)
{
    // Without room for the count no leave could match the reference.
    if (!sensor || !property_detail::holds(sensor, m_held))
        return;
    property_detail::writeItem(sensor, m_held, getHeldThinks(sensor) + 1);
    sensor->addThink(kReason);
}

void GameHurtModul::leaveObject(EntityInterface* sensor, Entity* /*object*/)
{
    const int held = getHeldThinks(sensor);
    if (held <= 0)
        return;
    property_detail::writeItem(sensor, m_held, held - 1);
    sensor->decThink(kReason);
}

// The sensor's movement module gives the references back.
void GameHurtModul::destroyEntity(EntityInterface* entity)
{
    property_detail::writeItem(entity, m_held, 0);
    SensorReceiverModul::destroyEntity(entity);
}

void GameHurtModul::destroy(EntityInterface* entity)
{
    property_detail::writeItem(entity, m_held, 0);
    SensorReceiverModul::destroy(entity);
}

} // namespace QelGame
