// What the generated binding needs of the Java hosting: texts, the thread
// rule of the natives and the reports of hooks that threw. Only the sources
// of this folder include it (it brings jni.h).
#pragma once

#include <jni.h>

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

#include "core/QelOB.h"
#include "text/QelString.h"

namespace Orbendal {

// UTF-16 code units copied one by one; null gives null / the empty text.
jstring toJavaString(JNIEnv* env, const CQelString& text);
CQelString fromJavaString(JNIEnv* env, jstring text);

// Natives run on the thread that started the VM; only releases (queued for
// that thread) may come from any thread, the finaliser's among them.
bool javaCallAllowedHere(const char* native);
void throwJavaWrongThread(JNIEnv* env, const char* native);
// A native's name from its JNI form ("CModServer_1think" -> "CModServer_think").
std::string javaNativeName(const std::string& jniName);
// A member native called with a zero receiver (a proxy after delete()):
// true when it is refused, with a java.lang.NullPointerException "<Class>
// was deleted" pending (<Class> is the Java class that declares the native,
// else the C++ class's own name) or, off the main thread, the wrong-thread
// exception. A release (delete_) of nothing is let through: it releases
// nothing.
bool javaRefuseDeletedReceiver(JNIEnv* env, const char* native, const char* cppClass);

// A hook of a Java part left an exception: it is described, logged with the
// mod and the hook, and cleared.
void reportJavaHookException(JNIEnv* env, const ReferenceADR* part, const char* hook);
// Notes which mod's interface made a part (for those reports).
void noteJavaPart(const ReferenceADR* part, const ReferenceADR* madeBy);
// The engine keeps an object that Java made (a part a factory handed back,
// the interface an init registered): from now on the engine's references
// decide how long it lives, and its Java object lives as long (held by a
// global reference, never collected while the engine holds the object):
// the proxy's own reference passes to the engine and is dropped at the
// next release of the main thread, by then the caller holds its own. When
// the engine lets go of the last reference, the Java object is
// disconnected (its handle zero) and may be collected. Anything but a
// Java object of a mod class, or one the engine keeps already, is left as
// it is. Defined with the generated directors.
void javaEngineKeeps(JNIEnv* env, ReferenceADR* object);

class CJavaRuntimeMod;

// The mod whose code runs: the mod in its init, and in a hook of a part the
// mod whose interface made the part. A scope object sets it for its span
// and gives the previous one back (hooks nest). Main thread only.
class CJavaCallingMod {
public:
    // The mod that made the part (none for a part no mod made).
    explicit CJavaCallingMod(const ReferenceADR* part);
    explicit CJavaCallingMod(CJavaRuntimeMod* mod);
    ~CJavaCallingMod();
    CJavaCallingMod(const CJavaCallingMod&) = delete;
    CJavaCallingMod& operator=(const CJavaCallingMod&) = delete;

private:
    CJavaRuntimeMod* m_previous;
};
// None while no mod's code runs.
CJavaRuntimeMod* javaCallingMod();
// True when the calling mod holds the permission (a ModPermission bit).
// Otherwise a java.lang.SecurityException "<native> needs <element>" is
// pending, and the first refusal of each mod and native is logged as
// "Java mod '<mod>': <native> refused: needs <element>".
bool javaPermitted(JNIEnv* env, uint32_t permission, const char* native);

// Runs the work now on the main thread; from any other thread it is queued
// for the main thread's next drain of the deferred releases.
void javaOnMainThread(std::function<void()> work);

// What a Java proxy holds. A proxy of a counted object holds one reference
// from the native that made it (a result, a hook's argument or a new
// object); every native runs on the main thread, so the count is taken
// there.
template <class T>
void javaHold(T* object)
{
    static_assert(std::is_base_of_v<ReferenceQelOB, T>, "only counted objects are held");
    if (object)
        object->incRef();
}

// The release of what a proxy owns, from any thread (the finaliser's too).
// On the main thread: a counted object drops its reference (a ReferenceADR
// queues it), any other object is deleted. From any other thread nothing of
// the object is touched there, not even its vtable: the release is queued
// for the main thread's next drain. (The VM orders a finaliser after the
// last use of its object, but no race detector sees that order; a queue
// under the deferred releases' lock it does see.)
template <class T>
void javaReleaseOnMainThread(T* object)
{
    if constexpr (std::is_base_of_v<ReferenceADR, T>)
        object->asyn_decRef();
    else if constexpr (std::is_base_of_v<ReferenceQelOB, T>)
        object->decRef();
    else
        delete object;
}
template <class T>
void javaRelease(T* object)
{
    if (!object)
        return;
    if (isMainThread())
        javaReleaseOnMainThread(object);
    else
        javaOnMainThread([object] { javaReleaseOnMainThread(object); });
}

// A face (an interface class) of a counted object: its proxy holds the
// object behind it; of anything else it holds nothing.
template <class T>
void javaHoldFace(T* face)
{
    if (auto* counted = dynamic_cast<ReferenceQelOB*>(face))
        counted->incRef();
}
template <class T>
void javaReleaseFace(T* face)
{
    if (!face)
        return;
    javaOnMainThread([face] {
        if (auto* queued = dynamic_cast<ReferenceADR*>(face))
            queued->asyn_decRef();
        else if (auto* counted = dynamic_cast<ReferenceQelOB*>(face))
            counted->decRef();
    });
}

// The natives of the binding, in the order of the binding class's
// declarations (generated from the header javac writes).
struct JavaNative {
    const char* name;
    const char* signature;
    const char* jniName;
    void* function;
};
const JavaNative* javaNatives(int& count);

} // namespace Orbendal
