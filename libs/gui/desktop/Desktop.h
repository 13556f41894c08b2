// CEDesktop: the root of the GUI toolkit on one canvas. It owns the top-level
// forms in stacking order (index 0 at the bottom), turns the platform's
// keyboard and mouse queues into window events, keeps the active form, the
// captured (pressed) window, the hover window and the drag object, runs the
// GUI clock and paints the whole GUI once per frame: desktop painter
// background, forms bottom to top, the dragged object, the painter's
// foreground and the cursor. It holds the skin set (desktop/Skin.h) and makes
// the interface sounds.
//
// Windows reach the desktop through its CEDesktopLink, which the destructor
// clears; a window that dies calls forgetWindow, so the desktop never keeps a
// pointer to a dead window. Every call into a window is made while the desktop
// holds a counted reference to it, and the desktop reads its pointers afresh
// after each call (a handler may have destroyed the window).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CEBaseWindow;
class CEForm;
class CEMenu;
class CEDesktopLink;
class CEDesktopPainter;
class CEDesktopSkin;
class CDragAndDropObject;
class CGUISound;
class CQelBitmap;
class CQelCanvas;
class CQelComputer;
class CSoundEngineInterface;
struct DrawInfo;
struct TKeyEvent;

class CEDesktop : public ReferenceQelOB {
public:
    // Takes the size of the canvas and loads the skin set through it.
    explicit CEDesktop(CQelCanvas* canvas);
    ~CEDesktop() override;
    CEDesktop(const CEDesktop&) = delete;
    CEDesktop& operator=(const CEDesktop&) = delete;

    // The window under a desktop point: the topmost visible form containing
    // it answers with its hit test; null when none contains it.
    virtual CEBaseWindow* windowAt(const CIVector2& p);

