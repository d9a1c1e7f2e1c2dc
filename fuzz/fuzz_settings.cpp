// libFuzzer target: any bytes at all, read as the settings file.
//
// Each input is split into lines by SplitTextLines, as ReadSettingsLines
// does with the file's bytes, and its folder and interval are read from
// them. std::runtime_error is how the reader refuses a file: an expected
// outcome. Anything else that escapes, and every sanitizer report, is a
// crash. What is read must hold:
//  - a folder is read exactly when there is a line 1 whose folder bytes
//    are UTF-8 text, and holds no CR, LF or NUL;
//  - the interval is read exactly when line 2 from its 10th byte is blanks,
//    an optional sign and decimal digits of a 32-bit value, and is that
//    value (std::from_chars is the judge);
//  - WriteSettings of the folder read (none: the empty folder) with the
//    interval read, and with an interval made of the input's first four
//    bytes, reads back as the same folder and interval, in two lines, each
//    followed by CR LF.
// A property that fails prints what it saw and aborts, so libFuzzer keeps
// the input.
#include "settings/settings_file.h"
#include "util/text_lines.h"
#include "text_fuzzing.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

namespace {
// Only named in the reader's messages.
const QString kPath = QStringLiteral("belvorin.ini");
// Where each line's value starts: after "workdirectory=" and "interval=".
constexpr qsizetype kFolderAt = 14;
constexpr qsizetype kIntervalAt = 9;

// `bytes` are the input, or the bytes written of it.
[[noreturn]] void Fail(const char* what, const QByteArray& bytes) {
  std::fprintf(stderr, "fuzz_settings: %s\n  bytes: %s\n", what, bytes.toHex(' ').constData());
  std::abort();
}

// The interval the text holds, judged apart from the reader: blanks, then
// at most one sign, then nothing but digits of a value that fits 32 bits.
std::optional<int32_t> IntervalOfText(const QByteArray& text) {
  const char* at = text.constData();
  const char* const end = at + text.size();
  while (at < end && (*at == ' ' || *at == '\t')) ++at;
  bool negative = false;
  if (at < end && (*at == '+' || *at == '-')) negative = *at++ == '-';
  // from_chars takes one '-' of its own and no '+': a digit must come first.
  if (at == end || *at < '0' || *at > '9') return std::nullopt;
  const std::string number = (negative ? "-" : "") + std::string(at, end);
  int32_t value = 0;
  const std::from_chars_result result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec != std::errc() || result.ptr != number.data() + number.size()) return std::nullopt;
  return value;
}

std::optional<QString> ReadFolder(const QList<QByteArray>& lines) {
  try {
    return SettingsFolder(lines, kPath);
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

std::optional<int32_t> ReadInterval(const QList<QByteArray>& lines) {
  try {
    return SettingsInterval(lines, kPath);
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

// What WriteSettings gives reads back as what it was given.
void CheckWritten(const QByteArray& input, const QString& folder, int32_t interval) {
  const QByteArray bytes = WriteSettings(folder, interval);
  if (!bytes.endsWith("\r\n") || bytes.count("\r\n") != 2) Fail("the settings are not two lines ended by CR LF", bytes);
  const QList<QByteArray> lines = SplitTextLines(bytes);
  if (lines.size() != 2) Fail("the settings are not written as two lines", bytes);
  const std::optional<QString> folderRead = ReadFolder(lines);
  if (folderRead != folder) {
    std::fprintf(stderr, "fuzz_settings: input %s\n", input.toHex(' ').constData());
    std::fprintf(stderr, "fuzz_settings: folder written \"%s\", read back \"%s\"\n", Escaped(folder).toUtf8().constData(),
                 folderRead ? Escaped(*folderRead).toUtf8().constData() : "(none)");
    Fail("the folder written reads back as another", bytes);
  }
  const std::optional<int32_t> intervalRead = ReadInterval(lines);
  if (intervalRead != interval) {
    std::fprintf(stderr, "fuzz_settings: input %s\n", input.toHex(' ').constData());
    std::fprintf(stderr, "fuzz_settings: interval written %d, read back %s\n", interval,
                 intervalRead ? std::to_string(*intervalRead).c_str() : "(none)");
    Fail("the interval written reads back as another", bytes);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QList<QByteArray> lines = SplitTextLines(input);
  const std::optional<QString> folder = ReadFolder(lines);
  const std::optional<int32_t> interval = ReadInterval(lines);

  const bool readable = !lines.isEmpty() && !HoldsUndecodedBytes(DecodeFileNames(lines[0].mid(kFolderAt)));
  if (folder.has_value() != readable) Fail("a folder is read exactly when line 1 holds one in UTF-8", input);
  if (folder && (folder->contains(QLatin1Char('\r')) || folder->contains(QLatin1Char('\n')) || folder->contains(QChar(0))))
    Fail("the folder holds a CR, an LF or a NUL", input);
  // What the decoder made of the folder feeds the fuzzer's coverage.
  if (folder) NoteDecoded(lines[0].mid(kFolderAt), *folder);
  const std::optional<int32_t> expected =
      lines.size() < 2 ? std::nullopt : IntervalOfText(lines[1].mid(kIntervalAt));
  if (interval != expected) {
    std::fprintf(stderr, "fuzz_settings: interval read %s, the text holds %s\n",
                 interval ? std::to_string(*interval).c_str() : "(none)",
                 expected ? std::to_string(*expected).c_str() : "(none)");
    Fail("the interval read is not the one line 2 holds", input);
  }

  uint8_t raw[4] = {};
  if (size > 0) std::memcpy(raw, data, size < sizeof raw ? size : sizeof raw);
  const int32_t fromBytes = static_cast<int32_t>(uint32_t{raw[0]} | uint32_t{raw[1]} << 8 | uint32_t{raw[2]} << 16 |
                                                 uint32_t{raw[3]} << 24);
  const QString folderToWrite = folder.value_or(QString());
  if (interval) CheckWritten(input, folderToWrite, *interval);
  CheckWritten(input, folderToWrite, fromBytes);
  return 0;
}
