// What the generated binding needs of the Java hosting: texts, the thread
// rule of the natives and the reports of hooks that threw. Only the sources
// of this folder include it (it brings jni.h).
#pragma once

#include <jni.h>

#include <string>

#include "text/QelString.h"

class ReferenceADR;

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

// A hook of a Java part left an exception: it is described, logged with the
// mod and the hook, and cleared.
void reportJavaHookException(JNIEnv* env, const ReferenceADR* part, const char* hook);
// Notes which mod's interface made a part (for those reports).
void noteJavaPart(const ReferenceADR* part, const ReferenceADR* madeBy);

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
