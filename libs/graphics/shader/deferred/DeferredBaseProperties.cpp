#include "shader/deferred/DeferredBaseProperties.h"

#include "shader/GLSLProgram.h"
#include "shader/compose/ComposeText.h"

void CDeferredMatrixBackTransformAlways::writeDeclarations(COutputDestination* destination, int32_t /*stage*/,
                                                           CComposeContextInfo* /*context*/)
{
    writeLine(destination, "uniform mat4 qel_deferredbacktransformalways;");
}

void CDeferredMatrixBackTransformAlways::bindUniforms(CComposeShaderConfiguration* /*configuration*/,
                                                      GLSLProgram* program)
{
    location = program ? program->getUniformLocation("qel_deferredbacktransformalways") : -1;
}

void CDeferredMatrixBackTransformAlways::setUniforms(CPropertyLoadInfo& loadInfo)
{
    (void)loadInfo; // PENDING global data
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
    (void)loadInfo; // PENDING global data
}
