// The Java VM of the process: created through the invocation interface of a
// JVM library opened at run time, the natives registered from the generated
// table, and every mod's init class run with 100.
#include <jni.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "JavaBridge.h"
#include "JavaEngine.h"
#include "ModControl.h"
#include "ModHooks.h"
#include "ModRuntime.h"
#include "core/Log.h"
#include "core/QelOB.h"
#include "system/SystemServices.h"
#include "resource/ResourceController.h"
#include "text/TextConvert.h"
#include "text/Translation.h"

namespace Orbendal {

namespace {

// These names have the slashes that FindClass takes. throwableWhere compares with dots instead,
// because StackTraceElement.getClassName answers the dotted form.
constexpr const char* kBindingClass = "com/quorvanta/orbendal/EngineJNI";
constexpr const char* kEngineClass = "com/quorvanta/orbendal/Engine";
const std::string kBindingPackage = "com/quorvanta/orbendal/";

double secondsSince(std::chrono::steady_clock::time_point start)
{
    // The steady clock does not follow changes of the system time, so a measured span cannot come
    // out negative.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The text of a throwable (its toString), or a stand-in.
std::string throwableText(JNIEnv* env, jthrowable thrown)
{
    if (!thrown)
        return "an exception";
    jclass throwable = env->FindClass("java/lang/Throwable");
    jmethodID toString = throwable ? env->GetMethodID(throwable, "toString", "()Ljava/lang/String;") : nullptr;
    std::string text = "an exception";
    if (toString) {
        auto value = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
        if (env->ExceptionCheck())
            env->ExceptionClear();
        else if (value)
            text = toUtf8(fromJavaString(env, value));
        if (value)
            env->DeleteLocalRef(value);
    }
    if (throwable)
        env->DeleteLocalRef(throwable);
    return text;
}

// Describes a pending exception on the error stream, clears it and answers
// its text.
std::string takeException(JNIEnv* env)
{
    // The throwable is fetched before the clear, because afterwards the VM no longer hands it out,
    // and the clear comes before throwableText, which calls into Java again. Local references are
    // deleted by hand here: during start-up no Java method called this code, so there is no return
    // to Java that would free them.
    jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionDescribe();
    env->ExceptionClear();
    std::string text = throwableText(env, thrown);
    if (thrown)
        env->DeleteLocalRef(thrown);
    return text;
}

// Where a throwable was thrown in a mod's own code: the first frame of its
// stack outside the binding and the Java library, as "Class.method(File:line)"
// (the top frame when every frame is theirs; empty without a stack).
std::string throwableWhere(JNIEnv* env, jthrowable thrown)
{
    // The caller passes a throwable that is not null and has cleared the pending exception. Each
    // method is looked up only if its class was found, as GetMethodID does not accept a null
    // class.
    jclass throwable = env->FindClass("java/lang/Throwable");
    jclass element = env->FindClass("java/lang/StackTraceElement");
    jmethodID stack = throwable ? env->GetMethodID(throwable, "getStackTrace", "()[Ljava/lang/StackTraceElement;") : nullptr;
    jmethodID className = element ? env->GetMethodID(element, "getClassName", "()Ljava/lang/String;") : nullptr;
    jmethodID methodName = element ? env->GetMethodID(element, "getMethodName", "()Ljava/lang/String;") : nullptr;
    jmethodID fileName = element ? env->GetMethodID(element, "getFileName", "()Ljava/lang/String;") : nullptr;
    jmethodID lineNumber = element ? env->GetMethodID(element, "getLineNumber", "()I") : nullptr;
    std::string where;
    // Calling through a null method ID would bring the VM down, so the stack is asked for only
    // when all five IDs are there. Without them frames stays null, count is 0 and the answer is
    // empty.
    auto frames = stack && className && methodName && fileName && lineNumber ? static_cast<jobjectArray>(env->CallObjectMethod(thrown, stack)) : nullptr;
    if (env->ExceptionCheck())
        env->ExceptionClear();
    // Calls a String getter and answers its text, empty when the getter threw or answered null.
    // getFileName does answer null for classes compiled without that information.
    const auto textOf = [env](jobject object, jmethodID method) {
        std::string text;
        auto value = static_cast<jstring>(env->CallObjectMethod(object, method));
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
        } else if (value) {
            const jchar* chars = env->GetStringChars(value, nullptr);
            text = toUtf8(CQelString(reinterpret_cast<const char16_t*>(chars), env->GetStringLength(value)));
            env->ReleaseStringChars(value, chars);
            env->DeleteLocalRef(value);
        }
        return text;
    };
    const jsize count = frames ? env->GetArrayLength(frames) : 0;
    // The array starts at the innermost call, so the first frame that passes the test is the mod
    // code nearest to the throw. Setting where ends the loop.
    for (jsize i = 0; i < count && where.empty(); ++i) {
        jobject frame = env->GetObjectArrayElement(frames, i);
        if (!frame)
            continue;
        const std::string name = textOf(frame, className);
        // rfind with position 0 can match only at the start, so it is a prefix test:
        // "java.util.ArrayList" counts as library, "mymod.java.Tool" does not.
        const bool library = name.rfind("com.quorvanta.orbendal.", 0) == 0 || name.rfind("java.", 0) == 0 ||
                             name.rfind("jdk.", 0) == 0 || name.rfind("sun.", 0) == 0;
        // If all the earlier frames belong to the library, the last one, the outermost call, is
        // taken so that the report still names a place.
        if (!library || i + 1 == count) {
            const std::string file = textOf(frame, fileName);
            // The line number is zero or negative where none is known, as in a native method, and
            // is then left out: "Tool.think(Tool.java:12)" against "Tool.think(Tool.java)".
            const jint line = env->CallIntMethod(frame, lineNumber);
            if (env->ExceptionCheck())
                env->ExceptionClear();
            where = name + "." + textOf(frame, methodName) + "(" + (file.empty() ? "unknown file" : file) +
                    (line > 0 ? ":" + std::to_string(line) : std::string()) + ")";
        }
        // A deep stack would otherwise pile up one local reference for each frame looked at.
        env->DeleteLocalRef(frame);
    }
    for (jobject local : {static_cast<jobject>(frames), static_cast<jobject>(throwable), static_cast<jobject>(element)})
        if (local)
            env->DeleteLocalRef(local);
    return where;
}

// The mod behind an interface or a part (for reports and permissions). The
// runtime keeps its mods for the life of the process.
std::unordered_map<const void*, CJavaRuntimeMod*>& partMods()
{
    // Allocated and not deleted, so no static destructor takes the map away while hooks or reports
    // may still run at exit. setModInterface enters the interfaces, and noteJavaPart passes their
    // mod on to the parts they make.
    static auto* mods = new std::unordered_map<const void*, CJavaRuntimeMod*>();
    return *mods;
}

// Changed only by CJavaCallingMod, which puts the previous value back; javaPermitted judges a
// native by it. It has no lock because it belongs to the main thread.
CJavaRuntimeMod* callingMod = nullptr;

// The longest exception text the player reads (the log has all of it).
constexpr size_t kShownExceptionBytes = 90;

// The refusals already logged, by mod and native.
std::set<std::pair<const CJavaRuntimeMod*, std::string>>& loggedRefusals()
{
    // The native is stored as a std::string, so two pointers to the same text count as one
    // refusal. The mod may be null, for calls made while no mod's code runs.
    static auto* refusals = new std::set<std::pair<const CJavaRuntimeMod*, std::string>>();
    return *refusals;
}


// Work queued for the main thread: it runs when the queue's drain lets go
// of its one reference.
class CMainThreadWork : public ReferenceADR {
public:
    explicit CMainThreadWork(std::function<void()> work) : m_work(std::move(work)) {}
    // The work sits in the destructor, so dropping the last reference is what runs it. The thread
    // that drains the queue is therefore the thread the work runs on.
    ~CMainThreadWork() override
    {
        // Calling an empty std::function throws, and an exception leaving a destructor would end
        // the process.
        if (m_work)
            m_work();
    }

private:
    std::function<void()> m_work;
};

CBitmapReference* loadBitmap(int mode, const CQelString& file, const CQelString& second)
{
    // Without a resource controller there is no cache to ask, and callers get null. The second
    // file matters to the two-file mode alone; the other loaders pass an empty text for it.
    CResourceController* controller = getGLResourceController();
    return controller ? controller->getBitmap(mode, file, second, false) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Texts, threads and reports of the binding

jstring toJavaString(JNIEnv* env, const CQelString& text)
{
    // Both types are unsigned 16-bit units, so the text passes without conversion. NewString takes
    // the length and does not look for a terminator; when the VM has no memory for the string, it
    // answers null with an exception pending.
    return env->NewString(reinterpret_cast<const jchar*>(text.c_str()), text.length());
}

CQelString fromJavaString(JNIEnv* env, jstring text)
{
    if (!text)
        return CQelString();
    const jsize length = env->GetStringLength(text);
    std::u16string units(static_cast<size_t>(length), u'\0');
    // GetStringRegion copies into our own buffer, so there is nothing to release afterwards,
    // unlike GetStringChars. The buffer already has the full length, which makes the copy fit
    // exactly.
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(units.data()));
    return CQelString(units.c_str(), false);
}

void javaOnMainThread(std::function<void()> work)
{
    // On the main thread the work is done before this returns, so a caller there may rely on its
    // effect. From another thread it merely waits in the queue, and whatever it captured must stay
    // valid until the drain.
    if (isMainThread()) {
        work();
        return;
    }
    // Nobody else sees the new object: its count may be taken here.
    auto* queued = new CMainThreadWork(std::move(work));
    // The object is given its one reference and that reference is handed to the deferred releases
    // at once. When the drain drops it, the count reaches zero and the destructor runs the work.
    queued->incRef();
    queued->asyn_decRef();
}

bool javaCallAllowedHere(const char* native)
{
    // The comparison covers the seven characters of "delete_": "delete_Tool" may come from any
    // thread, "Tool_think" may not.
    return isMainThread() || std::strncmp(native, "delete_", 7) == 0;
}

std::string javaNativeName(const std::string& jniName)
{
    std::string name;
    for (size_t i = 0; i < jniName.size(); ++i) {
        // The underscore is appended before the look ahead, so of an "_1" pair just the digit is
        // skipped. A digit 1 elsewhere in the name stays.
        name += jniName[i];
        if (jniName[i] == '_' && i + 1 < jniName.size() && jniName[i + 1] == '1')
            ++i;
    }
    return name;
}

void throwJavaWrongThread(JNIEnv* env, const char* native)
{
    // FindClass must not be called with an exception pending, so an older one gives way to this
    // report.
    if (env->ExceptionCheck())
        env->ExceptionClear();
    jclass kind = env->FindClass("java/lang/IllegalStateException");
    if (kind) {
        const std::string message = std::string(native) + " called off the game's main thread";
        // ThrowNew only marks the exception as pending; C++ goes on running, and Java sees the
        // throw when the native returns. If the class was not found, the lookup's own exception
        // stays pending instead.
        env->ThrowNew(kind, message.c_str());
        env->DeleteLocalRef(kind);
    }
}

bool javaRefuseDeletedReceiver(JNIEnv* env, const char* native, const char* cppClass)
{
    // The thread test comes first because the rest calls FindClass and throws on behalf of the
    // main thread's natives.
    if (!javaCallAllowedHere(native)) {
        throwJavaWrongThread(env, native);
        return true;
    }
    if (std::strncmp(native, "delete_", 7) == 0)
        return false;
    // "<Class>_<member>": the longest prefix that names a class of the
    // binding (template instances and renamed classes carry "_" too).
    std::string kind;
    const std::string name(native);
    // For "A_B_get" the candidates are "A_B" and then "A". The test cut > 0 ends the search at a
    // leading underscore and keeps cut - 1 from wrapping below zero.
    for (size_t cut = name.rfind('_'); cut != std::string::npos && cut > 0 && kind.empty();
         cut = name.rfind('_', cut - 1)) {
        const std::string candidate = name.substr(0, cut);
        jclass found = env->FindClass((kBindingPackage + candidate).c_str());
        if (found) {
            kind = candidate;
            env->DeleteLocalRef(found);
        } else if (env->ExceptionCheck()) {
            // A failed FindClass leaves its own error pending, which has to go before the next
            // candidate is looked up and before the NullPointerException is thrown.
            env->ExceptionClear();
        }
    }
    if (kind.empty()) {
        // No prefix named a Java class, so the C++ name is used without its namespace:
        // "QelGame::Server" becomes "Server".
        kind = cppClass;
        const size_t scope = kind.rfind("::");
        if (scope != std::string::npos)
            kind.erase(0, scope + 2);
    }
    jclass exception = env->FindClass("java/lang/NullPointerException");
    if (exception) {
        env->ThrowNew(exception, (kind + " was deleted").c_str());
        env->DeleteLocalRef(exception);
    }
    return true;
}

// m_previous takes the old value in the initialiser, before the body overwrites callingMod. A null
// part, or one not in the map, sets no mod for the span, so javaPermitted refuses what is called
// in it; it does not inherit the mod of the hook outside.
CJavaCallingMod::CJavaCallingMod(const ReferenceADR* part) : m_previous(callingMod)
{
    const auto& mods = partMods();
    const auto found = part ? mods.find(static_cast<const void*>(part)) : mods.end();
    callingMod = found != mods.end() ? found->second : nullptr;
}

CJavaCallingMod::CJavaCallingMod(CJavaRuntimeMod* mod) : m_previous(callingMod) { callingMod = mod; }

CJavaCallingMod::~CJavaCallingMod() { callingMod = m_previous; }

CJavaRuntimeMod* javaCallingMod() { return callingMod; }

bool javaPermitted(JNIEnv* env, uint32_t permission, const char* native)
{
    // With no calling mod the request is refused, whatever the permission.
    if (callingMod && callingMod->hasPermission(permission))
        return true;
    const std::string element = modPermissionElement(permission);
    // insertion succeeds once for each pair of mod and native, so a mod that tries on every frame
    // writes one line. The exception below is still raised each time.
    if (loggedRefusals().emplace(callingMod, native).second) {
        const std::string mod = callingMod ? toUtf8(callingMod->getName()) : std::string("(none)");
        qelLogLine("Java mod '" + mod + "': " + native + " refused: needs " + element);
    }
    if (env->ExceptionCheck())
        env->ExceptionClear();
    jclass kind = env->FindClass("java/lang/SecurityException");
    if (kind) {
        const std::string message = std::string(native) + " needs " + element;
        env->ThrowNew(kind, message.c_str());
        env->DeleteLocalRef(kind);
    }
    return false;
}

void noteJavaPart(const ReferenceADR* part, const ReferenceADR* madeBy)
{
    if (!part)
        return;
    auto& mods = partMods();
    // The maker is an interface that setModInterface entered or a part noted earlier, so the mod
    // passes down through parts that make parts. For an unknown maker the map is left as it is.
    const auto found = mods.find(madeBy);
    if (found != mods.end())
        mods[part] = found->second;
}

void reportJavaHookException(JNIEnv* env, const ReferenceADR* part, const char* hook)
{
    // The exception is taken and cleared first, since nearly all JNI calls below are forbidden
    // while one is pending. From here on this function owns the local reference and deletes it on
    // each way out.
    jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionClear();
    std::string kind = "a mod part";
    if (part) {
        int status = 0;
        // typeid looks at the object's real class, so the part must still be alive. The demangled
        // name comes from malloc, hence std::free as the deleter. A director "SwigDirector_CTool"
        // is reported as "CTool"; if demangling fails, "a mod part" stays.
        std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(*part).name(), nullptr, nullptr, &status),
                                                    std::free);
        if (status == 0 && name) {
            kind = name.get();
            const std::string prefix = "SwigDirector_";
            if (kind.rfind(prefix, 0) == 0)
                kind = kind.substr(prefix.size());
        }
    }
    const auto& mods = partMods();
    const auto found = mods.find(part);
    const std::string mod = found != mods.end() ? toUtf8(found->second->getName()) : std::string("(unknown)");
    // A hook that throws mostly throws on every tick or frame: its first
    // throw is logged, with where the mod threw it, and told; the later
    // ones of the same mod and hook are dropped.
    static auto* reportedHooks = new std::set<std::string>();
    // The newline keeps the mod's name apart from the class and hook. This test stands before the
    // text and the stack are read, so a hook that throws every frame costs little after its first
    // report.
    if (!reportedHooks->insert(mod + "\n" + kind + "." + hook).second) {
        if (thrown)
            env->DeleteLocalRef(thrown);
        return;
    }
    const std::string text = throwableText(env, thrown);
    std::string where;
    bool outOfMemory = false;
    if (thrown) {
        if (jclass memory = env->FindClass("java/lang/OutOfMemoryError")) {
            // Out of memory is told apart because the player gets advice on the heap size for it
            // instead of the exception's text.
            outOfMemory = env->IsInstanceOf(thrown, memory);
            env->DeleteLocalRef(memory);
        } else {
            env->ExceptionClear();
        }
        where = throwableWhere(env, thrown);
        // ExceptionDescribe prints the pending exception, so the cleared one is made pending again
        // for the stack trace on the error stream. It must be cleared once more before control
        // goes on.
        env->Throw(thrown);
        env->ExceptionDescribe();
        env->ExceptionClear();
        env->DeleteLocalRef(thrown);
    }
    qelLogLine("Java mod '" + mod + "': " + kind + "." + hook + " threw " + text + (where.empty() ? "" : " at " + where) +
               " (logged once; its later throws are not)");
    // The player is told once for each hook, and once a session that a mod
    // ran out of memory (a mod that needs more keeps running out).
    static bool toldOutOfMemory = false;
    // The log line above is already written, so the return drops only the further messages to the
    // player.
    if (outOfMemory) {
        if (!toldOutOfMemory) {
            toldOutOfMemory = true;
            tellModFault(translatedWith(kJavaOutOfMemory, fromUtf8(mod)));
        }
        return;
    }
    std::string shown = text;
    if (shown.size() > kShownExceptionBytes) {
        size_t cut = kShownExceptionBytes;
        // Bytes of the form 10xxxxxx continue a UTF-8 character. If a two-byte character takes
        // bytes 89 and 90, the cut moves from 90 to 89 and the whole character goes, so no broken
        // half reaches fromUtf8.
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80)
            --cut;
        shown = shown.substr(0, cut) + "...";
    }
    tellModFault(translated(u"The mod '") + fromUtf8(mod) + translated(u"' failed in ") + fromUtf8(kind + "." + hook) +
                 u": " + fromUtf8(shown) + translated(u". The game goes on without that step; the log has the details."));
}

