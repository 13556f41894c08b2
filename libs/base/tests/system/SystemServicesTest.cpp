/*
 * Checks the system layer against the real Linux machine: clock, memory figures, files, user
 * folders, shared libraries, program launch, text conversion and processor count. Expected values
 * mostly come from a second source, such as std::filesystem, zlib or the scheduler's own calls.
 * Tests that need files or changed variables use a fixture with a temporary folder. Environment,
 * working folder and processor affinity belong to the running process, so they are put back after
 * a change; otherwise later tests would see them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sched.h>
#include <set>
#include <sys/mman.h>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "core/LogCapture.h"
#include "system/SystemServices.h"
#include "system/TempFolderTest.h"
#include "system/TestProcesses.h"
#include "system/Thread.h"
#include "text/TextConvert.h"

namespace fs = std::filesystem;

namespace {

// A temporary folder; HOME and the XDG variables point into it while a test
// runs, and are restored afterwards.
class SystemServices : public testsupport::TempFolderTest {
protected:
    void SetUp() override
    {
        // The base class goes first because dir is used below to build the new HOME.
        TempFolderTest::SetUp();
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "PATH"}) {
            const char* v = std::getenv(name);
            // The value is copied, since a later setenv may invalidate the pointer from getenv. An
            // empty optional means the variable was not set, which differs from being set to an
            // empty text.
            saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        setenv("HOME", (dir / "home").c_str(), 1);
        // With both variables unset, the defaults below HOME apply until a test sets its own
        // values.
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
    }
    void TearDown() override
    {
        for (auto& [name, value] : saved) {
            // A variable that was absent before has to be removed again; setting it to an empty
            // text would not restore the old state.
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

} // namespace

TEST(SystemClock, TimeIsMonotonicAndSleepWaitsAtLeastItsTime)
{
    double a = sysGetTime();
    sysSleep(5);
    double b = sysGetTime();
    // The limit is 4 ms for a 5 ms sleep, which leaves room for rounding between the sleep and the
    // clock.
    EXPECT_GE(b - a, 0.004);
    sysSleep(0);
    // Zero and negative times must return too; a negative value turned into an unsigned one would
    // wait for a very long time.
    sysSleep(-3);
    EXPECT_GE(sysGetTime(), b);
}

TEST(SystemMemory, FiguresComeFromProcfsAndTheBudgetIsClamped)
{
    SysMemoryStatus m;
    sysGetMemoryStatus(m);
    EXPECT_GT(m.physicalTotal, 0u);
    EXPECT_LE(m.physicalUsed, m.physicalTotal);
    EXPECT_GE(m.commitTotal, m.physicalTotal);
    EXPECT_EQ(m.commitUsedAgain, m.commitUsed);
    EXPECT_GT(m.processWorkingSet, 0u);
    EXPECT_EQ(m.processResident, m.processWorkingSet);
    EXPECT_EQ(m.memoryBudget, sysMemoryBudget(m.physicalTotal));

    // The budget stays between 1200 MiB and 1300 MiB. The middle row equals the total minus 700
    // MiB: 2040109466 - 734003200 = 1306106266. By the same sum, 1 GiB would give 324 MiB and is
    // raised to the floor, and 2 GiB would give 1348 MiB and is cut to the ceiling. A total of 0
    // must reach the floor, so the subtraction may not wrap around.
    const std::pair<uint64_t, uint64_t> budgets[] = {
        {1ull << 30, 1258291200},       // 1 GiB: the floor
        {2ull << 30, 1363148800},       // 2 GiB: the ceiling
        {2040109466, 1306106266},       // 1.9 GiB: in between
        {0, 1258291200},
        {~0ull, 1363148800},
    };
    for (auto [total, budget] : budgets)
        EXPECT_EQ(sysMemoryBudget(total), budget) << total;
}

// The quick read of the resident set agrees with the status file's and
// follows pages as they are written and handed back.
TEST(SystemMemory, TheQuickResidentReadFollowsPagesWrittenAndReleased)
{
    SysMemoryStatus m;
    sysGetMemoryStatus(m);
    const uint64_t quick = sysProcessResidentBytes();
    ASSERT_GT(quick, 0u);
    // The two figures are read at different moments and may differ a little, hence the 8 MiB of
    // slack.
    EXPECT_NEAR(double(quick), double(m.processResident), double(8 << 20));
    constexpr size_t kBytes = size_t(48) << 20;
    // An anonymous mapping is used instead of the heap because munmap hands its pages back at
    // once, whereas an allocator might keep them.
    void* pages = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    const uint64_t before = sysProcessResidentBytes();
    // Mapped pages become resident when they are first touched, so the growth shows up after this
    // write and not after the mmap call.
    std::memset(pages, 1, kBytes);
    const uint64_t written = sysProcessResidentBytes();
    // The 4 MiB of slack, here and below, allows for other pages of the process coming or going
    // between the reads.
    EXPECT_GE(written, before + kBytes - (4 << 20));
    munmap(pages, kBytes);
    EXPECT_LE(sysProcessResidentBytes(), written - kBytes + (4 << 20));
}

TEST_F(SystemServices, FileSizesAre64Bit)
{
    EXPECT_EQ(sysGetFileSize(path("missing")), -1);
    putFile("seven.bin", "1234567");
    EXPECT_EQ(sysGetFileSize(path("seven.bin")), 7);
    EXPECT_TRUE(sysFileExists(path("seven.bin")));
    EXPECT_FALSE(sysFileExists(path("missing")));
    // A folder exists, so it reports 0 and not the -1 that stands for a missing file.
    EXPECT_EQ(sysGetFileSize(fromUtf8(dir.string())), 0); // a folder
    EXPECT_EQ(sysGetFileSize(CQelString()), -1);

    std::string big = (dir / "big.bin").string();
    { std::ofstream(big, std::ios::binary); }
    // Extending an empty file this way takes almost no disk space. The size needs more than 32
    // bits: cut down to 32, 5 GiB would read as 1 GiB.
    if (::truncate(big.c_str(), 5LL << 30) != 0)
        GTEST_SKIP() << "the temporary folder cannot hold a sparse 5 GiB file";
    EXPECT_EQ(sysGetFileSize(fromUtf8(big)), 5LL << 30);
    EXPECT_EQ(sysGetFileSize64(fromUtf8(big)), 5LL << 30);
    // 4 GiB - 1 must not read as -1 ("missing").
    ASSERT_EQ(::truncate(big.c_str(), (4LL << 30) - 1), 0);
    EXPECT_EQ(sysGetFileSize(fromUtf8(big)), (4LL << 30) - 1);
}

TEST_F(SystemServices, ListingAFolderIncludingABadlyEncodedName)
{
    fs::create_directory(dir / "list");
    std::ofstream(dir / "list" / "a.txt") << "abc";
    fs::create_directory(dir / "list" / "sub");
    std::ofstream(dir / "list" / "bad\xff\xfe.bin") << "x"; // not UTF-8

    CQelString folder = path("list");
    CQelString before = folder;
    SysFindData data;
    // The first call already delivers an entry, so the loop handles data before it asks for the
    // next one.
    ASSERT_TRUE(sysFindFirst(folder, data));
    std::set<std::string> names;
    std::map<std::string, std::pair<uint64_t, bool>> entries;
    do {
        std::string name = toUtf8(data.name);
        names.insert(name);
        entries[name] = {data.size, data.isFolder};
    } while (sysFindNext(data));
    sysFindClose(data);
    EXPECT_EQ(data.handle, nullptr);
    // The search must leave the caller's folder text as it was.
    EXPECT_EQ(folder, before);

    // Each of the two invalid bytes turns into one replacement character U+FFFD, which is EF BF BD
    // in UTF-8, so the entry is listed and not dropped.
    EXPECT_EQ(names, (std::set<std::string>{".", "..", "a.txt", "sub", "bad\xEF\xBF\xBD\xEF\xBF\xBD.bin"}));
    EXPECT_EQ(entries["a.txt"], std::make_pair(uint64_t{3}, false));
    EXPECT_TRUE(entries["sub"].second);
    EXPECT_TRUE(entries["."].second);

    fs::create_directory(dir / "empty");
    ASSERT_TRUE(sysFindFirst(path("empty"), data));
    // Counting starts at one because the successful first call has already returned an entry.
    int count = 1;
    while (sysFindNext(data))
        ++count;
    // This overload takes the address of the handle instead of the whole record.
    sysFindClose(&data.handle);
    EXPECT_EQ(count, 2); // only "." and ".."

    SysFindData none;
    // A nonzero value planted here shows that the record is reset even when the search fails.
    none.reserved = 5;
    EXPECT_FALSE(sysFindFirst(path("nothing"), none));
    EXPECT_EQ(none.handle, nullptr);
    EXPECT_EQ(none.reserved, 0);
    EXPECT_FALSE(sysFindNext(none));
}

TEST_F(SystemServices, DeleteRenameAndWorkingFolder)
{
    putFile("one.txt", "1");
    EXPECT_TRUE(sysRenameFile(path("one.txt"), path("two.txt")));
    EXPECT_FALSE(fs::exists(dir / "one.txt"));
    // The source has already been renamed, so a second rename finds nothing to move.
    EXPECT_FALSE(sysRenameFile(path("one.txt"), path("three.txt")));
    EXPECT_TRUE(sysDeleteFile(path("two.txt")));
    EXPECT_FALSE(sysDeleteFile(path("two.txt")));

    CQelString old = sysGetCurrentDirectory();
    ASSERT_FALSE(old.isEmpty());
    // The name holds an o with umlaut in UTF-8, so the path must survive conversion in both
    // directions.
    fs::create_directory(dir / "w\xC3\xB6rk");
    EXPECT_TRUE(sysSetCurrentDirectory(path("w\xC3\xB6rk")));
    // The system reports the working folder with symbolic links resolved; canonical does the same
    // for the expected path, in case the temporary folder lies behind a link.
    EXPECT_EQ(toUtf8(sysGetCurrentDirectory()), fs::canonical(dir / "w\xC3\xB6rk").string());
    EXPECT_FALSE(sysSetCurrentDirectory(path("missing")));
    // The working folder applies to the whole process, so it is set back before the temporary
    // folder is left behind.
    EXPECT_TRUE(sysSetCurrentDirectory(old));
}

TEST_F(SystemServices, OnlyAFolderThatMayBeWrittenIsWritable)
{
    putFile("file", "1");
    fs::create_directory(dir / "open");
    EXPECT_TRUE(sysCanWriteFolder(path("open")));
    EXPECT_TRUE(sysCanWriteFolder(path("open/")));
    // The file itself can be written, yet it is no folder, so the answer is no.
    EXPECT_FALSE(sysCanWriteFolder(path("file")));
    EXPECT_FALSE(sysCanWriteFolder(path("missing")));
    EXPECT_FALSE(sysCanWriteFolder(path("file/below")));
    // Permissions do not stop the superuser.
    if (geteuid() != 0) {
        fs::create_directory(dir / "closed");
        // Read and execute without write lets the owner list and enter the folder but not create
        // anything in it.
        fs::permissions(dir / "closed", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(sysCanWriteFolder(path("closed")));
        fs::permissions(dir / "closed", fs::perms::owner_all);
    }
}

TEST_F(SystemServices, UserFoldersFollowXdg)
{
    std::string home = (dir / "home").string();
    EXPECT_EQ(toUtf8(sysGetAppDataFolder()), home + "/.config");
    // Documents and local application data both resolve to the XDG data folder, as the next check
    // shows.
    EXPECT_EQ(toUtf8(sysGetDocumentsFolder()), home + "/.local/share");
    EXPECT_EQ(toUtf8(sysGetSpecialFolder(CSIDL_LOCAL_APPDATA)), home + "/.local/share");
    // An unknown folder number gives an empty text.
    EXPECT_TRUE(sysGetSpecialFolder(12345).isEmpty());

    // The slash at the end is deliberate: the result below must come back without it.
    setenv("XDG_CONFIG_HOME", (dir / "cfg/").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    EXPECT_EQ(toUtf8(sysGetConfigHome()), (dir / "cfg").string());
    EXPECT_EQ(toUtf8(sysGetDataHome()), (dir / "data").string());

    // A relative value is not a base folder: the default applies.
    setenv("XDG_CONFIG_HOME", "relative/cfg", 1);
    EXPECT_EQ(toUtf8(sysGetAppDataFolder()), home + "/.config");
}

// Each game folder is its XDG base plus "orbendal", and the bases are returned beside them. The
// variables are read again on each call, so changes made between two calls take effect.
TEST_F(SystemServices, GameFoldersLieInTheXdgBases)
{
    std::string home = (dir / "home").string();
    SysGameFolders folders = sysGetGameFolders();
    EXPECT_EQ(toUtf8(folders.config), home + "/.config/orbendal");
    EXPECT_EQ(toUtf8(folders.data), home + "/.local/share/orbendal");
    EXPECT_EQ(toUtf8(folders.configBase), home + "/.config");
    EXPECT_EQ(toUtf8(folders.dataBase), home + "/.local/share");

    setenv("XDG_CONFIG_HOME", (dir / "cfg/").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    folders = sysGetGameFolders();
    EXPECT_EQ(toUtf8(folders.config), (dir / "cfg/orbendal").string());
    EXPECT_EQ(toUtf8(folders.data), (dir / "data/orbendal").string());

    // The root as a base gives "/orbendal", not "//orbendal" (the
    // uninstaller refuses that base).
    setenv("XDG_DATA_HOME", "/", 1);
    EXPECT_EQ(toUtf8(sysGetGameFolders().data), "/orbendal");
}

TEST(SystemFolders, ProgramFolderHoldsTheRunningExecutable)
{
    std::string folder = toUtf8(sysGetProgramFolder());
    ASSERT_FALSE(folder.empty());
    // The folder comes without a trailing slash, so callers have to add one before a file name.
    EXPECT_NE(folder.back(), '/');
    EXPECT_EQ(fs::path(folder), fs::read_symlink("/proc/self/exe").parent_path());
    CQelString other;
    sysGetProgramFolder(other);
    EXPECT_EQ(toUtf8(other), folder);
}

TEST(SystemLibraries, LoadsByPlainNameOrAbsolutePathOnly)
{
    // A plain name without a slash is left to the dynamic loader's usual search.
    void* z = sysLoadLibrary(CQelString(u"libz.so.1"));
    ASSERT_NE(z, nullptr);
    using VersionFn = const char* (*)();
    auto version = reinterpret_cast<VersionFn>(sysGetProcAddress(z, "zlibVersion"));
    ASSERT_NE(version, nullptr);
    // The test program links zlib itself, so the looked-up function and the direct call should
    // report the same version.
    EXPECT_STREQ(version(), zlibVersion());
    EXPECT_EQ(sysGetProcAddress(z, "no_such_symbol_here"), nullptr);
    EXPECT_TRUE(sysFreeLibrary(z));

    Dl_info info{};
    // dladdr tells which file the linked zlib was loaded from. This yields a real absolute path
    // without assuming where a distribution keeps its libraries.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&zlibVersion), &info), 0);
    std::string absolute = fs::canonical(info.dli_fname).string();
    void* again = sysLoadLibrary(fromUtf8(absolute));
    EXPECT_NE(again, nullptr);
    EXPECT_TRUE(sysFreeLibrary(again));

    // The list covers relative paths, an absolute path that contains "..", an empty name and a
    // bare "..". The fourth one shows that a leading slash alone is not enough.
    for (const char* refused : {"./libz.so.1", "lib/libz.so.1", "../libz.so.1", "/usr/lib/../lib/libz.so.1", "", ".."})
        EXPECT_EQ(sysLoadLibrary(fromUtf8(refused)), nullptr) << refused;
    EXPECT_EQ(sysLoadLibrary(CQelString(u"libdoesnotexist_orb.so")), nullptr);
    // Null is accepted by both calls and reported as failure, so the result of a failed load can
    // be passed on.
    EXPECT_FALSE(sysFreeLibrary(nullptr));
    EXPECT_EQ(sysGetProcAddress(nullptr, "x"), nullptr);
}

TEST_F(SystemServices, ShellOpenStartsXdgOpenWithoutAShell)
{
    // A stand-in xdg-open that records its arguments, one per line.
    fs::create_directory(dir / "bin");
    std::string record = (dir / "args.txt").string();
    {
        std::ofstream script(dir / "bin" / "xdg-open");
        // The script writes to a ".part" file and then renames it. The wait below can therefore
        // take the record's existence as proof that it is complete.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record << ".part'\nmv '"
               << record << ".part' '" << record << "'\n";
    }
    fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
    setenv("PATH", ((dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);

    testsupport::LogCapture log;
    // If a shell interpreted this text, it would split it at the semicolon, create the file
    // "pwned" and replace $(id). Passed as a plain argument, it arrives unchanged as a single
    // line.
    std::string document = "a b; touch '" + (dir / "pwned").string() + "' $(id)";
    EXPECT_TRUE(sysShellOpen(fromUtf8(document)));

    // Refused: option-like texts, executable files, empty text.
    putFile("tool.sh", "#!/bin/sh\n");
    fs::permissions(dir / "tool.sh", fs::perms::owner_all);
    EXPECT_FALSE(sysShellOpen(CQelString(u"--help")));
    EXPECT_FALSE(sysShellOpen(path("tool.sh")));
    EXPECT_FALSE(sysShellOpen(CQelString()));
    // One message for each of the three refusals; the accepted call above must not have logged
    // anything.
    ASSERT_EQ(log.lines.size(), 3u);
    for (const std::string& line : log.lines)
        EXPECT_EQ(line.rfind("Loading Error: ", 0), 0u) << line;

    // The stand-in renames its record into place when done.
    for (int i = 0; i < 2000 && !fs::exists(record); ++i)
        sysSleep(5);
    std::ifstream in(record);
    std::string line;
    std::vector<std::string> args;
    while (std::getline(in, line))
        args.push_back(line);
    EXPECT_EQ(args, std::vector<std::string>{document});
    // The missing file confirms that the touch command inside the document text was never run.
    EXPECT_FALSE(fs::exists(dir / "pwned"));
}

// Null and empty input both give an empty text. In the mixed case near the end, E9 before "z"
// starts no valid sequence and becomes U+00E9, E2 82 AC is valid and becomes the euro sign, and
// the cut-off C3 at the end becomes U+00C3.
TEST(SystemText, NarrowConversionsAreUtf8)
{
    EXPECT_EQ(toStdString(u"gr\u00fc\u00df"), "gr\xC3\xBC\xC3\x9F");
    EXPECT_EQ(toStdString(static_cast<const char16_t*>(nullptr)), "");
    EXPECT_EQ(toStdString(CQelString()), "");
    EXPECT_TRUE(multiByteToString("").isEmpty());
    EXPECT_TRUE(multiByteToString(nullptr).isEmpty());
    EXPECT_EQ(multiByteToString("\xE2\x82\xAC"), CQelString(u"\u20ac"));
    // Bytes that start no valid sequence are taken as the character of that value.
    EXPECT_EQ(localeMultiByteToString("a\xE9z\xE2\x82\xAC\xC3"), CQelString(u"a\u00e9z\u20ac\u00c3"));
    EXPECT_EQ(stringFromWide(u"abc"), CQelString(u"abc"));
    EXPECT_TRUE(stringFromWide(nullptr).isEmpty());
    EXPECT_EQ(intToStdString(-45), "-45");
}

// The parser returns the first number and cuts the text in place right after its last digit.
// Digits must be followed by another character: "12" ends too early, so it gives 0 and the text is
// emptied, just as for "abc". A number too large for int is held at 2147483647, while the text
// still keeps its full row of digits.
TEST(SystemText, ParseLeadingNumberStaysInsideItsText)
{
    struct Case {
        const char* text;
        int expected;
        const char* after;
    };
    const Case cases[] = {
        {"Total: 1234 kB", 1234, "Total: 1234"},
        {"1234 kB", 1234, "1234"},
        {"12", 0, ""},
        {"", 0, ""},
        {"abc", 0, ""},
        {"99999999999999 kB", 2147483647, "99999999999999"},
    };
    for (const Case& c : cases) {
        // An exactly sized heap copy: AddressSanitizer sees any write outside it.
        size_t n = std::strlen(c.text) + 1;
        std::unique_ptr<char[]> text(new char[n]);
        std::memcpy(text.get(), c.text, n);
        EXPECT_EQ(parseLeadingNumber(text.get()), c.expected) << c.text;
        // This has to follow the call above, because the call shortens the buffer it is given.
        EXPECT_STREQ(text.get(), c.after) << c.text;
    }
    EXPECT_EQ(parseLeadingNumber(nullptr), 0);
}

TEST(ProcessorCount, MatchesTheAffinityMask)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Process number 0 stands for the caller, and the mask lists the processors it may run on,
    // which can be fewer than the machine has.
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    EXPECT_EQ(getProcessorCount(), CPU_COUNT(&set));

    // Restricted to one processor, the count follows.
    cpu_set_t one;
    CPU_ZERO(&one);
    // Takes the first processor that is already permitted; a fixed number could lie outside the
    // permitted set and be refused.
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &set)) {
            CPU_SET(i, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    // A failure here does not end the test, so the full mask is still restored by the next line.
    EXPECT_EQ(getProcessorCount(), 1);
    ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
}

// Run only by the test below, in a child process started as "taskset -c 0
// <this program> --gtest_also_run_disabled_tests
// --gtest_filter=ProcessorCount.DISABLED_ChildUnderTaskset" (disabled, so no
// other run takes it or counts it as skipped).
TEST(ProcessorCount, DISABLED_ChildUnderTaskset)
{
    // The variable is set by the parent test alone, so a run that merely enables disabled tests
    // fails with this hint instead of a puzzling count.
    ASSERT_TRUE(std::getenv("ORB_EXPECT_ONE_PROCESSOR")) << "runs only as the child of UnderTasksetIsOne";
    EXPECT_EQ(getProcessorCount(), 1);
}

// Starts this same program again under taskset, so the count is tested with an affinity inherited
// at process start and not one changed while running. The filter must match the child's test name
// exactly.
TEST(ProcessorCount, UnderTasksetIsOne)
{
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    testsupport::RunOptions options;
    options.environment = testsupport::environmentWith({}, {"ORB_EXPECT_ONE_PROCESSOR=1"});
    options.errors = testsupport::RunOptions::Errors::inherited;
    const testsupport::ProgramRun run =
        testsupport::runProcess({"taskset", "-c", "0", self, "--gtest_also_run_disabled_tests",
                                 "--gtest_filter=ProcessorCount.DISABLED_ChildUnderTaskset"},
                                options);
    ASSERT_TRUE(run.started) << "taskset (util-linux) is needed";
    // The exit status is meaningful only after a normal exit, so this is asserted before the
    // status is compared; the child returns 0 when its check passed.
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitStatus, 0) << "getProcessorCount() under taskset -c 0 is not 1";
}
