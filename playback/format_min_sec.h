#pragma once
#include <QString>
#include <cstdint>

// Milliseconds as minutes:seconds, each without leading zeros: 185000 reads
// "3:5", 0 reads "0:0". Both parts are truncated. Takes 64 bits so that the
// total of a long list reads true.
QString FormatMinSec(int64_t milliseconds);
