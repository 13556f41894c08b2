#include "logic/PermanentLineAktivatorModul.h"

#include <algorithm>
#include <string>
#include <vector>

#include "class/ModulTable.h"
#include "entity/Entity.h"
#include "entity/GameEntity.h"
#include "inventory/InventoryModul.h"
#include "logic/IModifier.h"
#include "math/Numeric.h"
#include "property/ItemAccess.h"
#include "rules/FirstPersonGameRules.h"
#include "server/NetInterfaces.h"
#include "server/ServerCore.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"
#include "store/GeneralStore.h"
#include "text/NumberFormat.h"
#include "useitem/UseItemModul.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(PermanentLineAktivatorModul, SCode(PermanentLineAktivatorModul::classNumber),
                         rowPermanentLineAktivatorModul);

namespace {

const char* const kThinkReason = "PermanentLineAktivatorModul::create";
const char16_t* const kHintKeys[PermanentLineAktivatorModul::maxHints] = {u"E", u"F", u"G"};

FirstPersonGameRules* firstPersonRulesOf(Entity* entity)
{
    GameEntity* game = gameClassOf(entity);
    return game ? dynamic_cast<FirstPersonGameRules*>(game->getGameRules()) : nullptr;
}

// The health of a hurtable entity in percent of its maximum.
float healthPercent(FirstPersonGameRules* rules, Entity* entity)
{
    auto* target = dynamic_cast<EntityInterface*>(entity);
    if (!target)
        return 0;
    return rules->getHealth(target) / rules->getCalcedMaxHealth(target) * 100.0f;
}

// The digging progress the voxel tool in the user's hand found: false when
// there is none to show.
bool toolFoundHealth(EntityInterface* /*user*/, float* /*value*/)
{
    return false;
}

} // namespace

void PermanentLineAktivatorModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    AktuatorModul::describeProperties(op, flags);
    op->setParent(u"AktuatorModul");
    op->addSource(u"StatusString", new CUniversalIVarSourceAccessTemplate<CQelString>(&m_statusStringSource));
}

void PermanentLineAktivatorModul::doRegister(CNodeDescription* stateDescription)
{
    LineAktivatorModul::doRegister(stateDescription);
    property_detail::addDefaultItem(stateDescription, m_status, getName() + u"InternStatusString", CQelString());
}

void PermanentLineAktivatorModul::create(EntityInterface* entity)
{
    LineAktivatorModul::create(entity);
    if (entity)
        entity->addThink(kThinkReason);
}

void PermanentLineAktivatorModul::destroy(EntityInterface* entity)
{
    LineAktivatorModul::destroy(entity);
    if (entity)
        entity->decThink(kThinkReason);
}

CQelString PermanentLineAktivatorModul::getStatusString(Entity* entity)
{
    return property_detail::readItem(entity, m_status, CQelString());
}

void PermanentLineAktivatorModul::setStatusString(Entity* entity, const CQelString& text)
{
    property_detail::writeItem(entity, m_status, text);
}

void PermanentLineAktivatorModul::think(EntityInterface* entity, double seconds)
{
    LineAktivatorModul::think(entity, seconds);
    castStatusRays(entity);
}

void PermanentLineAktivatorModul::castStatusRays(EntityInterface* user)
{
    if (!user)
        return;
    const int count = std::min(getRayCountValue(user), maxRayCount);
    if (count <= 0)
        return;
    ServerCore* server = user->getServer();
    NetSystem* net = server ? server->getNetSystem() : nullptr;
    for (int i = 0; i < count; ++i) {
        const StraightRay ray = straightRay(user);
        NetRayResult result;
        if (net)
            net->throwRay(ray.from, ray.origin, ray.direction, ray.length, NetRayControl(), result);
        qel_refptr<Entity> hit(result.entity ? result.entity->getUserData() : nullptr);
        updateStatusString(user, hit.get(), &result);
    }
}

void PermanentLineAktivatorModul::updateStatusString(EntityInterface* user, Entity* hit, NetRayResult* ray)
{
    std::vector<CQelString> lines;

    CQelString hints;
    int hintCount = 0;
    for (int i = 0; i < getTargetCount(); ++i) {
        if (!getTarget(i)->modify(user, hit, true, ray))
            continue;
        if (hintCount == maxHints)
            break;
        hints.append(u"(");
        hints.append(kHintKeys[hintCount]);
        hints.append(u") ");
        hints.append(getLabel(i));
        hints.append(u" ");
        ++hintCount;
    }
    lines.push_back(hints);

    bool hasValue = false;
    float value = 0;
    if (hintCount == 0 && hit) {
        if (EntityClass* cls = hit->getEntityClass())
            lines.push_back(cls->getCalcedVisibleName());
        FirstPersonGameRules* rules = firstPersonRulesOf(hit);
        if (rules && rules->getHurtAble()) {
            value = healthPercent(rules, hit);
            hasValue = true;
        }
    }
    if (!hasValue)
        hasValue = toolFoundHealth(user, &value);
    if (hasValue) {
        CQelString line(u"$%");
        appendInt(line, saturatedToInt(double(value)));
        lines.push_back(line);
    }

    GameEntity* game = gameClassOf(user);
    InventoryModul* inventory = game ? game->getInventory() : nullptr;
    if (inventory && inventory->isOverweight(user))
        lines.push_back(CQelString(u"Overweight: You can't move because you carry to much."));

    CQelString text;
    for (const CQelString& line : lines) {
        if (line.isEmpty())
            continue;
        if (!text.isEmpty())
            text.append(u"\n");
        text.append(line);
    }
    setStatusString(user, text);
}

} // namespace QelGame
