/*
 * Steps the three list controls from a shared time source. None runs by itself: update and the
 * calls that change a value or ping read the clock, and the first two controls apply the time
 * since their previous step. A value change therefore steps first, so that elapsed time counts for
 * the old state, and then edits the entries; jumpTo reverses that order. The getters for levels
 * and progress only read what the last step left.
 */
#include "time/ListTimeControls.h"

#include <algorithm>

#include "desktop/GUISound.h"

namespace {

// Without a source the clock stands at 0, so no step moves anything.
double readSource(CTimeDataSource* source) { return source ? source->getTime() : 0.0; }

} // namespace

// ---------------------------------------------------------------------------
template <class T>
CListTimeControl<T>::CListTimeControl(double delay, double hold, double ramp, CTimeDataSource* source)
    : m_delay(delay), m_hold(hold), m_ramp(ramp), m_current(), m_source(source)
{
    // m_lastTime starts at 0, so the first step counts the whole clock reading; an entry already
    // at its total is held there by the clamp.
    m_entries.pushBack(new Entry(m_current, getTotal()));
}

template <class T>
CListTimeControl<T>::~CListTimeControl() = default;

template <class T>
void CListTimeControl<T>::step()
{
    double now = readSource(m_source.get());
    double dt = now - m_lastTime;
    m_lastTime = now;
    // std::clamp needs a low bound not above the high one, so a negative total counts as 0.
    double total = std::max(0.0, getTotal());
    for (int i = 0; i < m_entries.getCount();) {
        Entry* entry = m_entries.get(i);
        if (entry->key == m_current) {
            // A clock that runs back shrinks the current entry, which stays.
            entry->time = std::clamp(entry->time + dt, 0.0, total);
            ++i;
            continue;
        }
        // With delay 0.2, hold 0.5 and ramp 0.3, a full entry falls from 1.0 to 0.6 after 0.4 s,
        // still fully visible, and to 0.35 after 0.65 s, half visible. A clock running back lets
        // it grow, up to the total.
        entry->time = std::min(total, entry->time - dt);
        // Removal moves the next entry to index i, so i stays.
        if (entry->time <= 0.0)
            m_entries.removeAt(i);
        else
            ++i;
    }
}

template <class T>
void CListTimeControl<T>::update()
{
    step();
}

template <class T>
void CListTimeControl<T>::setValue(const T& value)
{
    step();
    if (!(value == m_current)) {
        if (CGUISound* sound = m_changeSound.get())
            sound->play();
    }
    m_current = value;
    // A value still fading out keeps its entry and grows back from there, which also keeps one
    // entry per value.
    if (!findEntry(value))
        m_entries.pushBack(new Entry(value, 0.0));
}

template <class T>
void CListTimeControl<T>::jumpTo(const T& value)
{
    // The value is current for the step already, so the entry it leaves
    // shrinks by the whole time since the last step.
    m_current = value;
    step();
    // A value that still has an entry is not filled up; it has only grown by this step.
    if (!findEntry(value))
        m_entries.pushBack(new Entry(value, std::max(0.0, getTotal())));
}

template <class T>
void CListTimeControl<T>::setChangeSound(CGUISound* sound)
{
    m_changeSound = sound;
}

template <class T>
typename CListTimeControl<T>::Entry* CListTimeControl<T>::findEntry(const T& key) const
{
    for (Entry* entry : m_entries) {
        if (entry->key == key)
            return entry;
    }
    return nullptr;
}

template <class T>
float CListTimeControl<T>::getVisibility(const Entry* entry) const
{
    // The hold is not passed: time above delay plus ramp reads as full, and that surplus is the
    // hold.
    return entry ? CBooleanTimeControl::levelAt(entry->time, m_delay, m_ramp) : 0.0f;
}

template <class T>
float CListTimeControl<T>::getLevel(const T& key) const
{
    if (m_entries.getCount() == 0)
        return key == m_current ? 1.0f : 0.0f;
    return getVisibility(findEntry(key));
}

// The template bodies live in this file, so another value type needs its own line here or it will
// not link.
template class CListTimeControl<int>;
template class CListTimeControl<CQelString>;

