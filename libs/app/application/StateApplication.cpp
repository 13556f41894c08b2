/*
 * Runs a list of layers of which one is current, and changes the current one through fades. Each
 * layer holds a small state machine driven by a timer: activate and deactivate start a fade, think
 * finishes it. switchState and canQuit only record a target index and start the fade-out; step
 * carries out the change once the current layer is hidden. Index -1 stands for no layer, and
 * reaching it by a switch makes step return false, which ends the frame loop.
 */
#include "application/StateApplication.h"

#include <string>

#include "core/Log.h"
#include "text/TextConvert.h"

#if __has_include("canvas/Canvas.h")
#include "canvas/Canvas.h"
#define ORB_APP_HAVE_CANVAS 1
#endif

// ---------------------------------------------------------------------------
// CAppLayer

CQelCanvas* CAppLayer::getCanvas()
{
    if (!m_application)
        return nullptr;
    CQelRenderWindow* window = m_application->getRenderWindow();
    return window ? window->getCanvas() : nullptr;
}

double CAppLayer::getVisibleFraction()
{
    // The timer counts elapsed seconds in both directions: 0.5 s into a 2 s fade-in gives 0.25,
    // 0.5 s into a 2 s fade-out gives 0.75. A fade without length would divide by zero, so it
    // counts as complete.
    switch (m_state) {
    case StateFadingIn: {
        const double t = getFadeInTime();
        return t > 0.0 ? m_fadeTimer / t : 1.0;
    }
    case StateActive:
        return 1.0;
    case StateFadingOut: {
        const double t = getFadeOutTime();
        return t > 0.0 ? 1.0 - m_fadeTimer / t : 0.0;
    }
    default:
        return 0.0;
    }
}

void CAppLayer::activate()
{
    m_fadeTimer = 0.0;
    m_state = StateFadingIn;
    const double fadeIn = getFadeInTime();
    // Without a fade-in the layer is active at once, not only after the next think.
    if (fadeIn <= 0.0) {
        m_state = StateActive;
        m_fadeTimer = fadeIn;
    }
}

void CAppLayer::deactivate()
{
    const double fadeOut = getFadeOutTime();
    // The timer starts part-way so the brightness does not jump. With a 2 s fade-in at 0.5 s,
    // shown is 0.25; a 4 s fade-out then starts at 3 s, where the visible fraction is 1 - 3/4 =
    // 0.25 again. A hidden or already fading-out layer matches neither branch, so repeated calls
    // do not restart the fade.
    if (m_state == StateFadingIn) {
        const double fadeIn = getFadeInTime();
        const double shown = fadeIn > 0.0 ? m_fadeTimer / fadeIn : 1.0;
        m_state = StateFadingOut;
        m_fadeTimer = fadeOut * (1.0 - shown);
        if (m_fadeTimer >= fadeOut) {
            m_state = StateHidden;
            m_fadeTimer = fadeOut;
        }
    } else if (m_state == StateActive) {
        m_fadeTimer = 0.0;
        m_state = StateFadingOut;
        if (fadeOut <= 0.0) {
            m_state = StateHidden;
            m_fadeTimer = fadeOut;
        }
    }
}

void CAppLayer::think(double dt)
{
    if (m_state == StateFadingIn) {
        m_fadeTimer += dt;
        const double fadeIn = getFadeInTime();
        if (m_fadeTimer >= fadeIn) {
            m_state = StateActive;
            m_fadeTimer = fadeIn;
        }
    } else if (m_state == StateFadingOut) {
        m_fadeTimer += dt;
        const double fadeOut = getFadeOutTime();
        if (m_fadeTimer >= fadeOut) {
            m_state = StateHidden;
            m_fadeTimer = fadeOut;
        }
    }
    // Comes after the fade update, so onThink sees the state this frame will be painted with.
    onThink(dt);
}

// ---------------------------------------------------------------------------
// CStateApplication

CStateApplication::CStateApplication()
{
    m_renderWindow = nullptr;
}

// The layers are destroyed here, before the base destructor destroys the computer.
CStateApplication::~CStateApplication() = default;

CAppLayer* CStateApplication::getState(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_layers.size()))
        return nullptr;
    return m_layers[static_cast<size_t>(index)].get();
}

void CStateApplication::addState(CAppLayer* layer)
{
    // A second entry for the same layer would give it two owners and delete it twice.
    if (!layer || indexOfState(layer) >= 0)
        return;
    m_layers.emplace_back(layer);
}