// ---------------------------------------------------------------------------
// The engine's own calls

CQelString getEngineVersion() { return CQelString(u"QelEngine Build 1066"); }
CQelString getGameVersion() { return CQelString(u"Quorvanta's Orbendal Beta 1.2.5"); }
void printConsole(const CQelString& text) { qelLogLine(text); }

void setModInterface(CModInterface* modInterface)
{
    // The mod is known only while initMods runs its init class; that is what ties an interface to
    // its mod without the mod naming itself.
    CJavaRuntimeMod* mod = CJavaRuntime::getInstance().getInitialisingMod();
    if (!mod) {
        qelLogLine(std::string_view("setModInterface outside a mod's init: ignored"));
        return;
    }
    // The mod takes its reference before javaEngineKeeps below gives up the proxy's, so the count
    // cannot fall to zero in between. Null is accepted and clears the interface set before.
    mod->setInterface(modInterface);
    if (modInterface) {
        // This entry is the root from which noteJavaPart finds the mod of each part the interface
        // makes.
        partMods()[modInterface] = mod;
        // The runtime holds it for the life of the process, whether or not
        // the mod keeps it in a field.
        javaEngineKeeps(CJavaRuntime::getInstance().getEnvironment(), modInterface);
    }
}

// Each loader has a mode of its own; note that the colour mask uses 4 and the plain mask 3, which
// is not the order of the declarations.
CBitmapReference* loadBitmapResource(const CQelString& file) { return loadBitmap(1, file, CQelString()); }
CBitmapReference* loadBitmapResourceRGBA(const CQelString& colourFile, const CQelString& alphaFile)
{
    return loadBitmap(2, colourFile, alphaFile);
}
CBitmapReference* loadBitmapResourceColorMask(const CQelString& file) { return loadBitmap(4, file, CQelString()); }
CBitmapReference* loadBitmapResourceMask(const CQelString& file) { return loadBitmap(3, file, CQelString()); }
CBitmapReference* loadBitmapResourceAlpha(const CQelString& file) { return loadBitmap(5, file, CQelString()); }

