// A picture file read back through ImageMagick's "convert" as 8-bit RGBA:
// what the game's generators wrote, checked by a reader nobody here wrote.
#pragma once

#include <cstdio>
#include <string>

#include "system/TestProcesses.h"

namespace testsupport {

struct MagickPicture {
    int width = 0, height = 0;
    std::string rgba; // rows top to bottom, four bytes a pixel
    bool valid() const { return width > 0 && rgba.size() == size_t(width) * size_t(height) * 4; }
    int at(int x, int y, int channel) const
    {
        return static_cast<unsigned char>(rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(channel)]);
    }
    int red(int x, int y) const { return at(x, y, 0); }
    int alpha(int x, int y) const { return at(x, y, 3); }
};

// The picture at path; an empty one (not valid) when convert fails.
inline MagickPicture readMagickPicture(const std::string& path)
{
    MagickPicture p;
    std::string listing;
    const int rc = runTool({"convert", path, "-depth", "8", "-print", "%w %h\n", "rgba:-"}, &listing);
    const size_t line = listing.find('\n');
    if (rc != 0 || line == std::string::npos || std::sscanf(listing.c_str(), "%d %d", &p.width, &p.height) != 2)
        return MagickPicture{};
    p.rgba = listing.substr(line + 1);
    return p;
}

} // namespace testsupport
