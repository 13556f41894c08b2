// The pascal_run tool as a user runs it: a program file in a folder, the
// tool started as a process, its exit code, standard output and the reason
// it prints on standard error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "system/TempFolderTest.h"
#include "system/TestProcesses.h"

namespace {

using testsupport::ProgramRun;

// Each test works in its own temporary folder and sees the tool only through its process:
// arguments in, exit code and two output streams out. run overwrites program.pas, so one test can
// run several programs in turn. spawn takes a complete argument list and serves the tests of the
// command line itself.
class PascalRunTool : public testsupport::TempFolderTest {
protected:
    // Writes the program and runs the tool on it with the options; standard
    // input is empty.
    ProgramRun run(const std::string& source, const std::vector<std::string>& options = {})
    {
        putFile("program.pas", source);
        std::vector<std::string> args = {PASCAL_RUN_PATH};
        args.insert(args.end(), options.begin(), options.end());
        // The program path goes last, behind the options. An option that lacks its value therefore
        // gets the path in that place.
        args.push_back(m_folder.file("program.pas"));
        return spawn(args);
    }

    // Standard output and standard error apart.
    static ProgramRun spawn(const std::vector<std::string>& args)
    {
        testsupport::RunOptions options;
        // With the streams apart, standard output can be compared exactly while the reason is
        // looked for on standard error alone.
        options.errors = testsupport::RunOptions::Errors::apart;
        return testsupport::runProcess(args, options);
    }
};

// The reason is the tool's own last line on standard error.
std::string lastLine(const std::string& text)
{
    std::string t = text;
    while (!t.empty() && t.back() == '\n')
        t.pop_back();
    // Without a newline find_last_of gives npos, and adding 1 wraps to 0, so a single line comes
    // back whole and an empty text stays empty. With "a\nb\n\n" the loop leaves "a\nb" and the
    // result is "b".
    return t.substr(t.find_last_of('\n') + 1);
}

} // namespace

TEST_F(PascalRunTool, ProgramsSeeTheBuiltInLibraryAndPi)
{
    // The first line adds 4, 2, 1 and 1024 to 1031: round takes the half in 2.5 to the even
    // neighbour 2. In the last line trunc cuts towards zero (-2), floor goes down (-3) and ceil up
    // (2).
    const ProgramRun r = run("program builtins; var r: double; i: integer;\n"
                          "begin r := sqrt(16) + round(2.5) + exp(0) + power(2, 10); writeln(r);\n"
                          "  i := maxi(3, 9) + absi(-4); writeln(i);\n"
                          "  if pi > 3.14159 then writeln('pi');\n"
                          "  writeln(trunc(-2.7), ' ', floor(-2.5), ' ', ceil(1.2), ' ', log10(1000)) end.");
    EXPECT_EQ(r.exitStatus, 0) << r.errors;
    EXPECT_EQ(r.output, "1031\n9\npi\n-2 -3 2 3\n");
}

TEST_F(PascalRunTool, EveryFailureEndsWithItsReason)
{
    // The exit code tells the kinds of failure apart: 1 for a program that does not compile, 2 for
    // a run-time error or a full heap, 4 for the instruction limit. Text written before the
    // failure must still arrive on standard output.
    struct Case {
        const char* name;
        std::string source;
        std::vector<std::string> options;
        int exitCode;
        std::string out;
        std::string reason;
    };
    // The doubling string starts with 2 characters and would double 99 times, far beyond any heap,
    // so "not reached" can appear only if the failure is missed. The loop's own bound lets the
    // program end in that case instead of hanging.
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
        const ProgramRun r = run(c.source, c.options);
        EXPECT_EQ(r.exitStatus, c.exitCode) << r.errors;
        EXPECT_EQ(r.output, c.out);
        // A compile error may carry more on its line than the message, so it is searched for. The
        // other reasons are compared as the whole last line.
        if (c.exitCode == 1)
            EXPECT_NE(lastLine(r.errors).find(c.reason), std::string::npos) << r.errors;
        else
            EXPECT_EQ(lastLine(r.errors), c.reason) << r.errors;
    }
}

TEST_F(PascalRunTool, BadCommandLinesAndMissingFilesAreRefused)
{
    // In turn: no program file, a limit of 0, a limit that is no number, a limit option without
    // its value, an unknown option, and two program files.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {PASCAL_RUN_PATH},
             {PASCAL_RUN_PATH, "--max-instructions", "0", "x.pas"},
             {PASCAL_RUN_PATH, "--max-instructions", "many", "x.pas"},
             {PASCAL_RUN_PATH, "--max-instructions"},
             {PASCAL_RUN_PATH, "--unknown", "x.pas"},
             {PASCAL_RUN_PATH, "a.pas", "b.pas"}}) {
        const ProgramRun r = spawn(args);
        EXPECT_EQ(r.exitStatus, 3) << args.size();
        // Exit code 3 also stands for a file that cannot be read, so the code alone would not show
        // that the arguments were refused. The usage text at the start of standard error does.
        EXPECT_EQ(r.errors.rfind("usage: pascal_run", 0), 0u) << r.errors;
    }
    // The arguments are well formed here and only the file is absent, so the last line names the
    // file instead of the usage.
    const ProgramRun missing = spawn({PASCAL_RUN_PATH, m_folder.file("none.pas")});
    EXPECT_EQ(missing.exitStatus, 3);
    EXPECT_EQ(lastLine(missing.errors), "pascal_run: cannot read " + m_folder.file("none.pas"));
}

