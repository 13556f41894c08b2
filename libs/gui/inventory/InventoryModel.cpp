/*
 * Passes three kinds of notification to registered observers through one shared routine. It works
 * on a counted snapshot, so observers may change the list, or release the model, during a call.
 */
#include "inventory/InventoryModel.h"

#include <algorithm>

CEInventoryModel::CEInventoryModel() = default;
CEInventoryModel::~CEInventoryModel() = default;

int CEInventoryModel::notify(void (CEInventoryObserver::*notification)(int32_t), int32_t value)
{
    // An observer may drop the last reference to the model. A model nobody counts is left alone,
    // since taking and releasing a reference would bring its count back to 0 and destroy it.
    qel_refptr<CEInventoryModel> keep(getRefCount() > 0 ? this : nullptr);
    // An observer removed during the pass stays alive and is still told; one added waits for the
    // next notification.
    const std::vector<qel_refptr<CEInventoryObserver>> observers = m_observers;
    for (const qel_refptr<CEInventoryObserver>& o : observers)
        ((*o).*notification)(value);
    return static_cast<int>(observers.size());
}

int CEInventoryModel::notifyFirst(int32_t value) { return notify(&CEInventoryObserver::onFirstNotification, value); }
int CEInventoryModel::notifySecond(int32_t value) { return notify(&CEInventoryObserver::onSecondNotification, value); }
int CEInventoryModel::notifyThird(int32_t value) { return notify(&CEInventoryObserver::onThirdNotification, value); }

int CEInventoryModel::getItemCount() { return 0; }

CEInventoryBoxElement* CEInventoryModel::getItem(int) { return nullptr; }

void CEInventoryModel::addObserver(CEInventoryObserver* observer)
{
    // Duplicates are kept: an observer added twice is told twice and needs two removals.
    if (observer)
        m_observers.emplace_back(observer);
}

void CEInventoryModel::removeObserver(CEInventoryObserver* observer)
{
    auto it = std::find_if(m_observers.begin(), m_observers.end(),
                           [observer](const qel_refptr<CEInventoryObserver>& o) { return o.get() == observer; });
    if (it != m_observers.end())
        m_observers.erase(it);
}
