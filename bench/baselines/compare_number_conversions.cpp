// The program's number conversions (to_chars, its reading of a decimal, Dragonbox) against the
// same conversions made through the C library (bench/baselines/c_library_number_conversions.h),
// over every one of the 2^32 bit patterns of a Real:
//   - the 16 digits (NumberDigitsOf) and the file's text (NumberText);
//   - the file's text of every finite Real read back (ScanNumber), which must give that Real;
//   - the shortest text (ShortestNumberText), which must be the same, and must read back;
//   - texts at the point halfway between each two neighbouring Reals: the nearest 18-digit
//     decimal and those one unit in its last digit below and above, and the nearest 17-digit
//     one, each read by both readers and stored into a Real, which must also be strtof's;
// then texts of many scales and of long exponents, out of range included.
// Usage: compare_number_conversions [--shortest] [THREADS [FIRST LAST]] (a range of patterns, for
// a part; --shortest: the shortest text alone, and its reading back, in a fraction of the time).
// Prints the count of each kind of difference with its first examples; exit status 1 when the
// conversions differ anywhere.

#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/baselines/c_library_number_conversions.h"
#include "config/config_keys.h"
#include "config/failure.h"
#include "config/number_text.h"

namespace vantorel {
namespace {

// One kind of difference: how many, and the first few.
struct Differences {
  explicit Differences(const char* kind) : name(kind) {}

  const char* name;
  std::atomic<std::uint64_t> count{0};
  std::mutex mutex;
  std::vector<std::string> examples;

  void Add(const std::string& example) {
    if (count.fetch_add(1) < 12) {
      const std::lock_guard<std::mutex> lock(mutex);
      examples.push_back(example);
    }
  }
};

struct Report {
  Differences digits{"digits (NumberDigitsOf)"};
  Differences text{"file text (NumberText)"};
  Differences fileTextRead{"reading of the file text (ScanNumber)"};
  Differences fileTextRoundTrip{"file text read back to another Real"};
  Differences shortest{"shortest text (ShortestNumberText)"};
  Differences shortestRead{"reading of the shortest text, or not back to the same Real"};
  Differences halfwayRead{"reading of a text near a halfway point (ScanNumber)"};
  Differences halfwayStore{"a text near a halfway point stored otherwise than strtof rounds it"};
  Differences otherRead{"reading of texts of many scales and long exponents"};
  std::atomic<std::uint64_t> halfwayTexts{0};
  std::atomic<std::uint64_t> otherTexts{0};

