// Properties of a composed program: what a property writes into the GLSL
// text, the uniform locations, texture units and render state it owns; the
// process-wide property-type name registry; the ordered property list; and
// the two records handed to properties (the text-writing context and the
// draw-time load info).
//
// A property list keeps at most one property per type for lookups; merging
// adds clones, so no property is ever shared between two lists.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"

class CAdvancedLight;
class CAdvancedMaterial;
class CComposeShaderConfiguration;
class COutputDestination;
class CQelBitmap;
class CQelCanvas;
class CVertexDescDestination;
class GLSLProgram;
struct SBoneBlock;

// --- property-type name registry (process-wide, GL thread only)
// Inserts the pair unless the type is already registered: the first name stays.
void registerPropertyTypeName(int32_t type, std::string_view name);
// The registered name, or an empty text for a type never registered.
std::string getPropertyTypeName(int32_t type);

// What a module or property may look at while writing text.
class CComposeContextInfo : public ReferenceQelOB {
public:
    CComposeContextInfo() = default;
    CComposeContextInfo(CComposeShaderConfiguration* configuration, int32_t stage)
        : configuration(configuration), stage(stage)
    {
    }

    CComposeShaderConfiguration* configuration = nullptr; // not counted
    int32_t stage = 0;                                    // 0 vertex, 1 fragment
};

// The draw-time record the shader object fills on the stack and hands to the
// properties. A plain, uncounted context: it holds no references.
struct CPropertyLoadInfo {
    CAdvancedMaterial* material = nullptr;
    CAdvancedLight* light = nullptr;
    CComposeShaderConfiguration* configuration = nullptr;
    CQelCanvas* canvas = nullptr;
    // Set to the configuration's program by every configuration operation that
    // passes the record on.
    GLSLProgram* program = nullptr;
    // The bone block of the drawn instance; only setInstanceUniforms reads it.
    const SBoneBlock* instanceData = nullptr;
};

// One property of a composed program. Concrete properties override clone
// (a fresh property of the same class with default fields) and the
// operations they need; the base does nothing.
class CComposeBaseProperty : public ReferenceQelOB {
public:
    ~CComposeBaseProperty() override = default;

    // Null in the base.
    CComposeBaseProperty* clone() const override { return nullptr; }

    // Two properties of one type are interchangeable. 32 in the base.
    virtual int32_t getPropertyType() const { return 32; }
    // getTypeName as a CQelString.
    virtual CQelString getTypeNameString() const;
    // The registered name of getPropertyType; for uniform and texture
    // properties also the uniform's name in the text. Empty when unregistered.
    virtual std::string getTypeName() const;
    // 0 in every property of the program.
    virtual int32_t getPropertyFlags() const { return 0; }
    // Called once per preparation before the texture-coordinate total is
    // fixed; a property needing an extra set calls allocateTexCoord here.
    virtual void reserveTexCoords(CComposeShaderConfiguration* /*configuration*/) {}
    // stage: 0 vertex, 1 fragment.
    virtual void writeDeclarations(COutputDestination* /*destination*/, int32_t /*stage*/,
                                   CComposeContextInfo* /*context*/)
    {
    }
    virtual void writeFunctions(COutputDestination* /*destination*/, int32_t /*stage*/,
                                CComposeContextInfo* /*context*/)
    {
    }
    virtual void writeMainCode(COutputDestination* /*destination*/, int32_t /*stage*/,
                               CComposeContextInfo* /*context*/)
    {
    }
    // Adapts the property to the material before any text is written; raises
    // the layout level of the destination when it needs vertex data.
    virtual void configure(CVertexDescDestination* /*destination*/, CComposeShaderConfiguration* /*configuration*/) {}
    // Once after a successful link, with the program current.
    virtual void bindUniforms(CComposeShaderConfiguration* /*configuration*/, GLSLProgram* /*program*/) {}
    // Once per material when the material is applied.
    virtual void setUniforms(CPropertyLoadInfo& /*loadInfo*/) {}
    // When the configuration is left and the next one has no property of this
    // type: undoes render state that setUniforms switched on.
    virtual void resetRenderState(CPropertyLoadInfo& /*loadInfo*/) {}
    // Once per drawn instance; a and b are passed through from the shader object.
    virtual void setInstanceUniforms(CPropertyLoadInfo& /*loadInfo*/, int32_t /*a*/, int32_t /*b*/) {}
};

// A property with one uniform, named getTypeName.
class CComposeUniformProperty : public CComposeBaseProperty {
public:
    // location = the program's location of getTypeName (-1 when not active).
    void bindUniforms(CComposeShaderConfiguration* configuration, GLSLProgram* program) override;

    int32_t location = -1;
};

// A sampler uniform with a texture unit of its own.
class CComposeBaseTextureProperty : public CComposeUniformProperty {
public:
    // "uniform <sampler type> <type name>;" in every stage that has the type.
    void writeDeclarations(COutputDestination* destination, int32_t stage, CComposeContextInfo* context) override;
    // location as the uniform property; textureUnit = the configuration's
    // unit counter, which is then incremented.
    void bindUniforms(CComposeShaderConfiguration* configuration, GLSLProgram* program) override;
    // Binds getTexture to textureUnit and sets the sampler to the unit; with
    // no texture nothing is done (the unit keeps its binding).
    void setUniforms(CPropertyLoadInfo& loadInfo) override;
    void resetRenderState(CPropertyLoadInfo& /*loadInfo*/) override {}

    // The bitmap to bind; null in the base.
    virtual CQelBitmap* getTexture(CPropertyLoadInfo& /*loadInfo*/) { return nullptr; }
    // A sampler code of getSamplerTypeName; 1 (sampler2D) in the base.
    virtual int32_t getSamplerType() const { return 1; }

    int32_t textureUnit = -1;
};

// An ordered set of properties with a lookup of the first property of each type.
class CComposePropertyList : public ReferenceQelOB {
public:
    CComposePropertyList() = default;
    CComposePropertyList(const CComposePropertyList&) = delete;
    CComposePropertyList& operator=(const CComposePropertyList&) = delete;

    // Takes a reference and appends; the lookup keeps the first of a type.
    // A null property is ignored.
    void addProperty(CComposeBaseProperty* property);
    // Appends a clone of each property of other whose type this list lacks,
    // in other's order. A property whose clone is null is skipped.
    void mergeFrom(const CComposePropertyList* other);
    bool contains(int32_t type) const { return m_byType.count(type) != 0; }
    // The first property of the type, or null.
    CComposeBaseProperty* find(int32_t type) const;
    // resetRenderState on every property, in order.
    void resetRenderStates(CPropertyLoadInfo& loadInfo);
    // The same, skipping each property whose type other contains; with no
    // other it resets every property.
    void resetRenderStatesExcept(CPropertyLoadInfo& loadInfo, const CComposePropertyList* other);

    int size() const { return static_cast<int>(m_properties.size()); }
    CComposeBaseProperty* get(int index) const { return m_properties[static_cast<size_t>(index)].get(); }

private:
    std::vector<qel_refptr<CComposeBaseProperty>> m_properties;
    std::map<int32_t, CComposeBaseProperty*> m_byType;
};
