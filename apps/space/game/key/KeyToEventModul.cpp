#include "key/KeyToEventModul.h"

#include "property/ItemAccess.h"
#include "server/ServerCore.h"

namespace QelGame {

KeyReaction::KeyReaction(KeyToEventModul* keyModul, uint64_t key)
    : m_press(new EventSource(keyModul->getEntityClass(), keyModul)),
      m_held(new EventSource(keyModul->getEntityClass(), keyModul)),
      m_release(new EventSource(keyModul->getEntityClass(), keyModul)), m_key(key)
{
}

KeyToEventModul::KeyToEventModul(EntityClass* owner)
    : EntityModulContainer(owner), m_mouse(new MouseSource(owner, this))
{
    // A prototype of the module store has no owner and so no server.
    ServerCore* server = getServer();
    m_testInterface = server ? server->getAutomatedTestInterface() : nullptr;
    if (m_testInterface)
        m_testInterface->setKeyModul(this);
}

KeyToEventModul::~KeyToEventModul()
{
    if (m_testInterface && m_testInterface->getKeyModul() == this)
        m_testInterface->setKeyModul(nullptr);
}

void KeyToEventModul::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    property_detail::addDefaultItem(stateDescription, m_currentKey, getName() + u"currentKey", 0ull);
}

bool KeyToEventModul::needThink()
{
    for (const auto& reaction : m_reactions)
        if (reaction->getHeldSource()->getEventCount() > 0)
            return true;
    return false;
}

KeyReaction* KeyToEventModul::addKeyReaction(uint64_t key)
{
    m_reactions.push_back(std::make_unique<KeyReaction>(this, key));
    m_reactionMap.emplace(key, m_reactions.back().get());
    return m_reactions.back().get();
}

KeyReaction* KeyToEventModul::getKeyReaction(uint64_t key)
{
    auto it = m_reactionMap.find(key);
    return it == m_reactionMap.end() ? nullptr : it->second;
}

bool KeyToEventModul::isKeyBlocked(Entity* entity)
{
    return m_keyBlock ? m_keyBlock->getValue(entity) : false;
}

} // namespace QelGame
