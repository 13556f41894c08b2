/*
 * Tests CXMLDocument and its nodes: how properties become attribute text and are converted back,
 * which texts are refused and with what message, and how documents are loaded and saved. Load and
 * save report through return codes, 0 for success, with details in getLoadError, whereas the
 * property getters throw exceptions as pointers that the catching code must delete. Several tests
 * save, load and compare again, and some hand the saved file to xmllint or to Python's parser, so
 * that the output is not judged by its own reader alone.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "io/MemoryStream.h"
#include "io/ValueText.h"
#include "io/XmlDocument.h"
#include "system/TempFolderTest.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

namespace {

// Adds two helpers to the temporary folder fixture: write puts a file there and returns its path,
// and messageOf runs a getter and returns the text of what it throws.
class XmlDocumentTest : public testsupport::TempFolderTest {
protected:
    // The file's path.
    std::string write(const std::string& name, const std::string& text)
    {
        putFile(name, text);
        return m_folder.file(name);
    }
    // The message of the CQelXMLException a getter throws, or "none".
    template <class F>
    static std::string messageOf(F f)
    {
        try {
            f();
        } catch (CQelXMLException* e) {
            // The message is copied out first because it belongs to the exception deleted on the
            // next line.
            std::string m = toUtf8(e->getMessage());
            delete e;
            return m;
        }
        return "none";
    }
};

} // namespace

TEST_F(XmlDocumentTest, NewDocumentAndNumberFormsAreLocaleFree)
{
    CXMLDocument doc;
    // A decimal-comma locale must not change the stored text.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // A later setlocale call may overwrite the string behind old, so it is copied before the
    // locale changes.
    std::string saved = old ? old : "C";
    // If this locale is not installed, setlocale returns null and changes nothing, and the checks
    // then run under the current locale.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    doc.getRoot()->setPropDouble(u"d", 0.1);
    doc.getRoot()->setPropDouble(u"tiny", 1e-9);
    doc.getRoot()->setPropVector(u"v", CVector3(1, 2, 3));
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(toUtf8(doc.getRoot()->getPropString(u"d", CQelString())), "0.100000");
    EXPECT_EQ(doc.getRoot()->getPropDouble(u"tiny", 0), 1e-9); // small values are not saved as 0
    // The attribute form of a vector has no brackets, unlike the text made by vector3ToString.
    EXPECT_EQ(toUtf8(doc.getRoot()->getPropString(u"v", CQelString())), "1.000000, 2.000000, 3.000000");
    std::string path = m_folder.file("new.xml");
    CXMLDocument empty;
    ASSERT_EQ(empty.saveToFile(fromUtf8(path)), 0);
    // A new document already has an empty element named root, and this is its complete saved form.
    EXPECT_EQ(testsupport::readFile(path), "<?xml version=\"1.0\" ?>\n<root />\n");
    // A null stream is accepted when saving, which reports success, but refused when loading.
    EXPECT_EQ(empty.saveToStream(nullptr), 0);
    EXPECT_EQ(empty.loadFromStream(nullptr), XDOC_CANNOT_LOAD);
}

TEST_F(XmlDocumentTest, AttributeConversionsAndExactMessages)
{
    CXMLDocument doc;
    CXNode* n = doc.getRoot();
    struct IntCase {
        const char16_t* text;
        int value;
    } ints[] = {{u"12ab", 12}, {u" 7", 7}, {u"-3", -3}};
    // The number at the front counts and what follows it is ignored, so 12ab gives 12. A leading
    // blank is skipped.
    for (const IntCase& c : ints) {
        n->setPropString(u"i", CQelString(c.text));
        EXPECT_EQ(n->getPropInt(u"i", 0), c.value);
    }
    // The default stands in for an absent attribute only. One that is present but has no number in
    // it throws, and this includes the empty text.
    for (const char16_t* bad : {u"abc", u""}) {
        n->setPropString(u"i", CQelString(bad));
        EXPECT_EQ(messageOf([&] { n->getPropInt(u"i", 0); }),
                  "CXMLNode::getPropInt: the value '" + toUtf8(CQelString(bad)) + "' can not be converted to a int value.");
    }
    // The accepted words are compared with their case, so TRUE is refused although true is
    // allowed.
    n->setPropString(u"b", CQelString(u"TRUE"));
    EXPECT_EQ(messageOf([&] { n->getPropBool(u"b", false); }),
              "CXMLNode::getPropBool: the value 'TRUE' can not be converted to a bool value. Use 0, 1, true, false, "
              "Y, N, y, n instead.");
    n->setPropString(u"b", CQelString(u"y"));
    EXPECT_TRUE(n->getPropBool(u"b", false));
    n->setPropInt(u"five", 5);
    EXPECT_EQ(n->getPropFloat(u"five", 0), 5.0f);
    n->setPropDouble(u"dbl", 2.5);
    // Reading stops at the decimal point, so a stored 2.5 gives 2 without an error or rounding.
    EXPECT_EQ(n->getPropInt(u"dbl", 0), 2);
    // Blanks around the commas do no harm, but the commas themselves are required, as the text 1 2
    // 3 shows further down.
    for (const char16_t* ok : {u"1,2,3", u"1 , 2 , 3"}) {
        n->setPropString(u"v", CQelString(ok));
        CVector3 v = n->getPropVector(u"v", CVector3());
        EXPECT_EQ(v.z, 3.0f);
    }
    n->setPropString(u"v", CQelString(u"1 2 3"));
    EXPECT_EQ(messageOf([&] { n->getPropVector(u"v", CVector3()); }),
              "CXMLNode::getPropVector: the value '1 2 3' can not be converted to a CVector value.");
    // A stored code is 22 characters long. One of these texts is shorter and the other longer, and
    // both must be refused.
    for (const char16_t* bad : {u"AAAAAAAAAAAAAAAAAAAAA", u"AAAAAAAAAAAAAAAAAAAAAAA"}) {
        n->setPropString(u"c", CQelString(bad));
        EXPECT_EQ(messageOf([&] { n->getPropCode(u"c", SCode()); }), "CXMLNode::getPropCode: Error in Code");
    }
    uint8_t bytes[8] = {0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    SCode code(0, 0xFFFF, 0xEEEE, bytes);
    n->setPropCode(u"c", code);
    EXPECT_EQ(n->getPropString(u"c", CQelString()).length(), 22);
    EXPECT_TRUE(n->getPropCode(u"c", SCode()) == code);
}

TEST_F(XmlDocumentTest, Base64DataAndSizes)
{
    CXMLDocument doc;
    CXNode* n = doc.getRoot();
    n->setPropString(u"d", CQelString(u"abc"));
    // The size follows from the text length, as each base64 character carries 6 bits: three
    // characters are 18 bits, which make 2 whole bytes.
    EXPECT_EQ(n->getPropDataSize(u"d"), 2);
    // Five characters are one full group of four and a single one left over, whose 6 bits cannot
    // make a byte.
    n->setPropString(u"d", CQelString(u"abcde"));
    EXPECT_THROW(
        {
            try {
                n->getPropDataSize(u"d");
            } catch (CQel64CodeSize* e) {
                // The getter throws a pointer, while EXPECT_THROW is given the class itself. The
                // pointer is therefore deleted here and an object of the same class thrown in its
                // place.
                delete e;
                throw CQel64CodeSize();
            }
        },
        CQel64CodeSize);
    n->setPropBinary(u"d", "", 0);
    // No bytes still leave an attribute behind: its text is empty, and the default x is not used.
    EXPECT_EQ(toUtf8(n->getPropString(u"d", CQelString(u"x"))), "");
    // With a null buffer the getter provides the memory itself. The caller then owns it and frees
    // it with delete[] as unsigned char.
    void* buffer = nullptr;
    int length = -1;
    EXPECT_TRUE(n->getPropBinary(u"d", &buffer, &length));
    EXPECT_EQ(length, 0);
    delete[] static_cast<unsigned char*>(buffer);
    // Matches the base64 of a tool nobody here wrote (coreutils), without fill.
    n->setPropBinary(u"d", "hello", 5);
    // Five bytes are 40 bits and need seven characters. The usual fill character that would make
    // it eight is left out.
    EXPECT_EQ(toUtf8(n->getPropString(u"d", CQelString())), "aGVsbG8");
    char room[4] = {'#', '#', '#', '#'};
    buffer = room;
    // With a buffer of the caller, length goes in as the room available. Only 2 of the 5 bytes are
    // copied and the call still returns true; the remaining # marks show that nothing is written
    // past the room, not even a terminator.
    length = 2;
    EXPECT_TRUE(n->getPropBinary(u"d", &buffer, &length));
    EXPECT_EQ(std::string(room, 4), "he##");
}

TEST_F(XmlDocumentTest, ChildrenByNameAndDeletion)
{
    CXMLDocument doc;
    CXNode* root = doc.getRoot();
    CXNode* a1 = root->addNode(u"a");
    root->addNode(u"b");
    root->addNode(u"a");
    root->addNode(u"a");
    EXPECT_EQ(root->getNodeByName(u"a"), a1);
    EXPECT_EQ(root->getNodeCount(u"a"), 3);
    // Removes all three children of that name, not just the first one, and leaves b in place.
    root->deleteNode(u"a");
    ASSERT_EQ(root->getChildCount(), 1);
    EXPECT_TRUE(root->getChild(0)->getName().equals(CQelString(u"b")));
    EXPECT_EQ(toUtf8(fromUtf8(static_cast<CXMLDocument&>(doc).saveToText())).find("<a"), std::string::npos);
}

TEST_F(XmlDocumentTest, ForeignFilesLoadAndSaveLoadSaveIsStable)
{
    // Non-ASCII and non-BMP text, a comment, a DOCTYPE and text content.
    std::string path = write("foreign.xml",
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE world>\n<!-- made elsewhere -->\n"
                             "<world name=\"Gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80\"><item n=\"3\">text</item></world>\n");
    CXMLDocument doc;
    ASSERT_EQ(doc.loadFromFile(fromUtf8(path)), 0);
    EXPECT_TRUE(doc.getRoot()->getName().equals(CQelString(u"world")));
    EXPECT_TRUE(doc.getRoot()->getPropString(u"name", CQelString()).equals(CQelString(u"Gr\u00fc\u00df \U0001F600")));
    // The cast gives access to getText, which is called on CXMLNode here.
    auto* item = static_cast<CXMLNode*>(doc.getRoot()->getNodeByName(u"item"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(toUtf8(item->getText()), "text");
    // Clearing the children also removes the text content, since text is kept among the child
    // nodes.
    item->clearNodes();
    EXPECT_EQ(toUtf8(item->getText()), "");
    std::string out1 = m_folder.file("1.xml"), out2 = m_folder.file("2.xml");
    ASSERT_EQ(doc.saveToFile(fromUtf8(out1)), 0);
    CXMLDocument again;
    ASSERT_EQ(again.loadFromFile(fromUtf8(out1)), 0);
    ASSERT_EQ(again.saveToFile(fromUtf8(out2)), 0);
    // The two saved files are compared with each other and not with the foreign source: the first
    // save may change the layout, but from then on it must stay the same.
    EXPECT_EQ(testsupport::readFile(out1), testsupport::readFile(out2));
    // xmllint (libxml2) agrees the output is well-formed.
    EXPECT_EQ(testsupport::runTool({"xmllint", "--noout", out1}), 0);
}

TEST_F(XmlDocumentTest, LoadFailuresKeepTheDocumentUsable)
{
    CXMLDocument doc;
    doc.getRoot()->setPropInt(u"keep", 1);
    EXPECT_EQ(doc.loadFromFile(path("missing.xml")), 1001);
    EXPECT_EQ(doc.getLoadError(), "the file does not exist");
    EXPECT_EQ(doc.loadFromFile(fromUtf8(write("bad.xml", "<root>\n  <a>\n  <unclosed>\n</root>"))), 1001);
    // The error names its place: TinyXML's row and column of the bad tag.
    EXPECT_EQ(doc.getLoadError().rfind("line 4, column ", 0), 0u) << doc.getLoadError();
    // The same attribute twice in one element is an error, not a case of the last one winning.
    EXPECT_EQ(doc.loadFromText("<a x='1' x='2'/>"), 1001);
    EXPECT_EQ(doc.getLoadError().rfind("line 1, column ", 0), 0u) << doc.getLoadError();
    // The three failed loads have not touched the tree, so the property set at the start is still
    // there.
    EXPECT_EQ(doc.getRoot()->getPropInt(u"keep", 0), 1);
    EXPECT_EQ(doc.saveToFile(path("no/dir/x.xml")), 1004);
    // A file with a declaration but no element loads without error and gets an element named root.
    // The successful load also clears the error text of the earlier failures.
    ASSERT_EQ(doc.loadFromFile(fromUtf8(write("decl.xml", "<?xml version=\"1.0\" ?>\n"))), 0);
    EXPECT_EQ(doc.getLoadError(), "");
    EXPECT_TRUE(doc.getRoot()->getName().equals(CQelString(u"root")));
}

TEST_F(XmlDocumentTest, AValueThatDoesNotConvertKnowsItsElementAndLine)
{
    CXMLDocument doc;
    ASSERT_EQ(doc.loadFromText("<root>\n  <a/>\n  <modul count=\"many\" at=\"1 2\"/>\n</root>"), 0);
    CXNode* modul = doc.getRoot()->getChild(1);
    ASSERT_NE(modul, nullptr);
    // Two getters are tried, since the scalar and the vector conversion must both attach the place
    // to their exception.
    for (const auto& read : std::vector<std::function<void()>>{[&] { modul->getPropInt(u"count", 0); },
                                                               [&] { modul->getPropVector(u"at", CVector3()); }}) {
        // Stays as it is if the getter does not throw, so that case fails the comparison with a
        // readable text.
        std::string place = "nothing thrown";
        try {
            read();
        } catch (CQelException* e) {
            // The place is read from the exception, so this has to come before the delete.
            place = toUtf8(xmlFailurePlace(*e));
            delete e;
        }
        EXPECT_EQ(place, "element 'modul', line 3");
    }
    // An exception that did not come from an attribute conversion has no place and gives an empty
    // text.
    EXPECT_EQ(toUtf8(xmlFailurePlace(CQelException(CQelString(u"other")))), "");
}

TEST_F(XmlDocumentTest, TextsAndFilesOfTheSameBytesReadTheSame)
{
    // Line ends inside attribute values and text, where they show.
    const std::string long254(254, 'l');
    // The list covers a lone CR, CR LF and LF CR, in attribute values, in text, between elements
    // and after the last tag.
    const char* const texts[] = {
        "<mod name=\"a\rb\"/>",
        "<mod name=\"a\r\nb\"/>",
        "<mod name=\"a\n\rb\"/>",
        "<mod>line\r\rnext\r\n</mod>",
        "<?xml version=\"1.0\"?>\r\n<mod>\r\n  <library>x</library>\r\n</mod>\r\n",
        "<mod name=\"a\"/>\r",
    };
    std::vector<std::string> cases(std::begin(texts), std::end(texts));
    cases.push_back("<mod>\r\n<library>" + long254 + "</library>\r\n</mod>\r\n");
    int n = 0;
    for (const std::string& bytes : cases) {
        // PrintToString writes the control characters as escapes, so a failure shows which line
        // ends were used.
        SCOPED_TRACE(testing::PrintToString(bytes));
        CXMLDocument fromFile, fromText, fromStream;
        const int fileResult = fromFile.loadFromFile(fromUtf8(write("case" + std::to_string(n++) + ".xml", bytes)));
        const int textResult = fromText.loadFromText(bytes);
        // The stream reads directly from the memory of the string, which stays the owner and must
        // outlive it. The cast is needed only because the constructor takes a pointer to
        // non-const.
        qel_refptr<CMemoryStream> stream(new CMemoryStream(const_cast<char*>(bytes.data()),
                                                           static_cast<int>(bytes.size()), false));
        EXPECT_EQ(fromStream.loadFromStream(stream.get()), 0);
        EXPECT_EQ(fileResult, 0);
        EXPECT_EQ(textResult, fileResult);
        // The saved text stands for the whole tree, so equal text means that the three ways of
        // loading gave the same names, values and structure.
        EXPECT_EQ(fromText.saveToText(), fromFile.saveToText());
        EXPECT_EQ(fromStream.saveToText(), fromFile.saveToText());
        // Line ends have become LF while loading, so no CR is left to be saved.
        EXPECT_EQ(fromText.saveToText().find('\r'), std::string::npos);
    }
    // A lone CR inside a value is one line end.
    CXMLDocument doc;
    ASSERT_EQ(doc.loadFromText("<mod name=\"a\rb\"/>"), 0);
    EXPECT_EQ(toUtf8(doc.getRoot()->getPropString(u"name", CQelString())), "a\nb");
}

// Units XML 1.0 cannot hold are stored as "_xHHHH_" so that standard parsers
// read the file; every text reads back unit for unit, and the old form (a
// character reference TinyXML wrote) still reads.
TEST_F(XmlDocumentTest, TextsXmlCannotHoldAreStoredReversiblyAndStandardParsersReadTheFile)
{
    // Builds a text unit by unit, so that it can hold a zero, where a null-terminated literal
    // would end, and surrogates without their partner.
    auto units = [](std::initializer_list<char16_t> list) {
        CQelString text;
        for (char16_t c : list)
            text.append(c);
        return text;
    };
    struct Case {
        const char* key;
        CQelString text;
        const char* stored; // the attribute as Python's parser reads it
    };
    // A valid surrogate pair is kept, but a lone half is escaped. Text that already looks like an
    // escape gets its underscore escaped: _x0041_ is stored as _x005F_x0041_ and so does not come
    // back as the letter A. _x12_ and _xZZZZ_ lack four hex digits, cannot be mistaken for an
    // escape and stay as they are.
    const Case cases[] = {
        {"one", units({1}), "_x0001_"},
        {"zero", units({u'a', 0, u'b'}), "a_x0000_b"},
        {"kept", CQelString(u"tab\tline\nreturn\r"), "tab\\tline\\nreturn\\r"},
        {"nonchars", units({0xFFFE, 0xFFFF, 0xFFFD}), "_xFFFE__xFFFF_\\ufffd"},
        {"lone", units({0xD800, u'x', 0xDC00}), "_xD800_x_xDC00_"},
        {"pair", units({0xD83D, 0xDE00}), "\\U0001f600"},
        {"literal", CQelString(u"_x0041_"), "_x005F_x0041_"},
        {"beforeescape", units({u'_', u'x', u'0', u'0', u'4', u'1', 1}), "_x005F_x0041_x0001_"},
        {"plain", CQelString(u"_x12_ and _xZZZZ_ and \\path"), "_x12_ and _xZZZZ_ and \\\\path"},
    };
    CXMLDocument doc;
    for (const Case& c : cases)
        doc.getRoot()->setPropString(fromUtf8(c.key), c.text);
    const std::string path = m_folder.file("escaped.xml");
    ASSERT_EQ(doc.saveToFile(fromUtf8(path)), 0);

    // The script prints one line per key given to it. The unicode_escape encoding keeps the output
    // in ASCII whatever the console uses; this is why tabs, backslashes and non-ASCII characters
    // appear as escapes in the stored column.
    std::string script = "import sys, xml.etree.ElementTree as ET\n"
                         "a = ET.parse(sys.argv[1]).getroot().attrib\n"
                         "for k in sys.argv[2:]:\n"
                         "    print(k + ' ' + a[k].encode('unicode_escape').decode('ascii'))\n";
    std::vector<std::string> args = {"python3", "-c", script, path};
    std::string expected;
    for (const Case& c : cases) {
        args.push_back(c.key);
        // Built in the same order as the arguments, because the script prints its lines in that
        // order.
        expected += std::string(c.key) + " " + c.stored + "\n";
    }
    // Output is compared only after a normal exit with status 0; otherwise the program's own
    // output is shown as the reason.
    const testsupport::ProgramRun run = testsupport::runProcess(args);
    ASSERT_TRUE(run.exited && run.exitStatus == 0) << run.output;
    EXPECT_EQ(run.output, expected);

    CXMLDocument again;
    ASSERT_EQ(again.loadFromFile(fromUtf8(path)), 0);
    for (const Case& c : cases)
        EXPECT_TRUE(again.getRoot()->getPropString(fromUtf8(c.key), CQelString()).equals(c.text)) << c.key;

    CXMLDocument old;
    // The second attribute mixes both forms in one value: the reference gives unit 0x1F and the
    // escape after it gives unit 2.
    ASSERT_EQ(old.loadFromText("<root trigger=\"&#x01;\" both=\"&#x1F;_x0002_\"/>"), 0);
    EXPECT_TRUE(old.getRoot()->getPropString(u"trigger", CQelString()).equals(units({1})));
    EXPECT_TRUE(old.getRoot()->getPropString(u"both", CQelString()).equals(units({0x1F, 2})));
}
