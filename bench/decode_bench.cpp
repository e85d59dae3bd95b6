// Decoding class lists: a 10,000-row CSV file in UTF-8 (already in
// normalisation form C, as nearly every file is), the same rows in
// Windows-1252 (told by the encoding detector and the weighing of the Latin
// code pages), and in UTF-8 with every accent written after its letter (as
// some systems export it), beside glibc's iconv converting the same bytes to
// UTF-8 in the same process.

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "bench_support.h"
#include "text/decode.h"
#include "text/to_utf8.h"

namespace {

// The rows the command-line import benchmark reads, with Western names a
// third of the time, which Windows-1252 holds ("Müller", "O’Neil").
std::string ClassListUtf8() {
  const char* const odd[] = {"M\xC3\xBCller",
                             "Garc\xC3\xAD"
                             "a",
                             "O\xE2\x80\x99Neil", "Lef\xC3\xA8vre"};
  std::string rows = "Last Name,First Name,Grade,Email\r\n";
  const std::vector<std::string> names = bench::Names(10000);
  for (int i = 0; i < 10000; ++i) {
    const std::string& name = names[static_cast<std::size_t>(i)];
    std::string last = name.substr(0, name.find(','));
    const std::string first = name.substr(name.find(',') + 2);
    if (i % 3 == 0) last = std::string(odd[i % 4]) + std::to_string(i);
    rows += "\"" + last + "\"," + first + ",7," + first + "." + std::to_string(i) + "@school.example\r\n";
  }
  return rows;
}

std::string Converted(const std::string& bytes, const char* from, const char* to) {
  iconv_t descriptor = iconv_open(to, from);
  std::string out(bytes.size() * 2, '\0');
  char* in_at = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char* out_at = out.data();
  std::size_t out_left = out.size();
  const std::size_t done = iconv(descriptor, &in_at, &in_left, &out_at, &out_left);
  iconv_close(descriptor);
  if (done == static_cast<std::size_t>(-1)) throw std::runtime_error("iconv failed");
  out.resize(out.size() - out_left);
  return out;
}

const std::string& Utf8List() {
  static const std::string list = ClassListUtf8();
  return list;
}

const std::string& Windows1252List() {
  static const std::string list = Converted(Utf8List(), "UTF-8", "WINDOWS-1252");
  return list;
}

// The same list with "ü", "í" and "è" as their letter and a combining
// accent.
const std::string& DecomposedList() {
  static const std::string list = [] {
    std::string out;
    const std::string& in = Utf8List();
    for (std::size_t i = 0; i < in.size(); ++i) {
      const std::string_view rest = std::string_view(in).substr(i);
      if (rest.substr(0, 2) == "\xC3\xBC") {
        out += "u\xCC\x88";
      } else if (rest.substr(0, 2) == "\xC3\xAD") {
        out += "i\xCC\x81";
      } else if (rest.substr(0, 2) == "\xC3\xA8") {
        out += "e\xCC\x80";
      } else {
        out += in[i];
        continue;
      }
      ++i;
    }
    return out;
  }();
  return list;
}

void Decode(benchmark::State& state, const std::string& bytes, const char* encoding) {
  for (auto _ : state) {
    text::DecodedText decoded = text::DecodeText(bytes);
    if (!decoded.Ok() || decoded.encoding != encoding) state.SkipWithError(decoded.error.c_str());
    benchmark::DoNotOptimize(decoded.utf8.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void Iconv(benchmark::State& state, const std::string& bytes, const char* from) {
  for (auto _ : state) {
    text::Utf8Conversion converted = text::ConvertToUtf8(std::string(from), bytes);
    benchmark::DoNotOptimize(converted.utf8.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void BM_DecodeUtf8ClassList(benchmark::State& state) { Decode(state, Utf8List(), "UTF-8"); }
BENCHMARK(BM_DecodeUtf8ClassList)->Unit(benchmark::kMicrosecond);

void BM_IconvUtf8ClassList(benchmark::State& state) { Iconv(state, Utf8List(), "UTF-8"); }
BENCHMARK(BM_IconvUtf8ClassList)->Unit(benchmark::kMicrosecond);

void BM_DecodeWindows1252ClassList(benchmark::State& state) {
  Decode(state, Windows1252List(), "Windows-1252");
}
BENCHMARK(BM_DecodeWindows1252ClassList)->Unit(benchmark::kMicrosecond);

void BM_IconvWindows1252ClassList(benchmark::State& state) {
  Iconv(state, Windows1252List(), "WINDOWS-1252");
}
BENCHMARK(BM_IconvWindows1252ClassList)->Unit(benchmark::kMicrosecond);

void BM_DecodeDecomposedClassList(benchmark::State& state) { Decode(state, DecomposedList(), "UTF-8"); }
BENCHMARK(BM_DecodeDecomposedClassList)->Unit(benchmark::kMicrosecond);

void BM_IconvDecomposedClassList(benchmark::State& state) { Iconv(state, DecomposedList(), "UTF-8"); }
BENCHMARK(BM_IconvDecomposedClassList)->Unit(benchmark::kMicrosecond);

}  // namespace
