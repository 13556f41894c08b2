/*
 * Checks the command language that map entities use to trigger events on one another, from single
 * tokens up to whole parses. A text goes through the tokenizer into a list of commands, each with
 * an entity name, an event name, an argument list and a delay. The tests flatten a parse into one
 * line to compare it with a table, read the tokenizer directly for its token kinds and length
 * limits, and check who keeps an argument list alive.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "event/ForeignParams.h"
#include "remote/CommandTokenizer.h"
#include "remote/ParsedEventData.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// The commands of a parse in one line: target.event[args]+delay, joined
// by " | "; "error" when the text did not parse.
std::string describe(const ParsedEventData& data)
{
    // The two results are kept apart so that the table also proves a failed parse holds no
    // commands. For "a.b(1) c" the first command was complete before the error, and it still must
    // not be left behind.
    if (data.hasError())
        return data.getCommandCount() == 0 ? "error" : "error with commands";
    std::string out;
    for (int i = 0; i < data.getCommandCount(); ++i) {
        ParsedCommand* c = data.getCommand(i);
        if (i)
            out += " | ";
        out += toUtf8(c->getEntityName()) + "." + toUtf8(c->getEventName()) + "[";
        qel_refptr<CRemoteEventContainer> params = c->getParams();
        for (int p = 0; p < params->getParamCount(); ++p) {
            if (p)
                out += " ";
            // The type is found by casting, since the list holds parameters of a common base. Any
            // type other than string and float shows as "?", which matches no row.
            if (auto* s = dynamic_cast<ForeignStringParam*>(params->getParam(p)))
                out += "s:" + toUtf8(s->getData());
            else if (auto* f = dynamic_cast<ForeignFloatParam*>(params->getParam(p)))
                out += "f:" + formatShortest6(f->getData());
            else
                out += "?";
        }
        out += "]+" + formatShortest6(c->getDelay());
    }
    return out;
}

std::string parse(const char16_t* text)
{
    qel_refptr<ParsedEventData> data(new ParsedEventData(CQelString(text, false)));
    return describe(*data);
}

TEST(RemoteCommand, ParsesTheLanguageAndRefusesEverythingElse)
{
    struct Row {
        const char16_t* text;
        const char* parsed;
    };
    // Some rows are easy to break. "a.b(1.2.3)" reads as 1.23, because a second dot is skipped. In
    // "a.b(\"abc" the open string takes the rest of the text, so the closing bracket is missing. A
    // command without arguments is accepted at the end of the text, as in "a.b(7 2)+1|c.d", but
    // not before "|" or "+". "a.b(-1)" fails because the minus is a token of its own and never
    // part of a number. Spaces may stand between tokens, but a tab or line break is an error.
    const Row rows[] = {
        // Accepted forms.
        {u"door1.opendoor", "door1.opendoor[]+0"},
        {u"lamp.set(2)+2.5", "lamp.set[f:2]+2.5"},
        {u"a.b(7 2)+1|c.d", "a.b[f:7 f:2]+1 | c.d[]+0"},
        {u"a.b(\"red\" 0.5)", "a.b[s:red f:0.5]"  "+0"},
        {u"  a . b ( \"x y\" )  +  3  |  c.d(1)  ", "a.b[s:x y]+3 | c.d[f:1]+0"},
        {u"a.b(1.2.3)", "a.b[f:1.23]+0"},
        {u"a.b(\"abc", "error"},
        {u"a.b(\"abc)\")", "a.b[s:abc)]+0"},
        {u"", ""},
        {u"   ", ""},
        {u"a.b(1)+0", "a.b[f:1]+0"},
        // A command without arguments followed by more text is dropped,
        // and reading goes on with that text.
        {u"a.b c.d(1)", "c.d[f:1]+0"},
        {u"a.b|c.d", "error"},
        {u"a.b+1", "error"},
        // Failures.
        {u"a.b(7,2)", "error"},
        {u"a.b()", "error"},
        {u"a.b(1) c", "error"},
        {u"a.b(1)|", "error"},
        {u"a.b(1)|  ", "error"},
        {u"a.b(1)\t", "error"},
        {u"a\t.b", "error"},
        {u"a.b(1)+", "error"},
        {u"a.b(1)+x", "error"},
        {u"a.b(1)+\"2\"", "error"},
        {u"a.b(-1)", "error"},
        {u"a.b(x)", "error"},
        {u"a.b(1", "error"},
        {u"a.(1)", "error"},
        {u".b(1)", "error"},
        {u"a b(1)", "error"},
        {u"1.b(1)", "error"},
        {u"a.b(1)|!", "error"},
        {u"a.b(1)\n|c.d(2)", "error"},
        {u"t\u00fcr.open", "error"},
        {u"|a.b", "error"},
    };
    // The source text is added to the message, since the loop reports every row from the same
    // place.
    for (const Row& row : rows)
        EXPECT_EQ(parse(row.text), row.parsed) << toUtf8(CQelString(row.text, false));
}

TEST(RemoteCommand, TokensAndTheirDisplayTexts)
{
    CommandTokenizer tokens;
    tokens.setText(CQelString(u"\"hi\" door_1 12.5 ( ) . , + - * / | \t"));
    std::vector<std::string> shown;
    std::vector<int> kinds;
    // The bound ends the loop even if the tokenizer reached neither the end nor an error.
    for (int guard = 0; guard < 40; ++guard) {
        tokens.next();
        kinds.push_back(tokens.getKind());
        shown.push_back(toUtf8(tokens.describeToken()));
        if (tokens.getKind() == CommandTokenizer::tkEndOfFile || tokens.getKind() == CommandTokenizer::tkError)
            break;
    }
    // The numbers are written out to pin the values of the token kinds. Twelve tokens come before
    // the tab, which gives kind 13, the error that ends the loop.
    EXPECT_EQ(kinds, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(shown, (std::vector<std::string>{"String: hi", "Ident: door_1", "Number: 12.500000", "KlammerAuf",
                                                "KlammerZu", "Punkt", "Komma", "Add", "Sub", "Mul", "Div", "LogicOr",
                                                "Error"}));
    // An error token does not move on: reading again gives the same token.
    const int at = tokens.getPosition();
    tokens.next();
    EXPECT_EQ(tokens.getKind(), CommandTokenizer::tkError);
    EXPECT_EQ(tokens.getPosition(), at);

    // A string open at the end of the text ends there.
    tokens.setText(CQelString(u"\"abc"));
    tokens.next();
    EXPECT_EQ(toUtf8(tokens.describeToken()), "String: abc");
    tokens.next();
    EXPECT_EQ(tokens.getKind(), CommandTokenizer::tkEndOfFile);

    tokens.setText(CQelString(u"x"));
    tokens.next();
    // The text length is one more than the number of characters, so "x" gives 2. The same holds at
    // the limit in the next test.
    EXPECT_EQ(tokens.getTextLength(), 2);
    tokens.next();
    EXPECT_EQ(toUtf8(tokens.describeToken()), "EndOfFile");
    // Kinds outside the known range get a fixed text: 14 lies just above the error kind, and -1
    // lies below the range.
    EXPECT_EQ(toUtf8(CommandTokenizer::describeToken(14, CQelString(), 0)), "XXX");
    EXPECT_EQ(toUtf8(CommandTokenizer::describeToken(-1, CQelString(), 0)), "XXX");
}

TEST(RemoteCommand, LongNamesAndStringsKeepTheirFirst254Characters)
{
    const std::string longName(300, 'n');
    const std::string longText(300, 's');
    const std::string kept(254, 'n');
    const std::string keptText(254, 's');
    // The overlong name stands once as entity and once as event, and the overlong string is an
    // argument. Of 300 characters 254 are kept, and the other 46 are consumed with their token; if
    // they were left over, they would be read as a new token and the parse would fail.
    const CQelString text = fromUtf8(longName + ".e(\"" + longText + "\" 1)|a." + longName);
    qel_refptr<ParsedEventData> data(new ParsedEventData(text));
    ASSERT_FALSE(data->hasError());
    ASSERT_EQ(data->getCommandCount(), 2);
    EXPECT_EQ(toUtf8(data->getCommand(0)->getEntityName()), kept);
    // The raw pointer stays valid because data holds the command, and the command holds its list.
    auto* s = dynamic_cast<ForeignStringParam*>(data->getCommand(0)->getParams()->getParam(0));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(toUtf8(s->getData()), keptText);
    EXPECT_EQ(toUtf8(data->getCommand(1)->getEventName()), kept);

    // A text far longer than any token buffer.
    CommandTokenizer tokens;
    tokens.setText(fromUtf8("\"" + std::string(100000, 'q')));
    tokens.next();
    EXPECT_EQ(tokens.getKind(), CommandTokenizer::tkString);
    EXPECT_EQ(tokens.getText().length(), CommandTokenizer::maxTextLength);
    EXPECT_EQ(tokens.getTextLength(), CommandTokenizer::maxTextLength + 1);
    tokens.next();
    // The next token is the end of the text, so the characters beyond the limit were read past and
    // not only cut off.
    EXPECT_EQ(tokens.getKind(), CommandTokenizer::tkEndOfFile);
}

TEST(RemoteCommand, ACommandsArgumentListIsSharedAndCounted)
{
    qel_refptr<ParsedEventData> data(new ParsedEventData(CQelString(u"a.b(1 \"x\")")));
    ASSERT_EQ(data->getCommandCount(), 1);
    qel_refptr<CRemoteEventContainer> list = data->getCommand(0)->getParams();
    // Both calls give the same list object and not a copy.
    EXPECT_EQ(list.get(), data->getCommand(0)->getParams().get());
    EXPECT_EQ(list->getParamCount(), 2);
    // This drops the last reference to the parse and with it the command's hold on the list, which
    // leaves the one reference in the local variable.
    data = nullptr;
    // The list outlives the parse that made it (queued events hold it).
    EXPECT_EQ(list->getRefCount(), 1);
    EXPECT_NE(dynamic_cast<ForeignStringParam*>(list->getParam(1)), nullptr);

    ParsedCommand command;
    // A new command already has a list, which is empty and not null, so parameters can be added or
    // counted at once.
    EXPECT_EQ(command.getParams()->getParamCount(), 0);
    qel_refptr<ForeignFloatParam> number(new ForeignFloatParam());
    command.addParam(number.get());
    // One reference is the local variable's, the other the list's.
    EXPECT_EQ(number->getRefCount(), 2);
    command.setDelay(1.5);
    EXPECT_EQ(command.getDelay(), 1.5);
}

} // namespace
