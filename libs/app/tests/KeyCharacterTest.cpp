// The printable characters of the framework's key codes.
#include <gtest/gtest.h>

#include "platform/Keys.h"

// Checks keyCodeToCharacter against a table of codes, with 0 expected for a code that has no
// character.
TEST(KeyCharacter, PrintableKeysGiveTheirCharacterAndOthersZero)
{
    // Rows such as 90 and 91, or 57 and 58, lie on both sides of a range's end, so a bound that is
    // off by one shows.
    struct Row {
        int code;
        char16_t character;
    } rows[] = {
        {69, u'E'},       {90, u'Z'},      {65, u'A'},       {48, u'0'},     {57, u'9'},
        {91, 0},          {97, 0},         {64, 0},          {47, 0},        {58, 0},
        {95, u'_'},       {4098, u','},    {65454, u'.'},    {24577, u'"'},  {24581, u'\''},
        {24587, u'<'},    {24588, u'>'},   {16397, 0x20ac},  {24578, 0},     {0, 0},
        {QelKey::FullStop, 0}, {QelKey::Space, 0}, {QelKey::Keypad0, 0}, {-1, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(int(keyCodeToCharacter(row.code)), int(row.character)) << row.code;
}
