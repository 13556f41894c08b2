// A time source for the timed controls that reads a hand clock, so a test
// sets the time the controls see (testsupport::HandClock, starting at 0).
//
//   guitest::HandTime time;                  // clock at 0
//   qel_refptr<CBooleanTimeControl> c = new CBooleanTimeControl(0, 0, 0.3, time.source());
//   time.clock.set(0.15);
//   EXPECT_FLOAT_EQ(c->getValue(), 0.5f);
//
// Painters make their own desktop sources; their tests move the desktop
// clock with CEDesktop::paint(dt) instead.
#pragma once

#include "core/RefPtr.h"
#include "system/HandClock.h"
#include "time/TimeDataSource.h"

namespace guitest {

class HandTimeSource : public CTimeDataSource {
public:
    explicit HandTimeSource(const testsupport::HandClock& clock) : m_clock(clock) {}
    double getTime() override { return m_clock.now(); }

private:
    const testsupport::HandClock& m_clock;
};

// A hand clock with a counted source on it; the source must not outlive it.
struct HandTime {
    testsupport::HandClock clock;
    qel_refptr<HandTimeSource> src{new HandTimeSource(clock)};
    HandTimeSource* source() const { return src.get(); }
};

} // namespace guitest
