/*
 * Runs the lexer over short camera file texts and compares the tokens it yields with written-out
 * lists. Scan is the path the tests share: it stores the text in a file, reads it with a Lexer
 * until yylex returns 0, and turns the value of each token into a string, so that one Token type
 * can hold every kind. The tests cover the normal mode, the expression mode, and the line count
 * that Scan hands back through its last parameter.
 */
#include "tests/support/Environment.h"
#include "vexa/source/User/CameraFile/Lexer.h"

#include "CameraFileGrammar.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Token
{
    int code;
    std::string value; // the integer, the number or the text, where the token has one
    bool operator==(const Token&) const = default;
};

// GoogleTest finds this through the namespace of Token and prints code and value when a comparison
// fails; without it the message would show raw bytes.
std::ostream& operator<<(std::ostream& out, const Token& token)
{
    return out << token.code << ":" << token.value;
}

/// The tokens of `text`; `expression` starts in expression mode.
std::vector<Token> Scan(const std::string& text, bool expression = false, int* lines = nullptr)
{
    test::WriteRootFile("scan.vcf", text);
    // Binary mode keeps \r\n as written on every platform, which the newline cases depend on.
    std::FILE* stream = std::fopen(test::RootPath("scan.vcf").c_str(), "rb");
    std::vector<Token> tokens;
    {
        // The inner block ends the life of the lexer before fclose closes the stream it was given.
        Lexer lexer(stream);
        if (expression)
            lexer.BeginExpression(0);
        // Reused for all tokens of the text, so only the member that belongs to the returned code
        // is read below.
        ParseValue value{};
        for (int code; (code = lexer.yylex(nullptr, &value)) != 0;) {
            std::string shown;
            // std::to_string gives a double six decimals, so 1.e-3 shows as 0.001000. A code
            // outside these branches keeps an empty string.
            if (code == TOK_INT || code == TOK_TRIGGERn || code == TOK_CCSOURCELINEn)
                shown = std::to_string(value.integer);
            else if (code == TOK_FLOAT)
                shown = std::to_string(value.number);
            else if (code == TOK_STRING)
                shown = lexer.Text(value.text);
            else if (code == TOK_YES || code == TOK_NO)
                shown = value.flag ? "true" : "false";
            tokens.push_back({code, shown});
        }
        // The 0 that ended the loop must mean that the input ran out, not that scanning stopped
        // early.
        EXPECT_TRUE(lexer.AtEndOfInput());
        if (lines)
            *lines = lexer.GetLine();
    }
    std::fclose(stream);
    return tokens;
}

} // namespace

TEST(CameraFileScanner, TurnsTextIntoTokens)
{
    // Some cases split where a reader may not expect it: 0x without digits is the integer 0 and an
    // identifier, and so is -0x1F, because a sign rules out the hexadecimal form. In .5 the point
    // yields no token, 5-3 is 5 and then -3, and integers above 2147483647 are held at that value.
    // A newline inside a parenthesised text is dropped, so A\nB becomes AB.
    const struct
    {
        std::string text;
        std::vector<Token> tokens;
    } cases[] = {
        {"camerafile (2.0) {",
         {{TOK_CAMERAFILE, ""}, {TOK_LPAREN, ""}, {TOK_FLOAT, "2.000000"}, {TOK_RPAREN, ""}, {TOK_LBRACE, ""}}},
        {"CAMERAFILE(2.0){",
         {{TOK_CAMERAFILE, ""}, {TOK_LPAREN, ""}, {TOK_FLOAT, "2.000000"}, {TOK_RPAREN, ""}, {TOK_LBRACE, ""}}},
        {"Manufacturer ( Acme  Ltd \\) 2 )",
         {{TOK_MANUFACTURER, ""}, {TOK_LPAREN, ""}, {TOK_STRING, "Acme  Ltd \\) 2"}, {TOK_RPAREN, ""}}},
        {"Model (A\nB)", {{TOK_MODEL, ""}, {TOK_LPAREN, ""}, {TOK_STRING, "AB"}, {TOK_RPAREN, ""}}},
        {"Model (   )", {{TOK_MODEL, ""}, {TOK_LPAREN, ""}, {TOK_STRING, ""}, {TOK_RPAREN, ""}}},
        {"Model X", {{TOK_MODEL, ""}, {1, ""}}},
        {"Model \r\n(x)", {{TOK_MODEL, ""}, {TOK_LPAREN, ""}, {TOK_STRING, "x"}, {TOK_RPAREN, ""}}},
        {"0x1f 0x -7 7. 1e3 1.e-3 -0x1F",
         {{TOK_INT, "31"},
          {TOK_INT, "0"},
          {TOK_IDENT, ""},
          {TOK_INT, "-7"},
          {TOK_FLOAT, "7.000000"},
          {TOK_FLOAT, "1000.000000"},
          {TOK_FLOAT, "0.001000"},
          {TOK_INT, "0"},
          {TOK_IDENT, ""}}},
        {"+5 .5 5-3", {{TOK_INT, "5"}, {TOK_INT, "5"}, {TOK_INT, "5"}, {TOK_INT, "-3"}}},
        {"4294967295 2147483648", {{TOK_INT, "2147483647"}, {TOK_INT, "2147483647"}}},
        {"Trigger3 Trigger TriggerX Trigger4 CCSourceLine0",
         {{TOK_TRIGGERn, "3"}, {TOK_TRIGGER, ""}, {TOK_IDENT, ""}, {TOK_IDENT, ""}, {TOK_CCSOURCELINEn, "0"}}},
        {"yes No 1x2 2DRamp 2 EndOfAcquisition IntList",
         {{TOK_YES, "true"},
          {TOK_NO, "false"},
          {TOK_KW_1X2, ""},
          {TOK_KW_2DRAMP, ""},
          {TOK_INT, "2"},
          {TOK_ENDOFACQUISITION, ""},
          {TOK_INTLIST, ""}}},
        {"# hello // world; \"=*/\\", {{TOK_IDENT, ""}, {TOK_IDENT, ""}}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scan(c.text), c.tokens) << c.text;
}

TEST(CameraFileScanner, ReadsExpressionsInTheirOwnMode)
{
    // The minus sign belongs to the number here too: 10 and -2 follow each other with no operator
    // between them. The bare letter at the end gives code 1, where the normal mode gives an
    // identifier for a word.
    const std::vector<Token> tokens = Scan("(Line0) + 10\r\n-2*3/ (x), 5.5 }a", true);
    const std::vector<Token> expected = {{TOK_LPAREN, ""}, {TOK_STRING, "Line0"},   {TOK_RPAREN, ""},  {TOK_PLUS, ""},
                                         {TOK_INT, "10"},  {TOK_INT, "-2"},         {TOK_TIMES, ""},   {TOK_INT, "3"},
                                         {TOK_DIVIDE, ""}, {TOK_LPAREN, ""},        {TOK_STRING, "x"}, {TOK_RPAREN, ""},
                                         {TOK_COMMA, ""},  {TOK_FLOAT, "5.500000"}, {TOK_RBRACE, ""},  {1, ""}};
    EXPECT_EQ(tokens, expected);
}

TEST(CameraFileScanner, CountsEveryNewlineItConsumes)
{
    int lines = 0;
    Scan("a\r\nb\n(c\n)\n\n", false, &lines);
    // Counting starts at 1 and the text holds five newlines, which makes 6. A \r\n counts once,
    // and the newline between the parentheses counts like the others.
    EXPECT_EQ(lines, 6);
}