  std::vector<Differences*> All() {
    return {&digits,       &text,        &fileTextRead, &fileTextRoundTrip, &shortest,
            &shortestRead, &halfwayRead, &halfwayStore, &otherRead};
  }
};

std::string Hex(std::uint32_t bits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", bits);
  return text;
}

std::string Hex(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", value);
  return text;
}

bool SameDigits(const std::optional<NumberDigits>& a, const std::optional<NumberDigits>& b) {
  if (!a || !b) return !a && !b;
  return a->negative == b->negative && a->digits == b->digits && a->count == b->count &&
         a->exponent == b->exponent;
}

bool SameScan(const NumberScan& a, const NumberScan& b) {
  return a.length == b.length &&
         std::bit_cast<std::uint64_t>(a.value) == std::bit_cast<std::uint64_t>(b.value) &&
         a.nonZero == b.nonZero && a.outOfRange == b.outOfRange;
}

std::string ScanText(const NumberScan& scan) {
  return "{" + std::to_string(scan.length) + ", " + Hex(scan.value) + ", " +
         (scan.nonZero ? "non-zero" : "zero") + (scan.outOfRange ? ", out of range}" : "}");
}

// Both readers over one text; the difference recorded in `differences`.
NumberScan ReadBoth(std::string_view text, Differences& differences) {
  const NumberScan scan = ScanNumber(text);
  const NumberScan before = bench::clib::ScanNumber(text);
  if (!SameScan(scan, before)) {
    differences.Add(std::string(text) + ": " + ScanText(scan) + " before " + ScanText(before));
  }
  return scan;
}

// The Real a scan stores, or nothing where the store overflows.
std::optional<Real> Stored(const NumberScan& scan) {
  try {
    return StoreReal(scan.value, 0);
  } catch (const Failure&) {
    return std::nullopt;
  }
}

// The texts at the point halfway between the non-negative Real `bits` and the next one up.
void CheckHalfway(std::uint32_t bits, Report& report) {
  const double lower = std::bit_cast<Real>(bits);
  const double halfway = bits == 0x7F7FFFFF
                             ? bench::clib::realLimit
                             : (lower + static_cast<double>(std::bit_cast<Real>(bits + 1))) / 2;
  char buffer[64];
  // The nearest 18-digit decimal, as a whole number and a power of ten: "ddd...dE-xx".
  const char* end =
      std::to_chars(buffer, buffer + sizeof buffer, halfway, std::chars_format::scientific, 17).ptr;
  std::uint64_t mantissa = static_cast<std::uint64_t>(buffer[0] - '0');
  for (int i = 2; i < 19; ++i)
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(buffer[i] - '0');
  int exponent = 0;
  std::from_chars(buffer + 21, end, exponent);
  if (buffer[20] == '-') exponent = -exponent;
  std::string texts[4];
  for (int step = -1; step <= 1; ++step) {
    texts[step + 1] = std::to_string(mantissa + static_cast<std::uint64_t>(step)) + "E" +
                      std::to_string(exponent - 17);
  }
  // The nearest 17-digit decimal, as to_chars writes it: "d.dddde-xx".
  end =
      std::to_chars(buffer, buffer + sizeof buffer, halfway, std::chars_format::scientific, 16).ptr;
  texts[3].assign(buffer, static_cast<std::size_t>(end - buffer));
  for (const std::string& text : texts) {
    const NumberScan scan = ReadBoth(text, report.halfwayRead);
    if (scan.outOfRange) continue;  // the 19 digits of 10^18
    const std::optional<Real> stored = Stored(scan);
    const float nearest = std::strtof(text.c_str(), nullptr);
    if (stored ? *stored != nearest : !std::isinf(nearest)) {
      report.halfwayStore.Add(text + ": " +
                              (stored ? Hex(static_cast<double>(*stored)) : "overflow") +
                              ", strtof " + Hex(static_cast<double>(nearest)));
    }
  }
  report.halfwayTexts += 4;
}

// The shortest text of one pattern against the former one, and read back.
void CheckShortest(std::uint32_t bits, Report& report) {
  const Real value = std::bit_cast<Real>(bits);
  const std::string shortest = ShortestNumberText(value);
  const std::string shortestBefore = bench::clib::ShortestNumberText(value);
  if (shortest != shortestBefore) {
    report.shortest.Add(Hex(bits) + ": " + shortest + " before " + shortestBefore);
  }
  if (!std::isfinite(value)) return;
  const Real expected = value == 0 ? Real{0} : value;  // a negative zero reads back as zero
  const std::optional<Real> shortestBack = Stored(ReadBoth(shortest, report.shortestRead));
  if (!shortestBack ||
      std::bit_cast<std::uint32_t>(*shortestBack) != std::bit_cast<std::uint32_t>(expected)) {
    report.shortestRead.Add(Hex(bits) + ": " + shortest + " reads back otherwise");
  }
}

void CheckPattern(std::uint32_t bits, Report& report) {
  const Real value = std::bit_cast<Real>(bits);
  const std::optional<NumberDigits> digits = NumberDigitsOf(value);
  if (!SameDigits(digits, bench::clib::NumberDigitsOf(value))) report.digits.Add(Hex(bits));
  const std::string text = NumberText(value);
  const std::string textBefore = bench::clib::NumberText(value);
  if (text != textBefore) report.text.Add(Hex(bits) + ": " + text + " before " + textBefore);
  if (!std::isfinite(value)) return;
  const Real expected = value == 0 ? Real{0} : value;  // a negative zero reads back as zero

  const std::optional<Real> back = Stored(ReadBoth(text, report.fileTextRead));
  if (!back || std::bit_cast<std::uint32_t>(*back) != std::bit_cast<std::uint32_t>(expected)) {
    report.fileTextRoundTrip.Add(Hex(bits) + ": " + text);
  }

  CheckShortest(bits, report);
  if (bits < 0x7F800000) CheckHalfway(bits, report);
}

// Texts of every scale the reader takes and beyond it, and exponents written long.
std::vector<std::string> OtherTexts() {
  std::vector<std::string> texts;
  const char* mantissas[] = {"1",
                             "5",
                             "9",
                             "17",
                             "3.4028235",
                             "3.40282357",
                             "1.17549435",
                             "1.40129846",
                             "7.00649232",
                             "123456789012345678",
                             "999999999999999999",
                             ".000000000000000001",
                             "100000000000000000",
                             "0000000000000000.1"};
  for (const char* mantissa : mantissas) {
    for (int scale = -340; scale <= 340; ++scale) {
      for (const char* letter : {"E", "d", "E+"}) {
        if (scale < 0 && letter[1] == '+') continue;
        texts.push_back(std::string(mantissa) + letter + std::to_string(scale));
        texts.push_back("-" + texts.back());
      }
    }
  }
  for (const char* text : {"1E39",
                           "-1E39",
                           "1D39",
                           "1E38",
                           "3.4028234664E38",
                           "3.4028235678E38",
                           "1E-45",
                           "1E-46",
                           "7E-46",
                           "8E-46",
                           "1E00000000000000000038",
                           "1E-0000000000000000045",
                           "1E+000000000039",
                           "1E99999999999",
                           "1E-99999999999",
                           "0E400",
                           "0E-400",
                           "999999999999999999E306",
                           "-999999999999999999E306",
                           "1E306",
                           "1E307",
                           "1E-306",
                           "1E-307",
                           "16777217",
                           "16777219",
                           "33554434",
                           "33554435",
                           "340282356779733661E21",
                           "340282356779733662E21",
                           "7.0064923216240862E-46",
                           "7.0064923216240861E-46",
                           "1.00000005960464478",
                           "1.00000005960464477",
                           "1.00000017881393433",
                           "1.00000017881393432"}) {
    texts.emplace_back(text);
  }
  return texts;
}

int Run(bool shortestOnly, unsigned threads, std::uint64_t first, std::uint64_t last) {
  Report report;
  const auto start = std::chrono::steady_clock::now();
  std::atomic<std::uint64_t> next{first};
  constexpr std::uint64_t chunk = 1 << 16;
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < threads; ++i) {
    workers.emplace_back([&] {
      for (std::uint64_t at = next.fetch_add(chunk); at < last; at = next.fetch_add(chunk)) {
        const std::uint64_t end = std::min(at + chunk, last);
        for (std::uint64_t bits = at; bits < end; ++bits) {
          if (shortestOnly) {
            CheckShortest(static_cast<std::uint32_t>(bits), report);
          } else {
            CheckPattern(static_cast<std::uint32_t>(bits), report);
          }
        }
        if ((at / chunk) % 4096 == 0) {
          std::fprintf(stderr, "%.0f%%\n",
                       100.0 * static_cast<double>(at - first) / static_cast<double>(last - first));
        }
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  const std::vector<std::string> others = OtherTexts();
  for (const std::string& text : others) ReadBoth(text, report.otherRead);
  report.otherTexts = others.size();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("bit patterns %s to %s (%llu), %u threads, %.0f s\n",
              Hex(static_cast<std::uint32_t>(first)).c_str(),
              Hex(static_cast<std::uint32_t>(last - 1)).c_str(),
              static_cast<unsigned long long>(last - first), threads, seconds);
  std::printf("texts near halfway points: %llu; texts of many scales: %llu\n",
              static_cast<unsigned long long>(report.halfwayTexts.load()),
              static_cast<unsigned long long>(report.otherTexts.load()));
  bool differ = false;
  for (Differences* differences : report.All()) {
    std::printf("%-70s %llu\n", differences->name,
                static_cast<unsigned long long>(differences->count.load()));
    for (const std::string& example : differences->examples)
      std::printf("    %s\n", example.c_str());
    differ = differ || differences->count != 0;
  }
  return differ ? 1 : 0;
}

}  // namespace
}  // namespace vantorel

int main(int argc, char** argv) {
  const bool shortestOnly = argc > 1 && std::string_view(argv[1]) == "--shortest";
  if (shortestOnly) {
    --argc;
    ++argv;
  }
  const unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 8;
  const std::uint64_t first = argc > 3 ? std::strtoull(argv[2], nullptr, 0) : 0;
  const std::uint64_t last = argc > 3 ? std::strtoull(argv[3], nullptr, 0) : std::uint64_t{1} << 32;
  if (threads == 0 || first >= last || last > (std::uint64_t{1} << 32)) {
    std::fprintf(stderr, "usage: compare_number_conversions [--shortest] [THREADS [FIRST LAST]]\n");
    return 2;
  }
  return vantorel::Run(shortestOnly, threads, first, last);
}
