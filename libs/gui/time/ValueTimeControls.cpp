/*
 * Turns clock readings into levels by stepping a stored value or position. A control's getValue
 * first measures the time since the last reading and stores the new one, then moves the position
 * within its bounds, and computes the level from the result. Two reads at the same clock time
 * therefore move a control once. New targets are only stored and show in the next step, while a
 * ping reads the clock itself.
 */
#include "time/ValueTimeControls.h"

#include <algorithm>

#include "desktop/GUISound.h"

namespace {

// The clock of a control's source; 0 without one.
double readSource(CTimeDataSource* source) { return source ? source->getTime() : 0.0; }

void play(CGUISound* sound)
{
    if (sound)
        sound->play();
}

} // namespace

// ---------------------------------------------------------------------------
CDelayValueTimeControl::CDelayValueTimeControl(double speed, CTimeDataSource* source)
    : m_speed(static_cast<float>(speed)), m_source(source)
{
}

CDelayValueTimeControl::~CDelayValueTimeControl() = default;

void CDelayValueTimeControl::setValue(float value)
{
    m_current = value;
    m_target = value;
}

void CDelayValueTimeControl::update()
{
    double now = readSource(m_source.get());
    // At speed 2, a frame of one second moves the value by 0.5, not 2.
    double dt = std::clamp(now - m_lastTime, 0.0, 0.25);
    // Stored even when the value already rests on its target, so idle time is not counted once a
    // new target is set.
    m_lastTime = now;
    if (m_current == m_target)
        return;
    if (m_current < m_target)
        m_current = std::min(m_target, static_cast<float>(m_current + dt * m_speed));
    else
        m_current = std::max(m_target, static_cast<float>(m_current - dt * m_speed));
}

float CDelayValueTimeControl::getValue()
{
    update();
    return m_current;
}

// ---------------------------------------------------------------------------
CBooleanTimeControl::CBooleanTimeControl(double delay, double hold, double ramp, CTimeDataSource* source)
    : m_delay(delay), m_hold(hold), m_ramp(ramp), m_source(source)
{
}

CBooleanTimeControl::~CBooleanTimeControl() = default;

float CBooleanTimeControl::levelAt(double t, double delay, double ramp)
{
    if (t <= delay)
        return 0.0f;
    // A ramp of 0 never divides: any t past the delay is also past delay + ramp. With delay 0.5
    // and ramp 0.2, t = 0.6 gives 0.5.
    if (t <= delay + ramp)
        return static_cast<float>((t - delay) / ramp);
    return 1.0f;
}

void CBooleanTimeControl::playSwitchSound(bool on)
{
    // Compares with the old target, so callers must play the sound before they store the new one.
    if (on && !m_target)
        play(m_riseSound.get());
    else if (!on && m_target)
        play(m_fallSound.get());
}

void CBooleanTimeControl::setTarget(bool on)
{
    playSwitchSound(on);
    m_target = on;
}

void CBooleanTimeControl::jumpTo(bool on)
{
    m_target = on;
    m_position = on ? getTotal() : 0.0;
}

void CBooleanTimeControl::jumpToWithSound(bool on)
{
    playSwitchSound(on);
    jumpTo(on);
}

void CBooleanTimeControl::update()
{
    double now = readSource(m_source.get());
    double dt = std::max(0.0, now - m_lastTime);
    m_lastTime = now;
    m_position += m_target ? dt : -dt;
    // The inner max keeps the upper bound from falling below 0, since clamp needs ordered bounds.
    m_position = std::clamp(m_position, 0.0, std::max(0.0, getTotal()));
}

float CBooleanTimeControl::getValue()
{
    update();
    return levelAt(m_position, m_delay, m_ramp);
}

void CBooleanTimeControl::setRiseSound(CGUISound* sound) { m_riseSound = sound; }

void CBooleanTimeControl::setFallSound(CGUISound* sound) { m_fallSound = sound; }

// ---------------------------------------------------------------------------
CPingTimeControl::CPingTimeControl(double duration, double riseTime, CTimeDataSource* source)
    : m_duration(duration), m_riseTime(riseTime), m_source(source)
{
}

CPingTimeControl::~CPingTimeControl() = default;

double CPingTimeControl::readClock()
{
    double now = readSource(m_source.get());
    double dt = std::max(0.0, now - m_lastTime);
    m_lastTime = now;
    return dt;
}

bool CPingTimeControl::advance(double dt)
{
    if (!m_running)
        return false;
    m_position = std::max(0.0, m_position + dt);
    // A pulse exactly at its duration still runs; only a step beyond it ends the pulse.
    if (m_position > m_duration) {
        m_position = m_duration;
        m_running = false;
        return true;
    }
    return false;
}

float CPingTimeControl::fallingLevel() const
{
    double fall = m_duration - m_riseTime;
    if (!(fall > 0.0))
        return 0.0f;
    return std::max(0.0f, static_cast<float>(1.0 - (m_position - m_riseTime) / fall));
}

void CPingTimeControl::update() { advance(readClock()); }

bool CPingTimeControl::isRunning()
{
    update();
    return m_running;
}

float CPingTimeControl::getValue()
{
    // Must be read before the step: advance also returns false for a stopped pulse, which alone
    // would look like one still running.
    bool wasRunning = m_running;
    bool ended = advance(readClock());
    if (!wasRunning || ended)
        return 0.0f;
    if (m_position < m_riseTime)
        return static_cast<float>(m_position / m_riseTime);
    return fallingLevel();
}

void CPingTimeControl::ping()
{
    // Read even when the pulse is stopped, so the idle time before this ping does not count
    // towards the new pulse.
    double dt = readClock();
    if (!m_running || m_position + dt > m_duration) {
        m_running = true;
        m_position = 0.0;
        return;
    }
    m_position += dt;
    if (m_position <= m_riseTime)
        return;
    // Falling: rise again from the height reached.
    bool ended = advance(readClock());
    float level = ended ? 0.0f : fallingLevel();
    // The rise position with the same level: with duration 1 and rise time 0.2, position 0.6 has
    // level 0.5 and becomes 0.1.
    m_position = m_riseTime * level;
    // A ping always leaves the pulse running, also when the advance just
    // ended it.
    m_running = true;
    advance(readClock());
}

template class CPingOnChange<int>;
template class CPingOnChange<CQelString>;
