// Enumerations of the enumeration rows: indexed (value, name) items. The
// source of an enumeration row holds the chosen item's value.
#pragma once

#include <vector>

#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include "core/QelOB.h"
#include "text/QelString.h"

// The short-lived record handed to the item-added signal.
class CNewEnumItem : public CQelOB {
public:
    CNewEnumItem(const CQelString& name, int value) : m_name(name), m_value(value) {}
    const CQelString& getName() const { return m_name; }
    int getValue() const { return m_value; }

private:
    CQelString m_name;
    int32_t m_value;
};

class CEnumeration : public ReferenceQelOB, public sigc::trackable {
public:
    // (index, item); the item lives for the emission only.
    sigc::signal<void, int, CNewEnumItem*> signalItemAdded;
    // (index)
    sigc::signal<void, int> signalItemRemoved;

    virtual void notifyItemAdded(int index, int value, const CQelString& name);
    virtual void notifyItemRemoved(int index);
    // The first index whose value is value, -1 when there is none. The count
    // is asked again at every step.
    virtual int indexOfValue(int value);
    virtual int getItemCount() = 0;
    virtual int getItemValue(int index) = 0;
    virtual CQelString getItemName(int index) = 0;
};

// Items in the order of adding; values need not be distinct.
class CBasicEnumeration : public CEnumeration {
public:
    // Appends the item and announces it.
    void addItem(int value, const CQelString& name);
    // An item whose value is its index.
    void addItem(const CQelString& name) { addItem(getItemCount(), name); }

    int getItemCount() override { return static_cast<int>(m_items.size()); }
    // Both throw std::out_of_range for an index outside the items.
    int getItemValue(int index) override;
    CQelString getItemName(int index) override;

private:
    struct Item {
        int32_t value;
        CQelString name;
    };
    std::vector<Item> m_items;
};
