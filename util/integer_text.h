#pragma once
// Text read as a 32-bit signed decimal integer: blanks before it are
// allowed, then an optional sign and at least one digit, and nothing after
// them. Anything else, or a value outside 32 bits, throws
// std::invalid_argument "'<text>' is not a valid integer value".
#include <QString>
#include <cstdint>

int32_t IntegerOfText(const QString& text);