// ---------------------------------------------------------------------------
// The runtime

std::string javaClassPathOption(const CQelString& gameFolder, const std::vector<CQelString>& entries)
{
    // Only the game folder has its backslashes turned; the entries are appended as given. The
    // folder "/games/orb/" with the entry "/m/a.jar" gives
    // "-Djava.class.path=/games/orb/java/orbendal.jar:/m/a.jar".
    std::string game = toUtf8(gameFolder);
    for (char& c : game)
        if (c == '\\')
            c = '/';
    std::string option = "-Djava.class.path=" + game + "java/orbendal.jar";
    for (const CQelString& entry : entries)
        option.append(":").append(toUtf8(entry));
    return option;
}

CQelString javaVMLibraryPath()
{
    const char* home = std::getenv("JAVA_HOME");
    // An empty JAVA_HOME counts as unset, and one without the library in it falls through to the
    // default path instead of failing.
    if (home && *home) {
        const CQelString path = fromUtf8(std::string(home) + "/lib/server/libjvm.so");
        if (sysFileExists(path))
            return path;
    }
    return CQelString(u"/usr/lib/jvm/default-java/lib/server/libjvm.so");
}

std::vector<std::string> javaVMOptions(const std::string& classPath, const char* extra)
{
    // The VM shares two cores and the memory with the game: a small heap
    // (mods keep little), one collector thread that runs only when the
    // heap fills, two compiler threads, bounded code and class space, and
    // no performance data file.
    std::vector<std::string> options{classPath,
                                     "-Xrs",
                                     "-Xms8m",
                                     "-Xmx" + std::to_string(kJavaHeapMiB) + "m",
                                     "-XX:+UseSerialGC",
                                     "-XX:CICompilerCount=2",
                                     "-XX:ReservedCodeCacheSize=32m",
                                     "-XX:MaxMetaspaceSize=96m",
                                     "-XX:CompressedClassSpaceSize=64m",
                                     "-XX:-UsePerfData"};
#ifndef NDEBUG
    // Debug builds let the VM check the JNI calls, which slows them but reports a wrong use where
    // it happens.
    options.emplace_back("-Xdebug");
    options.emplace_back("-Xcheck:jni");
#endif
    // The player's own come last: a later option wins over an earlier one.
    for (const char* at = extra ? extra : ""; *at;) {
        // Runs of blanks separate words, so " -Xmx512m  -Xint " yields two options. There is no
        // quoting: an option cannot contain a space.
        while (*at == ' ' || *at == '\t')
            ++at;
        const char* end = at;
        while (*end && *end != ' ' && *end != '\t')
            ++end;
        // Blanks at the end leave an empty word, which is skipped; an empty option would make the
        // VM refuse to start.
        if (end > at)
            options.emplace_back(at, end);
        at = end;
    }
    return options;
}

