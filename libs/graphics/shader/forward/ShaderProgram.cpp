/*
 * Turns lists of GLSL lines into a program and drives it through the calls of a shader interface.
 * The one build attempt happens at the first bind, and m_tried and m_usable keep its outcome,
 * which canDraw reads. In a cycle begin binds, applyMaterial records, drains and uploads, and end
 * undoes the binding. installProgramShader ties an interface to its scene manager and canvas
 * beforehand.
 */
#include "shader/forward/ShaderProgram.h"

#include "canvas/Canvas.h"
#include "shader/GLSLProgram.h"
#include "shader/GLSLShader.h"
#include "shader/forward/SceneManager.h"
#include "shader/forward/SceneShader.h"
#include "vertex/VertexDescription.h"

// ---------------------------------------------------------------------------
// CGeneratedShaderProgram

CGeneratedShaderProgram::~CGeneratedShaderProgram() = default;

std::string CGeneratedShaderProgram::joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

int CGeneratedShaderProgram::location(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_locations.size()))
        return -1;
    return m_locations[static_cast<size_t>(index)];
}

void CGeneratedShaderProgram::createProgram(frShaderInterface* /*shader*/, CQelCanvas* /*canvas*/)
{
    if (m_tried)
        return;
    // Set before the build, so that a program that fails is not compiled again at every bind.
    m_tried = true;
    m_program = new GLSLProgram;

    qel_refptr<GLSLShader> vertex = new GLSLShader(CBaseShader::kVertex);
    vertex->setSource(joinLines(vertexLines()));
    // Kept rather than acted on at once: the fragment stage still compiles and link, the first
    // operand below, still runs, so one attempt yields the logs of both stages.
    const bool vertexCompiled = vertex->compile();
    m_program->setVertexShader(vertex);

    qel_refptr<GLSLShader> fragment = new GLSLShader(CBaseShader::kFragment);
    fragment->setSource(joinLines(fragmentLines()));
    const bool fragmentCompiled = fragment->compile();
    m_program->setFragmentShader(fragment);

    // A stage that did not compile has written its log and listing; the link
    // that follows fails and writes its own.
    m_usable = m_program->link() && vertexCompiled && fragmentCompiled;
    // One entry per name even after a failure, so indexes keep matching property order: three
    // names and a failed link give -1, -1, -1, and location(3) is out of range and answers -1 too.
    m_locations.clear();
    for (const std::string& name : uniformNames())
        m_locations.push_back(m_usable ? m_program->getUniformLocation(name.c_str()) : -1);
}

void CGeneratedShaderProgram::bind(frShaderInterface* shader, CQelCanvas* canvas)
{
    if (!m_tried)
        createProgram(shader, canvas);
    // The owner's canvas wins over the argument, even when it is null; the program is then made
    // current directly.
    CQelCanvas* target = m_shader ? m_shader->getCanvas() : canvas;
    GLSLProgram* program = m_usable ? m_program.get() : nullptr;
    if (target)
        target->setProgram(program);
    else
        GLSLProgram::useProgram(program);
}

void CGeneratedShaderProgram::resetTextureUnits(frShaderInterface* /*shader*/, CQelCanvas* canvas)
{
    CQelCanvas* target = m_shader ? m_shader->getCanvas() : canvas;
    if (target) {
        for (int unit = 0; unit < textureUnitCount(); ++unit)
            target->bindTexture(unit, nullptr);
        target->setProgram(nullptr);
    } else {
        GLSLProgram::useNone();
    }
}

// ---------------------------------------------------------------------------
// CProgramShaderInterface

CProgramShaderInterface::CProgramShaderInterface() { m_perInstance = 0; }

CProgramShaderInterface::~CProgramShaderInterface()
{
    m_program.release();
    m_vertexDescription.release();
}

CGeneratedShaderProgram* CProgramShaderInterface::getGeneratedProgram() const
{
    return dynamic_cast<CGeneratedShaderProgram*>(m_program.get());
}

bool CProgramShaderInterface::supportsPass(ReferenceQelOB* /*parameters*/, int /*pass*/) { return canDraw(); }

bool CProgramShaderInterface::canDraw() const
{
    const CGeneratedShaderProgram* program = getGeneratedProgram();
    // An untried program counts as drawable because only bind builds it; otherwise supportsPass
    // would refuse the pass before any attempt. No program, or one of another class, also counts
    // as drawable.
    return !program || !program->wasTried() || program->isUsable();
}

void CProgramShaderInterface::begin(scenemanager::PaintState* /*state*/)
{
    m_active = 1;
    m_updates.markAll();
    if (m_program)
        m_program->bind(this, m_canvas);
}

void CProgramShaderInterface::end(scenemanager::PaintState* /*state*/)
{
    if (m_program)
        m_program->resetTextureUnits(this, m_canvas);
    m_active = 0;
}

void CProgramShaderInterface::applyMaterial(scenemanager::PaintState* /*state*/, ReferenceQelOB* parameters)
{
    m_material = 1;
    // copyMaterial records the changes that flushChanges drains, so the upload comes last. It is
    // skipped for an unusable program, since bind made none current.
    copyMaterial(parameters);
    flushChanges();
    if (m_program && canDraw())
        m_program->setUniforms(this, m_canvas);
}

void CProgramShaderInterface::flushChanges()
{
    const int count = m_updates.getCount();
    for (int i = 0; i < count; ++i)
        (void)m_updates.get(i);
    m_updates.update();
}

void CProgramShaderInterface::buildVertexDescription()
{
    if (!m_canvas)
        return;
    // One element of three 4-byte floats fills the 12 bytes. The member changes only after finish,
    // so a failed creation keeps the earlier description.
    qel_refptr<CQelVertexDescription> description = m_canvas->createVertexDescription(12, 1);
    if (!description)
        return;
    description->setElement(0, 0, 0, 3, 0);
    description->finish();
    m_vertexDescription = description;
}

void CProgramShaderInterface::attachCanvas(CQelCanvas* canvas)
{
    m_canvas = canvas;
    buildVertexDescription();
}

void CProgramShaderInterface::setCanvasAndMark(CQelCanvas* canvas)
{
    m_canvas = canvas;
    m_updates.markAll();
}

scenemanager::Shader* installProgramShader(scenemanager::SceneManager* manager,
                                           CProgramShaderInterface* shaderInterface)
{
    // Held across the early returns, so that an interface fresh from new is freed there; on
    // success the shader's slot keeps its own reference.
    qel_refptr<CProgramShaderInterface> held = shaderInterface;
    if (!manager || !shaderInterface)
        return nullptr;
    scenemanager::Shader* shader = manager->createShader();
    if (!shader)
        return nullptr;
    shaderInterface->setSceneManager(manager);
    shaderInterface->attachCanvas(manager->getCanvas());
    shader->setVertexDescription(shaderInterface->getVertexDescription());
    shader->setPassMask(shaderInterface->passMask());
    shader->setShaderInterface(0, shaderInterface);
    return shader;
}
