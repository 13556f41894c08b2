/*
 * Exercises CStringList, partly through its base CStrings, by filling lists from UTF-16 literals
 * or files, editing them and comparing the outcome. Whole lists are compared as vectors of UTF-8
 * strings, so a failure prints readable entries. Sample files are looked up below a root folder
 * that the environment can override, while files written by a test go to a temporary folder. Each
 * test builds its own lists, so the tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "system/TempFolder.h"
#include "text/StringList.h"
#include "text/TextConvert.h"

namespace {

std::vector<std::string> entries(const CStrings& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.size(); ++i)
        out.push_back(toUtf8(list.getConst(i)));
    return out;
}

std::string fixture(const char* name)
{
    const char* root = std::getenv("ORB_TEST_DATA");
    return std::string(root ? root : "libs/base/tests/data") + "/text/" + name;
}

} // namespace

TEST(StringList, SetTextSplitsOnRunsOfLineBreaks)
{
    // A run of break characters counts as one break, so the four units \r\n\r\n split once. A run
    // at the start or end still leaves an empty entry there, and empty text gives one empty entry
    // rather than an empty list.
    struct Case {
        const char16_t* text;
        std::vector<std::string> lines;
    } cases[] = {
        {u"a\r\nb", {"a", "b"}},
        {u"a\n\n\nb", {"a", "b"}},
        {u"a\n", {"a", ""}},
        {u"\nb", {"", "b"}},
        {u"", {""}},
        {u"one\rtwo\r\n\r\nthree", {"one", "two", "three"}},
    };
    CStringList list;
    for (const Case& c : cases) {
        list.setText(CQelString(c.text, false));
        EXPECT_EQ(entries(list), c.lines) << toUtf8(CQelString(c.text, false));
    }
}

TEST(StringList, SetTextStopsScanningAtAZeroUnit)
{
    CQelString text;
    // Only the first line feed splits. The zero stops the search for breaks, so the second entry
    // is b, zero, line feed, c: four units.
    const char16_t units[] = {u'a', u'\n', u'b', 0, u'\n', u'c'};
    text.assign(units, 6);
    CStringList list;
    list.setText(text);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(toUtf8(list.getConst(0)), "a");
    // The last entry holds the rest of the text, the zero included.
    EXPECT_EQ(list.getConst(1).length(), 4);
}

TEST(StringList, GetTextJoinsWithLineFeeds)
{
    CStringList list;
    EXPECT_EQ(list.getText().length(), 0);
    list.add(CQelString(u"a"));
    list.add(CQelString(u"b"));
    EXPECT_EQ(toUtf8(list.getText()), "a\nb");
    // An empty entry still gets its separator, which is why the text now ends in a line feed.
    list.add(CQelString());
    EXPECT_EQ(toUtf8(list.getText()), "a\nb\n");
}

TEST(StringList, LookupByTextAndByKey)
{
    CStringList list;
    // The key is the part before the colon, or the whole entry when it has none. Looking up size
    // passes over sizes:1 at index 2, because keys must match in full, and finds index 4. The
    // empty key finds :none at index 3.
    list.setText(CQelString(u"width:3\nheight\nsizes:1\n:none\nsize:2"));
    EXPECT_EQ(list.indexOf(CQelString(u"height")), 1);
    EXPECT_EQ(list.indexOf(CQelString(u"width")), -1);
    EXPECT_EQ(list.indexOfKey(CQelString(u"width")), 0);
    EXPECT_EQ(list.indexOfKey(CQelString(u"height")), 1);
    EXPECT_EQ(list.indexOfKey(CQelString(u"size")), 4);
    EXPECT_EQ(list.indexOfKey(CQelString()), 3);
    EXPECT_EQ(list.indexOfKey(CQelString(u"depth")), -1);
}

TEST(StringList, IndexChecksThrowOutOfRange)
{
    CStringList list;
    list.add(CQelString(u"x"));
    EXPECT_THROW(list.get(1), std::out_of_range);
    EXPECT_THROW(list.getConst(-1), std::out_of_range);
    EXPECT_THROW(list.swap(0, 1), std::out_of_range);
    EXPECT_EQ(toUtf8(list.get(0)), "x");
}

TEST(StringList, EditingAndCodeUnitSort)
{
    CStringList list;
    // Inserting at 3, the current size, appends: a B c A. Inserting b at 0 gives b a B c A, and
    // removing index 1 takes the a out again.
    list.setText(CQelString(u"a\nB\nc"));
    list.insert(3, CQelString(u"A"));
    list.insert(0, CQelString(u"b"));
    list.removeAt(1);
    EXPECT_EQ(entries(list), (std::vector<std::string>{"b", "B", "c", "A"}));
    list.swap(0, 3);
    EXPECT_EQ(entries(list), (std::vector<std::string>{"A", "B", "c", "b"}));
    // Capitals sort before small letters because units compare by value: A is 0x41, B 0x42, b 0x62
    // and c 0x63.
    list.sort();
    EXPECT_EQ(entries(list), (std::vector<std::string>{"A", "B", "b", "c"}));
    list.clear();
    EXPECT_EQ(list.size(), 0);
}

TEST(StringList, AddAllOfOtherListAndOfItself)
{
    CStringList a;
    CStringList b;
    a.setText(CQelString(u"1\n2"));
    b.setText(CQelString(u"3"));
    EXPECT_EQ(a.addAll(&b), 1);
    // The result is the number of entries added. When a list is added to itself, that is its size
    // before the call, here 3; a loop running to the growing end would not finish.
    EXPECT_EQ(a.addAll(&a), 3);
    EXPECT_EQ(entries(a), (std::vector<std::string>{"1", "2", "3", "1", "2", "3"}));
    EXPECT_EQ(entries(b), (std::vector<std::string>{"3"}));
}

TEST(StringList, FilesLoadLineByLine)
{
    CStringList list;
    list.loadFromFile(fromUtf8(fixture("cp1252_crlf.txt")));
    EXPECT_EQ(entries(list), (std::vector<std::string>{"caf\xC3\xA9 \xE2\x82\xAC", "line 2", ""}));
    // A missing file does not keep the earlier three entries: the list ends up as it would after
    // setting empty text.
    list.loadFromFile(fromUtf8(fixture("does-not-exist.txt")));
    EXPECT_EQ(entries(list), (std::vector<std::string>{""}));

    testsupport::TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string file = folder.file("list.txt");
    list.setText(CQelString(u"x\n\u00e9"));
    ASSERT_TRUE(list.saveToFile(fromUtf8(file)));
    CStringList back;
    back.loadFromFile(fromUtf8(file));
    EXPECT_EQ(entries(back), entries(list));
}

TEST(StringList, CountedThroughReferences)
{
    qel_refptr<CStrings> held(new CStringList());
    held->add(CQelString(u"kept"));
    EXPECT_EQ(held->getRefCount(), 1);
    EXPECT_EQ(held->size(), 1);
}