int CStateApplication::indexOfState(CAppLayer* layer)
{
    if (!layer)
        return -1;
    for (size_t i = 0; i < m_layers.size(); ++i)
        if (m_layers[i].get() == layer)
            return static_cast<int>(i);
    return -1;
}

CAppLayer* CStateApplication::getCurrentState()
{
    return getState(m_current);
}

void CStateApplication::init(int argc, char** argv)
{
    // The base init comes first, so the layers' init can already use the render window.
    CQelApplication::init(argc, argv);
    for (auto& layer : m_layers)
        layer->init();
    // An empty list also gets here, because the index starts at 0. Afterwards canQuit answers
    // true, as there is nothing to fade out.
    if (m_current != -1 && !getState(m_current)) {
        qelLogLine("CStateApplication::init: the current layer index " + std::to_string(m_current) +
                   " names no layer (" + std::to_string(m_layers.size()) + " layers).");
        m_current = -1;
        m_pending = -1;
    }
    if (CAppLayer* current = getCurrentState())
        current->activate();
}

bool CStateApplication::step(double dt)
{
    // Think: only the current layer's fade advances.
    for (size_t i = 0; i < m_layers.size(); ++i) {
        if (static_cast<int>(i) == m_current)
            m_layers[i]->think(dt);
        else
            m_layers[i]->thinkBackground(dt);
    }

    // The layers' pre-paint (a game's think) runs while the driver still
    // draws the last frame, which the frame's begin shows only then.
    for (size_t i = 0; i < m_layers.size(); ++i) {
        if (static_cast<int>(i) == m_current)
            m_layers[i]->prePaint();
        else
            m_layers[i]->prePaintBackground();
    }
    CQelRenderWindow* window = getRenderWindow();
    CQelCanvas* canvas = window ? window->getCanvas() : nullptr;
#ifdef ORB_APP_HAVE_CANVAS
    if (canvas)
        canvas->beginPaint();
#endif
    for (auto& layer : m_layers)
        layer->clearFrame();
    for (size_t i = 0; i < m_layers.size(); ++i) {
        if (static_cast<int>(i) == m_current)
            m_layers[i]->paint(canvas);
        else
            m_layers[i]->paintBackground(canvas);
    }
#ifdef ORB_APP_HAVE_CANVAS
    if (canvas)
        canvas->endPaintLater();
#endif

    // Checked after painting, so the frame in which the old layer becomes hidden is still
    // completed before the next one is activated.
    if (m_switching != 1)
        return true;
    CAppLayer* current = getCurrentState();
    if (current && current->isVisible())
        return true; // its fade-out is still running
    // Cleared before activate is called, so a switch requested from there is kept for the
    // following frames.
    m_switching = 0;
    m_current = m_pending;
    if (m_pending == -1)
        return false;
    if (CAppLayer* next = getCurrentState())
        next->activate();
    return true;
}

void CStateApplication::exit()
{
    for (auto& layer : m_layers)
        layer->exit();
}

bool CStateApplication::canQuit()
{
    CAppLayer* current = getCurrentState();
    if (!current && !m_switching)
        return true; // no layer to fade out: nothing would ever end the loop
    // A pending index of -1 means the quit is already recorded, so further requests change
    // nothing. A switch in progress is redirected: its target becomes -1 and the running fade-out
    // continues.
    if (m_current != -1 && m_pending != -1 && current) {
        m_switching = 1;
        m_pending = -1;
        current->deactivate();
    }
    return false;
}

void CStateApplication::switchState(CAppLayer* layer)
{
    if (m_current == -1 || m_pending == -1)
        return; // a quit is under way
    if (layer && layer == getCurrentState())
        return;
    int index = -1;
    if (layer) {
        index = indexOfState(layer);
        if (index < 0) {
            // A layer that is not in the list would otherwise become the
            // switch to no layer and end the program.
            qelLogLine(std::string_view("CStateApplication::switchState: refused a switch to a layer that is "
                                        "not part of the application."));
            return;
        }
    }
    // While a fade-out is running, a later request replaces the target without restarting the
    // fade. A null layer leaves the index at -1, the same target a quit uses.
    m_switching = 1;
    m_pending = index;
    if (CAppLayer* current = getCurrentState())
        current->deactivate();
}
