/*
 * Keeps the process-wide names of property types and implements uniform binding, texture binding
 * and the property list. One registered name serves both as the uniform's name in the shader text
 * and as the key for its location, so it has to be registered before the text is written.
 * bindUniforms stores the location and texture unit in the property, and setUniforms reads them at
 * draw time.
 */
#include "shader/compose/ComposeProperty.h"

#include "canvas/Canvas.h"
#include "core/QelOB.h"
#include "core/Report.h"
#include "shader/GLSLProgram.h"
#include "shader/compose/ComposeShaderConfiguration.h"
#include "shader/compose/ComposeText.h"
#include "text/TextConvert.h"

namespace {

// Emptied at process exit with the other function-local statics.
std::map<int32_t, std::string>& propertyTypeNames()
{
    static std::map<int32_t, std::string> names;
    return names;
}

void checkGLThread()
{
#ifndef NDEBUG
    QEL_ASSERT(isMainThread(), u"composition objects are used on the GL thread only");
#endif
}

} // namespace

void registerPropertyTypeName(int32_t type, std::string_view name)
{
    // The map has no lock; the assertion that guards its single-thread use exists only in builds
    // without NDEBUG.
    checkGLThread();
    propertyTypeNames().emplace(type, std::string(name));
}

std::string getPropertyTypeName(int32_t type)
{
    checkGLThread();
    const auto& names = propertyTypeNames();
    auto it = names.find(type);
    return it == names.end() ? std::string() : it->second;
}

CQelString CComposeBaseProperty::getTypeNameString() const { return fromUtf8(getTypeName()); }

std::string CComposeBaseProperty::getTypeName() const { return getPropertyTypeName(getPropertyType()); }

void CComposeUniformProperty::bindUniforms(CComposeShaderConfiguration* /*configuration*/, GLSLProgram* program)
{
    // Found by the same name that writeDeclarations puts into the text; -1 also stands for having
    // no program.
    location = program ? program->getUniformLocation(getTypeName().c_str()) : -1;
}

void CComposeBaseTextureProperty::writeDeclarations(COutputDestination* destination, int32_t /*stage*/,
                                                    CComposeContextInfo* /*context*/)
{
    writeLine(destination, std::string("uniform ") + getSamplerTypeName(getSamplerType()) + " " + getTypeName() + ";");
}

void CComposeBaseTextureProperty::bindUniforms(CComposeShaderConfiguration* configuration, GLSLProgram* program)
{
    CComposeUniformProperty::bindUniforms(configuration, program);
    // Units are handed out in the order of the bind calls, and one is taken even when the
    // sampler's location came back as -1.
    textureUnit = configuration ? configuration->allocateTextureUnit() : -1;
}

void CComposeBaseTextureProperty::setUniforms(CPropertyLoadInfo& loadInfo)
{
    CQelBitmap* bitmap = getTexture(loadInfo);
    // A textureUnit below 0 means bindUniforms has not given this property a unit.
    if (!bitmap || textureUnit < 0)
        return;
    if (loadInfo.canvas)
        loadInfo.canvas->bindTexture(textureUnit, bitmap);
    if (loadInfo.program)
        loadInfo.program->setUniform1i(location, textureUnit);
}

// --- CComposePropertyList

void CComposePropertyList::addProperty(CComposeBaseProperty* property)
{
    if (!property)
        return;
    // This counted reference keeps the property alive for the raw pointer stored in m_byType
    // below.
    m_properties.emplace_back(property);
    // emplace ignores a type already present, so a second property of that type is in the ordered
    // list but find does not return it.
    m_byType.emplace(property->getPropertyType(), property);
}

void CComposePropertyList::mergeFrom(const CComposePropertyList* other)
{
    if (!other || other == this)
        return;
    for (const auto& property : other->m_properties) {
        // The test runs against the list as it grows, so repeats inside other are dropped too:
        // types 4, 4, 6 merged into an empty list give 4, 6.
        if (contains(property->getPropertyType()))
            continue;
        // A clone nobody holds yet: addProperty takes the first reference.
        addProperty(property->clone());
    }
}

CComposeBaseProperty* CComposePropertyList::find(int32_t type) const
{
    auto it = m_byType.find(type);
    return it == m_byType.end() ? nullptr : it->second;
}

void CComposePropertyList::resetRenderStates(CPropertyLoadInfo& loadInfo)
{
    for (const auto& property : m_properties)
        property->resetRenderState(loadInfo);
}

void CComposePropertyList::resetRenderStatesExcept(CPropertyLoadInfo& loadInfo, const CComposePropertyList* other)
{
    for (const auto& property : m_properties) {
        // A shared type is skipped because the other list has its own property of that type to
        // handle the state.
        if (other && other->contains(property->getPropertyType()))
            continue;
        property->resetRenderState(loadInfo);
    }
}
