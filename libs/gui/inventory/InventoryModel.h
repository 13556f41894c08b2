// CEInventoryModel: an observer list for inventories. Observers implement
// CEInventoryObserver; the model passes each of its three notifications to
// every observer in registration order. The inventory controls hold their
// entries directly and create no model.
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"

class CEInventoryBoxElement;

class CEInventoryObserver : public ReferenceQelOB {
public:
    ~CEInventoryObserver() override = default;
    virtual void onFirstNotification(int32_t value) = 0;
    virtual void onSecondNotification(int32_t value) = 0;
    virtual void onThirdNotification(int32_t value) = 0;
};

class CEInventoryModel : public ReferenceQelOB {
public:
    CEInventoryModel();
    ~CEInventoryModel() override;

    // Each tells every observer, in list order, and answers their number.
    virtual int notifyFirst(int32_t value);
    virtual int notifySecond(int32_t value);
    virtual int notifyThird(int32_t value);
    // 0 and null here.
    virtual int getItemCount();
    virtual CEInventoryBoxElement* getItem(int index);
    // Takes a reference and appends; null is ignored.
    virtual void addObserver(CEInventoryObserver* observer);
    // Releases the first occurrence, keeping the order of the others;
    // nothing for an observer not in the list.
    virtual void removeObserver(CEInventoryObserver* observer);

    int getObserverCount() const { return static_cast<int>(m_observers.size()); }

private:
    // Calls one notification on a snapshot of the list, so an observer may
    // add or remove observers (itself included) while it is told.
    int notify(void (CEInventoryObserver::*notification)(int32_t), int32_t value);

    std::vector<qel_refptr<CEInventoryObserver>> m_observers;
};
