/*
 * Tests loading and saving text files, reading them through the mounted file system, and the
 * helpers for lines, key and value pairs, file names and wildcards. Tests that touch the disk use
 * a fixture class with a temporary folder and a log capture, because the result of a load or save
 * includes what it reports. Failures fall into two kinds: a name that is not found leaves the
 * caller's text alone and logs nothing, while a file that is found but cannot be loaded empties
 * the text and logs one line. The string helpers need neither folder nor log and use plain tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/LogCapture.h"
#include "core/Random.h"
#include "io/FolderMountScope.h"
#include "system/TempFolderTest.h"
#include "text/QelString.h"
#include "text/TextConvert.h"
#include "text/TextFile.h"

namespace {

// Copies by length, not up to the first zero, so a zero inside the text would show up in a
// comparison.
std::u16string u16(const CQelString& s) { return std::u16string(s.c_str(), static_cast<size_t>(s.length())); }

std::string fixture(const char* name)
{
    const char* root = std::getenv("ORB_TEST_DATA");
    return std::string(root ? root : "libs/base/tests/data") + "/text/" + name;
}

// A private folder per test and the log lines written meanwhile.
class TextFileTest : public testsupport::TempFolderTest {
protected:
    testsupport::LogCapture m_log;
};

} // namespace

TEST_F(TextFileTest, IconvFixturesLoadExactly)
{
    // A byte order mark is used for detection and dropped, and line breaks stay as stored, \r\n
    // included. The Windows-1252 rows lack the emoji because that code page cannot hold it.
    struct Case {
        const char* file;
        std::u16string expected;
    } cases[] = {
        {"utf8.txt", u"caf\u00e9 \u20ac \U0001F600\nline 2\n"},
        {"utf8_bom.txt", u"caf\u00e9 \u20ac \U0001F600\nline 2\n"},
        {"utf16le_bom.txt", u"caf\u00e9 \u20ac \U0001F600\nline 2\n"},
        {"cp1252.txt", u"caf\u00e9 \u20ac\nline 2\n"},
        {"cp1252_crlf.txt", u"caf\u00e9 \u20ac\r\nline 2\r\n"},
        {"crlf.txt", u"a\r\nb\r\n"},
        {"empty.txt", u""},
        {"bom_only.txt", u""},
    };
    for (const Case& c : cases) {
        // Starting with other text proves that a load replaces it, which matters for the two files
        // whose expected text is empty.
        CQelString text(u"previous");
        EXPECT_TRUE(loadFromFile(text, fromUtf8(fixture(c.file)))) << c.file;
        EXPECT_EQ(u16(text), c.expected) << c.file;
    }
    EXPECT_TRUE(m_log.lines.empty());
}

TEST_F(TextFileTest, SaveWritesUtf8WithoutMarkAndLoadsBackExactly)
{
    const CQelString original(u"\u00e9\u20ac\U0001F600\nx\r\ny");
    ASSERT_TRUE(saveToFile(original, path("out.txt")));
    // The file starts directly with the first letter's bytes c3 a9, and both kinds of line break
    // are written unchanged.
    EXPECT_EQ(fileBytes("out.txt"), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\nx\r\ny");
    CQelString back;
    ASSERT_TRUE(loadFromFile(back, path("out.txt")));
    EXPECT_EQ(u16(back), u16(original));
}

TEST_F(TextFileTest, SaveNeverCutsTheTextAtAnUnrepresentableUnit)
{
    CQelString text;
    // Both surrogates are unpaired, so each is saved as the three bytes of U+FFFD and the file is
    // 8 bytes long. The b after the first one shows that writing goes on.
    const char16_t units[] = {u'a', 0xD800, u'b', 0xDC00};
    text.assign(units, 4);
    ASSERT_TRUE(saveToFile(text, path("s.txt")));
    EXPECT_EQ(fileBytes("s.txt"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST_F(TextFileTest, FailedSaveIsReportedAndKeepsThePreviousFile)
{
    // Missing parent folders are not created; the save fails and logs the full path of the target.
    EXPECT_FALSE(saveToFile(CQelString(u"x"), path("missing/folder/out.txt")));
    ASSERT_EQ(m_log.lines.size(), 1u);
    EXPECT_EQ(m_log.lines[0], "Could not save the file: " + m_folder.file("missing/folder/out.txt"));

    // A folder in the way of the target: the save fails and the folder stays.
    ASSERT_EQ(mkdir(m_folder.file("taken").c_str(), 0700), 0);
    EXPECT_FALSE(saveToFile(CQelString(u"x"), path("taken")));
    struct stat st {};
    ASSERT_EQ(stat(m_folder.file("taken").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // A read-only folder: the old file keeps its content.
    ASSERT_EQ(mkdir(m_folder.file("ro").c_str(), 0700), 0);
    putFile("ro/keep.txt", "old");
    // This takes write permission from the folder, not from the file. A save that has to create or
    // rename an entry in the folder is then refused, although the file itself was not made
    // read-only.
    ASSERT_EQ(chmod(m_folder.file("ro").c_str(), 0500), 0);
    if (geteuid() != 0) { // root writes anyway
        EXPECT_FALSE(saveToFile(CQelString(u"new"), path("ro/keep.txt")));
    }
    // Restores write permission so that the folder's content can be deleted afterwards. The check
    // before it is an EXPECT, which does not leave the test on failure, so this line is still
    // reached.
    chmod(m_folder.file("ro").c_str(), 0700);
    if (geteuid() != 0) {
        EXPECT_EQ(fileBytes("ro/keep.txt"), "old");
    }
}

TEST_F(TextFileTest, MissingFileKeepsTheTextSilentlyAndUnreadableFileIsReported)
{
    // The order of the two loads matters: after the first one the text still holds its content and
    // the log is empty, so the cleared text and the single log line can only come from the second.
    CQelString text(u"kept");
    EXPECT_FALSE(loadFromFile(text, path("nothing.txt")));
    EXPECT_EQ(u16(text), u"kept");
    EXPECT_TRUE(m_log.lines.empty());

    // A folder exists but is no text file: reported, the text becomes empty.
    EXPECT_FALSE(loadFromFile(text, fromUtf8(m_folder.path())));
    EXPECT_EQ(text.length(), 0);
    ASSERT_EQ(m_log.lines.size(), 1u);
    EXPECT_EQ(m_log.lines[0], "Could not load the file: " + m_folder.path());
}

TEST_F(TextFileTest, SmallFilesAndZeroBytes)
{
    // These cover short and odd input: two bytes are fewer than a UTF-8 mark has, a zero byte ends
    // the text, and a UTF-16 file with an odd number of bytes loses the last one, here the b.
    putFile("ab.txt", "ab");
    putFile("hi.txt", "\xEF\xBB\xBFhi");
    putFile("zero.txt", std::string("ab\0cd", 5));
    putFile("odd16.txt", std::string("\xFF\xFE" "a\0b", 5));
    CQelString text;
    ASSERT_TRUE(loadFromFile(text, path("ab.txt")));
    EXPECT_EQ(u16(text), u"ab");
    ASSERT_TRUE(loadFromFile(text, path("hi.txt")));
    EXPECT_EQ(u16(text), u"hi");
    ASSERT_TRUE(loadFromFile(text, path("zero.txt")));
    EXPECT_EQ(u16(text), u"ab");
    ASSERT_TRUE(loadFromFile(text, path("odd16.txt")));
    EXPECT_EQ(u16(text), u"a");
}

TEST(TextFileBom, SkipUtf8BomRestoresTheStartWithoutAMark)
{
    std::istringstream marked("\xEF\xBB\xBFxy");
    skipUtf8Bom(marked);
    EXPECT_EQ(marked.get(), 'x');
    std::istringstream plain("xy");
    skipUtf8Bom(plain);
    EXPECT_EQ(plain.get(), 'x');
    // One byte is too short for the mark, so looking for it runs into the end of the stream. The
    // end state has to be cleared as well as the position reset, or the next read would fail.
    std::istringstream tiny("x");
    skipUtf8Bom(tiny);
    EXPECT_EQ(tiny.get(), 'x');
}

TEST(TextLines, CountAndPickLines)
{
    // Line numbers start at 0, and a number outside the text gives an empty line instead of an
    // error.
    const CQelString abc(u"a\nb\nc");
    EXPECT_EQ(getLineCount(abc), 3);
    EXPECT_EQ(u16(getLineCopy(abc, 1)), u"b");
    EXPECT_EQ(u16(getLineCopy(abc, 2)), u"c");
    EXPECT_EQ(u16(getLineCopy(abc, 3)), u"");
    EXPECT_EQ(u16(getLineCopy(abc, -1)), u"");

    // Two line feeds count twice for the count but once for picking.
    const CQelString doubled(u"a\n\nb");
    // A loop from 0 to the line count therefore gets a, b and then an empty line: the count can
    // exceed the number of lines that can be picked.
    EXPECT_EQ(getLineCount(doubled), 3);
    EXPECT_EQ(u16(getLineCopy(doubled, 1)), u"b");
    EXPECT_EQ(u16(getLineCopy(doubled, 2)), u"");

    const CQelString crlf(u"x\r\ny");
    EXPECT_EQ(u16(getLineCopy(crlf, 0)), u"x");
    EXPECT_EQ(u16(getLineCopy(crlf, 1)), u"y");
    // Empty text has no lines here, whereas a string list set from empty text has one empty entry.
    EXPECT_EQ(getLineCount(CQelString()), 0);
}

TEST(TextLines, KeyValueLines)
{
    // The value is everything after the colon, so the space before the 4 is kept. The key must
    // match in full: siz does not find size. For a missing key the output takes the default, or
    // stays as it is when the default is null. An empty key finds the line that starts with a
    // colon.
    const CQelString text(u"name:box\nsize: 4\n:empty");
    CQelString out(u"unchanged");
    getKeyValue(text, u"size", out, nullptr);
    EXPECT_EQ(u16(out), u" 4");
    getKeyValue(text, u"siz", out, u"default");
    EXPECT_EQ(u16(out), u"default");
    // Set again because the call before has put the default into it.
    out = CQelString(u"unchanged");
    getKeyValue(text, u"missing", out, nullptr);
    EXPECT_EQ(u16(out), u"unchanged");
    getKeyValue(text, u"", out, nullptr);
    EXPECT_EQ(u16(out), u"empty");
}

TEST(TextFileNames, PathsTakenApart)
{
    using Op = void (*)(CQelString&);
    // The helpers change the string they are given, so one table can drive them all. The title
    // ends at the first dot of the file name and the extension starts after the last: file.tar.gz
    // gives file and gz. Making a name safe swaps each forbidden unit for one underscore; only the
    // complete names . and .. get an underscore in front, so ..hidden stays, and an empty name
    // becomes a single underscore.
    struct Case {
        Op op;
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {extractFileName, u"C:\\data\\file.tar.gz", u"file.tar.gz"},
        {extractFileTitle, u"C:\\data\\file.tar.gz", u"file"},
        {extractFileExtension, u"C:\\data\\file.tar.gz", u"gz"},
        {removeFileExtension, u"C:\\data\\file.tar.gz", u"C:\\data\\file.tar"},
        {removeFileName, u"C:\\data\\file.tar.gz", u"C:\\data"},
        {removeFileName, u"file.txt", u""},
        {removeFileName, u"a/b", u"a"},
        {extractFileName, u"file.txt", u"file.txt"},
        {extractFileExtension, u"README", u""},
        {extractFileExtension, u"dir.d/README", u""},
        {removeFileExtension, u"dir.old\\file", u"dir"},
        {removeFileExtension, u"plain", u"plain"},
        {makeFileNameSafe, u"a/b:c?", u"a_b_c_"},
        {makeFileNameSafe, u"\"*<>|\\", u"______"},
        {makeFileNameSafe, u"..", u"_.."},
        {makeFileNameSafe, u".", u"_."},
        {makeFileNameSafe, u"", u"_"},
        {makeFileNameSafe, u"a\nb\tc\x7f", u"a_b_c_"},
        {makeFileNameSafe, u"..hidden", u"..hidden"},
    };
    for (const Case& c : cases) {
        CQelString s(c.in, false);
        c.op(s);
        EXPECT_EQ(u16(s), std::u16string(c.out)) << toUtf8(CQelString(c.in, false));
    }
}

TEST(TextFileNames, WildcardMatching)
{
    // A star stands for any run of units, even none, and a question mark for exactly one. The
    // pattern must cover the whole text, and case counts. For *x*y and xxxxy the second star has
    // to stretch over the extra x units, while xxxyx fails because nothing in the pattern covers
    // the x after the y.
    struct Case {
        const char16_t* pattern;
        const char16_t* text;
        bool match;
    } cases[] = {
        {u"*.txt", u"a.txt", true},       {u"*.txt", u"a.txt.bak", false}, {u"a?c", u"abc", true},
        {u"a?c", u"ac", false},           {u"*", u"", true},              {u"a*", u"abc", true},
        {u"**b", u"aab", true},           {u"*a*b", u"xaxxb", true},      {u"A", u"a", false},
        {u"", u"", true},                 {u"", u"a", false},             {u"abc", u"ab", false},
        {u"*x*y", u"xxxxy", true},        {u"*x*y", u"xxxyx", false},     {u"*?", u"a", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wildcardMatch(c.pattern, c.text), c.match)
            << toUtf8(CQelString(c.pattern, false)) << " vs " << toUtf8(CQelString(c.text, false));
    EXPECT_FALSE(wildcardMatch(nullptr, u"a"));
}

TEST_F(TextFileTest, NumberedAndRandomNames)
{
    putFile("shot3.png", "x");
    putFile("shot4.png", "x");
    // Counting starts at 3; shot3.png and shot4.png exist, so 5 is the first free number.
    CQelString name = makeUniqueFileName(path("shot"), CQelString(u".png"), 3);
    EXPECT_EQ(toUtf8(name), m_folder.file("shot5.png"));

    // The seed fixes the sequence of names. Both bounds are inclusive, so 10, 11 and 12 are
    // allowed, and equal bounds leave a single choice. A null prefix or suffix adds nothing.
    qelSrand(7);
    for (int i = 0; i < 50; ++i) {
        CQelString r = makeRandomName(u"tmp", 10, 12, u".x");
        std::string s = toUtf8(r);
        EXPECT_TRUE(s == "tmp10.x" || s == "tmp11.x" || s == "tmp12.x") << s;
    }
    EXPECT_EQ(toUtf8(makeRandomName(nullptr, 5, 5, nullptr)), "5");
}

// Content names read through the mounted file system: the iconv fixtures
// decode as from disk; a missing name and one that would leave the mounted
// folders keep the text silently; a file too large is reported.
TEST_F(TextFileTest, ContentNamesAreReadThroughTheMountedFileSystem)
{
    // Both folders stay mounted together, so the names below are found in either one.
    testsupport::FolderMountScope fixtures(fixture(""));
    ASSERT_TRUE(fixtures.mounted());
    putFile("inner/page.html", "<p>inner</p>");
    testsupport::FolderMountScope folder(m_folder.path());
    ASSERT_TRUE(folder.mounted());
    // Backslashes, a leading ./ and doubled slashes all lead to the same page.
    const std::pair<const char16_t*, std::u16string> found[] = {
        {u"utf16le_bom.txt", u"caf\u00e9 \u20ac \U0001F600\nline 2\n"},
        {u"cp1252.txt", u"caf\u00e9 \u20ac\nline 2\n"},
        {u"inner\\page.html", u"<p>inner</p>"},
        {u"./inner//page.html", u"<p>inner</p>"},
    };
    for (const auto& [name, expected] : found) {
        CQelString text(u"previous");
        EXPECT_TRUE(loadFromFileSystem(text, CQelString(name))) << toUtf8(CQelString(name));
        EXPECT_EQ(u16(text), expected);
    }
    // A name with .. is refused even when it would end inside a mounted folder:
    // inner/../cp1252.txt points at a file that loads under its plain name above.
    for (const char16_t* refused :
         {u"nothing.html", u"../text/utf8.txt", u"/etc/hostname", u"", u"inner/../cp1252.txt"}) {
        CQelString text(u"kept");
        EXPECT_FALSE(loadFromFileSystem(text, CQelString(refused))) << toUtf8(CQelString(refused));
        EXPECT_EQ(u16(text), u"kept");
    }
    EXPECT_TRUE(m_log.lines.empty());

    // Larger than a text may be: reported, the text becomes empty (a sparse
    // file, taking no disk).
    putFile("inner/huge.html", "");
    // One byte above the limit is enough to be refused.
    std::filesystem::resize_file(m_folder.file("inner/huge.html"), QEL_MAX_TEXT_FILE_BYTES + 1);
    CQelString text(u"kept");
    EXPECT_FALSE(loadFromFileSystem(text, CQelString(u"inner/huge.html")));
    EXPECT_EQ(text.length(), 0);
    // The log names the file as the caller passed it, not by its path on disk.
    EXPECT_EQ(m_log.lines, (std::vector<std::string>{"Could not load the file: inner/huge.html"}));
}
