// Timed controls that remember more than one value, for widgets that show
// one of several values at a time and animate the changes:
//   CListTimeControl<T>        one entry per recently shown value; the
//                              current value's entry fades in while the
//                              others fade out and are dropped (list boxes,
//                              inventory boxes, tab hover, clouds, labels)
//   CListQueueTimeControl<T>   value changes queued and played one after
//                              another, each in a fixed step time (page
//                              slides, help-page cross-fades)
//   CListPingControl<K, I>     one pulse per key, so that many items can
//                              flash independently (inventory items)
// Entries are counted objects in a list with a grow step of 20; removing one
// keeps the order of the others. Readers look at the entries directly.
#pragma once

#include "containers/GrowList.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "inventory/InventoryPingInfo.h"
#include "text/QelString.h"
#include "time/TimeDataSource.h"
#include "time/ValueTimeControls.h"

class CGUISound;

// ---------------------------------------------------------------------------
template <class T>
class CListTimeControl_ActiveInfo : public ReferenceQelOB {
public:
    CListTimeControl_ActiveInfo(const T& key, double time) : key(key), time(time) {}

    T key;
    // How long the entry has grown, 0 .. the control's total.
    double time;
};

// Entries fade by the rule of CBooleanTimeControl: 0 up to the delay, linear
// over the ramp, 1 above it; an entry that stops being current stays visible
// through the hold, fades over the ramp and is dropped when its time is used
// up. A value that becomes current again grows back from where it was.
template <class T>
class CListTimeControl : public ReferenceQelOB {
public:
    using Entry = CListTimeControl_ActiveInfo<T>;

    // Starts with the value T() (0, the empty text) shown fully: one entry
    // whose time is the total.
    CListTimeControl(double delay, double hold, double ramp, CTimeDataSource* source);
    ~CListTimeControl() override;

    // One list step: the current value's entry grows by the time since the
    // last step (up to the total), every other entry shrinks and is dropped
    // at 0. The step is not limited.
    void update();
    // One list step; then, for a new value, the change sound, the value
    // becomes current and gets an entry of time 0 when it has none.
    void setValue(const T& value);
    // The value becomes current without a sound, then one list step (so the
    // entry it leaves shrinks by the whole time since the last step: right
    // after construction that is the clock since it started); a value
    // without an entry gets one of full time (shown at once).
    void jumpTo(const T& value);

    void setChangeSound(CGUISound* sound);
    CGUISound* getChangeSound() const { return m_changeSound.get(); }

    const T& getValue() const { return m_current; }
    double getDelay() const { return m_delay; }
    double getHold() const { return m_hold; }
    double getRamp() const { return m_ramp; }
    double getTotal() const { return m_delay + m_hold + m_ramp; }
    CTimeDataSource* getSource() const { return m_source.get(); }

    int getEntryCount() const { return m_entries.getCount(); }
    Entry* getEntry(int index) const { return m_entries.get(index); }
    // The first entry of the key, or null.
    Entry* findEntry(const T& key) const;
    // The visibility (0..1) of an entry.
    float getVisibility(const Entry* entry) const;
    // The level of a key: its entry's visibility, 0 without an entry; with no
    // entries at all 1 for the current value and 0 for any other.
    float getLevel(const T& key) const;

private:
    void step();

    double m_delay;
    double m_hold;
    double m_ramp;
    T m_current;
    double m_lastTime = 0.0;
    qel_refptr<CGUISound> m_changeSound;
    qel_refptr<CTimeDataSource> m_source;
    CReferenceGrowList<Entry> m_entries;
};

extern template class CListTimeControl<int>;
extern template class CListTimeControl<CQelString>;

// ---------------------------------------------------------------------------
template <class T>
class CListQueueTimeControl_ActiveInfo : public ReferenceQelOB {
public:
    explicit CListQueueTimeControl_ActiveInfo(const T& value) : value(value) {}

    T value;
};

// Idle (empty queue) or in a transition from the first queued value to the
// second. A change of value from idle queues (old, new); changes during a
// transition are appended and played in order, one step duration each, at
// most one finished per step. A step duration of 0 or less ends each
// transition at the next step.
template <class T>
class CListQueueTimeControl : public ReferenceQelOB {
public:
    using Entry = CListQueueTimeControl_ActiveInfo<T>;

    // Idle at the value T() (0).
    CListQueueTimeControl(double stepDuration, CTimeDataSource* source);
    ~CListQueueTimeControl() override;

    // One queue step.
    void update();
    // One queue step; then, for a new value, the transition to it is started
    // or queued.
    void setValue(const T& value);

    // The running transition as a reader sees it after a step: from the
    // first queued value to the second (both the current value when idle);
    // progress = phase / step duration within 0 .. 1 (1 with a step
    // duration of 0 or less, 0 when idle).
    bool isIdle() const { return m_queue.getCount() == 0; }
    const T& getFrom() const;
    const T& getTo() const;
    float getProgress() const;

    const T& getValue() const { return m_current; }
    double getStepDuration() const { return m_stepDuration; }
    double getPhase() const { return m_phase; }
    CTimeDataSource* getSource() const { return m_source.get(); }
    int getQueueCount() const { return m_queue.getCount(); }
    const T& getQueued(int index) const { return m_queue.get(index)->value; }

private:
    double m_stepDuration;
    double m_phase = 0.0;
    T m_current;
    double m_lastTime = 0.0;
    qel_refptr<CTimeDataSource> m_source;
    CReferenceGrowList<Entry> m_queue;
};

extern template class CListQueueTimeControl<int>;

// ---------------------------------------------------------------------------
template <class K, class I>
class CListPingControl_ActiveInfo : public ReferenceQelOB {
public:
    CListPingControl_ActiveInfo(const K& key, const I& info, CPingTimeControl* pulse)
        : key(key), info(info), pulse(pulse)
    {
    }

    K key;
    // As given by the first ping of the key.
    I info;
    qel_refptr<CPingTimeControl> pulse;
};

// One pulse per key; an entry lives while its pulse runs.
template <class K, class I>
class CListPingControl : public ReferenceQelOB {
public:
    using Entry = CListPingControl_ActiveInfo<K, I>;

    // Every new pulse gets the rise time and duration and shares the source.
    CListPingControl(double riseTime, double duration, CTimeDataSource* source);
    ~CListPingControl() override;

    // Advances every pulse and drops the entries whose pulse has ended.
    void update();
    // After an update: pings the key's pulse (its info stays as it was), or
    // makes a running entry for the key with this info.
    void ping(const K& key, const I& info);

    double getRiseTime() const { return m_riseTime; }
    double getDuration() const { return m_duration; }
    CTimeDataSource* getSource() const { return m_source.get(); }
    int getEntryCount() const { return m_entries.getCount(); }
    Entry* getEntry(int index) const { return m_entries.get(index); }
    // The first entry of the key, or null.
    Entry* findEntry(const K& key) const;

private:
    double m_riseTime;
    double m_duration;
    double m_lastTime = 0.0;
    qel_refptr<CTimeDataSource> m_source;
    CReferenceGrowList<Entry> m_entries;
};

extern template class CListPingControl<CQelString, SInventoryPingInfo>;
