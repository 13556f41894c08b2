/*
 * Turns two stage module lists into a linked GLSL program and drives its uniforms and texture
 * units while meshes are drawn. Collecting, configuring and reserving texture coordinates come
 * before build, because the stage text is written from the properties as those steps left them.
 * The draw protocol then keeps one configuration current, leaving it before the next one's
 * uniforms are set. The count of texture units made during build later tells leave which units to
 * unbind.
 */
#include "shader/compose/ComposeShaderConfiguration.h"

#include <algorithm>
#include <cstdio>

#include "canvas/Canvas.h"
#include "core/Log.h"
#include "shader/GLSLProgram.h"
#include "shader/GLSLShader.h"
#include "shader/compose/ComposeText.h"

CComposeShaderConfiguration::CComposeShaderConfiguration() : vertexDestination(new CVertexDescDestination) {}

CComposeShaderConfiguration::~CComposeShaderConfiguration()
{
    // The program first: it unbinds itself when current and releases its stages.
    program = nullptr;
    vertexShader = nullptr;
    fragmentShader = nullptr;
    propertyList = nullptr;
}

void CComposeShaderConfiguration::collectProperties()
{
    vertexStage.collectProperties();
    fragmentStage.collectProperties();
    // Vertex types 5, 7 and fragment types 7, 9 give 5, 7, 9. These are new clones, so anything
    // set on the properties of an earlier list is lost and configureProperties has to run after
    // this.
    qel_refptr<CComposePropertyList> list = new CComposePropertyList;
    list->mergeFrom(vertexStage.getPropertyList());
    list->mergeFrom(fragmentStage.getPropertyList());
    propertyList = list;
}

void CComposeShaderConfiguration::configureProperties()
{
    if (!propertyList)
        return;
    for (int i = 0; i < propertyList->size(); ++i)
        propertyList->get(i)->configure(vertexDestination.get(), this);
}

void CComposeShaderConfiguration::prepareTexCoords()
{
    if (!propertyList)
        return;
    for (int i = 0; i < propertyList->size(); ++i)
        propertyList->get(i)->reserveTexCoords(this);
}

int32_t CComposeShaderConfiguration::allocateTexCoord()
{
    // With a base of 2 and no extras, the first call returns set 2 and makes the count 3; the
    // second returns 3 and makes it 4.
    const int32_t set = texCoordBase + extraTexCoords;
    ++extraTexCoords;
    texCoordCount = texCoordBase + extraTexCoords;
    return set;
}

std::string CComposeShaderConfiguration::writeStageText(int32_t stage)
{
    qel_refptr<CSimpleDestination> destination = new CSimpleDestination;
    qel_refptr<CComposeContextInfo> context = new CComposeContextInfo(this, stage);
    (stage == 0 ? vertexStage : fragmentStage).writeShaderText(destination.get(), stage, context.get());
    return destination->getText();
}

bool CComposeShaderConfiguration::build(CQelCanvas* canvas)
{
    const std::string vertexText = writeStageText(0);
    const std::string fragmentText = writeStageText(1);

    // The old program must not stay current while the steps below replace or release it.
    if (program && GLSLProgram::isCurrent(program.get()))
        GLSLProgram::useNone();
    // bindUniforms takes units from this counter, so a rebuild has to start again at 0.
    textureUnitCount = 0;

    vertexShader = new GLSLShader(CBaseShader::kVertex);
    vertexShader->setSource(vertexText);
    if (!vertexShader->compile()) {
        // Each failure path clears all three objects, so hasProgram answers false and nothing of a
        // half-made or earlier program remains.
        vertexShader = nullptr;
        fragmentShader = nullptr;
        program = nullptr;
        return false;
    }
    fragmentShader = new GLSLShader(CBaseShader::kFragment);
    fragmentShader->setSource(fragmentText);
    if (!fragmentShader->compile()) {
        vertexShader = nullptr;
        fragmentShader = nullptr;
        program = nullptr;
        return false;
    }
    program = new GLSLProgram;
    program->setVertexShader(vertexShader.get());
    program->setFragmentShader(fragmentShader.get());
    if (!program->link()) {
        program = nullptr;
        vertexShader = nullptr;
        fragmentShader = nullptr;
        return false;
    }

    // The program is made current before the loop, as bindUniforms expects; with no canvas this
    // goes straight to GLSLProgram.
    if (canvas)
        canvas->setProgram(program.get());
    else
        GLSLProgram::useProgram(program.get());
    if (propertyList) {
        for (int i = 0; i < propertyList->size(); ++i)
            propertyList->get(i)->bindUniforms(this, program.get());
    }
    if (canvas)
        canvas->setProgram(nullptr);
    else
        GLSLProgram::useNone();
    return true;
}

