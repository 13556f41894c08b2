// pascal_run: compiles one Pascal program and runs its main program.
//
//   pascal_run <file.pas>
//
// The file's folder is mounted as the file system the compiler reads from.
// The program's own output goes to standard output (the machine writes there
// itself, without an input/output hook) and its input comes from standard
// input; the compiler's and the machine's diagnostics go to standard error.
// Exit code: 0 when the program ran to its end, 1 on a compile error (the
// error code is written to standard error), 2 when the machine stopped with
// an error, 3 for a bad command line.
#include <cstdio>
#include <string>
#include <string_view>

#include "compiler/Compilation.h"
#include "core/Log.h"
#include "io/FileSystem.h"
#include "text/TextConvert.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pascal_run <file.pas>\n");
        return 3;
    }
    qelSetLogSink([](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
    });
    const std::string path = argv[1];
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    CFileSystem::getInstance()->addArchive(fromUtf8(folder), CQelString(u"filesystem"));

    CPascalCompilation compilation;
    const CQelString fileName = fromUtf8(name);
    if (!fileExists(fileName)) {
        std::fprintf(stderr, "pascal_run: cannot read %s\n", path.c_str());
        return 3;
    }
    compilation.loadSource(fileName);
    const int32_t error = compilation.compile();
    if (error != 0) {
        std::fprintf(stderr, "%d\n", static_cast<int>(error));
        return 1;
    }
    const bool finished = compilation.run();
    std::fflush(stdout);
    return finished ? 0 : 2;
}
