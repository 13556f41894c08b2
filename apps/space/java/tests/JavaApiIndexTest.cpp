// The modders' index of the binding in the game folder (java/api/index.md):
// every generated proxy class has its section and a description of its own,
// and the permissions it names are the ones the wrapper checks for known
// natives (and none for a reading one).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "system/TempFolder.h"

#if defined(ORB_JAVA_API_INDEX) && defined(ORB_JAVA_BINDING_FOLDER)
namespace {

// The line of the index's section of the class that declares the method.
std::string methodLine(const std::string& index, const std::string& cls, const std::string& declaration)
{
    const size_t section = index.find("\n## " + cls + "\n");
    if (section == std::string::npos)
        return "(no section " + cls + ")";
    const size_t next = index.find("\n## ", section + 4);
    const size_t at = index.find("\n- `" + declaration + "`", section);
    if (at == std::string::npos || at > next)
        return "(no method " + declaration + " in " + cls + ")";
    return index.substr(at + 1, index.find('\n', at + 1) - at - 1);
}

TEST(JavaApiIndex, CoversEveryProxyClassWithADescription)
{
    const std::string index = testsupport::readFile(ORB_JAVA_API_INDEX);
    ASSERT_FALSE(index.empty()) << ORB_JAVA_API_INDEX;
    int classes = 0;
    for (const auto& file : std::filesystem::directory_iterator(ORB_JAVA_BINDING_FOLDER)) {
        const std::string name = file.path().stem().string();
        if (file.path().extension() != ".java" || name == "EngineJNI")
            continue;
        ++classes;
        EXPECT_NE(index.find("\n## " + name + "\n"), std::string::npos) << "no section for " << name;
        EXPECT_NE(index.find("- [" + name + "](#"), std::string::npos) << "not in the class list: " << name;
    }
    EXPECT_GT(classes, 200);
    EXPECT_NE(index.find("Package `com.quorvanta.orbendal` in `java/orbendal.jar`: " + std::to_string(classes) +
                         " classes"),
              std::string::npos);
    EXPECT_EQ(index.find("(no description)"), std::string::npos)
        << "a class without a line in ApiDescriptions.txt:\n"
        << index.substr(index.find("(no description)") - 120, 140);
    // The natives' own class is no part of the API.
    EXPECT_EQ(index.find("## EngineJNI"), std::string::npos);
}

TEST(JavaApiIndex, NamesThePermissionsTheNativesCheck)
{
    const std::string index = testsupport::readFile(ORB_JAVA_API_INDEX);
    const struct {
        const char* cls;
        const char* declaration;
        const char* permission; // empty: reading, no permission
    } cases[] = {
        {"Server", "int ostrel_createBlock(TOstrelBlockInfo info)", "permission_generationsystem_voxeltypes_entities"},
        {"Server", "GameEntity createVoxelToolClass(CVoxelToolDescription description)", "permission_entities"},
        {"Server", "void ostrel_detonation(CVector3 position, float radius, float strength)",
         "permission_lowlevelengineaccess"},
        {"NetSystem", "void setGravity(CVector3 gravity)", "permission_engine"},
        {"BaseHUD", "void setText(IValue_CQelString source)", "permission_gui"},
        {"Server", "EntityClass getBlockEntityClass(int blockType)", ""},
        {"Server", "EntityInstance getPlayer(int index)", ""},
    };
    for (const auto& c : cases) {
        const std::string line = methodLine(index, c.cls, c.declaration);
        const std::string expected = std::string("- `") + c.declaration + "`" +
                                     (*c.permission ? std::string(": needs `") + c.permission + "`" : "");
        EXPECT_EQ(line, expected) << c.cls;
    }
    // A class a mod extends says so; its hooks are listed.
    const size_t server = index.find("\n## CModServer\n");
    ASSERT_NE(server, std::string::npos);
    const std::string section = index.substr(server, index.find("\n## ", server + 4) - server);
    EXPECT_NE(section.find("Extend it"), std::string::npos) << section;
    EXPECT_NE(section.find("- `void loadGlobalMaterials(ReferenceADR context)`"), std::string::npos) << section;
}

} // namespace
#endif