CJavaRuntime& CJavaRuntime::getInstance()
{
    // Lives until the process ends: the VM cannot be created twice.
    static auto* runtime = new CJavaRuntime();
    return *runtime;
}

void CJavaRuntime::addMod(CJavaRuntimeMod* mod)
{
    // Null is ignored. The list holds a counted reference, and the new mod waits for the next
    // start, when initMods takes up the mods it has not seen.
    if (mod)
        m_mods.emplace_back(mod);
}

// The entries are read when the VM is created; the class path is fixed from then on, so a later
// entry has no effect on a running VM.
void CJavaRuntime::addClassPath(const CQelString& path) { m_entries.push_back(path); }

bool CJavaRuntime::createVM()
{
    const std::string classPath = javaClassPathOption(m_gameFolder, m_entries);
    qelLogLine(classPath);

    const CQelString archive = m_gameFolder + u"java/orbendal.jar";
    // Tested before the VM exists: creating it would succeed without the archive, and the failure
    // would show up later as a missing class.
    if (!sysFileExists(archive)) {
        qelLogLine("Java is off: the game's archive " + toUtf8(archive) + " is missing.");
        return false;
    }
    const CQelString libraryPath = javaVMLibraryPath();
    // The library is opened at run time, so the game also starts on a machine without Java. The
    // handle is not closed, as the VM's code must stay mapped.
    void* library = sysLoadLibrary(libraryPath);
    if (!library) {
        qelLogLine("Java is off: the Java VM library " + toUtf8(libraryPath) +
                   " cannot be loaded (install a JDK or set JAVA_HOME).");
        return false;
    }
    using CreateVM = jint (*)(JavaVM**, void**, void*);
    auto create = reinterpret_cast<CreateVM>(sysGetProcAddress(library, "JNI_CreateJavaVM"));
    if (!create) {
        qelLogLine("Java is off: " + toUtf8(libraryPath) + " has no JNI_CreateJavaVM.");
        return false;
    }

    std::vector<std::string> texts = javaVMOptions(classPath, std::getenv(kJavaOptionsVariable));
    std::string optionLine = "Java VM options:";
    // The first option is the class path, which has its own log line already.
    for (size_t i = 1; i < texts.size(); ++i)
        optionLine.append(" ").append(texts[i]);
    qelLogLine(optionLine);
    std::vector<JavaVMOption> options(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        // The VM's options point into these strings, so texts must stay alive and unchanged until
        // create returns.
        options[i].optionString = texts[i].data();
        options[i].extraInfo = nullptr;
    }
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_6;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    // With JNI_FALSE an option the VM does not know makes the creation fail, so a misspelt word in
    // ORB_JAVA_OPTIONS turns Java off with the log line below.
    args.ignoreUnrecognized = JNI_FALSE;

    const auto started = std::chrono::steady_clock::now();
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    // The calling thread becomes attached to the VM, and the environment it answers is valid on
    // this thread alone. That is why the natives and vmFigures check the thread.
    const jint result = create(&vm, reinterpret_cast<void**>(&env), &args);
    m_createSeconds = secondsSince(started);
    if (result < 0 || !vm || !env) {
        qelLogLine("Java is off: could not launch the Java VM (error " + std::to_string(result) + ").");
        return false;
    }
    // An exception left over from the creation would make the class lookups of registerNatives
    // illegal.
    if (env->ExceptionCheck())
        takeException(env);
#if defined(__SANITIZE_ADDRESS__)
    // The leak check at exit can neither stop the VM's threads reliably nor
    // tell the VM's lifetime blocks (it is never destroyed) from leaks: a
    // process that runs the VM ends with its status before that check.
    on_exit(
        [](int status, void*) {
            // _Exit does not flush the stdio buffers, so the last output would be lost without
            // these two calls.
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(status);
        },
        nullptr);
#endif
    // Both are stored only after success; a failed try leaves them null, and the next start tries
    // again.
    m_vm = vm;
    m_env = env;
    return true;
}