void CComposeShaderConfiguration::leave(CPropertyLoadInfo& loadInfo, CComposeShaderConfiguration* next)
{
    // Properties reset against the program being left; apply overwrites this field with the next
    // program afterwards.
    loadInfo.program = program.get();
    int32_t firstUnit = 0;
    if (next) {
        if (propertyList)
            propertyList->resetRenderStatesExcept(loadInfo, next->getPropertyList());
        // Units below this one will be rebound by next. If this configuration uses 5 units and
        // next uses 2, units 2, 3 and 4 are unbound; if next uses 5 or more, none are.
        firstUnit = next->textureUnitCount;
    } else if (propertyList) {
        propertyList->resetRenderStates(loadInfo);
    }
    if (loadInfo.canvas) {
        for (int32_t unit = std::max(firstUnit, 0); unit < textureUnitCount; ++unit)
            loadInfo.canvas->bindTexture(unit, nullptr);
    }
}

void CComposeShaderConfiguration::setUniforms(CPropertyLoadInfo& loadInfo)
{
    // Filled in before the early return, so the record does not keep another configuration's
    // program.
    loadInfo.program = program.get();
    if (!program || !propertyList)
        return;
    for (int i = 0; i < propertyList->size(); ++i)
        propertyList->get(i)->setUniforms(loadInfo);
}

void CComposeShaderConfiguration::setInstanceUniforms(CPropertyLoadInfo& loadInfo, int32_t a, int32_t b)
{
    loadInfo.program = program.get();
    if (!program || !propertyList)
        return;
    for (int i = 0; i < propertyList->size(); ++i)
        propertyList->get(i)->setInstanceUniforms(loadInfo, a, b);
}

int32_t CComposeShaderConfiguration::getTransparencyKind() const
{
    return std::max({0, vertexStage.getTransparencyKind(), fragmentStage.getTransparencyKind()});
}

bool CComposeShaderConfiguration::reportMissingProgram(const char* consequence)
{
    // The flag is never cleared here, so a configuration drawn every frame without a program still
    // logs once.
    if (m_missingProgramReported)
        return false;
    m_missingProgramReported = true;
    std::string keyText;
    // Two hex digits and the terminator fit: key bytes 10 and 255 become "0AFF".
    char hex[4];
    for (int i = 0; i < key.size(); ++i) {
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(key[i]));
        keyText += hex;
    }
    qelLogLine("Composed shader without a program (key " + (keyText.empty() ? std::string("none") : keyText) +
               "): " + (consequence ? consequence : "nothing is drawn with it"));
    return true;
}

// --- CComposeDrawProtocol

bool CComposeDrawProtocol::apply(CPropertyLoadInfo& loadInfo)
{
    CComposeShaderConfiguration* next = loadInfo.configuration;
    loadInfo.canvas = m_canvas;
    if (!next || !next->hasProgram()) {
        if (next)
            next->reportMissingProgram();
        // The previous configuration is left as well, so canDraw turns false and drawInstance sets
        // nothing until a later apply succeeds.
        end();
        return false;
    }
    // Held across the leave, which may drop the last other reference.
    qel_refptr<CComposeShaderConfiguration> held = next;
    // Runs while m_current still holds the old configuration. Applying the current one again
    // resets no property and unbinds no unit, since its types and unit count match its own.
    if (m_current)
        m_current->leave(loadInfo, next);
    m_current = held;
    // Needed after leave, which put the old configuration's program into the record.
    loadInfo.program = next->getProgram();
    if (m_canvas)
        m_canvas->setProgram(next->getProgram());
    else
        GLSLProgram::useProgram(next->getProgram());
    // Comes last because the uniforms belong to the program made current just above.
    next->setUniforms(loadInfo);
    return true;
}

bool CComposeDrawProtocol::drawInstance(CPropertyLoadInfo& loadInfo, int32_t a, int32_t b)
{
    if (!m_current)
        return false;
    loadInfo.canvas = m_canvas;
    // Replaces whatever the caller had set, so the properties see the configuration that was
    // really applied.
    loadInfo.configuration = m_current.get();
    m_current->setInstanceUniforms(loadInfo, a, b);
    return true;
}

void CComposeDrawProtocol::end()
{
    if (m_current) {
        // A fresh record with null material and light, so a property's resetRenderState cannot
        // count on either during this call.
        CPropertyLoadInfo info;
        info.canvas = m_canvas;
        info.configuration = m_current.get();
        m_current->leave(info, nullptr);
        // Released only after leave has returned, because this may be the last reference.
        m_current = nullptr;
    }
    // Done even when no configuration was current, so a failed first apply also ends with no
    // program set.
    if (m_canvas)
        m_canvas->setProgram(nullptr);
    else
        GLSLProgram::useNone();
}
