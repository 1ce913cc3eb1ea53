// The value that the camera-file scanner gives a token and the parser gives each grammar symbol.
#pragma once

#include <cstdint>

/// Plain data, since the parser's stacks move values by copying bytes. Texts and integer lists live in the
/// `Lexer`'s store for the length of one parse and are named here by their index in it (0: empty).
struct ParseValue
{
    uint32_t first;
    uint32_t second;
    int32_t integer;
    double number;
    bool flag;
    uint32_t list;
    uint32_t text;
};