bool CJavaRuntime::registerNatives()
{
    JNIEnv* env = m_env;
    // A missing engine class is described on the error stream but does not stop the registration;
    // only the binding class is required.
    if (jclass engine = env->FindClass(kEngineClass))
        env->DeleteLocalRef(engine);
    else
        takeException(env);
    jclass binding = env->FindClass(kBindingClass);
    if (!binding) {
        takeException(env);
        qelLogLine("Could not register Methods in JVM: " + std::string(kBindingClass) + " is missing.");
        return false;
    }
    int count = 0;
    const JavaNative* natives = javaNatives(count);
    std::vector<JNINativeMethod> table(static_cast<size_t>(count));
    // JNINativeMethod has plain char pointers where the table has constant ones, hence the casts.
    // The function pointers are matched to Java methods by name and signature, so the table must
    // agree with the binding class.
    for (int i = 0; i < count; ++i)
        table[i] = {const_cast<char*>(natives[i].name), const_cast<char*>(natives[i].signature), natives[i].function};
    const auto started = std::chrono::steady_clock::now();
    const jint result = env->RegisterNatives(binding, table.data(), count);
    m_registerSeconds = secondsSince(started);
    // A name or signature the class does not declare as native ends here with a NoSuchMethodError,
    // whose text goes into the log.
    if (result != 0) {
        const std::string text = env->ExceptionCheck() ? takeException(env) : std::string("error");
        env->DeleteLocalRef(binding);
        qelLogLine("Could not register Methods in JVM: " + text);
        return false;
    }
    // Looking the method up initialises the class, which runs it once too.
    jmethodID init = env->GetStaticMethodID(binding, "swig_module_init", "()V");
    if (init && !env->ExceptionCheck())
        env->CallStaticVoidMethod(binding, init);
    env->DeleteLocalRef(binding);
    // One test covers three failures: a class initialiser that threw, a missing method and a throw
    // from the method itself.
    if (env->ExceptionCheck()) {
        qelLogLine("Could not initialise the Java binding: " + takeException(env));
        return false;
    }
    return true;
}