    double getTime() const { return m_time; }
    double getFrameStep() const { return m_frameStep; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    // The owner may resize the desktop (the pointer bounds and centring).
    void setWidth(int width) { m_width = width; }
    void setHeight(int height) { m_height = height; }
    CQelCanvas* getCanvas() const { return m_canvas; }
    // The screen size top-level windows measure their relative placement
    // against; the canvas size at construction unless the owner sets it.
    void setReferenceSize(int width, int height)
    {
        m_referenceWidth = width;
        m_referenceHeight = height;
    }
    int getReferenceWidth() const { return m_referenceWidth; }
    int getReferenceHeight() const { return m_referenceHeight; }
    void setSoundInterface(CSoundEngineInterface* engine) { m_soundInterface = engine; }
    CSoundEngineInterface* getSoundInterface() const { return m_soundInterface; }
    // Compare only; never dereferenced by the toolkit.
    CEBaseWindow* getHoverWindow() const { return m_hoverWindow; }
    CEBaseWindow* getPressedWindow() const { return m_pressedWindow; }
    CEForm* getActiveForm() const { return m_activeForm; }
    bool isButtonHeld() const { return m_buttonHeld; }
    bool isDragging() const { return m_dragging; }
    CDragAndDropObject* getDragObject() const { return m_dragObject.get(); }
    CVector2 getMousePosition() const { return CVector2(m_mouseX, m_mouseY); }
    bool isMouseWanted() const { return m_mouseWanted; }
    CEDesktopLink* getLink() const { return m_link.get(); }

    // Interface sounds: null without a sound interface or for an empty name
    // (the caller takes the first reference).
    CGUISound* createSound(const CQelString& name);
    CGUISound* createSound(const CQelString& name, const CQelString& defaultName);
    const CQelString& getDefaultHoverSound() const { return m_defaultHoverSound; }
    const CQelString& getDefaultClickSound() const { return m_defaultClickSound; }

    // The form list, in paint order: forms that stay in front always last.
    // Forms without parent add themselves when constructed.
    void addForm(CEForm* form);
    // Takes a top-level form out of the form list (its owner may still hold
    // it); the active form moves on when it was this one.
    void removeForm(CEForm* form);
    int getFormCount() const { return static_cast<int>(m_forms.size()); }
    CEForm* getForm(int index) const;
    void activateForm(CEForm* form);
    void validateActiveForm();
    // The menu that has an open item, kept by the menus themselves.
    CEMenu* getOpenMenu() const { return m_openMenu; }
    void setOpenMenu(CEMenu* menu) { m_openMenu = menu; }

    // The platform whose first keyboard and mouse handleInput reads; the
    // global computer unless one was set.
    void setComputer(CQelComputer* computer) { m_computer = computer; }
    CQelComputer* getComputer() const;
    bool isKeyDown(int key);
    // Clears the active form, the pressed window and the hover window when
    // they are this window. Called by every dying window.
    CEBaseWindow* forgetWindow(CEBaseWindow* window);

    // Input: the platform queues once per frame, or single events.
    void handleInput();
    void mouseMove(int button, int x, int y);
    void mouseDown(int button, int x, int y);
    void mouseUp(int button, int x, int y);
    void mouseWheel(float delta, int steps);
    void keyDown(int key, int modifiers);
    void keyUp(int key, int modifiers);
    void keyPress(char16_t character, int modifiers);
    // One event of the platform's key queue, as handleInput takes it: a
    // press is a keyDown (and a keyPress when the key gives a character), a
    // release a keyUp. A program that takes some keys itself (a tool that
    // ends on Escape) overrides it; a key tapped between two frames is still
    // one press and one release here, where isKeyDown may never see it.
    virtual void keyEvent(const TKeyEvent& event);
    void moveMouseBy(const CVector3& v);

    // One frame; dt in seconds.
    void paint(double dt);

    // The skin set and its drawing operations.
    CEDesktopSkin* getSkin() const { return m_skin.get(); }
    static void drawButtonFrame(CQelCanvas* canvas, int left, int top, int right, int bottom, CQelBitmap* topBottom,
                                CQelBitmap* leftRight, CQelBitmap* corners, CQelBitmap* background);
    void drawGrayButton(const CIntRect& rect);
    void drawGrayButtonState(const CIntRect& rect, bool pressed);
    void drawSkinFrame(const CIntRect& rect, CQelBitmap* skin, const CIntRect& inner, const DrawInfo& info);
    void drawButtonCell(int x, int y, int column, int row);
    void drawButtonCell(int x, int y, int column, int row, float alpha);
    CIntRect getButtonInnerRect(const CIntRect& rect);

    // The desktop painter; the owner assigns it.
    qel_refptr<CEDesktopPainter> painter;

private:
    // Validates the active form, then calls deliver with it, the desktop and
    // the form kept alive for the call; nothing without an active form.
    template <class F>
    void toActiveForm(F&& deliver);
    // handleInput's pointer step: the platform position (window pixels) in
    // canvas coordinates; a mouseMove when it differs from the last one.
    void pointerAt(const CVector3& windowPosition);
    // Moves the forms that stay in front behind all others in the list,
    // each group in its own order.
    void keepFrontFormsLast();

    bool m_mouseWanted = true;
    std::unique_ptr<CEDesktopSkin> m_skin;
    CQelString m_defaultHoverSound;
    CQelString m_defaultClickSound;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_referenceWidth = 0;
    int32_t m_referenceHeight = 0;
    double m_time = 0.0;
    double m_frameStep = 0.0;
    CQelCanvas* m_canvas;
    CSoundEngineInterface* m_soundInterface = nullptr;
    float m_mouseX = 0.0f;
    float m_mouseY = 0.0f;
    // The pointer as the platform last reported it, in canvas coordinates.
    float m_platformX = 0.0f;
    float m_platformY = 0.0f;
    std::vector<qel_refptr<CEForm>> m_forms;
    bool m_buttonHeld = false;
    CEForm* m_activeForm = nullptr;
    CEMenu* m_openMenu = nullptr;
    CEBaseWindow* m_pressedWindow = nullptr;
    CEBaseWindow* m_hoverWindow = nullptr;
    int32_t m_pressX = 0;
    int32_t m_pressY = 0;
    bool m_dragging = false;
    qel_refptr<CDragAndDropObject> m_dragObject;
    qel_refptr<CEDesktopLink> m_link;
    CQelComputer* m_computer = nullptr;
};
