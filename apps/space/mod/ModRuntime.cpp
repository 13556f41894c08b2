#include "ModRuntime.h"

namespace Orbendal {

namespace {

CModRuntime*& runtimeSlot()
{
    static CModRuntime* runtime = nullptr;
    return runtime;
}

} // namespace

void installModRuntime(CModRuntime* runtime) { runtimeSlot() = runtime; }

CModRuntime* getModRuntime() { return runtimeSlot(); }

} // namespace Orbendal
