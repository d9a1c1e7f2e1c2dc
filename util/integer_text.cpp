/*
 * Parses text into an int32_t by hand: spaces and tabs first, one optional sign, then only ASCII
 * digits to the end. The magnitude is kept in 64 bits and refused as soon as it grows past 2^31.
 */
#include "util/integer_text.h"

#include <limits>
#include <stdexcept>

int32_t IntegerOfText(const QString& text) {
  auto invalid = [&text] {
    return std::invalid_argument(("'" + text + "' is not a valid integer value").toStdString());
  };
  qsizetype i = 0;
  while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }
  if (i == text.size()) throw invalid();
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') throw invalid();
    magnitude = magnitude * 10 + (c - u'0');
    // The bound is max + 1 so that "-2147483648" gets through; the positive 2147483648 is refused
    // below, once the sign is applied.
    if (magnitude > int64_t{std::numeric_limits<int32_t>::max()} + 1) throw invalid();
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<int32_t>::max()) throw invalid();
  return static_cast<int32_t>(value);
}
