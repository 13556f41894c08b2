// Saving of the game-data tools: a FreeImage bitmap written through a
// temporary file beside the target and renamed into place, so a failed or
// interrupted run never leaves half a file under the real name.
#pragma once

#include <FreeImage.h>

#include <cstdio>
#include <string>

// False (and nothing under path) when the image could not be written.
inline bool saveImageReplacing(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags, const std::string& path)
{
    const std::string temporary = path + ".tmp";
    bool ok = FreeImage_Save(format, bitmap, temporary.c_str(), flags) != 0;
    if (ok)
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(temporary.c_str());
    return ok;
}
