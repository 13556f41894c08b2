// apiindex writes the modders' index of the Java binding: every proxy class
// of package com.quorvanta.orbendal with its one-line description, its
// public methods as Java declares them, and for each method the permission
// element the natives it calls check (read from the generated wrapper, so
// the index says what the game really checks). The output is the same for
// the same input: classes sorted by name, methods in the order of their
// class file.
//
//   apiindex <java folder> <wrapper.cxx> <descriptions> <index.md>
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/FileReplace.h"
#include "common/ToolArguments.h"

namespace {

struct Method {
    std::string name;
    std::string declaration;
    std::set<std::string> permissions;
};

struct JavaClass {
    std::string name;
    std::string declaration; // "public class X extends Y"
    bool extendable = false; // a director class: a mod's subclass gets its hooks called
    std::vector<Method> methods;
    std::vector<std::string> constants; // "name" or "name = value"
};

struct Description {
    std::string pattern; // a class name, a prefix ending in '*', or "Class.method"
    std::string text;
};

bool readFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return in.good() || in.eof();
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
    }
    return out;
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The lower-case element a mod's description holds for a permission:
// MOD_PERMISSION_ENTITIES -> permission_entities.
std::string elementOf(const std::string& constant)
{
    std::string element = constant.substr(std::string("MOD_").size());
    std::transform(element.begin(), element.end(), element.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return element;
}

// A native's EngineJNI name from its exported JNI name: "_1" stands for
// '_' ("NetSystem_1createEffectInstance_1_1SWIG_10" ->
// "NetSystem_createEffectInstance__SWIG_0").
std::string unmangle(const std::string& jni)
{
    std::string out;
    for (size_t i = 0; i < jni.size(); ++i) {
        if (jni[i] == '_' && i + 1 < jni.size() && jni[i + 1] == '1') {
            out += '_';
            ++i;
        } else {
            out += jni[i];
        }
    }
    return out;
}

// The native (its EngineJNI name, overloads with their "__SWIG_<n>") -> the
// permissions its wrapper function checks.
std::map<std::string, std::set<std::string>> nativePermissions(const std::string& wrapper)
{
    std::map<std::string, std::set<std::string>> out;
    static const std::string kExport = "Java_com_quorvanta_orbendal_EngineJNI_";
    static const std::regex check(R"re(javaPermitted\(jenv, Orbendal::(MOD_PERMISSION_[A-Z_]+), ")re");
    size_t at = wrapper.find("SWIGEXPORT ");
    while (at != std::string::npos) {
        const size_t next = wrapper.find("\nSWIGEXPORT ", at + 1);
        const size_t name = wrapper.find(kExport, at);
        if (name != std::string::npos && (next == std::string::npos || name < next)) {
            const size_t start = name + kExport.size();
            const std::string native = unmangle(wrapper.substr(start, wrapper.find('(', start) - start));
            auto& permissions = out[native];
            const auto end = next == std::string::npos ? wrapper.end() : wrapper.begin() + long(next);
            for (auto it = std::sregex_iterator(wrapper.begin() + long(start), end, check);
                 it != std::sregex_iterator(); ++it)
                permissions.insert(elementOf((*it)[1].str()));
        }
        at = next == std::string::npos ? next : next + 1;
    }
    return out;
}

// The constant natives whose wrapper answers a literal number ("meGranite_get"
// -> "8"); a constant read from an engine name has none.
std::map<std::string, std::string> constantValues(const std::string& wrapper)
{
    std::map<std::string, std::string> out;
    static const std::regex literal(
        R"re(EngineJNI_([A-Za-z0-9_]+_1get)\(JNIEnv \*jenv, jclass jcls\) \{[^}]*?result = \([a-z ]+\)\((-?[0-9]+)L*\);)re");
    for (auto it = std::sregex_iterator(wrapper.begin(), wrapper.end(), literal); it != std::sregex_iterator(); ++it)
        out[unmangle((*it)[1].str())] = (*it)[2].str();
    return out;
}

// SWIG's own plumbing in every proxy class: not part of the game's API.
bool plumbing(const std::string& name)
{
    static const std::set<std::string> names = {"delete",        "finalize",           "swigDirectorDisconnect",
                                                "swigValue",     "swigToEnum",         "swigReleaseOwnership",
                                                "swigTakeOwnership", "getCPtr",        "swigRelease"};
    return names.count(name) != 0;
}

bool parseClass(const std::string& text, const std::map<std::string, std::set<std::string>>& permitted,
                const std::map<std::string, std::string>& values, JavaClass& cls)
{
    static const std::regex header(R"(^public (?:abstract |final )*(?:class|interface) ([A-Za-z0-9_]+)[^{]*)");
    // A method's declaration line; a director's one-line methods hold their
    // body on it.
    static const std::regex method(R"(^  public ((?:[^(]*[ ])?([A-Za-z0-9_]+)\([^)]*\))(?: throws [^{]*)? \{(.*\})?$)");
    static const std::regex constant(R"(^  public final static [^=]* ([A-Za-z0-9_]+) = (?:EngineJNI\.([A-Za-z0-9_]+)\(\))?)");
    static const std::regex native(R"(EngineJNI\.([A-Za-z0-9_]+)\()");
    const std::vector<std::string> all = lines(text);
    size_t i = 0;
    std::smatch m;
    for (; i < all.size() && cls.name.empty(); ++i)
        if (std::regex_search(all[i], m, header)) {
            cls.name = m[1].str();
            cls.declaration = m[0].str();
            while (!cls.declaration.empty() && cls.declaration.back() == ' ')
                cls.declaration.pop_back();
        }
    if (cls.name.empty())
        return false;
    for (; i < all.size(); ++i) {
        const std::string& line = all[i];
        if (std::regex_search(line, m, constant)) {
            const auto value = m[2].matched ? values.find(m[2].str()) : values.end();
            cls.constants.push_back(m[1].str() + (value != values.end() ? " = " + value->second : ""));
            continue;
        }
        // SWIG gives a class a mod may derive from (a director) this method.
        if (line == "  protected void swigDirectorDisconnect() {")
            cls.extendable = true;
        if (!std::regex_match(line, m, method))
            continue;
        const std::string name = m[2].str();
        Method entry{name, m[1].str(), {}};
        const auto calls = [&](const std::string& body) {
            for (auto it = std::sregex_iterator(body.begin(), body.end(), native); it != std::sregex_iterator(); ++it)
                if (auto found = permitted.find((*it)[1].str()); found != permitted.end())
                    entry.permissions.insert(found->second.begin(), found->second.end());
        };
        if (m[3].matched)
            calls(m[3].str());
        else // the body up to the method's closing brace
            for (++i; i < all.size() && all[i] != "  }"; ++i)
                calls(all[i]);
        if (!plumbing(name))
            cls.methods.push_back(std::move(entry));
    }
    return true;
}

// "Name<TAB or spaces>text" lines; '#' starts a comment line.
bool readDescriptions(const std::string& path, std::vector<Description>& out)
{
    std::string text;
    if (!readFile(path, text))
        return false;
    for (const std::string& line : lines(text)) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t end = line.find_first_of(" \t");
        const size_t start = end == std::string::npos ? end : line.find_first_not_of(" \t", end);
        if (start == std::string::npos) {
            std::fprintf(stderr, "apiindex: %s: no description in '%s'\n", path.c_str(), line.c_str());
            return false;
        }
        out.push_back({line.substr(0, end), line.substr(start)});
    }
    return true;
}

