// The table of the binding's natives, registered on EngineJNI when the VM
// starts. The program exports none of them: they are found through this
// table only.
#include "JavaBridge.h"
#include "com_quorvanta_orbendal_EngineJNI.h"

namespace Orbendal {

namespace {

#define ORB_JAVA_NATIVE(name, signature, function) {name, signature, #function, reinterpret_cast<void*>(&function)},
const JavaNative kNatives[] = {
#include "JavaNativeTable.inc"
};
#undef ORB_JAVA_NATIVE

} // namespace

const JavaNative* javaNatives(int& count)
{
    count = static_cast<int>(sizeof(kNatives) / sizeof(kNatives[0]));
    return kNatives;
}

} // namespace Orbendal
