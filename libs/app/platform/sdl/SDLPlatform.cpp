#include "platform/sdl/SDLPlatform.h"

#include <SDL.h>

#include "platform/sdl/SDLKeyTaps.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "application/Application.h"
#include "core/Log.h"
#include "core/Numeric.h"
#include "font/BitmapFont.h"
#include "font/QelFont.h"
#include "gl/GLCanvas.h"
#include "io/FileSystem.h"
#include "resource/ResourceController.h"
#include "software/BinCanvas.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"
#include "text/Translation.h"

// Last: the X11 headers behind them define macros such as None and Status.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

const bool registered = [] {
    getObjectFactory()->addCreator(CQelString(sdlPlatformName), new CDefaultCreator<CSDLComputer>());
    return true;
}();

// The canvas creator handed to the font manager; lives as long as the process.
qel_refptr<CCanvasCreator>& fontCreator()
{
    static qel_refptr<CCanvasCreator> creator;
    return creator;
}

constexpr int kDefaultWindowWidth = 960;
constexpr int kDefaultWindowHeight = 720;

// A connection of the start's own to the X display, held while SDL opens
// the display. SDL 1.2 opens the display once to see that it answers,
// closes it and opens it again for good. An X server started without
// -noreset (Xvfb's default) resets whenever its last client leaves, and
// refuses connections while it resets: as the display's only client the
// start lost its display between SDL's two opens now and then ("Couldn't
// open X11 display" from a display that answered before and after). Held,
// the connection keeps the server from resetting. A display that refuses
// (one that has just come up, or is resetting after another client left) is
// asked again for about two seconds, with a log line for each refusal.
class XDisplayDuringStart {
public:
    explicit XDisplayDuringStart(const std::string& name)
    {
        static constexpr int kWaitsMs[] = {50, 100, 150, 200, 250, 300, 400, 500};
        for (int waitMs : kWaitsMs) {
            if ((m_display = XOpenDisplay(name.c_str())))
                return;
            qelLogLine("The X display \"" + name + "\" refused the connection; asking again in " +
                       std::to_string(waitMs) + " ms");
            SDL_Delay(static_cast<Uint32>(waitMs));
        }
        m_display = XOpenDisplay(name.c_str());
    }
    ~XDisplayDuringStart()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    XDisplayDuringStart(const XDisplayDuringStart&) = delete;
    XDisplayDuringStart& operator=(const XDisplayDuringStart&) = delete;

    bool isOpen() const { return m_display != nullptr; }

private:
    Display* m_display = nullptr;
};

} // namespace

void linkSDLPlatform() { (void)registered; }

int surfaceFormatOfMasks(int bitsPerPixel, uint32_t rMask, uint32_t gMask, uint32_t bMask, uint32_t aMask)
{
    struct Layout {
        int bits;
        uint32_t r, g, b, a;
        int format;
    };
    // Pixel values as SDL reads them from little-endian memory: the lowest
    // mask is the first byte.
    static constexpr Layout kLayouts[] = {
        {32, 0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0xFF000000u, 3},
        {32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u, 4},
        {24, 0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0, 1},
        {24, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0, 2},
        {16, 0x001Fu, 0x07E0u, 0xF800u, 0, 5},
        {16, 0x001Fu, 0x03E0u, 0x7C00u, 0x8000u, 6},
        {16, 0x000Fu, 0x00F0u, 0x0F00u, 0xF000u, 7},
        {8, 0x07u, 0x38u, 0xC0u, 0, 8},
    };
    for (const Layout& l : kLayouts)
        if (l.bits == bitsPerPixel && l.r == rMask && l.g == gMask && l.b == bMask && (aMask == 0 || aMask == l.a))
            return l.format;
    return 0;
}

