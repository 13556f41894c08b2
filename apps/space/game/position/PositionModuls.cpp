/*
 * Works out points for an entity and either sends them out as events or answers them as values.
 * The generator picks group or random mode per entity, and both modes end in emitPosition, which
 * fires the output once per position. The two stored-point modules need doRegister first, which
 * adds their item to the state description, then aftercreate, which fills it; later reads return
 * that stored point and do not follow the entity as it moves. The transform module keeps no result
 * and works out its answer from its input at each read.
 */
#include "position/PositionModuls.h"

#include <algorithm>
#include <cmath>

#include "entity/Entity.h"
#include "event/EventCompanions.h"
#include "io/NodeItem.h"
#include "math/Box.h"
#include "math/Numeric.h"
#include "position/PositionEvents.h"
#include "property/ItemAccess.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_PositionGenerator_generate);

namespace {

// Emits the groups a world object hands over, all of them.
class EnumEntities : public NetGroupEnumerator {
public:
    EnumEntities(PositionGenerator* generator, EntityInterface* entity, NetSystem* system)
        : m_generator(generator), m_entity(entity), m_system(system)
    {
    }
    bool onGroup(CQelOB* group) override
    {
        m_generator->emitPosition(m_entity, m_system->getNetGroupPosition(group),
                                  m_system->getNetGroupRotation(group),
                                  m_system->getNetGroupProperty(group, CQelString(), CQelString()));
        return true;
    }

private:
    PositionGenerator* m_generator;
    EntityInterface* m_entity;
    NetSystem* m_system;
};

} // namespace

PositionGenerator::PositionGenerator(EntityClass* owner) : EntityModulContainer(owner)
{
    m_output = new Output(owner, this);
}

void PositionGenerator::emitPosition(EntityInterface* entity, const CVector3& position, const NetRotation& rotation,
                                     const CQelString& text)
{
    m_output->fireFrom(entity, entity, position, rotation.angles, text);
}

void PositionGenerator::generate(EntityInterface* entity)
{
    if (getUseGroupsInput() && getUseGroupsInputValue(entity))
        generateFromGroups(entity);
    else
        generateRandom(entity);
}

void PositionGenerator::generateFromGroups(EntityInterface* entity)
{
    // Without a world object or a net system the burst is empty; it does not fall back to random
    // points.
    NetEntity* net = entity->ei_getEntity();
    NetSystem* system = getNetSystem();
    if (!net || !system)
        return;
    EnumEntities enumerator(this, entity, system);
    net->enumGroupsByName(getGroupNameInputValue(entity), &enumerator);
}

int PositionGenerator::randomCount(int minimum, int maximum, float draw)
{
    // Double keeps maximum - minimum from overflowing int. With 3, 6 and a draw of 0.5, n is 4.5
    // and the count is 5; a draw of 0 gives 3.
    const double a = minimum;
    const double n = a + static_cast<double>(draw) * (static_cast<double>(maximum) - a);
    // Written as a negation so that a NaN draw also ends with 0, as does a range that lands below
    // zero: -2, 2 and a draw of 0.25 give -1.
    if (!(n > 0))
        return 0;
    return static_cast<int>(std::min(std::ceil(n), static_cast<double>(maxRandomCount)));
}

CBox PositionGenerator::shrunkBox(const CBox& box, float margin)
{
    CBox out = box;
    float* mins[] = {&out.m_min.x, &out.m_min.y, &out.m_min.z};
    float* maxs[] = {&out.m_max.x, &out.m_max.y, &out.m_max.z};
    for (int axis = 0; axis < 3; ++axis) {
        float& lo = *mins[axis];
        float& hi = *maxs[axis];
        // With a margin of 0.25, an axis from 0 to 2 becomes 0.25 to 1.75, while one from 0 to 0.4
        // collapses to 0.2 instead of having its ends cross.
        if (hi - lo > 2 * margin) {
            lo += margin;
            hi -= margin;
        } else {
            lo = hi = (lo + hi) / 2;
        }
    }
    return out;
}

void PositionGenerator::generateRandom(EntityInterface* entity)
{
    const CBox box = entity->ei_getTransformedBox();
    float margin = getMarginInputValue(entity);
    if (!std::isfinite(margin))
        margin = 0.25f;
    const int count =
        randomCount(getMinimumCountInputValue(entity), getMaximumCountInputValue(entity), randomUnit());
    const CBox inner = shrunkBox(box, margin);
    for (int i = 0; i < count; ++i) {
        const CVector3 position = randomPointInBox(inner);
        // Drawn in separate statements because the order in which constructor arguments are
        // evaluated is not fixed; the last draw becomes the x angle.
        const float u1 = randomUnit() * 360;
        const float u2 = randomUnit() * 360;
        const float u3 = randomUnit() * 360;
        NetRotation rotation;
        rotation.angles = CVector3(u3, u2, u1);
        emitPosition(entity, position, rotation, getTextInputValue(entity));
    }
}

// ---- PositionVectorModul

void PositionVectorModul::doRegister(CNodeDescription* stateDescription)
{
    EntityModul::doRegister(stateDescription);
    // Until aftercreate runs, readers get (1, 0, 0). The item is named after the module, so the
    // module's name has to be settled before this call.
    property_detail::addDefaultItem(stateDescription, m_vector, getName() + u"Vector", CVector3(1, 0, 0));
}

float PositionVectorModul::getOffset(Entity* entity) { return m_offset ? m_offset->getValue(entity) : 0.0f; }
CVector3 PositionVectorModul::getValue(Entity* entity) { return getStoredVector(entity); }
CVector3 PositionVectorModul::getStoredVector(Entity* entity) { return readItem(entity, m_vector); }
void PositionVectorModul::setStoredVector(Entity* entity, const CVector3& value) { writeItem(entity, m_vector, value); }

