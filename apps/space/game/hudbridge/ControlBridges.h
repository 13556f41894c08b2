// The control kinds of HUD bridge: button, edit, check box, list box,
// scroll bar, progress bar and bitmap. The two-way kinds keep the value both
// sides agreed on at the last refresh: a value the game changed goes to the
// widget (and wins over a user change of the same frame); a value the user
// changed is written to the element and announced through its change event.
#pragma once

#include "core/RefPtr.h"
#include "hudbridge/BaseHUDBridge.h"
#include "text/QelString.h"

class CBitmapReference;

namespace QelGame {

class ButtonHUDBridge : public BaseHUDBridge {
public:
    using BaseHUDBridge::BaseHUDBridge;
    CQelString getClassName() override { return CQelString(u"ButtonHUDBridge"); }
    void setupWidget() override;
    void refresh(double dt) override;
    // A click presses the button for the entity.
    int receiveEvent(CQelOB* sender, int type, int parameter, CQelOB* object, bool* handled) override;
};

class EditHUDBridge : public BaseHUDBridge {
public:
    using BaseHUDBridge::BaseHUDBridge;
    CQelString getClassName() override { return CQelString(u"EditHUDBridge"); }
    void setupWidget() override;
    void refresh(double dt) override;

private:
    CQelString m_lastText;
};

class CheckBoxHUDBridge : public BaseHUDBridge {
public:
    using BaseHUDBridge::BaseHUDBridge;
    CQelString getClassName() override { return CQelString(u"CheckBoxHUDBridge"); }
    void setupWidget() override;
    void refresh(double dt) override;

private:
    bool m_lastState = false;
};

// The items follow the element's data model (count and texts); with the
// keep-selection flag an emptied selection is not written back.
class ListBoxHUDBridge : public BaseHUDBridge {
public:
    using BaseHUDBridge::BaseHUDBridge;
    CQelString getClassName() override { return CQelString(u"ListBoxHUDBridge"); }
    void setupWidget() override;
    void refresh(double dt) override;
    // A confirmed selection activates the item for the entity.
    int receiveEvent(CQelOB* sender, int type, int parameter, CQelOB* object, bool* handled) override;

private:
    int32_t m_lastSelection = -1;
};

class ScrollBarHUDBridge : public BaseHUDBridge {
public:
    using BaseHUDBridge::BaseHUDBridge;
    CQelString getClassName() override { return CQelString(u"ScrollBarHUDBridge"); }
    void setupWidget() override;
    void refresh(double dt) override;

private:
    float m_lastPosition = 0;
};

class ProgressBarHUDBridge : public BaseHUDBridge {
public:
    using BaseHUDBridge::BaseHUDBridge;
    CQelString getClassName() override { return CQelString(u"ProgressBarHUDBridge"); }
    void setupWidget() override;
    // Minimum, maximum and value from the element every frame.
    void refresh(double dt) override;
};

// One frame of a picture, drawn at its own size and aligned in the box.
class BitmapHUDBridge : public BaseHUDBridge {
public:
    using BaseHUDBridge::BaseHUDBridge;
    ~BitmapHUDBridge() override;
    CQelString getClassName() override { return CQelString(u"BitmapHUDBridge"); }
    void setupWidget() override;
    // Paints on its box's paint request; nothing without a loaded picture or
    // with an empty or inverted frame.
    int receiveEvent(CQelOB* sender, int type, int parameter, CQelOB* object, bool* handled) override;
    CBitmapReference* getBitmap() const { return m_bitmap.get(); }

private:
    qel_refptr<CBitmapReference> m_bitmap;
};

} // namespace QelGame
