// pascal_run: compiles one Pascal program and runs its main program, with
// the global declarations every console script sees (the built-in library
// and pi): it goes through the same script system as the game's console.
//
//   pascal_run [--max-instructions N] <file.pas>
//   pascal_run --emit cpp|lua|binding <file.pas>
//
// With --emit the program is parsed with the same global declarations as
// a run, not run, and its C++ or Lua source form goes to standard output
// (the library routines are written as calls, which the runtime files
// ParserLib.h and qelbase.lua beside this tool provide); the binding texts
// go into files in the program's folder (qelclasses.h, QelLoader.cpp,
// QelWrapper.cpp, QelBinding.pas, QelBinding_T.pas, QelBinding.exports).
// What the form cannot express (an is operator, a class in Lua, ...) is
// named on standard error, one line each; the text is still written, but
// incomplete. Exit code 0, 1 when it does not parse, 3 when standard output
// or a file cannot be written, 5 when the form cannot express the program.
//
// The file's folder is mounted as the file system the compiler reads from.
// The program's own output goes to standard output and its input comes from
// standard input; the compiler's and the machine's diagnostics, and the
// reason for every failure, go to standard error. The main program may run
// at most N instructions (default 1,000,000,000).
// Exit code: 0 when the program ran to its end, 1 when it does not compile,
// 2 when the machine stopped it (a runtime error, a failed check or
// assertion, out of memory), 3 for a bad command line, an unreadable file or
// a standard output that cannot be written, 4 when it reached the
// instruction limit.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "compiler/Program.h"
#include "compiler/World.h"
#include "core/Log.h"
#include "io/FileSystem.h"
#include "script/CommandLineSystem.h"
#include "text/TextConvert.h"

namespace {

constexpr int64_t DefaultMaxInstructions = 1000000000;

int usage()
{
    std::fprintf(stderr, "usage: pascal_run [--max-instructions N] <file.pas>\n"
                         "       pascal_run --emit cpp|lua|binding <file.pas>\n"
                         "  N: the most instructions the program may run, at least 1 (default %lld)\n"
                         "  --emit: writes the program's C++ or Lua source form to standard output, or its\n"
                         "          binding texts into files in the program's folder\n",
                 static_cast<long long>(DefaultMaxInstructions));
    return 3;
}

bool parseCount(std::string_view text, int64_t& value)
{
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && at == end && value > 0;
}

void printReason(const std::string& text) { std::fprintf(stderr, "pascal_run: %s\n", text.c_str()); }

std::string errnoText() { return errno != 0 ? std::string(": ") + std::strerror(errno) : std::string(); }

// Names on standard error what the form could not express; 5 when there
// was something, else 0.
int reportNotes(const CWorldItem* world, const std::string& form)
{
    for (const CQelString& note : world->getEmissionNotes())
        printReason(form + " form: " + toUtf8(note));
    return world->getEmissionNotes().empty() ? 0 : 5;
}

// Parses the program and writes the source form; 0, 1 when it does not
// parse, 3 when the text cannot be written, 5 when it is incomplete.
int emitSource(const CQelString& fileName, const std::string& path, const std::string& folder,
               const std::string& form)
{
    qel_refptr<CCommandLineSystem> system(new CCommandLineSystem(fileName));
    const int32_t error = system->parseScript();
    CWorldItem* world = system->getWorld();
    if (error != 0) {
        printReason(path + ": error " + std::to_string(error) + ": " + toUtf8(world->m_lastErrorMessage));
        return 1;
    }
    world->outputText = CQelString();
    if (form == "binding") {
        system->getProgram()->emitBinding();
        for (const auto& [name, text] : world->bindingFiles()) {
            const std::string file = folder + toUtf8(name);
            const std::string bytes = toUtf8(text);
            errno = 0;
            std::FILE* out = std::fopen(file.c_str(), "wb");
            const bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
            const bool closed = !out || std::fclose(out) == 0;
            if (!written || !closed)
                return printReason("cannot write " + file + errnoText()), 3;
        }
        return reportNotes(world, form);
    }
    if (form == "cpp")
        system->getProgram()->emitCpp();
    else
        system->getProgram()->emitLua();
    const std::string text = toUtf8(world->outputText) + "\n";
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (!written || std::fflush(stdout) != 0 || std::ferror(stdout))
        return printReason("cannot write the " + form + " form to standard output" + errnoText()), 3;
    return reportNotes(world, form);
}

} // namespace

int main(int argc, char** argv)
{
    int64_t maxInstructions = DefaultMaxInstructions;
    std::string path;
    std::string form;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        constexpr std::string_view option = "--max-instructions";
        if (arg == "--emit") {
            if (i + 1 >= argc || !form.empty())
                return usage();
            form = argv[++i];
            if (form != "cpp" && form != "lua" && form != "binding")
                return usage();
        } else if (arg == option) {
            if (i + 1 >= argc || !parseCount(argv[++i], maxInstructions))
                return usage();
        } else if (arg.substr(0, option.size() + 1) == std::string(option) + "=") {
            if (!parseCount(arg.substr(option.size() + 1), maxInstructions))
                return usage();
        } else if (arg.empty() || arg[0] == '-' || !path.empty()) {
            return usage();
        } else {
            path = arg;
        }
    }
    if (path.empty())
        return usage();

    qelSetLogSink([](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
    });
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    CFileSystem::getInstance()->addArchive(fromUtf8(folder), CQelString(u"filesystem"));
    const CQelString fileName = fromUtf8(name);
    if (!fileExists(fileName)) {
        printReason("cannot read " + path);
        return 3;
    }
    if (!form.empty())
        return emitSource(fileName, path, folder, form);

    qel_refptr<CCommandLineSystem> system(new CCommandLineSystem(fileName));
    system->setInstructionCaps(maxInstructions, CCommandLineSystem::DefaultCommandInstructionCap);
    const int32_t error = system->compileScript();
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        printReason("cannot write the program's output to standard output" + errnoText());
        return 3;
    }
    if (error != 0) {
        printReason(path + ": error " + std::to_string(error) + ": " +
                    toUtf8(system->getWorld()->m_lastErrorMessage));
        return 1;
    }
    switch (system->getMainRunEnd()) {
    case CCommandLineSystem::RunEnd::Finished:
        return 0;
    case CCommandLineSystem::RunEnd::CapReached:
        printReason("the program did not end within " + std::to_string(maxInstructions) +
                    " instructions (--max-instructions N sets the limit)");
        return 4;
    case CCommandLineSystem::RunEnd::OutOfMemory:
    case CCommandLineSystem::RunEnd::Failed:
        break;
    }
    printReason(toUtf8(system->getMainRunMessage()));
    return 2;
}