void PositionVectorModul::aftercreate(EntityInterface* entity)
{
    EntityModul::aftercreate(entity);
    setStoredVector(entity, computePosition(entity));
}

CVector3 PositionVectorModul::computePosition(Entity* entity)
{
    const float r = getOffset(entity);
    NetEntity* net = entity ? entity->ei_getEntity() : nullptr;
    CBox box = net ? net->getBoundingBox() : CBox(0, 0, 0, 0, 0, 0);
    // An axis whose minimum exceeds its maximum is flattened to 0, so that its extent cannot go
    // negative in the modes below.
    if (box.m_min.x > box.m_max.x)
        box.m_min.x = box.m_max.x = 0;
    if (box.m_min.y > box.m_max.y)
        box.m_min.y = box.m_max.y = 0;
    if (box.m_min.z > box.m_max.z)
        box.m_min.z = box.m_max.z = 0;
    const CVector3 p = entity ? entity->ei_getPosition() : CVector3(0, 0, 0);
    const float x0 = box.m_min.x, y0 = box.m_min.y, z0 = box.m_min.z;
    const float x1 = box.m_max.x, y1 = box.m_max.y, z1 = box.m_max.z;
    const int mode = m_modeSource ? m_modeSource->getValue(entity) : m_mode;
    // Modes 0 to 5 start from an edge of the box, modes 6 to 11 step the full extent less the
    // offset away from the entity's position. With p.z 10, a box from -1 to 2 in z and an offset
    // of 0.5, mode 0 gives 11.5, mode 1 gives 9.5, mode 6 gives 12.5 and mode 7 gives 7.5. Other
    // modes give the zero vector, not the entity's position.
    switch (mode) {
    case 0: return CVector3(p.x, p.y, p.z + z1 - r);
    case 1: return CVector3(p.x, p.y, p.z + z0 + r);
    case 2: return CVector3(p.x, p.y + y1 - r, p.z);
    case 3: return CVector3(p.x, p.y + y0 + r, p.z);
    case 4: return CVector3(p.x + x0 + r, p.y, p.z);
    case 5: return CVector3(p.x + x1 - r, p.y, p.z);
    case 6: return CVector3(p.x, p.y, p.z + (z1 - z0 - r));
    case 7: return CVector3(p.x, p.y, p.z - (z1 - z0 - r));
    case 8: return CVector3(p.x, p.y + (y1 - y0 - r), p.z);
    case 9: return CVector3(p.x, p.y - (y1 - y0 - r), p.z);
    case 10: return CVector3(p.x - (x1 - x0 - r), p.y, p.z);
    case 11: return CVector3(p.x + (x1 - x0 - r), p.y, p.z);
    default: return CVector3(0, 0, 0);
    }
}

// ---- PositionFromGroupModul

void PositionFromGroupModul::doRegister(CNodeDescription* stateDescription)
{
    EntityModul::doRegister(stateDescription);
    property_detail::addDefaultItem(stateDescription, m_position, getName() + u"Position", CVector3(0, 0, 0));
}

CVector3 PositionFromGroupModul::getStoredPosition(Entity* entity) { return readItem(entity, m_position); }

void PositionFromGroupModul::aftercreate(EntityInterface* entity)
{
    EntityModul::aftercreate(entity);
    writeItem(entity, m_position, entity->ei_getPosition());
}

// ---- TransformModul

CVector3 TransformModul::evaluateInput(Entity* entity)
{
    return m_input ? m_input->getValue(entity) : CVector3(0, 0, 0);
}

// Adds the eye's offset from the body's origin to the body-transformed input, so a zero input
// lands on the eye, then shifts y by the slope of the view-transformed input, limited to the
// input's length. For a length of 2, a slope of 1 raises the point by 1 and a slope of 3 raises it
// by 2.
CVector3 TransformModul::viewFollowingPoint(NetEntity* net, const CVector3& v)
{
    const float length = v.length();
    const CVector3 p = net->toWorldFromView(v);
    const CVector3 eye = net->toWorldFromView(CVector3(0, 0, 0));
    const CVector3 origin = net->toWorld(CVector3(0, 0, 0));
    const CVector3 w = net->toWorld(v);
    const float dy = p.y - eye.y;
    float rise = 0;
    // Close to vertical the horizontal part nears zero and the slope would blow up, so the full
    // length is taken directly.
    if (dy < -0.98f * length) {
        rise = -length;
    } else if (dy > 0.98f * length) {
        rise = length;
    } else {
        const float horizontal = std::sqrt((p.x - eye.x) * (p.x - eye.x) + (p.z - eye.z) * (p.z - eye.z));
        // A zero-length input passes both tests above and arrives here with nothing to divide by;
        // rise then stays 0.
        if (horizontal > 0)
            rise = std::clamp(dy / horizontal, -length, length);
    }
    return CVector3(w.x + eye.x - origin.x, w.y + eye.y - origin.y + rise, w.z + eye.z - origin.z);
}

CVector3 TransformModul::getTransformed(Entity* entity)
{
    const CVector3 v = evaluateInput(entity);
    NetEntity* net = entity ? entity->ei_getUseEntity() : nullptr;
    if (!net)
        return v;
    switch (m_mode) {
    case toWorld: return net->toWorld(v);
    case fromView: return net->toWorldFromView(v);
    case viewFollowing: return viewFollowingPoint(net, v);
    case toGroup: return net->toGroup(v);
    case toWorldNormal: return net->toWorldNormal(v);
    case fromViewNormal: return net->toWorldFromViewNormal(v);
    case toGroupNormal: return net->toGroupNormal(v);
    default: return v;
    }
}

} // namespace QelGame
