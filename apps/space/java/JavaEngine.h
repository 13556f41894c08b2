// The engine's own calls for Java mods (the versions, the console, the
// interface a mod registers, bitmaps) and the Java runtime that hosts the
// mods. No JNI type appears here: the program and the start-up include it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ModRuntime.h"
#include "core/RefPtr.h"
#include "text/QelString.h"

class CBitmapReference;
struct JavaVM_;
struct JNIEnv_;

namespace Orbendal {

class CModInterface;
class CJavaRuntimeMod;

CQelString getEngineVersion();
CQelString getGameVersion();
// Writes the text as one line to the log.
void printConsole(const CQelString& text);
// Hands the interface to the mod whose init is running; the mod keeps a
// counted reference at once. Outside an init the call is logged and ignored.
void setModInterface(CModInterface* modInterface);
// The bitmap of the OpenGL resource controller's cache of each load mode
// (plain, colour plus alpha file, colour mask, mask, alpha).
CBitmapReference* loadBitmapResource(const CQelString& file);
CBitmapReference* loadBitmapResourceRGBA(const CQelString& colourFile, const CQelString& alphaFile);
CBitmapReference* loadBitmapResourceColorMask(const CQelString& file);
CBitmapReference* loadBitmapResourceMask(const CQelString& file);
CBitmapReference* loadBitmapResourceAlpha(const CQelString& file);

// The "-Djava.class.path=" option: the game archive, then the entries,
// joined by ":" (UTF-8). gameFolder ends with a separator. The mods'
// archives are not on it: each mod loads from a class loader of its own.
std::string javaClassPathOption(const CQelString& gameFolder, const std::vector<CQelString>& entries);
// The JVM library to open: $JAVA_HOME/lib/server/libjvm.so when JAVA_HOME is
// set, else Debian's default JDK.
CQelString javaVMLibraryPath();

// The largest heap of the Java VM, in MiB: the mods' objects and the
// binding's proxies, with room to spare.
constexpr int kJavaHeapMiB = 128;
// The environment variable whose words (VM options, separated by spaces)
// follow the game's own, so that they win: "-Xmx512m" raises the heap.
constexpr const char* kJavaOptionsVariable = "ORB_JAVA_OPTIONS";
// The options the VM starts with: the class path, the game's bounds of what
// the VM takes from the machine (heap, collector, compiler threads, code
// and class space), then the words of extra (may be null).
std::vector<std::string> javaVMOptions(const std::string& classPath, const char* extra);

// What the player is told when a mod's code ran out of the VM's heap (%s:
// the mod).
constexpr const char16_t* kJavaOutOfMemory =
    u"The mod %s ran out of Java memory and its last step was not done; the game goes on. To give mods more "
    u"memory, start the game with ORB_JAVA_OPTIONS=-Xmx512m (see the modder's guide).";

// What the running VM says it holds, in bytes (-1 where it cannot tell).
struct SJavaVMFigures {
    int64_t heapCommitted = -1;     // the heap taken from the system
    int64_t nonHeapCommitted = -1;  // class metadata, compiled code and the other non-heap pools
    int64_t heapMax = -1;           // the largest the heap may grow to
};

// The one Java VM of the process with the mods it runs. Installed as the
// mod runtime of the start-up by installJavaRuntime.
class CJavaRuntime : public CModRuntime {
public:
    static CJavaRuntime& getInstance();

    void setGameFolder(const CQelString& folder) override { m_gameFolder = folder; }
    void addMod(CJavaRuntimeMod* mod) override;
    void addClassPath(const CQelString& path) override;
    // Creates the VM (once per process), registers the natives and runs the
    // init of every mod added since the last start, each from a class
    // loader of its own archives (over the game's archive). False, with a
    // log line, when Java cannot run (no JVM library, no game archive, no
    // VM, natives not registered): the game goes on without mods. A mod
    // whose archive is missing, or that fails its init, is logged, keeps
    // the reason for the player (CJavaRuntimeMod::getFault) and is skipped;
    // the others go on.
    bool start() override;
    void clearVM() override;
    // The VM's own figures of its memory (main thread; all -1 while it does
    // not run).
    SJavaVMFigures vmFigures();
    // Its heap and non-heap pools as committed, on the thread it started on.
    int64_t heldBytes() override;

    bool isStarted() const { return m_env != nullptr; }
    JavaVM_* getVM() const { return m_vm; }
    JNIEnv_* getEnvironment() const { return m_env; }
    // The mod whose init is running (none outside an init).
    CJavaRuntimeMod* getInitialisingMod() const { return m_initialising; }
    const std::vector<qel_refptr<CJavaRuntimeMod>>& getMods() const { return m_mods; }
    // Start-up timings of the last start, in seconds (for the benchmarks).
    double lastCreateSeconds() const { return m_createSeconds; }
    double lastRegisterSeconds() const { return m_registerSeconds; }

private:
    bool createVM();
    bool registerNatives();
    void initMods();

    CQelString m_gameFolder;
    std::vector<CQelString> m_entries;
    std::vector<qel_refptr<CJavaRuntimeMod>> m_mods;
    // The mods' class loaders (global references, kept with the VM).
    std::vector<void*> m_loaders;
    size_t m_firstNew = 0;
    JavaVM_* m_vm = nullptr;
    JNIEnv_* m_env = nullptr;
    bool m_registered = false;
    CJavaRuntimeMod* m_initialising = nullptr;
    double m_createSeconds = 0;
    double m_registerSeconds = 0;
    // The platform's memory bean (a global reference) and the methods read.
    void* m_memoryBean = nullptr;
    struct _jmethodID* m_heapUsage = nullptr;
    struct _jmethodID* m_nonHeapUsage = nullptr;
    struct _jmethodID* m_usageCommitted = nullptr;
    struct _jmethodID* m_usageMax = nullptr;
};

// Installs CJavaRuntime::getInstance() as the start-up's mod runtime.
void installJavaRuntime();

} // namespace Orbendal
