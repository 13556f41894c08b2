// The two-way map between the framework's key codes and SDL 1.2 key symbols.
#pragma once

#include <map>

class CSDLKeyMap {
public:
    // Inserts the pair into both directions; a key that is present keeps its
    // first value.
    void addPair(int frameworkCode, int sdlKey);
    // The mapped value, -1 when there is none.
    int toSDL(int frameworkCode) const;
    int fromSDL(int sdlKey) const;
    int getPairCount() const { return static_cast<int>(m_toSDL.size()); }

    // Adds the platform's 127 pairs.
    void addDefaultPairs();

private:
    std::map<int, int> m_toSDL;
    std::map<int, int> m_fromSDL;
};
