// Writes a generated file under a temporary name and renames it into place,
// so an interrupted run never leaves half a file under the real name.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// False (and nothing under path) when the bytes could not be written.
inline bool writeFileReplacing(const std::string& path, const void* data, size_t size)
{
    const std::string temporary = path + ".tmp";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    ok = std::fclose(f) == 0 && ok;
    if (ok)
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(temporary.c_str());
    return ok;
}

inline bool writeFileReplacing(const std::string& path, const std::string& text)
{
    return writeFileReplacing(path, text.data(), text.size());
}