namespace {

// Deletes the local references it is given when it goes.
class CLocalRefs {
public:
    explicit CLocalRefs(JNIEnv* env) : m_env(env) {}
    // References handed to keep live until this scope ends. Code that Java did not call gets no
    // automatic release on return, so without this each mod's start would leave its references
    // behind.
    ~CLocalRefs()
    {
        for (jobject object : m_objects)
            if (object)
                m_env->DeleteLocalRef(object);
    }
    // A copy would delete the same references a second time.
    CLocalRefs(const CLocalRefs&) = delete;
    CLocalRefs& operator=(const CLocalRefs&) = delete;
    template <class T>
    T keep(T object)
    {
        // The argument is stored and handed back, so keep can wrap a JNI call directly. Null is
        // accepted and skipped at the end.
        m_objects.push_back(object);
        return object;
    }

private:
    JNIEnv* m_env;
    std::vector<jobject> m_objects;
};

// A new class loader of the mod's own archives (its archive first, then
// its further archives) over the system loader that holds the game's
// archive, named after the mod; null with the exception's text in fault.
jobject newModLoader(JNIEnv* env, const CJavaRuntimeMod& mod, std::string& fault)
{
    CLocalRefs refs(env);
    // URLClassLoader searches its URLs in order, so a class in the mod's own archive wins over one
    // of the same name in a further archive. Its parent is asked before either, so the game's
    // classes cannot be replaced by a mod's copy.
    std::vector<CQelString> paths{mod.getJarPath()};
    paths.insert(paths.end(), mod.getLibraries().begin(), mod.getLibraries().end());
    jclass file = refs.keep(env->FindClass("java/io/File"));
    jclass uri = refs.keep(env->FindClass("java/net/URI"));
    jclass url = refs.keep(env->FindClass("java/net/URL"));
    jclass loaders = refs.keep(env->FindClass("java/lang/ClassLoader"));
    jclass urlLoader = refs.keep(env->FindClass("java/net/URLClassLoader"));
    jmethodID newFile = file ? env->GetMethodID(file, "<init>", "(Ljava/lang/String;)V") : nullptr;
    jmethodID toUri = file ? env->GetMethodID(file, "toURI", "()Ljava/net/URI;") : nullptr;
    jmethodID toUrl = uri ? env->GetMethodID(uri, "toURL", "()Ljava/net/URL;") : nullptr;
    jmethodID system =
        loaders ? env->GetStaticMethodID(loaders, "getSystemClassLoader", "()Ljava/lang/ClassLoader;") : nullptr;
    // The constructor that takes a name exists since Java 9. An older VM does not find it, and the
    // mod is refused with that error as its fault.
    jmethodID newLoader =
        urlLoader ? env->GetMethodID(urlLoader, "<init>", "(Ljava/lang/String;[Ljava/net/URL;Ljava/lang/ClassLoader;)V")
                  : nullptr;
    if (!newFile || !toUri || !toUrl || !system || !newLoader || env->ExceptionCheck()) {
        fault = env->ExceptionCheck() ? takeException(env) : std::string("no class loader");
        return nullptr;
    }
    jobjectArray urls = refs.keep(env->NewObjectArray(static_cast<jsize>(paths.size()), url, nullptr));
    // An exception in one round ends the loop, as no further JNI call may be made with it pending.
    // The steps after the loop test for it before they go on.
    for (size_t i = 0; urls && i < paths.size() && !env->ExceptionCheck(); ++i) {
        jstring path = refs.keep(toJavaString(env, paths[i]));
        jobject made = refs.keep(env->NewObject(file, newFile, path));
        // Going through File and URI makes the path absolute and escapes it: a blank in "my
        // mod.jar" becomes "%20", which the URL needs.
        jobject asUri = made ? refs.keep(env->CallObjectMethod(made, toUri)) : nullptr;
        jobject asUrl = asUri ? refs.keep(env->CallObjectMethod(asUri, toUrl)) : nullptr;
        if (asUrl)
            env->SetObjectArrayElement(urls, static_cast<jsize>(i), asUrl);
    }
    jobject parent = env->ExceptionCheck() ? nullptr : refs.keep(env->CallStaticObjectMethod(loaders, system));
    jobject loader = nullptr;
    if (urls && parent && !env->ExceptionCheck())
        loader = refs.keep(env->NewObject(urlLoader, newLoader, refs.keep(toJavaString(env, mod.getName())), urls,
                                          parent));
    if (!loader || env->ExceptionCheck()) {
        fault = env->ExceptionCheck() ? takeException(env) : std::string("no class loader");
        return nullptr;
    }
    // The global reference is made before refs deletes the local one, so the loader is held
    // throughout. The caller owns it.
    return env->NewGlobalRef(loader);
}

// The class of that name (with dots) from the loader, initialised; null
// with an exception pending when it is not there or its initialiser threw.
jclass loadModClass(JNIEnv* env, jobject loader, const std::string& dotted)
{
    // FindClass would search the system loader when called from here, where the mod's archive is
    // not listed; Class.forName takes the loader as an argument.
    jclass classes = env->FindClass("java/lang/Class");
    jmethodID forName = classes ? env->GetStaticMethodID(classes, "forName",
                                                         "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;")
                                : nullptr;
    jclass found = nullptr;
    if (forName) {
        jstring name = toJavaString(env, fromUtf8(dotted));
        // JNI_TRUE asks for initialisation, so the static code of the mod's class runs during this
        // call and not at the first use of its init.
        found = static_cast<jclass>(env->CallStaticObjectMethod(classes, forName, name, JNI_TRUE, loader));
        env->DeleteLocalRef(name);
    }
    if (classes)
        env->DeleteLocalRef(classes);
    // A pending exception is left for initMods, which takes its text for the player.
    return env->ExceptionCheck() ? nullptr : found;
}

bool isRegularFile(const CQelString& path)
{
    std::error_code error;
    // The overload with an error code answers false instead of throwing when the path cannot be
    // read. A folder is no regular file and is refused as well.
    return std::filesystem::is_regular_file(toUtf8(path), error);
}

} // namespace

