/*
 * Assembles the GLSL text of one shader stage from an ordered module list and the properties those
 * modules carry. Modules are added first, collectProperties then gathers one property clone per
 * type, and writeShaderText uses that gathered list only as a type filter. The objects that write
 * are those in the configuration's list, because they are the ones that get configured and later
 * bind their uniforms. A separate registry maps type numbers to module creators.
 */
#include "shader/compose/ComposeModul.h"

#include <algorithm>

#include "shader/compose/ComposeShaderConfiguration.h"
#include "shader/compose/ComposeText.h"

CComposeModul::CComposeModul() : propertyList(new CComposePropertyList) {}

CComposeModul::~CComposeModul() = default;

SPipelineInfo::~SPipelineInfo()
{
    m_modules.clear();
    propertyList = nullptr;
}

CComposeModul* SPipelineInfo::addModule(CComposeModul* module)
{
    // Null is passed back but not stored, so the loops over m_modules can dereference without a
    // test.
    if (module)
        m_modules.emplace_back(module);
    return module;
}

void SPipelineInfo::collectProperties()
{
    // Filled aside and assigned at the end, so a repeated call replaces the former list instead of
    // adding to it.
    qel_refptr<CComposePropertyList> list = new CComposePropertyList;
    for (const auto& module : m_modules)
        list->mergeFrom(module->getPropertyList());
    propertyList = list;
}

int32_t SPipelineInfo::getTransparencyKind() const
{
    int32_t kind = 0;
    for (const auto& module : m_modules)
        kind = std::max(kind, module->getTransparencyKind());
    return kind;
}

void SPipelineInfo::writeShaderText(COutputDestination* destination, int32_t stage, CComposeContextInfo* context)
{
    if (!m_modules.empty()) {
        int32_t version = 0;
        for (const auto& module : m_modules)
            version = std::max(version, module->getGLSLVersion());
        // A code outside the table has no text, and a bare "#version" would
        // not compile: no line then.
        if (version > 0 && *getGLSLVersionText(version) != '\0')
            writeLine(destination, std::string("#version ") + getGLSLVersionText(version));
    }

    // The configuration's properties whose type this stage has.
    std::vector<CComposeBaseProperty*> present;
    // Without a context or configuration no property is present, and the text comes from the
    // modules alone.
    CComposeShaderConfiguration* configuration = context ? context->configuration : nullptr;
    CComposePropertyList* all = configuration ? configuration->getPropertyList() : nullptr;
    if (all && propertyList) {
        for (int i = 0; i < all->size(); ++i) {
            CComposeBaseProperty* property = all->get(i);
            // If the configuration holds types 5, 7 and 9 and this stage's list has 7 and 9, only
            // 7 and 9 write here, in the configuration's order.
            if (propertyList->contains(property->getPropertyType()))
                present.push_back(property);
        }
    }

    // Declarations go out before functions, and functions before main, since GLSL needs a name
    // declared before it is used.
    for (CComposeBaseProperty* property : present)
        property->writeDeclarations(destination, stage, context);
    for (const auto& module : m_modules)
        module->writeDeclarations(destination, context);
    for (CComposeBaseProperty* property : present)
        property->writeFunctions(destination, stage, context);
    for (const auto& module : m_modules)
        module->writeFunctions(destination, context);
    writeLine(destination, "void main( void )");
    writeLine(destination, "{");
    for (CComposeBaseProperty* property : present)
        property->writeMainCode(destination, stage, context);
    for (const auto& module : m_modules)
        module->writeMainCode(destination, context);
    writeLine(destination, "}");
}

void CComposeShaderModulRegistry::registerCreator(int32_t type, CComposeModulCreator* creator)
{
    // Held for the call, so a creator nobody else holds is freed when the
    // type is taken already.
    qel_refptr<CComposeModulCreator> held = creator;
    // A null creator is not stored, which lets lookup call createModul on whatever it finds.
    if (held)
        m_creators.try_emplace(type, held);
}

CComposeModul* CComposeShaderModulRegistry::lookup(int32_t type)
{
    auto it = m_creators.find(type);
    return it == m_creators.end() ? nullptr : it->second->createModul(type);
}
