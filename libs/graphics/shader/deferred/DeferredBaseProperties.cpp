/*
 * Declares, locates and loads the uniforms of two properties. For each, writeDeclarations puts the
 * names into the shader text, bindUniforms looks the same names up in the linked program, and
 * setUniforms sends the current values from the deferred global data. The names in the first two
 * steps must match exactly.
 */
#include "shader/deferred/DeferredBaseProperties.h"

#include "shader/GLSLProgram.h"
#include "shader/compose/ComposeText.h"
#include "shader/deferred/DeferredGlobalData.h"

void CDeferredMatrixBackTransformAlways::writeDeclarations(COutputDestination* destination, int32_t /*stage*/,
                                                           CComposeContextInfo* /*context*/)
{
    writeLine(destination, "uniform mat4 qel_deferredbacktransformalways;");
}

void CDeferredMatrixBackTransformAlways::bindUniforms(CComposeShaderConfiguration* /*configuration*/,
                                                      GLSLProgram* program)
{
    // Without a program the location returns to -1, so no number from an earlier program is kept.
    location = program ? program->getUniformLocation("qel_deferredbacktransformalways") : -1;
}

void CDeferredMatrixBackTransformAlways::setUniforms(CPropertyLoadInfo& loadInfo)
{
    // The matrix is read at each load and not stored, so inverseView must be up to date before
    // this runs.
    if (loadInfo.program)
        loadInfo.program->setUniformMatrix4(location, CDeferredGlobalData::getInstance()->inverseView);
}

void CShadowLightPositionProperty::writeDeclarations(COutputDestination* destination, int32_t /*stage*/,
                                                     CComposeContextInfo* /*context*/)
{
    writeLine(destination, "uniform vec3 qel_shadowlightposition;");
    writeLine(destination, "uniform float qel_shadowmaxdistance;");
}

void CShadowLightPositionProperty::bindUniforms(CComposeShaderConfiguration* /*configuration*/, GLSLProgram* program)
{
    positionLocation = program ? program->getUniformLocation("qel_shadowlightposition") : -1;
    maxDistanceLocation = program ? program->getUniformLocation("qel_shadowmaxdistance") : -1;
}

void CShadowLightPositionProperty::setUniforms(CPropertyLoadInfo& loadInfo)
{
    // The locations belong to the program last given to bindUniforms, so loading expects that same
    // program.
    if (!loadInfo.program)
        return;
    const CDeferredGlobalData* global = CDeferredGlobalData::getInstance();
    loadInfo.program->setUniformVec3(positionLocation, global->shadowLightPosition);
    loadInfo.program->setUniform1f(maxDistanceLocation, global->shadowMaxDistance);
}
