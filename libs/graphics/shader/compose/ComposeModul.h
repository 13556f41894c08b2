// Code modules of composed shaders and the module list of one stage.
//
// A module writes declarations, functions and lines of main; it carries the
// properties its code needs in its own property list. A stage (SPipelineInfo)
// holds its modules in order and, after collectProperties, one clone of the
// first property of each type its modules carry.
//
// Text of one stage, in order: "#version <text>" when the largest version
// code of its modules is above 0 and has a text; the declarations of the present properties
// (the configuration's properties whose type the stage's list has), then of
// the modules; the functions of both, in the same order; "void main( void )"
// and "{"; the main code of the present properties, then of the modules; "}".
// The framework indents nothing.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "shader/compose/ComposeProperty.h"

class COutputDestination;

class CComposeModul : public ReferenceQelOB {
public:
    // Starts with an empty property list; subclass constructors add theirs.
    CComposeModul();
    ~CComposeModul() override;

    virtual int32_t getModuleType() const { return 0; }
    virtual void writeDeclarations(COutputDestination* /*destination*/, CComposeContextInfo* /*context*/) {}
    virtual void writeFunctions(COutputDestination* /*destination*/, CComposeContextInfo* /*context*/) {}
    virtual void writeMainCode(COutputDestination* /*destination*/, CComposeContextInfo* /*context*/) {}
    // A version code of getGLSLVersionText; 0 writes no "#version".
    virtual int32_t getGLSLVersion() const { return 0; }
    // 0 opaque, 1 alpha-blended, 2 refracting.
    virtual int32_t getTransparencyKind() const { return 0; }

    CComposePropertyList* getPropertyList() const { return propertyList.get(); }

    qel_refptr<CComposePropertyList> propertyList;
};

// The module list of one shader stage.
class SPipelineInfo : public CQelOB {
public:
    SPipelineInfo() = default;
    ~SPipelineInfo() override;
    SPipelineInfo(const SPipelineInfo&) = delete;
    SPipelineInfo& operator=(const SPipelineInfo&) = delete;

    // Takes a reference and appends; returns the module.
    CComposeModul* addModule(CComposeModul* module);
    // A new list holding, module by module, clones of the first property of
    // each type met.
    void collectProperties();
    // The largest transparency kind of the modules, from 0.
    int32_t getTransparencyKind() const;
    // The text of this stage; properties are the configuration's (context's)
    // list, written where this stage's list has their type.
    void writeShaderText(COutputDestination* destination, int32_t stage, CComposeContextInfo* context);

    int getModuleCount() const { return static_cast<int>(m_modules.size()); }
    CComposeModul* getModule(int index) const { return m_modules[static_cast<size_t>(index)].get(); }
    CComposePropertyList* getPropertyList() const { return propertyList.get(); }

    // Null until collectProperties.
    qel_refptr<CComposePropertyList> propertyList;

private:
    std::vector<qel_refptr<CComposeModul>> m_modules;
};

// Makes a module of a type; the registry calls it.
class CComposeModulCreator : public ReferenceQelOB {
public:
    virtual CComposeModul* createModul(int32_t type) = 0;
};

// Module types and their creators. The program keeps the class but makes no
// instance of it.
class CComposeShaderModulRegistry : public ReferenceQelOB {
public:
    // Inserts unless the type is present (the first creator stays).
    void registerCreator(int32_t type, CComposeModulCreator* creator);
    // The creator's module for the type; null for an unknown type.
    CComposeModul* lookup(int32_t type);

private:
    std::map<int32_t, qel_refptr<CComposeModulCreator>> m_creators;
};
