// The registry of rows that edit a property of some object. A row registers
// under the address of the object it edits; when that object is deleted or
// destroyed, every row registered under it is asked to leave its panel, so
// that no panel reads or writes the object's members after they are gone.
#pragma once

#include <map>

#include "core/QelOB.h"

// What the registry asks of a registered row: leave the group it is in. A row
// that is destroyed by its removal unregisters itself in its destructor.
class CDeleteNotifyListener {
public:
    virtual void removeFromParent() = 0;

protected:
    ~CDeleteNotifyListener() = default;
};

class CDeleteNotifySingleton : public ReferenceQelOB {
public:
    // The one registry, created at the first call and never destroyed.
    static CDeleteNotifySingleton* getInstance();

    // Adds the pair; a pair that is there already is added a second time.
    // The listener is not counted.
    void registerListener(const void* address, ReferenceQelOB* listener);
    // Among the pairs of the address, removes the first with this listener.
    void unregisterListener(const void* address, ReferenceQelOB* listener);
    // Takes out the pairs of the address one by one, first registered first,
    // each before its row is asked to leave its panel. A row that survives
    // its removal is therefore asked once.
    void notify(const void* address);

    // Number of pairs registered under the address.
    int getListenerCount(const void* address) const;

    // notify on the registry when it exists and holds any pair; called by
    // the deletion notice and the destruction of objects.
    static void notifyIfWatched(const void* address);

private:
    CDeleteNotifySingleton() = default;
    ~CDeleteNotifySingleton() override = default;

    std::multimap<const void*, ReferenceQelOB*> m_listeners; // equal keys keep their order
};