namespace {

// The code of the surface when the paint control's per-frame choice (by
// depth alone) is the same one; 0 when the canvas cannot draw into it as is.
int drawableFormatOf(const SDL_Surface* surface)
{
    if (!surface || !surface->format)
        return 0;
    const SDL_PixelFormat* f = surface->format;
    const int code = surfaceFormatOfMasks(f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask);
    return code != 0 && code == surfaceFormatOfDepth(f->BitsPerPixel) ? code : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// render window

CSDLRenderWindow::CSDLRenderWindow(CSDLComputer* computer)
    : m_computer(computer), m_binPaintControl(new CSDLBinPaintControl(this)),
      m_glPaintControl(std::make_unique<CSDLOpenGLPaintControl>(this))
{
}

CSDLRenderWindow::~CSDLRenderWindow()
{
    // The canvas points at the paint controls: let it go (and an OpenGL
    // canvas free its objects while the context exists) before them.
    m_canvas = nullptr;
    releaseShadow();
}

void CSDLRenderWindow::releaseShadow()
{
    if (m_shadow)
        SDL_FreeSurface(m_shadow);
    m_shadow = nullptr;
}

void CSDLRenderWindow::setTitle(const CQelString& title)
{
    m_title = title;
    const std::string narrow = toUtf8(title);
    SDL_WM_SetCaption(narrow.c_str(), "");
}

int CSDLRenderWindow::getClipLeft()
{
    SDL_Surface* screen = SDL_GetVideoSurface();
    if (!screen)
        return 0;
    SDL_Rect clip;
    SDL_GetClipRect(screen, &clip);
    return clip.x;
}

int CSDLRenderWindow::getClipTop()
{
    SDL_Surface* screen = SDL_GetVideoSurface();
    if (!screen)
        return 0;
    SDL_Rect clip;
    SDL_GetClipRect(screen, &clip);
    return clip.y;
}

void CSDLRenderWindow::iconify() { SDL_WM_IconifyWindow(); }

bool CSDLRenderWindow::recreate(int width, int height, int depth, const CIVector2* windowSize)
{
    // The border is kept as the last opening asked for: a window that the
    // settings want framed stays framed when only its size changes.
    openMode(width, height, depth, m_fullScreen, m_noBorder, m_vsync, windowSize);
    return m_surface != nullptr;
}

void CSDLRenderWindow::open(int width, int height, int depth, bool fullScreen, bool noBorder, bool vsync,
                            const CIVector2* windowSize)
{
    openMode(width, height, depth, fullScreen, noBorder, vsync, windowSize);
}

void CSDLRenderWindow::openMode(int width, int height, int depth, bool fullScreen, bool noBorder, bool vsync,
                                const CIVector2* windowSize)
{
    const bool openGL = m_computer->useOpenGL();
    Uint32 flags;
    if (openGL) {
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // Only a window with vsync sets the swap interval; others leave it.
        if (vsync)
            SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1);
        flags = SDL_OPENGL;
        if (noBorder)
            flags |= SDL_NOFRAME;
        if (fullScreen)
            flags |= SDL_FULLSCREEN;
    } else {
        flags = SDL_DOUBLEBUF;
        if (fullScreen)
            flags |= SDL_FULLSCREEN;
    }
    setenv("SDL_VIDEO_WINDOW_POS", "0,0", 1);

    SDL_Surface* surface = SDL_SetVideoMode(width, height, depth, flags);
    if (!surface) {
        const char* error = SDL_GetError();
        char driver[32] = {0};
        SDL_VideoDriverName(driver, sizeof driver);
        CSDLComputer::fatalStartError("SDL_SetVideoMode " + std::to_string(width) + " x " + std::to_string(height) +
                                      " x " + std::to_string(depth) + " failed (video driver \"" + driver +
                                      "\"): " + (error ? error : ""));
    }
    releaseShadow();
    if (!openGL && !drawableFormatOf(surface)) {
        // The software canvas cannot write this layout: ask for 32 bits, and
        // when even that has none of its layouts, draw into a 32-bit surface
        // of our own that is copied to the screen at every flip.
        if (depth != 32) {
            if (SDL_Surface* wide = SDL_SetVideoMode(width, height, 32, flags))
                surface = wide;
            else
                surface = SDL_SetVideoMode(width, height, depth, flags);
            if (!surface) {
                const char* error = SDL_GetError();
                CSDLComputer::fatalStartError("SDL_SetVideoMode " + std::to_string(width) + " x " +
                                              std::to_string(height) + " failed: " + (error ? error : ""));
            }
        }
        if (!drawableFormatOf(surface)) {
            m_shadow = SDL_CreateRGBSurface(SDL_SWSURFACE, surface->w, surface->h, 32, 0x00FF0000u, 0x0000FF00u,
                                            0x000000FFu, 0);
            if (!m_shadow)
                qelLogLine(std::string_view("CSDLRenderWindow: no 32-bit surface for the software canvas"));
        }
    }
    m_modeWidth = width;
    m_modeHeight = height;
    m_modeDepth = depth;
    m_vsync = vsync;
    m_fullScreen = fullScreen;
    m_noBorder = noBorder;
    m_computer->getSDLScreen()->setFullScreen(fullScreen);
    setupCanvas(surface, windowSize);
    // The caption of every opened mode; the stored title is setTitle's.
    const std::string caption = toUtf8(CQelString(kSDLWindowCaption));
    SDL_WM_SetCaption(caption.c_str(), "");
}

void CSDLRenderWindow::setupCanvas(SDL_Surface* surface, const CIVector2* windowSize)
{
    m_surface = surface;
    const CIVector2 size = windowSize ? *windowSize : CIVector2(kDefaultWindowWidth, kDefaultWindowHeight);
    if (m_computer->useOpenGL()) {
        if (!m_canvas)
            m_canvas = new CGLCanvas(m_glPaintControl.get());
        auto* canvas = static_cast<CGLCanvas*>(m_canvas.get());
        canvas->setWindowSize(size);
        canvas->setTextAntialias(true);
        const int height = size.y > 0 ? size.y : kDefaultWindowHeight;
        const int width = m_modeHeight > 0 ? static_cast<int>(static_cast<int64_t>(m_modeWidth) * height / m_modeHeight)
                                           : m_modeWidth;
        canvas->setCanvasSize(width, height, m_modeWidth, m_modeHeight);
    } else {
        if (!m_canvas)
            m_canvas = new CBinCanvas(m_binPaintControl.get());
        auto* canvas = static_cast<CBinCanvas*>(m_canvas.get());
        // The paint control points the canvas at the pixels again for every
        // frame, inside the surface's lock.
        // A surface without a fitting code leaves the canvas without pixels.
        SDL_Surface* target = drawSurface();
        canvas->setSurface(target->pixels, target->w, target->h, target->pitch, target->format->BitsPerPixel,
                           drawableFormatOf(target));
    }
}

void CSDLRenderWindow::swapBuffers() { SDL_GL_SwapBuffers(); }

const SPaintSurface* CSDLRenderWindow::getScreenSurface()
{
    SDL_Surface* surface = drawSurface();
    if (!surface)
        return nullptr;
    m_paintSurface.flags = surface->flags;
    m_paintSurface.bitsPerPixel = surface->format->BitsPerPixel;
    m_paintSurface.width = surface->w;
    m_paintSurface.height = surface->h;
    m_paintSurface.pitch = surface->pitch;
    m_paintSurface.pixels = surface->pixels;
    m_paintSurface.offset = surface->offset;
    return &m_paintSurface;
}

int CSDLRenderWindow::lockScreenSurface()
{
    SDL_Surface* surface = drawSurface();
    return surface ? SDL_LockSurface(surface) : -1;
}

void CSDLRenderWindow::unlockScreenSurface()
{
    if (SDL_Surface* surface = drawSurface())
        SDL_UnlockSurface(surface);
}

void CSDLRenderWindow::flipScreenSurface()
{
    if (!m_surface)
        return;
    if (m_shadow)
        SDL_BlitSurface(m_shadow, nullptr, m_surface, nullptr);
    SDL_Flip(m_surface);
}

const char* CSDLRenderWindow::getLastError() { return SDL_GetError(); }

CBinCanvas* CSDLRenderWindow::getSoftwareCanvas() { return dynamic_cast<CBinCanvas*>(m_canvas.get()); }

// ---------------------------------------------------------------------------
// screen

void CSDLScreen::setIcon(const CQelString& path)
{
    const std::string narrow = toUtf8(path);
    SDL_RWops* file = SDL_RWFromFile(narrow.c_str(), "rb");
    if (!file)
        return;
    SDL_Surface* icon = SDL_LoadBMP_RW(file, 1);
    if (!icon)
        return;
    SDL_WM_SetIcon(icon, nullptr);
    SDL_FreeSurface(icon);
}

CQelRenderWindow* CSDLScreen::createFullScreenWindow(int width, int height, int depth, bool vsync,
                                                     const CIVector2* windowSize)
{
    return openWindow(width, height, depth, true, true, vsync, windowSize);
}

CQelRenderWindow* CSDLScreen::createWindow(int width, int height, int depth, bool /*ignored*/, bool noBorder,
                                           bool vsync, const CIVector2* windowSize)
{
    return openWindow(width, height, depth, false, noBorder, vsync, windowSize);
}

CSDLRenderWindow* CSDLScreen::openWindow(int width, int height, int depth, bool fullScreen, bool noBorder, bool vsync,
                                         const CIVector2* windowSize)
{
    qelLogLine(std::string_view("CSDLScreen::createWindow"));
    CSDLRenderWindow* window = m_computer->getRenderWindow();
    window->openMode(width, height, depth, fullScreen, noBorder, vsync, windowSize);
    qelLogLine(std::string_view("CSDLScreen::createWindow finished"));
    m_windows.push_back(window);
    return window;
}

TScreenMode CSDLScreen::getMode(int index)
{
    if (index < 0 || index >= getModeCount())
        throw CQelOutOfRangeException(CQelString(u"Screen mode index out of range: ") + fromInt(index));
    return m_modes[static_cast<size_t>(index)];
}

void CSDLScreen::buildModeList()
{
    const Uint32 flags = m_computer->useOpenGL() ? (SDL_FULLSCREEN | SDL_OPENGL) : (SDL_FULLSCREEN | SDL_DOUBLEBUF);
    SDL_Rect** modes = SDL_ListModes(nullptr, flags);
    std::vector<std::pair<int, int>> listed;
    if (modes && modes != reinterpret_cast<SDL_Rect**>(-1))
        for (int i = 0; modes[i]; ++i)
            listed.emplace_back(modes[i]->w, modes[i]->h);
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    const int depth = info && info->vfmt ? info->vfmt->BitsPerPixel : 24;
    buildModeList(listed, depth);
}

void CSDLScreen::buildModeList(const std::vector<std::pair<int, int>>& listed, int depth)
{
    m_modes.clear();
    for (const auto& [w, h] : listed)
        m_modes.emplace_back(w, h, depth);
    auto has = [this](int w, int h) {
        for (const TScreenMode& m : m_modes)
            if (m.width == w && m.height == h)
                return true;
        return false;
    };
    if (!has(640, 480))
        m_modes.emplace_back(640, 480, 24);
    if (!has(800, 600))
        m_modes.emplace_back(800, 600, 24);
    if (!has(1280, 720)) {
        bool larger = false;
        for (const TScreenMode& m : m_modes)
            larger = larger || (m.width >= 1280 && m.height >= 720);
        if (larger)
            m_modes.emplace_back(1280, 720, 24);
    }
}

// ---------------------------------------------------------------------------
// keyboard and mouse

bool CSDLKeyboard::isKeyDown(int keyCode)
{
    const int key = m_computer->getKeyMap().toSDL(keyCode);
    const uint8_t* states = m_computer->getKeyStates();
    if (key < 0 || !states || key >= m_computer->getKeyStateCount())
        return false;
    return states[key] != 0 || m_pressed.wasPressed(keyCode);
}

bool CSDLKeyboard::push(const TKeyEvent& event)
{
    if (event.isPressed())
        m_pressed.notePress(event.key);
    return m_queue.push(event);
}

bool CSDLMouse::isButtonDown(int button)
{
    if (button < 0 || button > 2)
        return false;
    return (SDL_GetMouseState(nullptr, nullptr) & (1u << button)) != 0 || m_computer->wasButtonPressed(button);
}

CVector3 CSDLMouse::getPosition()
{
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    return CVector3(static_cast<float>(x) * m_speed, static_cast<float>(y) * m_speed, 0.0f);
}

int CSDLMouse::popEvent()
{
    m_popped = m_queue.pop();
    return m_popped.code;
}

CVector3 CSDLMouse::getEventPosition() { return CVector3(m_popped.x * m_speed, m_popped.y * m_speed, 0.0f); }

bool CSDLMouse::push(int code, int x, int y)
{
    return m_queue.push({code, static_cast<float>(x), static_cast<float>(y)});
}

CVector3 CSDLMouse::getMovement()
{
    if (!m_computer->hasInputFocus()) {
        // What a warp left over belongs to the frame after it only.
        m_carryX = m_carryY = 0;
        return CVector3(0.0f, 0.0f, 0.0f);
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    const bool warp = m_computer->isMouseCaptured() && SDL_GetWMInfo(&info) > 0 &&
                      info.subsystem == SDL_SYSWM_X11 && info.info.x11.display;
    // The motion the server sent since the frame's events were read is taken
    // in before the warp.
    if (warp)
        SDL_PumpEvents();
    int dx = 0, dy = 0;
    SDL_GetRelativeMouseState(&dx, &dy);
    dx += m_carryX;
    dy += m_carryY;
    m_carryX = m_carryY = 0;
    const CVector3 movement(static_cast<float>(dx) * m_speed, static_cast<float>(dy) * m_speed, 0.0f);
    if (warp) {
        if (m_beforeWarp)
            m_beforeWarp();
        // The pointer is moved by the step from where SDL last saw it to the
        // middle of the drawable area, not put at the middle: a move the
        // player makes after the events above were read (a busy machine may
        // stop the game right here for a good part of a frame) stays in the
        // pointer's place after the warp instead of being overwritten by it.
        // The warp reaches SDL as pointer motion of exactly that step, which
        // is taken off again; the rest is the player's and the next call's.
        // (Switching motion events off and on around the warp would drop
        // the warp's motion too, but SDL then throws away every pending
        // event, key presses and clicks included.)
        CSDLRenderWindow* window = m_computer->getRenderWindow();
        const int middleX = window->getModeWidth() / 2, middleY = window->getModeHeight() / 2;
        int seenX = middleX, seenY = middleY;
        SDL_GetMouseState(&seenX, &seenY);
        const int stepX = middleX - seenX, stepY = middleY - seenY;
        if (stepX != 0 || stepY != 0) {
            info.info.x11.lock_func();
            XWarpPointer(info.info.x11.display, 0, 0, 0, 0, 0, 0, stepX, stepY);
            XSync(info.info.x11.display, False);
            info.info.x11.unlock_func();
        }
        // XSync returns once the server has sent the warp's motion: it is
        // among the events read now.
        SDL_PumpEvents();
        int afterX = 0, afterY = 0;
        SDL_GetRelativeMouseState(&afterX, &afterY);
        if ((SDL_GetAppState() & SDL_APPMOUSEFOCUS) == 0) {
            // The pointer is outside the window (a sweep faster than a
            // frame took it there, and the step did not bring it back):
            // it is put at the middle. What it did outside is not known.
            SDL_WarpMouse(static_cast<Uint16>(middleX), static_cast<Uint16>(middleY));
            SDL_PumpEvents();
            SDL_GetRelativeMouseState(nullptr, nullptr);
            int nowX = middleX, nowY = middleY;
            SDL_GetMouseState(&nowX, &nowY);
            m_carryX = nowX - middleX;
            m_carryY = nowY - middleY;
        } else {
            m_carryX = afterX - stepX;
            m_carryY = afterY - stepY;
        }
    }
    return movement;
}

// ---------------------------------------------------------------------------
// computer

CSDLComputer::CSDLComputer()
{
    createThreadCanvasPool(2);
    m_keyboard = std::make_unique<CSDLKeyboard>(this);
    m_mouse = std::make_unique<CSDLMouse>(this);
    m_screen = std::make_unique<CSDLScreen>(this);
    m_window = std::make_unique<CSDLRenderWindow>(this);
    m_keyMap = std::make_unique<CSDLKeyMap>();
    m_keyMap->addDefaultPairs();
}

namespace {

CSDLComputer*& filteringComputer()
{
    static CSDLComputer* computer = nullptr;
    return computer;
}

int SDLCALL filterEvent(const SDL_Event* event)
{
    CSDLComputer* computer = filteringComputer();
    return event && computer && computer->takeFromFilter(*event) ? 0 : 1;
}

} // namespace

CSDLComputer::~CSDLComputer()
{
    if (filteringComputer() == this) {
        SDL_SetEventFilter(nullptr);
        filteringComputer() = nullptr;
    }
    m_keyboard.reset();
    m_mouse.reset();
    m_screen.reset();
    m_window.reset();
    if (m_started)
        SDL_Quit();
}

int CSDLComputer::getSDLInitFlags() { return SDL_INIT_VIDEO; }

void CSDLComputer::fatalStartError(const std::string& text)
{
    qelReportError(text);
    sysExit(1);
}

void CSDLComputer::init()
{
    // Asked for no driver, SDL 1.2 tries one after the other and, without an
    // X display, ends on a terminal driver (libcaca, aalib) that draws into
    // the terminal and has no OpenGL. The game's window needs X: without a
    // named driver, no DISPLAY ends the start here and an X display that
    // cannot be opened fails SDL_Init.
    const int flags = getSDLInitFlags();
    std::string display;
    const char* driverNamed = std::getenv("SDL_VIDEODRIVER");
    const bool pinX11 = (flags & SDL_INIT_VIDEO) && (!driverNamed || !*driverNamed);
    if (pinX11) {
        const char* value = std::getenv("DISPLAY");
        if (!value || !*value)
            fatalStartError(kSDLNoDisplayText);
        display = value;
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    int started = -1;
    {
        std::optional<XDisplayDuringStart> held;
        if (pinX11)
            held.emplace(display);
        started = SDL_Init(static_cast<Uint32>(flags));
        // Once more if the display went away between the two: SDL's own
        // connection is the only one then.
        if (started == -1 && held && held->isOpen()) {
            qelLogLine(std::string("SDL could not open the X display \"") + display + "\"; trying once more");
            SDL_Delay(200);
            started = SDL_Init(static_cast<Uint32>(flags));
        }
    }
    if (pinX11)
        unsetenv("SDL_VIDEODRIVER"); // read by SDL_Init only; programs started later choose their own
    if (started == -1) {
        const char* reason = SDL_GetError();
        std::string text = toUtf8(translated(fromUtf8(kSDLInitFailedText))) + "\n" + (reason ? reason : "");
        if (pinX11)
            text += "\nNo display: the X display \"" + display + "\" cannot be opened.";
        fatalStartError(text);
    }
    m_started = true;
    std::atexit(SDL_Quit);
    // SDL's dummy video driver has no OpenGL: draw with the software canvas.
    char driver[32] = {0};
    if (SDL_VideoDriverName(driver, sizeof driver) && std::strcmp(driver, "dummy") == 0)
        m_useOpenGL = false;
    if (const SDL_VideoInfo* info = SDL_GetVideoInfo())
        m_videoMemory = static_cast<int32_t>(info->video_mem);
    SDL_EnableUNICODE(1);
    keepKeyTapsApart();
    filteringComputer() = this;
    SDL_SetEventFilter(&filterEvent);
    m_screen->buildModeList();

    CQelFontManager* fonts = CQelFontManager::getInstance();
    if (!fontCreator()) {
        if (useOpenGL()) {
            fontCreator() = new CGLCreator();
            // The font pictures are the first images loaded: the OpenGL
            // back end's images must be made by its own creator from the
            // start (it replaces one registered earlier, so that the fonts'
            // creator is the controller's; no effect once the controller
            // is made).
            registerGLResourceCreator(fontCreator().get());
        } else {
            fontCreator() = new CBinCreator();
        }
    }
    fonts->setCreator(fontCreator().get());
    if (!fonts->getDefaultFont())
        registerDefaultFonts(fonts, CQelString(u"Arial"));
    SDL_ShowCursor(0);
}

void CSDLComputer::keepKeyTapsApart()
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return;
    info.info.x11.lock_func();
    m_keyTapsApart = sdlkeys::keepKeyTapsApart(info.info.x11.display);
    info.info.x11.unlock_func();
    if (!m_keyTapsApart)
        qelLogLine(std::string_view("The X server repeats held keys without telling: two quick taps of one key "
                                    "may reach the program as one."));
}

bool CSDLComputer::hasInputFocus() { return m_started && (SDL_GetAppState() & SDL_APPINPUTFOCUS) != 0; }

void CSDLComputer::noteButton(int index, bool down, int x, int y)
{
    if (m_buttons[index] == down)
        return;
    m_buttons[index] = down;
    if (down)
        m_buttonPresses.notePress(index);
    m_mouse->push(down ? index : index + 10, x, y); // the state changes even when the event is dropped
}

bool CSDLComputer::takeFromFilter(const SDL_Event& event)
{
    if (event.type == SDL_MOUSEMOTION)
        return true;
    // Also what a pump in the middle of a frame (the pointer's warp) reads:
    // left in SDL's queue it would come after what the next frame's pump
    // reads, and a press the frame has already seen in the key state (F2
    // opening the console) would reach the next layer as a new press.
    return takeInputEvent(event);
}

bool CSDLComputer::takeInputEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        TKeyEvent key;
        key.character = static_cast<char16_t>(event.key.keysym.unicode);
        key.key = m_keyMap->fromSDL(event.key.keysym.sym);
        const SDLMod mod = event.key.keysym.mod;
        if (mod & KMOD_SHIFT)
            key.flags |= TKeyEvent::FlagShift;
        if (mod & KMOD_CTRL)
            key.flags |= TKeyEvent::FlagControl;
        if (mod & KMOD_ALT)
            key.flags |= TKeyEvent::FlagAlt;
        if (event.type == SDL_KEYDOWN)
            key.flags |= TKeyEvent::FlagPressed;
        m_keyboard->push(key);
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Where the pointer was when the button changed: the moves SDL
        // took before it (a frame may hold a press and the moves of a
        // drag that followed it).
        const int button = event.button.button;
        const int x = event.button.x, y = event.button.y;
        if (event.type == SDL_MOUSEBUTTONDOWN && button == SDL_BUTTON_WHEELUP)
            m_mouse->push(QelMouseEvent::WheelUp, x, y);
        else if (event.type == SDL_MOUSEBUTTONDOWN && button == SDL_BUTTON_WHEELDOWN)
            m_mouse->push(QelMouseEvent::WheelDown, x, y);
        else if (button >= SDL_BUTTON_LEFT && button <= SDL_BUTTON_RIGHT)
            // SDL numbers left 1, middle 2, right 3.
            noteButton(button - SDL_BUTTON_LEFT, event.type == SDL_MOUSEBUTTONDOWN, x, y);
        return true;
    }
    default:
        return false;
    }
}

bool CSDLComputer::processEvents()
{
    m_keyStates = SDL_GetKeyState(&m_keyStateCount);
    m_keyboard->beginFrame();
    m_buttonPresses.beginFrame();
    // The filter has queued the key and button events SDL read; events put
    // into SDL's queue by other means come here.
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            return false;
        takeInputEvent(event);
    }
    // Presses and releases whose events were missed (the window had no
    // focus, for example) are caught from the state.
    int x = 0, y = 0;
    const Uint8 mask = SDL_GetMouseState(&x, &y);
    for (int i = 0; i < 3; ++i)
        noteButton(i, (mask & (1u << i)) != 0, x, y);
    return !m_quitRequested;
}