void CJavaRuntime::initMods()
{
    JNIEnv* env = m_env;
    // m_firstNew outlasts the call and moves on for skipped mods too, so a later start does not
    // repeat an init, failed or not. A mod added while the loop runs is still reached, as the size
    // is read each round.
    for (; m_firstNew < m_mods.size(); ++m_firstNew) {
        CJavaRuntimeMod* mod = m_mods[m_firstNew].get();
        const std::string dotted = toUtf8(mod->getInitClass());
        const std::string name = toUtf8(mod->getName());
        const CQelString shownName = mod->getName();
        mod->setInterface(nullptr);
        mod->setFault(CQelString());
        // A mod's classes come from its own archive only: without it the
        // mod is refused, whatever another mod's archive holds.
        if (!isRegularFile(mod->getJarPath())) {
            mod->setFault(translated(u"The mod '") + shownName + translated(u"' is not loaded: its archive '") +
                          mod->getJarPath() + translated(u"' is missing."));
            qelLogLine("Could not init the mod: " + name + " (its archive " + toUtf8(mod->getJarPath()) +
                       " is missing)");
            continue;
        }
        // A missing further archive is logged but does not refuse the mod; a class that needs it
        // fails when it is loaded.
        for (const CQelString& library : mod->getLibraries())
            if (!isRegularFile(library))
                qelLogLine("Mod '" + name + "': its further archive " + toUtf8(library) + " is missing.");
        std::string why;
        jobject loader = newModLoader(env, *mod, why);
        if (!loader) {
            mod->setFault(translated(u"The mod '") + shownName + translated(u"' did not start: ") + fromUtf8(why));
            qelLogLine("Could not init the mod: " + name + " (" + why + ")");
            continue;
        }
        // The list keeps the global reference with the runtime, also for a mod whose init fails
        // after this point.
        m_loaders.push_back(loader);
        qelLogLine("Mod '" + name + "' loads from " + toUtf8(mod->getJarPath()));
        // setModInterface reads this. It is set before the class is loaded, so an interface
        // registered from a static initialiser reaches the right mod as well.
        m_initialising = mod;
        jclass initClass = nullptr;
        jmethodID init = nullptr;
        {
            // Its static initialiser runs as the mod, as its init does.
            CJavaCallingMod calling(mod);
            initClass = dotted.empty() ? nullptr : loadModClass(env, loader, dotted);
            init = initClass ? env->GetStaticMethodID(initClass, "init", "(I)V") : nullptr;
            // GetStaticMethodID answers null with an error pending when the class has no static
            // init(int), and calling through null would crash. A throw from the init stays pending
            // until the test below.
            if (init && !env->ExceptionCheck())
                env->CallStaticVoidMethod(initClass, init, static_cast<jint>(100));
        }
        // A Java exception does not unwind C++, so this line is reached after a failed init too
        // and the next mod starts with a clean state.
        m_initialising = nullptr;
        if (initClass)
            env->DeleteLocalRef(initClass);
        if (!init || env->ExceptionCheck()) {
            // Taking the exception also clears it, so the loader of the next mod can be built.
            const std::string thrown = env->ExceptionCheck() ? takeException(env) : std::string();
            // An init may register its interface and throw afterwards; the interface is dropped
            // again so that a mod with a fault has none.
            mod->setInterface(nullptr);
            CQelString reason;
            if (!initClass)
                reason = translated(u"its init class '") + mod->getInitClass() +
                         translated(u"' is not in its archive or could not be loaded");
            else if (!init)
                reason = translated(u"its init class '") + mod->getInitClass() +
                         translated(u"' has no static init(int)");
            else
                reason = translated(u"its init threw ") + fromUtf8(thrown);
            // A ClassNotFoundException means the class is absent and keeps the first reason.
            // Anything else, such as an ExceptionInInitializerError, means that it was found but
            // failed, so the player sees what it threw.
            if (!initClass && !thrown.empty() && thrown.find("ClassNotFoundException") == std::string::npos)
                reason = translated(u"its init class threw ") + fromUtf8(thrown);
            mod->setFault(translated(u"The mod '") + shownName + translated(u"' did not start: ") + reason +
                          u".");
            qelLogLine("Could not init the mod: " + name);
            continue;
        }
        // The init returned normally but setModInterface was not called, or was called with null
        // last.
        if (!mod->getInterface()) {
            mod->setFault(translated(u"The mod '") + shownName +
                          translated(u"' did not start: its init registered no mod interface."));
            qelLogLine("No ModInterface: " + name);
        }
    }
}

