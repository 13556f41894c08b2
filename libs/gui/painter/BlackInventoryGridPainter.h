// The black look of inventory grids: frameless cells with the grid's caption
// at the lower left of every cell, a colour-field outline that fades in over
// 0.3 s while the grid is highlighted (its alpha scaled by the strength), and
// a pop of up to 4 pixels over half a second when the first cell's count
// changes. The geometry is the standard painter's.
#pragma once

#include "core/RefPtr.h"
#include "painter/StdInventoryGridPainter.h"

class CBooleanTimeControl;
template <class T>
class CPingOnChange;

class CEBlackInventoryGridPainter : public CEStdInventoryGridPainter {
public:
    // The game gives 0.8.
    explicit CEBlackInventoryGridPainter(float strength);
    ~CEBlackInventoryGridPainter() override;

    void loadResources() override;
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;

    float getStrength() const { return m_strength; }
    CBooleanTimeControl* getHighlightControl() const { return m_highlight.get(); }
    CPingOnChange<int>* getCountPulse() const { return m_countPulse.get(); }

private:
    float m_strength;
    qel_refptr<CBooleanTimeControl> m_highlight;
    qel_refptr<CPingOnChange<int>> m_countPulse;
};
