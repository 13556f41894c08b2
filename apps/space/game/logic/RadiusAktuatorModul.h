// An activator with two stored settings that no operation reads; it
// activates exactly like its base and keeps the base's class name.
#pragma once

#include "logic/AktuatorModul.h"

namespace QelGame {

class RadiusAktuatorModul : public AktuatorModul {
public:
    explicit RadiusAktuatorModul(EntityClass* owner) : AktuatorModul(owner) {}

    // Both null after construction; not held.
    void setFirstSetting(CQelOB* setting) { m_first = setting; }
    CQelOB* getFirstSetting() const { return m_first; }
    void setSecondSetting(CQelOB* setting) { m_second = setting; }
    CQelOB* getSecondSetting() const { return m_second; }

private:
    CQelOB* m_first = nullptr;
    CQelOB* m_second = nullptr;
};

} // namespace QelGame
