// Turns a player's key state and mouse motion into events of the player's
// modules. For every key or key combination the entity class binds, a key
// reaction holds three outputs: pressed, held (every frame), released. The
// mouse motion goes out through one output with the two motion values; a
// bool source can block the walking keys.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/RefPtr.h"
#include "event/EventSource.h"
#include "key/AutomatedTestInterface.h"
#include "key/NetKeys.h"
#include "modul/EntityModulContainer.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class KeyToEventModul;

// The three outputs of one key mask; the reaction counts as down while the
// current mask has any of its bits.
class KeyReaction : public CQelOB {
public:
    // The outputs are children of the key module.
    KeyReaction(KeyToEventModul* keyModul, uint64_t key);
    EventSource* getPressSource() const { return m_press; }
    EventSource* getHeldSource() const { return m_held; }
    EventSource* getReleaseSource() const { return m_release; }
    uint64_t getKey() const { return m_key; }

private:
    EventSource* m_press;
    EventSource* m_held;
    EventSource* m_release;
    uint64_t m_key;
};

class KeyToEventModul : public EntityModulContainer {
public:
    using MouseSource = EventSource2P<float, float>;
    // How many vehicles deep keys and mouse motion are passed on; a ring of
    // riders (only a damaged save can make one) ends here.
    static constexpr int maxPassDepth = 16;
    // The bits the key block leaves of the low word: all but FORWARD,
    // BACKWARD, JUMP, STRAFELEFT and STRAFERIGHT.
    static constexpr uint64_t keyBlockMask = 0xFFFFFFFF00000000ull | 0xfe78ffffull;

    // Hands itself to the automated test interface of the class's server
    // (none without an owner); it takes itself away again when it goes.
    explicit KeyToEventModul(EntityClass* owner);
    ~KeyToEventModul() override;

    CQelString getClassName() override { return CQelString(u"KeyToEventModul"); }
    // The key module of the entity's game entity class; null without one.
    static KeyToEventModul* keyModulOf(Entity* entity);
    // The container's think; then, while keys are down, the held output of
    // every reaction with one of them, in the order they were added.
    void think(EntityInterface* entity, double seconds) override;
    // The children's items, then "<name>currentKey" (the last mask, 0).
    void doRegister(CNodeDescription* stateDescription) override;
    // While some held output has an event attached.
    bool needThink() override;
    // A new reaction; the first one of an exact mask is the one found.
    virtual KeyReaction* addKeyReaction(uint64_t key);
    // Null for a mask never added.
    virtual KeyReaction* getKeyReaction(uint64_t key);
    // The entity's keys as the server hands them over. A running automated
    // test replaces them, a dead entity has none, the key block takes the
    // walking keys; the vehicle the entity rides gets them first (its key
    // module, then its control may change them). Reactions that went down
    // fire their press output, those that went up their release output, in
    // the order they were added. Answers the mask stored.
    virtual uint64_t setKeys(EntityInterface* entity, uint64_t keys);
    // Every key held for the entity goes up (its user left it): as setKeys
    // with no keys, which a running test does not replace.
    uint64_t releaseKeys(EntityInterface* entity);
    // The entity's mouse motion: a running test's replaces it, a dead
    // entity makes none, the vehicle gets it first (its control may change
    // it); then the mouse output fires with it as "P1" and "P2".
    void mouseMove(EntityInterface* entity, float x, float y);
    // The last mask stored for the entity.
    uint64_t getCurrentKeys(Entity* entity);

    int getKeyReactionCount() const { return static_cast<int>(m_reactions.size()); }
    MouseSource* getMouseSource() const { return m_mouse; }
    void setKeyBlockSource(IValue<bool>* source) { m_keyBlock = source; }
    IValue<bool>* getKeyBlockSource() const { return m_keyBlock; }
    // The key block source's value; false without one.
    bool isKeyBlocked(Entity* entity);
    CDefaultItem<unsigned long long>* getCurrentKeyItem() const { return m_currentKey; }

private:
    // Keys as they come in (a running test's replace them only there) or as
    // a rider passes them on, depth vehicles further out.
    uint64_t handKeys(EntityInterface* entity, uint64_t keys, bool testReplaces, int depth);
    void handMouse(EntityInterface* entity, float x, float y, bool testReplaces, int depth);
    // The server's interface while a test runs; null otherwise.
    AutomatedTestInterface* runningTest(EntityInterface* entity);

    IValue<bool>* m_keyBlock = nullptr;
    std::vector<std::unique_ptr<KeyReaction>> m_reactions;
    MouseSource* m_mouse;
    CDefaultItem<unsigned long long>* m_currentKey = nullptr; // owned by the state description
    std::map<uint64_t, KeyReaction*> m_reactionMap;
    // The interface this module was handed to.
    qel_refptr<AutomatedTestInterface> m_testInterface;
};

} // namespace QelGame
