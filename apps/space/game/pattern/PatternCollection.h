// Reuse of structure that a pattern tree does not write out: building
// patterns filed by name and theme in the run's collection, sub-patterns
// that pick one of them by the position hash, and instanced patterns that
// build their children from a sub-model, a named node of a binary node
// document read through the mounted file system.
#pragma once

#include <map>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "pattern/PatternLayouts.h"

class CXNode;

namespace QelGame {

class CPattern_BuildingPattern;

// The patterns of one name and one theme.
class CPatternsThemes : public ReferenceQelOB {
public:
    CQelString name;
    CQelString theme;
    std::vector<qel_refptr<CPattern_BuildingPattern>> patterns;
};

// All patterns of one name.
class CPatternsNames : public ReferenceQelOB {
public:
    CQelString name;
    // Filed without a theme.
    std::vector<qel_refptr<CPattern_BuildingPattern>> general;
    // Every pattern of the name.
    std::vector<qel_refptr<CPattern_BuildingPattern>> full;
    std::map<std::u16string, qel_refptr<CPatternsThemes>> themes;
};

class CPattern_Collection : public ReferenceQelOB {
public:
    CQelString getClassName() override { return CQelString(u"CPattern_Collection"); }
    virtual CQelString getCollectionName() { return CQelString(u"Collection"); }

    // Files the pattern under its "Name" (and its "Theme" when set).
    void addPattern(CPattern_BuildingPattern* pattern);
    // A pattern that is not filed changes nothing.
    void removePattern(CPattern_BuildingPattern* pattern);
    // r >= 0. Without a theme: r mod n of every pattern of the name. With
    // one: r mod (k + t) over the k theme-less ones, then the theme's t;
    // for a theme without patterns r mod k of the theme-less ones.
    CPattern_BuildingPattern* pickPattern(const CQelString& name, const CQelString& theme, int r);

private:
    std::map<std::u16string, qel_refptr<CPatternsNames>> m_names;
};

class CPattern_BuildingPattern : public CPattern_Group {
public:
    static constexpr int classNumber = 2834533;
    using CPattern_Group::CPattern_Group;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CPattern_BuildingPattern"); }
    CQelString getPatternName() override { return CQelString(u"Building Pattern"); }
    // Parents "CPattern_Base", "CPattern_Group": "Name", "Theme".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // Fills "Name" only.
    void setName(const CQelString& name) override { patternName = name; }

    CQelString patternName;
    CQelString theme;
};

class CPattern_SubPattern : public CPattern_Base {
public:
    static constexpr int classNumber = 8345532;
    using CPattern_Base::CPattern_Base;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CPattern_SubPattern"); }
    CQelString getPatternName() override { return CQelString(u"Sub Pattern"); }
    // Parent "CPattern_Base": "PatternName".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // Picks a pattern of the collection by the hash of the sample position
    // and the run's salt (then counted up); the picked pattern's range with
    // its borders, and its plan as the only child.
    qel_refptr<CPattern_CreationNode> createCreationNode(CPattern_GenerationInfo* info) override;
    // The picked pattern in the same box.
    void paint(CPattern_GenerationInfo* info, CPattern_CreationNode* node, const CBox& box) override;

    CQelString patternNameToPick;
};

class CPattern_Instanced : public CPattern_Group {
public:
    static constexpr int classNumber = 456442;
    // Modules one instanced pattern builds.
    static constexpr int kMaxBuiltModules = 65536;
    using CPattern_Group::CPattern_Group;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CPattern_Instanced"); }
    CQelString getPatternName() override { return CQelString(u"Instance"); }
    // Parents "CPattern_Base", "CPattern_Group": "XMLFileName", "SubModel".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    void reservedHookB(EntityClass* entityClass) override;
    void precache() override {}

    // Reads the sub-model (through the cache) and builds the children.
    virtual void loadSubModel(const CQelString& path, const CQelString& name);
    // Children of the container from the node's elements.
    virtual void buildSubModel(CPattern_Group* container, CXNode* node);

    // Empties the process's sub-model cache (when the game server goes).
    // Main thread only.
    static void clearSubModelCache();
    // How often the cache read a file.
    static int getSubModelReads();

    CQelString xmlFileName;
    CQelString subModel;

private:
    int m_built = 0;
    bool m_reportedCap = false;
};

} // namespace QelGame
