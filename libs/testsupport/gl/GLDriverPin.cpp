#include "gl/GLDriverPin.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

namespace {

int collectDrivers(struct dl_phdr_info* info, size_t, void* data)
{
    const char* name = info->dlpi_name;
    if (name && std::strstr(name, "_dri.so"))
        static_cast<std::vector<std::string>*>(data)->push_back(name);
    return 0;
}

} // namespace

int keepLoadedGLDriversUntilExit()
{
    std::vector<std::string> drivers;
    dl_iterate_phdr(collectDrivers, &drivers);
    int pinned = 0;
    for (const std::string& path : drivers) {
        // RTLD_NOLOAD only finds the loaded object; the reference it adds is
        // never given back, and RTLD_NODELETE keeps it past every dlclose.
        if (dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
            ++pinned;
    }
    return pinned;
}

} // namespace testsupport
