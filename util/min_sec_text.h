#pragma once
// Times as the window shows them, minutes:seconds, both ways.
#include <QString>
#include <cstdint>
#include <optional>

// Milliseconds as minutes:seconds, each without leading zeros: 185000 reads
// "3:5", 0 reads "0:0". Both parts are truncated. Takes 64 bits so that the
// total of a long list reads true.
QString FormatMinSec(int64_t milliseconds);
// The other way: "3:5" is 185000; none when the text is not two whole
// numbers around one colon.
std::optional<int64_t> MsOfMinSec(const QString& text);