bool CJavaRuntime::start()
{
    // The natives check that they run on this thread.
    rememberMainThread();
    // Creation and registration are remembered separately: if registration fails, the next start
    // keeps the VM and tries the registration again.
    if (!m_vm) {
        if (!createVM())
            return false;
    }
    if (!m_registered) {
        if (!registerNatives())
            return false;
        m_registered = true;
    }
    // Faults of single mods do not change the result; they stay with each mod, and true means that
    // the VM and the natives are ready.
    initMods();
    return true;
}

void CJavaRuntime::clearVM()
{
    // This drops the pointer and does not shut the VM down. vmFigures needs both pointers, so it
    // answers -1 from here on.
    if (m_env && m_vm)
        m_vm = nullptr;
}

namespace {

// A long answered by a method of no arguments; -1 when the call threw.
int64_t callLong(JNIEnv* env, jobject target, jmethodID method)
{
    // On a throw the value is undefined, so it is used only after the test. The exception is
    // cleared to let the next figure be read.
    const jlong value = env->CallLongMethod(target, method);
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return -1;
    }
    return static_cast<int64_t>(value);
}

// The committed bytes of a MemoryUsage the bean's getter answers.
int64_t committedOf(JNIEnv* env, jobject bean, jmethodID getter, jmethodID committed)
{
    jobject usage = env->CallObjectMethod(bean, getter);
    // The clear is harmless when the getter answered null without throwing.
    if (env->ExceptionCheck() || !usage) {
        env->ExceptionClear();
        return -1;
    }
    const int64_t bytes = callLong(env, usage, committed);
    env->DeleteLocalRef(usage);
    return bytes;
}

} // namespace

SJavaVMFigures CJavaRuntime::vmFigures()
{
    SJavaVMFigures figures;
    // The environment belongs to the thread that started the VM, so a call from elsewhere gets the
    // -1 figures instead of using it. The name passed has no "delete_" prefix, which leaves the
    // plain thread test.
    if (!m_env || !m_vm || !javaCallAllowedHere("vmFigures"))
        return figures;
    JNIEnv* env = m_env;
    if (!m_memoryBean) {
        // Looked up once: the bean lives as long as the VM.
        jclass factory = env->FindClass("java/lang/management/ManagementFactory");
        jmethodID get = factory ? env->GetStaticMethodID(factory, "getMemoryMXBean",
                                                         "()Ljava/lang/management/MemoryMXBean;")
                                : nullptr;
        jobject bean = get ? env->CallStaticObjectMethod(factory, get) : nullptr;
        jclass beanClass = env->FindClass("java/lang/management/MemoryMXBean");
        jclass usageClass = env->FindClass("java/lang/management/MemoryUsage");
        if (!env->ExceptionCheck() && bean && beanClass && usageClass) {
            m_heapUsage = env->GetMethodID(beanClass, "getHeapMemoryUsage", "()Ljava/lang/management/MemoryUsage;");
            m_nonHeapUsage =
                env->GetMethodID(beanClass, "getNonHeapMemoryUsage", "()Ljava/lang/management/MemoryUsage;");
            m_usageCommitted = env->GetMethodID(usageClass, "getCommitted", "()J");
            m_usageMax = env->GetMethodID(usageClass, "getMax", "()J");
            // The bean is stored last, once all four method IDs are found, so a bean that is not
            // null vouches for the IDs. After a failure it stays null and the next call looks
            // again.
            if (!env->ExceptionCheck() && m_heapUsage && m_nonHeapUsage && m_usageCommitted && m_usageMax)
                m_memoryBean = env->NewGlobalRef(bean);
        }
        if (env->ExceptionCheck())
            env->ExceptionClear();
        for (jobject local : {static_cast<jobject>(factory), bean, static_cast<jobject>(beanClass),
                              static_cast<jobject>(usageClass)})
            if (local)
                env->DeleteLocalRef(local);
        if (!m_memoryBean)
            return figures;
    }
    auto* bean = static_cast<jobject>(m_memoryBean);
    figures.heapCommitted = committedOf(env, bean, m_heapUsage, m_usageCommitted);
    figures.nonHeapCommitted = committedOf(env, bean, m_nonHeapUsage, m_usageCommitted);
    // The usage is asked for anew because committedOf has released its own. getMax itself answers
    // -1 when no limit is defined, which agrees with the figure's meaning.
    if (jobject usage = env->CallObjectMethod(bean, m_heapUsage); usage && !env->ExceptionCheck()) {
        figures.heapMax = callLong(env, usage, m_usageMax);
        env->DeleteLocalRef(usage);
    }
    if (env->ExceptionCheck())
        env->ExceptionClear();
    return figures;
}

int64_t CJavaRuntime::heldBytes()
{
    const SJavaVMFigures figures = vmFigures();
    // The heap figure is the one required. If just the non-heap figure is unknown, it counts as 0:
    // 8 MiB of heap with -1 gives 8 MiB, not one byte less.
    if (figures.heapCommitted < 0)
        return -1;
    return figures.heapCommitted + std::max<int64_t>(figures.nonHeapCommitted, 0);
}

// The start-up gets the address of the single instance, which is not deleted, so the pointer stays
// valid until the process ends.
void installJavaRuntime() { installModRuntime(&CJavaRuntime::getInstance()); }

} // namespace Orbendal
