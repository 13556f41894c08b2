// An activator with three plain values of its own that nothing reads; it
// activates as every activator does.
#pragma once

#include "logic/AktuatorModul.h"

namespace QelGame {

class NearAktuatorModul : public AktuatorModul {
public:
    explicit NearAktuatorModul(EntityClass* owner) : AktuatorModul(owner) {}

    int getFirstValue() const { return m_first; }
    void setFirstValue(int value) { m_first = value; }
    int getSecondValue() const { return m_second; }
    void setSecondValue(int value) { m_second = value; }
    int getThirdValue() const { return m_third; }
    void setThirdValue(int value) { m_third = value; }

private:
    int m_first = 0;
    int m_second = 0;
    int m_third = 0;
};

} // namespace QelGame