TEST_F(PascalRunTool, EmitWritesTheSourceFormInsteadOfRunning)
{
    const std::string source = "program P; var n: integer; begin n := 2; writeln(n) end.";
    // The generated text is searched for a piece that spans the declaration, the main function and
    // both statements, so their order is checked along with their wording.
    const ProgramRun cpp = run(source, {"--emit", "cpp"});
    EXPECT_EQ(cpp.exitStatus, 0) << cpp.errors;
    EXPECT_NE(cpp.output.find("int n;\nint main(int argc, char* argv[]) {\n   n = 2;\n   cout << n << endl;"),
              std::string::npos)
        << cpp.output;
    const ProgramRun lua = run(source, {"--emit", "lua"});
    EXPECT_EQ(lua.exitStatus, 0) << lua.errors;
    EXPECT_NE(lua.output.find("local n = 0;\nfunction main() \n   n = 2;\n   print(n);"), std::string::npos)
        << lua.output;
    // The binding form is checked by the two files it leaves in the test's folder, a C++ header
    // and a Pascal unit.
    EXPECT_EQ(run(source, {"--emit", "binding"}).exitStatus, 0);
    EXPECT_NE(fileBytes("qelclasses.h").find("void Load(LPVOID lib);"), std::string::npos);
    EXPECT_NE(fileBytes("QelBinding.pas").find("unit QelBinding;"), std::string::npos);
    // A program that does not compile gives the same exit code with --emit as in a run.
    EXPECT_EQ(run("program P; begin x := 1 end.", {"--emit", "cpp"}).exitStatus, 1);
    // In the first case the program path follows --emit and stands where a form name belongs. The
    // others are an unknown form and a second --emit, and all three count as a bad command line.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--emit"}, {"--emit", "pascal"}, {"--emit", "cpp", "--emit", "lua"}})
        EXPECT_EQ(run(source, options).exitStatus, 3) << options.back();
}

// --emit sees the same global declarations as a run: library routines are
// written as calls, and the host's constants are not declared again.
TEST_F(PascalRunTool, EmitKnowsTheBuiltInLibrary)
{
    // The text spells pi only as the constant, because the generated output is searched for these
    // two letters below. Another name containing them would make that check fail.
    const std::string source = "program P; var r: double; begin r := sqrt(16) + pi; writeln(r) end.";
    for (const char* form : {"cpp", "lua"}) {
        const ProgramRun r = run(source, {"--emit", form});
        EXPECT_EQ(r.exitStatus, 0) << r.errors;
        EXPECT_EQ(r.errors, "");
        // The library routine stays a call by name, while the constant is replaced by its value.
        EXPECT_NE(r.output.find("r = sqrt(16) + 3.14159"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("pi"), std::string::npos) << r.output;
    }
}

// What a form cannot express is named on standard error; the text still
// reaches standard output whole, and the exit code says it is incomplete.
TEST_F(PascalRunTool, EmitNamesWhatTheFormCannotExpress)
{
    // The is test sits in the middle of the main program, with a writeln after it, so the checks
    // can tell whether the output goes on behind the part that has no counterpart.
    const std::string source = "program P; type TA = class public x: integer; constructor Create; end;\n"
                               "constructor TA.Create; begin x := 1 end;\n"
                               "var a: TA; n: integer; begin a := TA.Create; if a is TA then n := 1; writeln(n) end.";
    for (const char* form : {"cpp", "lua"}) {
        SCOPED_TRACE(form);
        const ProgramRun r = run(source, {"--emit", form});
        // Exit code 5 is neither success nor a compile error: text was written, but it does not
        // express the whole program.
        EXPECT_EQ(r.exitStatus, 5);
        EXPECT_NE(r.errors.find(std::string("pascal_run: ") + form + " form: is Operator kann ich nicht\n"),
                  std::string::npos)
            << r.errors;
        // The comparison with std::string compares the characters; comparing two char pointers
        // would compare addresses. The message about the operator must stay out of the generated
        // text.
        EXPECT_NE(r.output.find(form == std::string("cpp") ? "cout << n << endl;" : "print(n);"), std::string::npos)
            << r.output;
        EXPECT_EQ(r.output.find("is Operator"), std::string::npos) << r.output;
    }
}

// A standard output that cannot take the text (a full device) ends the
// tool with the reason and exit code 3.
TEST_F(PascalRunTool, EmitReportsAStandardOutputThatCannotBeWritten)
{
    putFile("program.pas", "program P; var n: integer; begin n := 2; writeln(n) end.");
    const std::string errors = m_folder.file("errors.txt");
    // The empty list is a plain run: the same program then writes its own output to the full
    // device.
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--emit", "cpp"}, {}}) {
        SCOPED_TRACE(options.empty() ? "run" : "emit");
        std::vector<std::string> args = {PASCAL_RUN_PATH};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(m_folder.file("program.pas"));
        std::vector<char*> argv;
        // argv points into the strings of args, so args must not change or go away before the
        // process is started. posix_spawn needs the null pointer at the end of the list.
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // On Linux, opening /dev/full works and each write to it fails with ENOSPC, so the failure
        // comes when the tool writes or flushes.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
        // O_TRUNC empties the file for each of the two cases, so the last line read below belongs
        // to the current run.
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The exit code may be taken from the status only after a normal exit; a tool ended by a
        // signal stops the test here.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 3);
        const std::string reason = lastLine(fileBytes("errors.txt"));
        EXPECT_EQ(reason.rfind("pascal_run: cannot write", 0), 0u) << reason;
        // The system's own error text is asked for with --emit; for a plain run the beginning of
        // the reason is enough.
        if (!options.empty()) {
            EXPECT_NE(reason.find("No space left on device"), std::string::npos) << reason;
        }
    }
}