// The class's own line, else the first prefix that names it.
const Description* describe(const std::vector<Description>& table, const std::string& name)
{
    for (const Description& d : table)
        if (d.pattern == name)
            return &d;
    if (name.find('.') != std::string::npos)
        return nullptr; // a method's note is its own line or none
    for (const Description& d : table)
        if (!d.pattern.empty() && d.pattern.back() == '*' &&
            startsWith(name, d.pattern.substr(0, d.pattern.size() - 1)))
            return &d;
    return nullptr;
}

// GitHub-style heading anchors: lower case, '_' and letters kept.
std::string anchor(const std::string& name)
{
    std::string out;
    for (unsigned char c : name)
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}

std::string indexText(const std::vector<JavaClass>& classes, const std::vector<Description>& table)
{
    size_t methods = 0, checked = 0;
    for (const JavaClass& c : classes)
        for (const Method& m : c.methods) {
            ++methods;
            checked += !m.permissions.empty();
        }
    std::string out;
    out += "# The Java API for mods\n\n";
    out += "Package `com.quorvanta.orbendal` in `java/orbendal.jar`: " + std::to_string(classes.size()) +
           " classes, " + std::to_string(methods) + " public methods, " + std::to_string(checked) +
           " of them need a permission. Made by the build from the binding itself; the game checks what it "
           "says.\n\n";
    out += "A method marked \"needs `permission_...`\" answers only a mod whose `modinfo.xml` holds that "
           "element (for example `<permission_entities/>`); any other caller gets a `SecurityException` and the "
           "game is not changed. Every method may be called on the game's main thread only (from `init` and the "
           "hooks). A class marked \"extend it\" is one a mod derives from: the game calls its hooks. A note after "
           "a method (after \u2014) says what its numbers mean, naming the constants of `EngineConstants` to pass; "
           "`SWIGTYPE_p_void` is an opaque value the game passes as null.\n\n";
    out += "## Classes\n\n";
    for (const JavaClass& c : classes) {
        const Description* d = describe(table, c.name);
        out += "- [" + c.name + "](#" + anchor(c.name) + "): " + (d ? d->text : "(no description)") + "\n";
    }
    for (const JavaClass& c : classes) {
        const Description* d = describe(table, c.name);
        out += "\n## " + c.name + "\n\n`" + c.declaration + "`\n\n" + (d ? d->text : "(no description)") + "\n";
        if (c.extendable)
            out += "\nExtend it: a mod's subclass overrides the methods the game calls.\n";
        if (!c.methods.empty())
            out += "\n";
        for (const Method& m : c.methods) {
            out += "- `" + m.declaration + "`";
            if (!m.permissions.empty()) {
                out += ": needs";
                bool first = true;
                for (const std::string& p : m.permissions) {
                    out += (first ? " `" : ", `") + p + "`";
                    first = false;
                }
            }
            if (const Description* note = describe(table, c.name + "." + m.name))
                out += " \u2014 " + note->text;
            out += "\n";
        }
        if (!c.constants.empty()) {
            out += "\nConstants:";
            for (size_t i = 0; i < c.constants.size(); ++i)
                out += (i ? ", `" : " `") + c.constants[i] + "`";
            out += "\n";
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    constexpr const char* kUsage =
        "usage: apiindex <java folder> <wrapper.cxx> <descriptions> <index.md>\n"
        "Writes the index of the Java binding's classes: the proxy classes in <java folder>, the\n"
        "permission each native checks in <wrapper.cxx>, a line per class from <descriptions>.\n";
    if (const int end = toolargs::checkCommandLine(argc, argv, "apiindex", kUsage, 4); end >= 0)
        return end;
    const std::string folder = argv[1];
    std::string wrapper;
    if (!readFile(argv[2], wrapper)) {
        std::fprintf(stderr, "apiindex: cannot read %s\n", argv[2]);
        return 1;
    }
    const auto permitted = nativePermissions(wrapper);
    const auto values = constantValues(wrapper);
    std::vector<Description> table;
    if (!readDescriptions(argv[3], table)) {
        std::fprintf(stderr, "apiindex: cannot read the descriptions %s\n", argv[3]);
        return 1;
    }
    std::vector<std::string> files;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            // EngineJNI holds the natives themselves: the proxies are the API.
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".java") == 0 && name != "EngineJNI.java")
                files.push_back(name);
        }
        ::closedir(dir);
    } else {
        std::fprintf(stderr, "apiindex: cannot read the folder %s\n", folder.c_str());
        return 1;
    }
    std::sort(files.begin(), files.end());
    std::vector<JavaClass> classes;
    for (const std::string& file : files) {
        std::string text;
        JavaClass cls;
        if (!readFile(folder + "/" + file, text) || !parseClass(text, permitted, values, cls)) {
            std::fprintf(stderr, "apiindex: %s/%s is no Java class\n", folder.c_str(), file.c_str());
            return 1;
        }
        classes.push_back(std::move(cls));
    }
    if (classes.empty()) {
        std::fprintf(stderr, "apiindex: no Java classes in %s\n", folder.c_str());
        return 1;
    }
    if (!writeFileReplacing(argv[4], indexText(classes, table))) {
        std::fprintf(stderr, "apiindex: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