// ---------------------------------------------------------------------------
template <class T>
CListQueueTimeControl<T>::CListQueueTimeControl(double stepDuration, CTimeDataSource* source)
    : m_stepDuration(stepDuration), m_current(), m_source(source)
{
}

template <class T>
CListQueueTimeControl<T>::~CListQueueTimeControl() = default;

template <class T>
void CListQueueTimeControl<T>::update()
{
    double now = readSource(m_source.get());
    double dt = now - m_lastTime;
    m_lastTime = now;
    // m_lastTime has moved on already, so idle time is not charged to the next transition.
    if (m_queue.getCount() == 0)
        return;
    m_phase += dt;
    if (m_phase < m_stepDuration)
        return;
    // Without a step time a transition ends at once and leaves no phase.
    m_phase = m_stepDuration > 0.0 ? m_phase - m_stepDuration : 0.0;
    // One transition ends per call: with a step of 0.5, a phase of 1.2 leaves 0.7, and the next
    // update ends another.
    m_queue.removeAt(0);
    // A lone remaining value is the current one, which getFrom and getTo return for an empty
    // queue.
    if (m_queue.getCount() <= 1) {
        m_queue.clear();
        m_phase = 0.0;
    }
}

template <class T>
void CListQueueTimeControl<T>::setValue(const T& value)
{
    update();
    // m_current is the last value queued, not the one on show: during 1 to 2, setting 1 queues the
    // way back.
    if (value == m_current)
        return;
    // A transition needs its starting value; in a running one the last entry already is that
    // value.
    if (m_queue.getCount() == 0)
        m_queue.pushBack(new Entry(m_current));
    m_current = value;
    m_queue.pushBack(new Entry(value));
}

template <class T>
const T& CListQueueTimeControl<T>::getFrom() const
{
    return m_queue.getCount() > 0 ? m_queue.get(0)->value : m_current;
}

template <class T>
const T& CListQueueTimeControl<T>::getTo() const
{
    return m_queue.getCount() > 1 ? m_queue.get(1)->value : m_current;
}

template <class T>
float CListQueueTimeControl<T>::getProgress() const
{
    if (m_queue.getCount() == 0)
        return 0.0f;
    if (!(m_stepDuration > 0.0))
        return 1.0f;
    // The phase can exceed a step while changes wait, or fall below 0 when the clock runs back.
    return static_cast<float>(std::clamp(m_phase / m_stepDuration, 0.0, 1.0));
}

template class CListQueueTimeControl<int>;

// ---------------------------------------------------------------------------
template <class K, class I>
CListPingControl<K, I>::CListPingControl(double riseTime, double duration, CTimeDataSource* source)
    : m_riseTime(riseTime), m_duration(duration), m_source(source)
{
}

template <class K, class I>
CListPingControl<K, I>::~CListPingControl() = default;

template <class K, class I>
void CListPingControl<K, I>::update()
{
    m_lastTime = readSource(m_source.get());
    for (int i = 0; i < m_entries.getCount();) {
        Entry* entry = m_entries.get(i);
        // isRunning advances the pulse, so one that has just ended is dropped in this pass.
        if (entry->pulse && entry->pulse->isRunning())
            ++i;
        else
            m_entries.removeAt(i);
    }
}

template <class K, class I>
void CListPingControl<K, I>::ping(const K& key, const I& info)
{
    // Ended entries go first, so a key found below has a running pulse, and a key whose pulse is
    // over gets a new entry with the new info.
    update();
    if (Entry* entry = findEntry(key)) {
        entry->pulse->ping();
        return;
    }
    // The pulse takes its duration first, the reverse of this class's own constructor.
    CPingTimeControl* pulse = new CPingTimeControl(m_duration, m_riseTime, m_source.get());
    Entry* entry = new Entry(key, info, pulse);
    pulse->ping();
    m_entries.pushBack(entry);
}

template <class K, class I>
typename CListPingControl<K, I>::Entry* CListPingControl<K, I>::findEntry(const K& key) const
{
    for (Entry* entry : m_entries) {
        if (entry->key == key)
            return entry;
    }
    return nullptr;
}

template class CListPingControl<CQelString, SInventoryPingInfo>;
