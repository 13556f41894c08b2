/*
 * Tracks the current shader, material and instance, and turns each change into ordered calls on
 * the shader, which passes them to the interface of the current pass. setMaterialState and
 * setInstance share one paint-state record, whose pass and paint data they refill before calling
 * out. An instance set while no shader is current is only remembered; the next shader to become
 * current receives it. Views are owned in a list here and handed out as plain pointers.
 */
#include "shader/forward/SceneManager.h"

#include "shader/forward/SceneShader.h"

namespace scenemanager {

CVector3 BaseInstance::getWorldCenter() const { return matrix.TransformP(CVector3(0.0f, 0.0f, 0.0f)); }

SceneManager::SceneManager(CQelCanvas* canvas) : m_canvas(canvas) {}

SceneManager::~SceneManager() = default;

Shader* SceneManager::createShader() { return new Shader(this); }

PixelMaterial* SceneManager::createMaterial(Shader* shader, ReferenceQelOB* parameters, int32_t value)
{
    return new PixelMaterial(shader, parameters, value);
}

bool SceneManager::setMaterialState(PixelMaterial* material, bool leave)
{
    // Keep the target alive while the interfaces run: a leaving interface may
    // drop the last other reference to it.
    qel_refptr<PixelMaterial> target = leave ? nullptr : material;
    qel_refptr<Shader> targetShader = target ? target->getShader() : nullptr;
    PaintState* state = &m_paintState;
    state->pass = m_pass;
    state->instanceObject = currentPaintData();

    if (targetShader.get() == m_currentShader.get()) {
        if (target.get() != m_currentMaterial.get()) {
            if (m_currentShader && m_currentMaterial)
                m_currentShader->leaveMaterial(state, m_currentMaterial);
            // Replaced only after leaveMaterial, because this assignment may free the old
            // material.
            m_currentMaterial = target;
            if (m_currentShader && m_currentMaterial)
                m_currentShader->applyMaterial(state, m_currentMaterial);
        }
    } else {
        if (m_currentShader) {
            if (m_currentMaterial)
                m_currentShader->leaveMaterial(state, m_currentMaterial);
            m_currentShader->end(state);
        }
        m_currentShader = targetShader;
        m_currentMaterial = target;
        if (m_currentShader) {
            m_currentShader->begin(state);
            if (m_currentMaterial)
                m_currentShader->applyMaterial(state, m_currentMaterial);
            if (m_currentInstance)
                m_currentShader->setupInstance(m_currentInstance, state, m_currentMaterial);
        }
    }
    if (!m_currentShader || !m_currentMaterial)
        return false;
    // The shader may have no interface for the current pass; the answer is then false although the
    // material is current.
    frShaderInterface* shaderInterface = m_currentShader->getShaderInterface();
    return shaderInterface && shaderInterface->canDraw();
}

void SceneManager::setInstance(BaseInstance* instance)
{
    // Compared by pointer, so a matrix edited in the instance already current is not sent again
    // from here.
    if (instance == m_currentInstance.get())
        return;
    m_currentInstance = instance;
    if (!instance || !m_currentShader)
        return;
    m_paintState.pass = m_pass;
    m_paintState.instanceObject = currentPaintData();
    m_currentShader->setupInstance(instance, &m_paintState, m_currentMaterial);
}

bool SceneManager::drawsMaterial(PixelMaterial* material, int32_t stageBits)
{
    if (!material || !material->getShader())
        return false;
    Shader* shader = material->getShader();
    // One shared bit is enough: mask 3 meets stage bits 2, while mask 1 does not.
    if ((shader->getPassMask() & stageBits) == 0)
        return false;
    frShaderInterface* shaderInterface = shader->getShaderInterface();
    return shaderInterface && shaderInterface->supportsPass(material->getParameters(), m_pass);
}

SceneView* SceneManager::createView(int32_t kind)
{
    // Each view has its own allocation, so pointers already handed out stay valid when the list
    // grows.
    m_views.push_back(std::make_unique<SceneView>());
    m_views.back()->kind = kind;
    return m_views.back().get();
}

void SceneManager::removeView(SceneView* view)
{
    if (!view)
        return;
    // The global view is a plain pointer that owns nothing; left set, it would dangle once the
    // erase below destroys the view.
    if (m_globalView == view)
        m_globalView = nullptr;
    for (auto it = m_views.begin(); it != m_views.end(); ++it)
        if (it->get() == view) {
            m_views.erase(it);
            return;
        }
}

void SceneManager::updateViewBox(SceneView* view, const CVector3& minimum, const CVector3& maximum)
{
    if (!view)
        return;
    view->boxMinimum = minimum;
    view->boxMaximum = maximum;
}

} // namespace scenemanager
