// One timed action of the use-item module. It acts when it starts (the
// module's effect of its type) and then keeps the entity's action manager
// busy for the time the item's module gives for that kind of action; the
// wait action for the time stored with it. A time that is no finite number,
// or one below 0, counts as 0: the action then ends as it starts.
#pragma once

#include "action/ActionManager.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class CEntityItem;
class UseItemModul;

class UseItemAction : public ActionModul {
public:
    enum Type { atEquip = 0, atUnEquip = 1, atPickUp = 2, atDrop = 3, atUse = 4, atUnUse = 5, atWait = 6 };

    UseItemAction(EntityClass* owner, UseItemModul* useItem, int type)
        : ActionModul(owner), m_useItem(useItem), m_type(type)
    {
    }

    void setType(int type) { m_type = type; }
    int getType() const { return m_type; }
    UseItemModul* getUseItemModul() const { return m_useItem; }

    // The item the action works on (types 0-5); null when none is stored or
    // the stored one cannot be found.
    void setCurrentEntity(ActionInstance* instance, Entity* item);
    Entity* getCurrentEntity(ActionInstance* instance);
    // The wait action's time; 1 until set.
    void setWaitTime(ActionInstance* instance, double seconds);
    double getWaitTime(ActionInstance* instance);

    // Types 0-5: "<name>currententity", an entity reference that archives
    // the entity with the action; type 6: "<name>waittime".
    void registerInstanceItems(CNodeDescription* description) override;
    // The effect, then the step after the delay. An action whose item is
    // gone ends at once.
    void onStart(CQelOB* context, Entity* entity, ActionInstance* instance) override;
    // The action ends; after a wait, a deleteme current item is put back.
    // A step arriving after the action was aborted does nothing.
    void onTimer(CQelOB* context, Entity* entity, ActionInstance* instance, int code) override;
    int getPriority() override { return 1; }

    // The delay the action waits: 0 for a value that is no finite number or
    // below 0.
    static double usableDelay(double seconds);

private:
    UseItemModul* m_useItem; // not held: the module holds the action
    int m_type;
    CEntityItem* m_currentEntity = nullptr; // owned by the instance description
    CDefaultItem<double>* m_waitTime = nullptr;
};

} // namespace QelGame
