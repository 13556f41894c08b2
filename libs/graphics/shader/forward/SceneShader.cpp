/*
 * Forwards the scene manager's calls to the interface in the slot of the manager's current pass,
 * unpacking materials into their parameters and instances into their two matrices. A slot that is
 * empty or out of range turns the call into nothing. The slot is looked up at each call, so the
 * pass has to stay the same from begin to end for both to reach one interface.
 */
#include "shader/forward/SceneShader.h"

#include "canvas/Canvas.h"
#include "shader/forward/SceneManager.h"
#include "vertex/VertexDescription.h"

namespace scenemanager {

Shader::Shader(SceneManager* manager) : m_manager(manager)
{
    CQelCanvas* canvas = manager ? manager->getCanvas() : nullptr;
    if (!canvas)
        return;
    qel_refptr<CQelVertexDescription> description = canvas->createVertexDescription(24, 2);
    if (!description)
        return;
    // Three floats at byte 0 and three at byte 12 fill the 24-byte stride.
    description->setElement(0, 0, 0, 3, 0);
    description->setElement(1, 1, 12, 3, 0);
    m_vertexDescription = description;
}

Shader::~Shader()
{
    m_outputDescription.release();
    m_vertexDescription.release();
    m_names.clear();
    for (auto& slot : m_interfaces)
        slot.release();
}

bool Shader::setShaderInterface(int pass, frShaderInterface* shaderInterface)
{
    if (pass < 0 || pass >= kPassSlots)
        return false;
    // Setting the same interface again does not repeat setCanvas, which in the forward interfaces
    // would mark every property changed.
    if (m_interfaces[pass].get() == shaderInterface)
        return true;
    // The interface gets the canvas before it can be reached through the slot; null skips this and
    // empties the slot.
    if (shaderInterface && m_manager)
        shaderInterface->setCanvas(m_manager->getCanvas());
    m_interfaces[pass] = shaderInterface;
    return true;
}

frShaderInterface* Shader::getShaderInterface(int pass) const
{
    if (pass < 0 || pass >= kPassSlots)
        return nullptr;
    return m_interfaces[pass].get();
}

frShaderInterface* Shader::getShaderInterface() const
{
    return m_manager ? getShaderInterface(m_manager->getPass()) : nullptr;
}

void Shader::setVertexDescription(CQelVertexDescription* description) { m_vertexDescription = description; }

void Shader::setOutputVertexDescription(CQelVertexDescription* description) { m_outputDescription = description; }

void Shader::begin(PaintState* state)
{
    if (frShaderInterface* i = getShaderInterface())
        i->begin(state);
}

void Shader::end(PaintState* state)
{
    if (frShaderInterface* i = getShaderInterface())
        i->end(state);
}

void Shader::leaveMaterial(PaintState* state, PixelMaterial* material)
{
    if (frShaderInterface* i = getShaderInterface())
        i->leaveMaterial(state, material ? material->getParameters() : nullptr);
}

void Shader::applyMaterial(PaintState* state, PixelMaterial* material)
{
    if (frShaderInterface* i = getShaderInterface())
        i->applyMaterial(state, material ? material->getParameters() : nullptr);
}

void Shader::setupInstance(BaseInstance* instance, PaintState* state, PixelMaterial* material)
{
    frShaderInterface* i = getShaderInterface();
    // Without an instance there are no matrices to pass, so nothing is sent; a missing material
    // still goes through with null parameters.
    if (!i || !instance)
        return;
    i->setupInstance(instance->matrix, instance->inverse, state, material ? material->getParameters() : nullptr);
}

PixelMaterial::PixelMaterial(Shader* shader, ReferenceQelOB* parameters, int32_t value)
    : m_shader(shader), m_parameters(parameters), m_value(value)
{
}

PixelMaterial::~PixelMaterial()
{
    m_shader.release();
    m_parameters.release();
}

} // namespace scenemanager
