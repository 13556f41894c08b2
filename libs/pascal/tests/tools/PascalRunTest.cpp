// The pascal_run tool as a user runs it: a program file in a folder, the
// tool started as a process, its exit code, standard output and the reason
// it prints on standard error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class PascalRunTool : public testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/pascal_run_XXXXXX";
        ASSERT_TRUE(mkdtemp(folder));
        m_folder = folder;
    }
    void TearDown() override
    {
        for (const char* name : {"program.pas", "out", "err"})
            std::remove((m_folder + "/" + name).c_str());
        rmdir(m_folder.c_str());
    }

    // Writes the program and runs the tool on it with the options; standard
    // input is empty.
    ToolRun run(const std::string& source, const std::vector<std::string>& options = {})
    {
        const std::string file = m_folder + "/program.pas";
        std::ofstream(file, std::ios::binary) << source;
        std::vector<std::string> args = {PASCAL_RUN_PATH};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(file);
        return spawn(args);
    }

    ToolRun spawn(const std::vector<std::string>& args)
    {
        const std::string out = m_folder + "/out", err = m_folder + "/err";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ToolRun result;
        if (started != 0)
            return result;
        int status = 0;
        waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = readFile(out);
        result.err = readFile(err);
        return result;
    }

    std::string m_folder;
};

// The reason is the tool's own last line on standard error.
std::string lastLine(const std::string& text)
{
    std::string t = text;
    while (!t.empty() && t.back() == '\n')
        t.pop_back();
    return t.substr(t.find_last_of('\n') + 1);
}

} // namespace

TEST_F(PascalRunTool, ProgramsSeeTheBuiltInLibraryAndPi)
{
    const ToolRun r = run("program builtins; var r: double; i: integer;\n"
                          "begin r := sqrt(16) + round(2.5) + exp(0) + power(2, 10); writeln(r);\n"
                          "  i := maxi(3, 9) + absi(-4); writeln(i);\n"
                          "  if pi > 3.14159 then writeln('pi');\n"
                          "  writeln(trunc(-2.7), ' ', floor(-2.5), ' ', ceil(1.2), ' ', log10(1000)) end.");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "1031\n9\npi\n-2 -3 2 3\n");
}

TEST_F(PascalRunTool, EveryFailureEndsWithItsReason)
{
    struct Case {
        const char* name;
        std::string source;
        std::vector<std::string> options;
        int exitCode;
        std::string out;
        std::string reason;
    };
    const Case cases[] = {
        {"an endless loop reaches the instruction limit",
         "program endless; var i: integer; begin writeln('start'); i := 0; while true do i := i + 1 end.",
         {"--max-instructions", "100000"}, 4, "start\n",
         "pascal_run: the program did not end within 100000 instructions (--max-instructions N sets the limit)"},
        {"the limit in the option=value form",
         "program endless; begin while true do ; end.", {"--max-instructions=5000"}, 4, "",
         "pascal_run: the program did not end within 5000 instructions (--max-instructions N sets the limit)"},
        {"a string that doubles until the heap is full",
         "program oom; var s: string; n: integer;\n"
         "begin writeln('start'); s := 'ab'; n := 1; while n < 100 do begin s := s + s; n := n + 1 end;\n"
         "  writeln('not reached') end.",
         {}, 2, "start\n", "pascal_run: Out of memory: the heap is full"},
        {"a runtime error", "program t; var p: ^integer; begin p := nil; p^ := 1 end.", {}, 2, "",
         "pascal_run: Runtime error: nil dereference at 0"},
        {"a compile error", "program t; begin x := 1 end.", {}, 1, "", "Unknown Identifier: x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = run(c.source, c.options);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.out, c.out);
        if (c.exitCode == 1)
            EXPECT_NE(lastLine(r.err).find(c.reason), std::string::npos) << r.err;
        else
            EXPECT_EQ(lastLine(r.err), c.reason) << r.err;
    }
}

TEST_F(PascalRunTool, BadCommandLinesAndMissingFilesAreRefused)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {PASCAL_RUN_PATH},
             {PASCAL_RUN_PATH, "--max-instructions", "0", "x.pas"},
             {PASCAL_RUN_PATH, "--max-instructions", "many", "x.pas"},
             {PASCAL_RUN_PATH, "--max-instructions"},
             {PASCAL_RUN_PATH, "--unknown", "x.pas"},
             {PASCAL_RUN_PATH, "a.pas", "b.pas"}}) {
        const ToolRun r = spawn(args);
        EXPECT_EQ(r.exitCode, 3) << args.size();
        EXPECT_EQ(r.err.rfind("usage: pascal_run", 0), 0u) << r.err;
    }
    const ToolRun missing = spawn({PASCAL_RUN_PATH, m_folder + "/none.pas"});
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_EQ(lastLine(missing.err), "pascal_run: cannot read " + m_folder + "/none.pas");
}
