#include "logic/PermanentLineAktivatorModul.h"

#include <algorithm>
#include <iterator>
#include <optional>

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
#include "voxeltool/VoxelModul.h"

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

// The digging progress, in percent, that the voxel tool in the hand of the
// user (of game class game; use slot 0, its module "voxelmodul") found:
// false when there is none to show.
bool toolFoundHealth(EntityInterface* user, GameEntity* game, float* value)
{
    UseItemModul* useItem = game ? game->getUseItemModul() : nullptr;
    Entity* tool = useItem ? useItem->getSlotEntity(user, 0) : nullptr;
    EntityClass* toolClass = tool ? tool->getEntityClass() : nullptr;
    auto* voxel = toolClass ? dynamic_cast<VoxelModul*>(toolClass->getEntityModulByName(u"voxelmodul")) : nullptr;
    const float found = voxel ? voxel->getFoundHealth(tool) : -1.0f;
    if (!(found >= 0))
        return false;
    *value = found * 100.0f;
    return true;
}

// The status text as it is built: in a local buffer while it fits, then in
// a string; one string is made at the end.
class StatusText {
public:
    bool isEmpty() const { return m_length == 0 && !spilled(); }
    void append(const char16_t* units, int n)
    {
        if (!spilled() && n <= kRoom - m_length) {
            for (int i = 0; i < n; ++i)
                m_units[m_length + i] = units[i];
            m_length += n;
            return;
        }
        spill();
        m_spill->append(units, n);
    }
    void append(char16_t c) { append(&c, 1); }
    // A piece that may hold the unit 0 is appended whole.
    void append(const CQelString& text)
    {
        for (int i = 0; i < text.length(); ++i)
            if (*text.at(i) == 0) {
                spill();
                m_spill->append(text);
                return;
            }
        append(text.c_str(), text.length());
    }
    // Whether the text as built so far reads as text, unit for unit.
    bool equals(const CQelString& text) const
    {
        if (spilled())
            return false;
        if (text.length() != m_length)
            return false;
        const char16_t* units = text.c_str();
        for (int i = 0; i < m_length; ++i)
            if (units[i] != m_units[i])
                return false;
        return true;
    }
    CQelString take()
    {
        spill();
        return *m_spill;
    }

private:
    bool spilled() const { return m_spill && !m_spill->isEmpty(); }
    // The string is only made once the text needs one (an empty string
    // costs an allocation).
    void spill()
    {
        if (!m_spill)
            m_spill.emplace();
        if (m_length == 0)
            return;
        m_spill->append(m_units, m_length);
        m_length = 0;
    }
    static constexpr int kRoom = 256;
    char16_t m_units[kRoom];
    int m_length = 0;
    std::optional<CQelString> m_spill;
};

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
    // The lines are joined as they come, empty ones left out, each after the
    // first on a line of its own.
    StatusText text;

    // The hints line, written in place: it is the first line.
    int hintCount = 0;
    for (int i = 0; i < getTargetCount(); ++i) {
        if (!getTarget(i)->modify(user, hit, true, ray))
            continue;
        if (hintCount == maxHints)
            break;
        text.append(u'(');
        text.append(kHintKeys[hintCount], 1);
        text.append(u") ", 2);
        text.append(getLabel(i));
        text.append(u' ');
        ++hintCount;
    }

    bool hasValue = false;
    float value = 0;
    if (hintCount == 0 && hit) {
        if (EntityClass* cls = hit->getEntityClass()) {
            const CQelString name = cls->getCalcedVisibleName();
            if (!name.isEmpty()) {
                if (!text.isEmpty())
                    text.append(u'\n');
                text.append(name);
            }
        }
        FirstPersonGameRules* rules = firstPersonRulesOf(hit);
        auto* target = dynamic_cast<EntityInterface*>(hit);
        if (rules && target && rules->getHurtAble()) {
            value = rules->getHealthProcent(target);
            hasValue = true;
        }
    }
    GameEntity* game = gameClassOf(user);
    if (!hasValue)
        hasValue = toolFoundHealth(user, game, &value);
    if (hasValue) {
        if (!text.isEmpty())
            text.append(u'\n');
        text.append(u"$%", 2);
        char16_t units[16];
        text.append(units, intToText(saturatedToInt(double(value)), units, 16));
    }

    InventoryModul* inventory = game ? game->getInventory() : nullptr;
    if (inventory && inventory->isOverweight(user)) {
        static constexpr char16_t kOverweight[] = u"Overweight: You can't move because you carry to much.";
        if (!text.isEmpty())
            text.append(u'\n');
        text.append(kOverweight, static_cast<int>(std::size(kOverweight)) - 1);
    }
    // The line mostly reads as at the last think: the stored text is then
    // kept as it is, with no new string made.
    // Where the user's block has no room for the text, nothing is stored.
    CNode* node = user ? user->getNode() : nullptr;
    if (!nodeHoldsItem(node, m_status) || text.equals(m_status->get(node)))
        return;
    setStatusString(user, text.take());
}

} // namespace QelGame
