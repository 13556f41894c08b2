// The modders' index of the binding in the game folder (java/api/index.md):
// every generated proxy class has its section and a description of its own,
// and the permissions it names are the ones the wrapper checks for known
// natives (and none for a reading one).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "system/TempFolder.h"

#if defined(ORB_JAVA_API_INDEX) && defined(ORB_JAVA_BINDING_FOLDER) && defined(ORB_JAVA_BINDING_WRAPPER)
namespace {

// Every native of the wrapper (its EngineJNI name, overloads with their
// "__SWIG_<n>") -> the permission elements its function checks; the
// constants' functions are kept by name (their bodies) when asked for.
// Plain searches: the wrapper is too large for std::regex.
std::map<std::string, std::set<std::string>> wrapperChecks(std::map<std::string, std::string>* constants = nullptr)
{
    const std::string wrapper = testsupport::readFile(ORB_JAVA_BINDING_WRAPPER);
    static const std::string kExport = "Java_com_quorvanta_orbendal_EngineJNI_";
    static const std::string kCheck = "javaPermitted(jenv, Orbendal::MOD_";
    std::map<std::string, std::set<std::string>> out;
    size_t at = wrapper.find("\nSWIGEXPORT ");
    while (at != std::string::npos) {
        const size_t next = wrapper.find("\nSWIGEXPORT ", at + 1);
        const size_t end = next == std::string::npos ? wrapper.size() : next;
        const size_t name = wrapper.find(kExport, at);
        if (name != std::string::npos && name < end) {
            const size_t start = name + kExport.size();
            std::string native;
            for (size_t i = start; i < end && wrapper[i] != '('; ++i) {
                native += wrapper[i];
                if (wrapper[i] == '_' && wrapper[i + 1] == '1')
                    ++i;
            }
            auto& checks = out[native];
            for (size_t c = wrapper.find(kCheck, start); c < end; c = wrapper.find(kCheck, c + 1)) {
                std::string element;
                for (size_t i = c + kCheck.size(); i < end && (std::isupper(static_cast<unsigned char>(wrapper[i])) || wrapper[i] == '_'); ++i)
                    element += char(std::tolower(static_cast<unsigned char>(wrapper[i])));
                checks.insert(element);
            }
            if (constants && native.size() > 4 && native.compare(native.size() - 4, 4, "_get") == 0)
                (*constants)[native] = wrapper.substr(start, end - start);
        }
        at = next;
    }
    return out;
}

// The proxy classes' names (their files).
std::set<std::string> proxyClasses()
{
    std::set<std::string> out;
    for (const auto& file : std::filesystem::directory_iterator(ORB_JAVA_BINDING_FOLDER))
        if (file.path().extension() == ".java")
            out.insert(file.path().stem().string());
    return out;
}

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
        std::string line = methodLine(index, c.cls, c.declaration);
        line = line.substr(0, line.find(" \u2014 ")); // the note on its numbers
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

// Every public method of every proxy: its index line carries exactly the
// permissions the natives it calls check (overloads too), and every checked
// native is called by a method the index marks.
TEST(JavaApiIndex, MarksEveryMethodWithTheChecksOfItsNatives)
{
    const std::string index = testsupport::readFile(ORB_JAVA_API_INDEX);
    const auto checks = wrapperChecks();
    ASSERT_GT(checks.size(), 2900u);
    static const std::regex method(R"(^  public ((?:[^(]*[ ])?([A-Za-z0-9_]+)\([^)]*\))(?: throws [^{]*)? \{(.*\})?$)");
    static const std::regex call(R"(EngineJNI\.([A-Za-z0-9_]+)\()");
    static const std::set<std::string> plumbing = {"delete", "finalize", "swigDirectorDisconnect", "swigReleaseOwnership",
                                                   "swigTakeOwnership", "swigValue", "swigToEnum", "getCPtr", "swigRelease"};
    std::set<std::string> reached;
    int methods = 0;
    for (const std::string& cls : proxyClasses()) {
        if (cls == "EngineJNI")
            continue;
        std::istringstream in(testsupport::readFile(std::string(ORB_JAVA_BINDING_FOLDER) + "/" + cls + ".java"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        for (size_t i = 0; i < lines.size(); ++i) {
            std::smatch m;
            if (!std::regex_match(lines[i], m, method))
                continue;
            const std::string declaration = m[1].str(), name = m[2].str();
            std::string body = m[3].matched ? m[3].str() : "";
            if (!m[3].matched)
                for (++i; i < lines.size() && lines[i] != "  }"; ++i)
                    body += lines[i];
            if (plumbing.count(name))
                continue;
            std::set<std::string> needs;
            for (auto it = std::sregex_iterator(body.begin(), body.end(), call); it != std::sregex_iterator(); ++it) {
                const auto found = checks.find((*it)[1].str());
                ASSERT_NE(found, checks.end()) << cls << "." << name << " calls an unknown native " << (*it)[1].str();
                needs.insert(found->second.begin(), found->second.end());
                reached.insert(found->first);
            }
            std::string expected = "- `" + declaration + "`";
            bool first = true;
            for (const std::string& p : needs) {
                expected += (first ? ": needs `" : ", `") + p + "`";
                first = false;
            }
            ++methods;
            const std::string line = methodLine(index, cls, declaration);
            EXPECT_EQ(line.substr(0, line.find(" \u2014 ")), expected) << cls;
        }
    }
    EXPECT_GT(methods, 2000);
    for (const auto& [native, needs] : checks)
        EXPECT_TRUE(needs.empty() || reached.count(native)) << native << " checks a permission no index line shows";
}

// The block type and material constants name the game's own voxel content:
// each value is the one the content table gives that name.
TEST(JavaApiIndex, BlockAndMaterialConstantsAreTheContentTables)
{
    std::map<std::string, std::string> constants;
    wrapperChecks(&constants);
    const std::string content = testsupport::readFile(ORB_VOXEL_CONTENT_SOURCE);
    static const std::regex row(
        R"re(\{u"(\w+)", &createBlock\w+, (\d+), (\d+), [TFAG], (true|false), (nullptr|u"\w+"), -?\d+\})re");
    int blocks = 0, materials = 0;
    // The literal a constant's native answers.
    const auto value = [&](const std::string& name) {
        const auto found = constants.find(name + "_get");
        if (found == constants.end())
            return std::string("(none)");
        const size_t at = found->second.find("result = (int)(");
        if (at == std::string::npos)
            return std::string("(not a number)");
        const size_t start = at + std::string("result = (int)(").size();
        return found->second.substr(start, found->second.find(')', start) - start);
    };
    for (auto it = std::sregex_iterator(content.begin(), content.end(), row); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1].str();
        // The generator's own types are named from its enumeration.
        if (std::isdigit(static_cast<unsigned char>(value("bt" + name)[0]))) {
            EXPECT_EQ(value("bt" + name), (*it)[2].str()) << "bt" << name;
            ++blocks;
        }
        if ((*it)[4].str() == "true" && (*it)[5].str() == "nullptr") {
            EXPECT_EQ(value("me" + name), (*it)[3].str()) << "me" << name;
            ++materials;
        }
    }
    EXPECT_GE(blocks, 45);
    EXPECT_GE(materials, 50);
    EXPECT_EQ(value("meGranite"), "8");
}

} // namespace
#endif
