/*
 * Turns a stream of bytes into the number and text fields of the configuration. ByteSource keeps
 * one buffer, refills it when it runs empty and counts line, column and offset as bytes are
 * passed; FieldReader skips blanks, collects a field and then passes its separator. Each read
 * therefore starts where the last one stopped, and the caller must ask for the fields in file
 * order.
 */
#include "config/field_reader.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "config/failure.h"
#include "config/number_text.h"

namespace vantorel {

// ---- Bytes ----

std::size_t BytesInputFile::Read(char* buffer, std::size_t size) {
  // An empty view gives a count of 0, which ByteSource takes as the end of the file.
  const std::size_t count = std::min(size, bytes_.size());
  std::copy_n(bytes_.data(), count, buffer);
  bytes_.remove_prefix(count);
  return count;
}

int ByteSource::Peek() {
  if (ended_) return end;
  if (position_ == size_) {
    size_ = file_.Read(buffer_.data(), buffer_.size());
    position_ = 0;
    if (size_ == 0) {
      ended_ = fileEnded_ = true;
      return end;
    }
  }
  // Without the cast, byte 255 would come out as -1 where char is signed, and pass for `end`.
  const int byte = static_cast<unsigned char>(buffer_[position_]);
  if (byte == 26) {  // control-Z: nothing after it is read
    // position_ stays on the control-Z and fileEnded_ stays false, so MeasureRest still counts
    // that byte and what follows it.
    ended_ = true;
    return end;
  }
  return byte;
}

void ByteSource::Next() {
  const int byte = Peek();
  if (byte == end) return;
  ++position_;
  ++where_.offset;
  if (byte == '\n') {
    ++where_.line;
    where_.column = 1;
  } else {
    ++where_.column;
  }
}

void ByteSource::TakeUntil(const std::array<bool, 256>& stops, std::string& out,
                           std::size_t limit) {
  for (;;) {
    const int first = Peek();
    // Past this test the first held byte can be taken and `out` has room, so count below reaches
    // at least 1 and the loop gets on.
    if (first == end || stops[static_cast<std::size_t>(first)] || out.size() >= limit) return;
    // The run of held bytes that Next would pass one by one, a control-Z ending it.
    const char* const start = buffer_.data() + position_;
    // With a limit of 255, 250 characters in `out` and 4000 bytes held, at most 5 are taken.
    const std::size_t most = std::min(size_ - position_, limit - out.size());
    std::size_t count = 0;
    for (; count < most; ++count) {
      const auto byte = static_cast<unsigned char>(start[count]);
      if (byte == 26 || stops[byte]) break;
      if (byte == '\n') {
        ++where_.line;
        // The increment below makes this 1, the column of the byte after the line feed.
        where_.column = 0;
      }
      ++where_.column;
    }
    out.append(start, count);
    position_ += count;
    where_.offset += count;
  }
}

ByteSource::Rest ByteSource::MeasureRest() {
  if (fileEnded_) return {};
  const std::uint64_t held = size_ - position_;
  // The file counts only what it has not yet given: of 10000 bytes, with 4096 read and 100 passed,
  // 3996 held and 5904 unread make 9900.
  if (const std::optional<std::uint64_t> unread = file_.BytesLeft()) return {held + *unread};
  if (held > 0) return {held, true};
  // Nothing is held here, so the buffer can be overwritten; the byte read stays held for a later
  // Peek.
  size_ = file_.Read(buffer_.data(), 1);
  position_ = 0;
  if (size_ == 0) {
    ended_ = fileEnded_ = true;
    return {};
  }
  return {1, true};
}

// ---- Fields ----

namespace {

constexpr int blank = ' ';
constexpr int tab = '\t';
constexpr int comma = ',';
constexpr int quote = '"';
constexpr int carriageReturn = '\r';
constexpr int lineFeed = '\n';

}  // namespace

void FieldReader::SkipBlanks(int location) {
  while (bytes_.Peek() == blank) bytes_.Next();
  // Set before the end is tested, so that a failure here also reports where the field should have
  // begun.
  fieldStart_ = bytes_.Position();
  if (bytes_.Peek() == ByteSource::end) throw Failure{FailureCode::inputPastEnd, location};
}

// Starts at the byte that ended the field; the end of the file simply stops it.
void FieldReader::SkipSeparator() {
  while (bytes_.Peek() == blank || bytes_.Peek() == tab) bytes_.Next();
  const auto skipLineFeeds = [this] {
    while (bytes_.Peek() == lineFeed) bytes_.Next();
  };
  // Just one comma is taken, so "a,,b" gives an empty field between a and b, while a run of line
  // feeds counts as one separator.
  switch (bytes_.Peek()) {
    case comma:
      bytes_.Next();
      break;
    case carriageReturn:
      bytes_.Next();
      skipLineFeeds();
      break;
    case lineFeed:
      bytes_.Next();
      if (bytes_.Peek() == carriageReturn || bytes_.Peek() == lineFeed) {
        bytes_.Next();
        skipLineFeeds();
      }
      break;
    default:  // the next field begins here
      break;
  }
}

namespace {

constexpr std::array<bool, 256> StopsAt(std::initializer_list<int> bytes) {
  std::array<bool, 256> stops{};
  for (const int byte : bytes) stops[static_cast<std::size_t>(byte)] = true;
  return stops;
}

// A tab is in neither this table nor the next, so it is collected as part of the field.
constexpr std::array<bool, 256> numberEnds = StopsAt({comma, blank, carriageReturn, lineFeed});
constexpr std::array<bool, 256> textEnds = StopsAt({comma, carriageReturn, lineFeed});
// Commas and line ends inside quotes belong to the text.
constexpr std::array<bool, 256> quotedTextEnds = StopsAt({quote});

}  // namespace

std::string FieldReader::CollectNumber() {
  std::string field;
  bytes_.TakeUntil(numberEnds, field, maxFieldLength);
  // A full field leaves even its separator unread.
  if (field.size() == maxFieldLength) return field;
  if (bytes_.Peek() == comma) {
    bytes_.Next();
  } else if (bytes_.Peek() != ByteSource::end) {
    // In "1 ,2" the blank and the comma go together, so no empty field arises between the numbers.
    SkipSeparator();  // a blank, carriage return or line feed
  }
  return field;
}

std::string FieldReader::CollectText(int location) {
  std::string text;
  const bool quoted = bytes_.Peek() == quote;
  if (quoted) bytes_.Next();
  bytes_.TakeUntil(quoted ? quotedTextEnds : textEnds, text, maxFieldLength);
  if (text.size() == maxFieldLength) return text;  // the rest is the next field
  if (bytes_.Peek() == ByteSource::end) {
    // Kept before the throw, so that Stop can still give the partial text. A number may end with
    // the file, a text may not.
    cut_ = {std::move(text), quoted};
    throw Failure{FailureCode::inputPastEnd, location};
  }
  if (quoted) bytes_.Next();  // the closing quote
  SkipSeparator();
  return text;
}

void FieldReader::Tell(bool isText, int location, std::string_view text, bool quoted,
                       const NumberScan& number) {
  // The callers test observer_ for null first. `text` views a string local to the caller, so an
  // observer that keeps it must copy it.
  observer_->Collected({fieldKey_, isText, location, fieldStart_, text, quoted, number});
}

Real FieldReader::ReadNumberField(int location, const ConfigKey& key) {
  fieldKey_ = key;
  const std::string field = AtLocation(location, [&] {
    SkipBlanks(location);
    return CollectNumber();
  });
  // The number at the start of the field; what follows it is ignored.
  const NumberScan number = ScanNumber(field);
  // Told before StoreReal, which may throw on overflow, so that the observer sees the offending
  // field too.
  if (observer_ != nullptr) Tell(false, location, field, false, number);
  return StoreReal(number.value, location);
}

std::string FieldReader::ReadTextField(int location, const ConfigKey& key) {
  fieldKey_ = key;
  bool quoted = false;
  std::string text = AtLocation(location, [&] {
    SkipBlanks(location);
    // Looked at now because CollectText passes the quote and returns the bare text.
    quoted = bytes_.Peek() == quote;
    return CollectText(location);
  });
  if (observer_ != nullptr) Tell(true, location, text, quoted);
  return text;
}

}  // namespace vantorel
