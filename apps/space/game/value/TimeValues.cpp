/*
 * Scales the server's times into float values and runs a countdown per entity that fires an event.
 * The countdown lives in an item added by doRegister, so one clock module serves many entities.
 * Each think() takes the elapsed seconds off, fires when the result falls below 0 and writes the
 * new countdown back.
 */
#include "value/TimeValues.h"

#include <cmath>
#include <string>

#include "core/Log.h"
#include "event/EventSource.h"
#include "io/NodeItem.h"
#include "io/ValueText.h"
#include "property/ItemAccess.h"
#include "server/ServerCore.h"
#include "text/TextConvert.h"

namespace QelGame {

// ---- time values
void TimeModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeInput(op, u"Scal", &m_Scal, floatToString(1.0f));
}

float TimeModul::compute(Entity* context, int depth)
{
    ServerCore* server = getServer();
    const double time = server ? server->getGameTime() : 0.0;
    // The time is narrowed to float before it is scaled. A float has 24 significant bits, so from
    // 8388608 on the fraction is gone, whatever the scale.
    return static_cast<float>(time) * getScalValue(context, depth);
}

void DayTimeModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeInput(op, u"Scal", &m_Scal, floatToString(1.0f));
}

float DayTimeModul::compute(Entity* context, int depth)
{
    ServerCore* server = getServer();
    // Without a server the day time is 12, not 0, so a Scal of 0.5 gives 6.
    const double time = server ? server->getDayTime() : 12.0;
    return static_cast<float>(time) * getScalValue(context, depth);
}

// ---- clock
ClockModul::ClockModul(EntityClass* owner) : EntityModulContainer(owner), m_event(new EventSource(owner, this)) {}

void ClockModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    op->addProperty(u"Interval", new CUniversalVarAccessTemplate<float>(&m_interval), floatToString(0.0f));
    op->addProperty(u"FireMultipleTimes", new CUniversalVarAccessTemplate<bool>(&m_fireMultipleTimes),
                    boolToString(false));
    op->addEvent(u"Event", m_event, {});
}

void ClockModul::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    // The countdown starts at 0, so the first think with a positive time already fires.
    property_detail::addDefaultItem(stateDescription, m_remaining, getName() + u"NextClick", 0.0);
}

double ClockModul::getRemaining(Entity* entity)
{
    return property_detail::readItem(entity, m_remaining, 0.0);
}

void ClockModul::setRemaining(Entity* entity, double seconds)
{
    property_detail::writeItem(entity, m_remaining, seconds);
}

void ClockModul::fire(EntityInterface* entity)
{
    if (m_event)
        m_event->sendEvents(entity);
}

// The flag belongs to the caller's kind of message, so each kind is logged once per module, not
// once per entity.
void ClockModul::reportOnce(bool& reported, const char* what)
{
    if (reported)
        return;
    reported = true;
    qelLogLine("ClockModul " + toUtf8(getName()) + ": " + what);
}

// Returns the countdown moved forward by whole intervals until it is not negative. With an
// interval of 0.5, -1.2 needs ceil(2.4) = 3 intervals and gives 0.3; -1.0 gives exactly 0, which
// counts as on the grid. The interval must be positive, which think() checks before calling.
double ClockModul::backOnGrid(double remaining) const
{
    if (remaining >= 0)
        return remaining;
    // The whole intervals missed at once, then the one rounding may leave.
    remaining += std::ceil(-remaining / m_interval) * m_interval;
    return remaining < 0 ? remaining + m_interval : remaining;
}

void ClockModul::think(EntityInterface* entity, double seconds)
{
    double remaining = getRemaining(entity) - seconds;
    // Exactly 0 does not fire yet; the next think with a positive time does.
    if (remaining >= 0) {
        setRemaining(entity, remaining);
        return;
    }
    // An Interval of 0, a negative one or none at all (NaN) would never
    // bring the countdown back: such a clock fires once and starts again.
    if (!(m_interval >= minInterval)) {
        reportOnce(m_shortReported, ("Interval " + qel_text::formatFloat(m_interval) +
                                     " is below 0.001, firing once per think")
                                        .c_str());
        setRemaining(entity, 0.0);
        fire(entity);
        return;
    }
    if (m_fireMultipleTimes) {
        int firings = 0;
        // With 0.2 left, 1.3 seconds passed and an interval of 0.5, the countdown goes from -1.1
        // over -0.6 and -0.1 to 0.4: three firings. The cap bounds the work after a very long
        // think.
        while (remaining < 0 && firings < maxFiringsPerThink) {
            remaining += m_interval;
            ++firings;
            fire(entity);
        }
        if (remaining < 0)
            reportOnce(m_capReported, "more than 1000 intervals in one think, the rest dropped");
    } else {
        // The same numbers fire once here: -1.1 becomes -0.6, and backOnGrid adds two more
        // intervals, ending at 0.4 as well.
        remaining += m_interval;
        fire(entity);
    }
    // Missed intervals are dropped; the countdown stays on the grid.
    setRemaining(entity, backOnGrid(remaining));
}

} // namespace QelGame
