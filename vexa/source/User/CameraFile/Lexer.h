// The camera-file scanner: turns the characters of a new-style camera file into the parser's tokens, counting lines.
// Each Lexer has its own scanner state, so parses on different tasks do not meet.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "vexa/source/User/CameraFile/ParseValue.h"

class ParseContext;

class Lexer
{
public:
    /// Reads from `stream`, which stays the caller's, from line 1 in the initial mode.
    explicit Lexer(std::FILE* stream);
    virtual ~Lexer();
    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;

    /// One byte of the stream through a private block buffer; 0 at the end. The scanner reads blocks of its own.
    virtual int LexerInput(char* buffer, int size);

    /// The next token's code, its value written to `value`; 0 at the end of input.
    int yylex(ParseContext* context, ParseValue* value);
    /// The text of the token matched last.
    const char* YYText() const;

    // Modes set by the parser.
    void BeginInitial();
    /// Starts a pulse-generator expression; when the parser's look-ahead is already "(", a name in parentheses.
    void BeginExpression(int lookahead);
    /// Reads the bare word of an interface action next.
    void BeginWord();

    int GetLine() const { return m_line; }
    bool AtEndOfInput() const { return m_endOfInput; }
    /// The stream failed to read: the parse must not succeed, whatever the parser made of the text before.
    bool ReadFailed() const { return m_readFailed; }

    // The store of texts and lists that values name.
    uint32_t AddText(std::string text);
    const std::string& Text(uint32_t index) const { return m_texts[index]; }
    uint32_t AddList(std::vector<uint32_t> list);
    std::vector<uint32_t>& List(uint32_t index) { return m_lists[index]; }

    // For the scanner's own rules.
    int ReadBlock(char* buffer, int size);
    void CountLine() { ++m_line; }
    void SetEndOfInput() { m_endOfInput = true; }
    ParseValue& Value() { return *m_value; }
    int m_textReturnState = 0;
    int m_wordReturnState = 0;
    std::string m_collected;

private:
    void* m_scanner = nullptr;
    std::FILE* m_stream;
    int m_line = 1;
    bool m_endOfInput = false;
    bool m_readFailed = false;
    ParseContext* m_context = nullptr;
    ParseValue* m_value = nullptr;
    ParseValue m_spare{};
    std::vector<std::string> m_texts{std::string()};
    std::vector<std::vector<uint32_t>> m_lists{std::vector<uint32_t>()};
    int m_readPosition = 0;
    int m_fillCount = 0;
    char m_inputBuffer[32768];
};
