// The two properties that the deferred module bases carry themselves:
// qel_deferredbacktransformalways, the inverse view matrix with which the
// vertex encoder rotates view-space vectors back into world orientation, and
// the light position and maximum distance of the colour-coded cube shadow
// depth. Their values come from the deferred global data of the frame.
#pragma once

#include <cstdint>

#include "shader/compose/ComposeProperty.h"

enum : int32_t {
    kPropertyDeferredMatrixBackTransformAlways = 15,
    kPropertyShadowLightPosition = 13,
};

// "uniform mat4 qel_deferredbacktransformalways;" = the global data's
// inverseView (stored by rows, sent transposed).
class CDeferredMatrixBackTransformAlways : public CComposeBaseProperty {
public:
    CDeferredMatrixBackTransformAlways* clone() const override { return new CDeferredMatrixBackTransformAlways; }
    int32_t getPropertyType() const override { return kPropertyDeferredMatrixBackTransformAlways; }
    void writeDeclarations(COutputDestination* destination, int32_t stage, CComposeContextInfo* context) override;
    void bindUniforms(CComposeShaderConfiguration* configuration, GLSLProgram* program) override;
    void setUniforms(CPropertyLoadInfo& loadInfo) override;

    int32_t location = -1;
};

// "uniform vec3 qel_shadowlightposition;" and "uniform float
// qel_shadowmaxdistance;" = the global data's shadowLightPosition and
// shadowMaxDistance.
class CShadowLightPositionProperty : public CComposeBaseProperty {
public:
    CShadowLightPositionProperty* clone() const override { return new CShadowLightPositionProperty; }
    int32_t getPropertyType() const override { return kPropertyShadowLightPosition; }
    void writeDeclarations(COutputDestination* destination, int32_t stage, CComposeContextInfo* context) override;
    void bindUniforms(CComposeShaderConfiguration* configuration, GLSLProgram* program) override;
    void setUniforms(CPropertyLoadInfo& loadInfo) override;

    int32_t positionLocation = -1;
    int32_t maxDistanceLocation = -1;
};
