// The content manifests of tests/data/content/: one "name<TAB>who asks for
// it" a line, "#" lines and empty lines skipped.
#pragma once

#include <fstream>
#include <map>
#include <string>

namespace gametest {

// The manifest file of that name (for example "materials.txt"): name ->
// who asks for it (empty without a tab).
inline std::map<std::string, std::string> contentManifest(const std::string& file)
{
    std::ifstream in(std::string(ORB_SOURCE_ROOT) + "/apps/space/game/tests/data/content/" + file);
    std::map<std::string, std::string> out;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t tab = line.find('\t');
        out[line.substr(0, tab)] = tab == std::string::npos ? "" : line.substr(tab + 1);
    }
    return out;
}

} // namespace gametest
