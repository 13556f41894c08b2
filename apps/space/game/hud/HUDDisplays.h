// HUD elements that only show values: a progress bar and a bitmap. The
// client's bridge evaluates their sources (not owned) for the player's entity
// every frame; both are built by code and report the module base's class
// name.
#pragma once

#include <vector>

#include "hud/BaseHUD.h"
#include "math/Box.h"

namespace QelGame {

// Minimum, maximum and current value, each 0 without a source.
class HUDProgressBar : public BaseHUD {
public:
    HUDProgressBar(EntityClass* owner, BaseHUD* hudParent) : BaseHUD(owner, hudParent) {}

    // (value - minimum) / (maximum - minimum) in [0, 1]: 0 below, 1 at or
    // above 1 and when the quotient is no number (an empty range).
    float getFraction(Entity* entity);

    IValue<float>* getMinimumSource() const { return m_minimum; }
    void setMinimumSource(IValue<float>* source) { m_minimum = source; }
    IValue<float>* getMaximumSource() const { return m_maximum; }
    void setMaximumSource(IValue<float>* source) { m_maximum = source; }
    IValue<float>* getValueSource() const { return m_value; }
    void setValueSource(IValue<float>* source) { m_value = source; }
    float getMinimum(Entity* entity);
    float getMaximum(Entity* entity);
    float getValue(Entity* entity);

private:
    IValue<float>* m_minimum = nullptr;
    IValue<float>* m_maximum = nullptr;
    IValue<float>* m_value = nullptr;
};

// An image (the kind chooses the client's bitmap cache: 2, 3 and 4 special
// ones, 3 with both names) drawn from one of its source rectangles, chosen
// per entity by the index source.
class HUDBitmap : public BaseHUD {
public:
    // What an index outside the rectangles (or no rectangle) shows.
    static constexpr CIntRect wholeImage{0, 0, 1024, 1024};

    HUDBitmap(EntityClass* owner, BaseHUD* hudParent) : BaseHUD(owner, hudParent) {}

    virtual CQelString getImageName() { return m_imageName; }
    virtual void setImageName(const CQelString& name) { m_imageName = name; }
    virtual CQelString getSecondImageName() { return m_secondImageName; }
    virtual void setSecondImageName(const CQelString& name) { m_secondImageName = name; }

    // Appends (x, y, x + width, y + height), the sums kept in the int range,
    // and answers the number of rectangles.
    int addRect(int x, int y, int width, int height);
    int getRectCount() const { return static_cast<int>(m_rects.size()); }
    // The rectangle of the index source's value (0 without a source); a
    // negative index or one at or beyond the count gives wholeImage.
    CIntRect getSourceRect(Entity* entity);

    int getKind() const { return m_kind; }
    void setKind(int kind) { m_kind = kind; }
    // The client's drawing variant (0, 1 or 2).
    int getDrawMode() const { return m_drawMode; }
    void setDrawMode(int mode) { m_drawMode = mode; }
    IValue<float>* getOpacitySource() const { return m_opacity; }
    void setOpacitySource(IValue<float>* source) { m_opacity = source; }
    IValue<float>* getHorizontalAlignSource() const { return m_alignX; }
    void setHorizontalAlignSource(IValue<float>* source) { m_alignX = source; }
    IValue<float>* getVerticalAlignSource() const { return m_alignY; }
    void setVerticalAlignSource(IValue<float>* source) { m_alignY = source; }
    IValue<int>* getRectIndexSource() const { return m_rectIndex; }
    void setRectIndexSource(IValue<int>* source) { m_rectIndex = source; }
    // 1 without a source.
    float getOpacity(Entity* entity);
    // 0.5 without a source.
    float getHorizontalAlign(Entity* entity);
    float getVerticalAlign(Entity* entity);

private:
    CQelString m_imageName;
    CQelString m_secondImageName;
    int m_kind = 0;
    std::vector<CIntRect> m_rects;
    int m_drawMode = 0;
    IValue<float>* m_opacity = nullptr;
    IValue<float>* m_alignX = nullptr;
    IValue<float>* m_alignY = nullptr;
    IValue<int>* m_rectIndex = nullptr;
};

} // namespace QelGame
