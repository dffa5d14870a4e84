// Parse throughput of the markup reader on generated layout files, against
// pugixml (in place, UTF-8) and tinyxml2, with a plain UTF-8 to wide loop and
// memcpy of the same bytes as limits. "walk" reads every element name,
// attribute name and attribute value once. Prints a ratio table at the end,
// from the best of --benchmark_repetitions runs.
#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "ui_foundation/markup_document.h"
#include "platform/utf8.h"

namespace {

// --- Corpus ------------------------------------------------------------------

class Random {
 public:
  // An xorshift step (shifts 13, 7, 17) on the 64-bit state, returning bits 16 to 47 of the
  // result; the fixed seed makes every run build the same corpus.
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<uint32_t>(state_ >> 16);
  }
  // Result lies in 0 to n - 1; n must be nonzero.
  uint32_t Below(uint32_t n) { return Next() % n; }

 private:
  uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

// Mixes an entity and multi-byte UTF-8 so that parsers do both unescaping and decoding.
const char* const kTexts[] = {
    "OK", "Cancel", "Enter the game", "Server list", "Terms &amp; conditions",
    "\xE8\xBF\x9B\xE5\x85\xA5\xE6\xB8\xB8\xE6\x88\x8F",  // Enter the game, in Chinese.
    "\xE6\x9C\x8D\xE5\x8A\xA1\xE5\x99\xA8 12",         // Server 12.
};

// Appends one self-closing Button or Label line indented by depth * 2 spaces; serial only grows,
// so every name in a corpus is unique.
void AppendLeaf(std::string& out, int depth, Random& rng, int& serial) {
  out.append(depth * 2, ' ');
  // The order of rng calls fixes the corpus bytes; reordering or adding a draw changes every
  // generated file.
  const bool button = rng.Below(2) == 0;
  const int n = serial++;
  out += button ? "<Button" : "<Label";
  out += " name=\"" + std::string(button ? "btn_" : "label_") + std::to_string(n) + "\"";
  out += " width=\"" + std::to_string(40 + rng.Below(200)) + "\"";
  out += " height=\"" + std::to_string(20 + rng.Below(20)) + "\"";
  out += " text=\"" + std::string(kTexts[rng.Below(std::size(kTexts))]) + "\"";
  if (button) {
    out += " normalimage=\"file='btn_normal.png' corner='2,2,2,2'\"";
    out += " hotimage=\"file='btn_hot.png' corner='2,2,2,2'\"";
    out += " pushedimage=\"file='btn_pushed.png' corner='2,2,2,2'\"";
  } else {
    out += " font=\"" + std::to_string(rng.Below(4)) + "\" align=\"left\"";
  }
  // 100000 plus a value below 800000 is always six digits, so every bkcolor has eight characters
  // after '#'.
  out += " bkcolor=\"#FF" + std::to_string(100000 + rng.Below(800000)) + "\"/>\n";
}

// Appends an open tag, 2 to 5 children and the matching close tag; a child is a nested box with
// chance 1 in 3 while depth < 6, so from MakeLayout's depth 2 boxes reach depth 6 and leaves depth
// 7.
void AppendBox(std::string& out, int depth, Random& rng, int& serial) {
  const bool vertical = rng.Below(2) == 0;
  out.append(depth * 2, ' ');
  out += vertical ? "<VBox" : "<HBox";
  out += " name=\"box_" + std::to_string(serial++) + "\" width=\"stretch\" height=\"auto\"";
  out += " childmargin=\"4\" padding=\"2,2,2,2\" bkcolor=\"#FFE0E0E0\">\n";
  // About one box in eight carries a comment, so parsers must also skip comments; its number is
  // the serial after the box's own.
  if (rng.Below(8) == 0) {
    out.append(depth * 2 + 2, ' ');
    out += "<!-- group " + std::to_string(serial) + " -->\n";
  }
  const uint32_t children = 2 + rng.Below(4);
  for (uint32_t i = 0; i < children; ++i) {
    if (depth < 6 && rng.Below(3) == 0)
      AppendBox(out, depth + 1, rng, serial);
    else
      AppendLeaf(out, depth + 1, rng, serial);
  }
  out.append(depth * 2, ' ');
  out += vertical ? "</VBox>\n" : "</HBox>\n";
}

// The header and tail are always included; whole boxes are appended while they fit under target,
// then single leaves, and the first piece that would overflow ends each phase, so the result is at
// most target unless header and tail alone exceed it.
std::string MakeLayout(size_t target) {
  Random rng;
  int serial = 0;
  std::string out =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<Window size=\"800,600\" caption=\"0,0,0,36\" mininfo=\"400,300\" "
      "sizebox=\"4,4,4,4\" shadowattached=\"true\">\n"
      "  <VBox bkcolor=\"bk_wnd_darkcolor\">\n";
  const std::string tail = "  </VBox>\n</Window>\n";
  // Whole groups while they fit, then single controls up to the size.
  for (;;) {
    std::string box;
    AppendBox(box, 2, rng, serial);
    // A box that does not fit is dropped, but its random draws and serial numbers are spent, so
    // the leaves that follow skip those numbers.
    if (out.size() + box.size() + tail.size() > target)
      break;
    out += box;
  }
  for (;;) {
    std::string leaf;
    AppendLeaf(leaf, 2, rng, serial);
    if (out.size() + leaf.size() + tail.size() > target)
      break;
    out += leaf;
  }
  return out + tail;
}

// Each size is generated once and cached; the returned reference stays valid because std::map does
// not move its elements on insert.
const std::string& Corpus(int64_t target) {
  static std::map<int64_t, std::string> corpora;
  auto it = corpora.find(target);
  if (it == corpora.end())
    it = corpora.emplace(target, MakeLayout(static_cast<size_t>(target))).first;
  return it->second;
}

// --- Walks -------------------------------------------------------------------

size_t Walk(const ui::MarkupElement& first) {
  size_t total = 0;
  // Summing string lengths makes the result depend on every string read, so DoNotOptimize on it
  // keeps the whole walk.
  for (ui::MarkupElement e = first; e.IsValid(); e = e.NextSibling()) {
    total += std::wcslen(e.Name());
    const int count = e.AttributeCount();
    for (int i = 0; i < count; ++i)
      total += std::wcslen(e.AttributeName(i)) + std::wcslen(e.AttributeValue(i));
    // Recursion depth follows element nesting, at most the corpus depth.
    if (e.HasChildren())
      total += Walk(e.FirstChild());
  }
  return total;
}

size_t Walk(pugi::xml_node first) {
  size_t total = 0;
  for (pugi::xml_node e = first; e; e = e.next_sibling()) {
    // Non-element nodes are skipped so that only elements count, as in the other two walks.
    if (e.type() != pugi::node_element)
      continue;
    total += std::strlen(e.name());
    for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute())
      total += std::strlen(a.name()) + std::strlen(a.value());
    // Called even for a childless element: the null first_child converts to false and the loop
    // ends at once.
    total += Walk(e.first_child());
  }
  return total;
}

size_t Walk(const tinyxml2::XMLElement* first) {
  size_t total = 0;
  // NextSiblingElement and FirstChildElement visit elements only, so this walk needs no type
  // check; a null pointer ends the loop.
  for (const tinyxml2::XMLElement* e = first; e; e = e->NextSiblingElement()) {
    total += std::strlen(e->Name());
    for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next())
      total += std::strlen(a->Name()) + std::strlen(a->Value());
    total += Walk(e->FirstChildElement());
  }
  return total;
}

// --- Benchmarks --------------------------------------------------------------
//
// Every benchmark times only its measured work, by the wall clock, so that
// restoring pugixml's buffer (which its in-place parse cuts up) stays out
// of its time without the large cost of pausing the timers.

class Timed {
 public:
  // Times from construction to the end of the loop body and reports that as the iteration's time;
  // the library uses it only under UseManualTime, which SIZES sets.
  explicit Timed(benchmark::State& state)
      : state_(state), start_(std::chrono::steady_clock::now()) {}
  ~Timed() {
    state_.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count());
  }

 private:
  benchmark::State& state_;
  std::chrono::steady_clock::time_point start_;
};

// Bytes processed is iterations times input size; the library turns it into the bytes_per_second
// counter that TableReporter reads.
void Done(benchmark::State& state, const std::string& xml) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(xml.size()));
  state.counters["size_kb"] = static_cast<double>(xml.size()) / 1024.0;
}

void BM_Memcpy(benchmark::State& state) {
  const std::string& xml = Corpus(state.range(0));
  std::vector<char> buffer(xml.size());
  for (auto _ : state) {
    Timed timed(state);
    std::memcpy(buffer.data(), xml.data(), xml.size());
    benchmark::ClobberMemory();
  }
  Done(state, xml);
}

// The textbook byte-at-a-time loop, without validation: what a plain
// conversion costs.
size_t PlainUtf8ToWide(const unsigned char* in, size_t length, wchar_t* out) {
  const unsigned char* end = in + length;
  wchar_t* start = out;
  while (in < end) {
    const unsigned char c = *in++;
    // Lead bytes are classed by range only: below 0xE0 takes one continuation byte, below 0xF0
    // two, the rest three, and stray continuation bytes count as leads; for example C3 A9 gives
    // (0x03 << 6) | 0x29 = 0xE9.
    if (c < 0x80) {
      *out++ = c;
    } else if (c < 0xE0 && in < end) {
      *out++ = ((c & 0x1F) << 6) | (*in++ & 0x3F);
    } else if (c < 0xF0 && end - in >= 2) {
      *out++ = ((c & 0x0F) << 12) | ((in[0] & 0x3F) << 6) | (in[1] & 0x3F);
      in += 2;
    } else if (end - in >= 3) {
      *out++ = ((c & 0x07) << 18) | ((in[0] & 0x3F) << 12) | ((in[1] & 0x3F) << 6) |
               (in[2] & 0x3F);
      in += 3;
    } else {
      *out++ = 0xFFFD;
    }
  }
  // Each branch writes at most one wchar_t per byte consumed, and a sequence cut off at the end
  // yields 0xFFFD for its lead byte alone, so the count never exceeds length.
  return static_cast<size_t>(out - start);
}

void BM_PlainUtf8ToWide(benchmark::State& state) {
  const std::string& xml = Corpus(state.range(0));
  std::vector<wchar_t> buffer(xml.size() + 1);
  for (auto _ : state) {
    Timed timed(state);
    benchmark::DoNotOptimize(PlainUtf8ToWide(
        reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), buffer.data()));
    benchmark::ClobberMemory();
  }
  Done(state, xml);
}

void BM_OurUtf8ToWide(benchmark::State& state) {
  const std::string& xml = Corpus(state.range(0));
  std::vector<wchar_t> buffer(xml.size() + 1);
  for (auto _ : state) {
    Timed timed(state);
    benchmark::DoNotOptimize(platform::DecodeUtf8(xml.data(), xml.size(), buffer.data()));
    benchmark::ClobberMemory();
  }
  Done(state, xml);
}

template <bool kWalk>
void BM_Ours(benchmark::State& state) {
  const std::string& xml = Corpus(state.range(0));
  // Built outside the loop, so only parsing and the walk are timed.
  ui::MarkupDocument doc;
  for (auto _ : state) {
    Timed timed(state);
    // A failed parse marks the run as errored and stops it; TableReporter then leaves it out of
    // the table.
    if (!doc.ParseUtf8(xml.data(), xml.size())) {
      state.SkipWithError("parse failed");
      break;
    }
    if (kWalk)
      benchmark::DoNotOptimize(Walk(doc.Root()));
  }
  Done(state, xml);
}

template <bool kWalk>
void BM_Pugixml(benchmark::State& state) {
  const std::string& xml = Corpus(state.range(0));
  std::vector<char> buffer(xml.size());
  pugi::xml_document doc;
  for (auto _ : state) {
    // Restoring the buffer that the last parse cut up is not parsing.
    std::memcpy(buffer.data(), xml.data(), xml.size());
    Timed timed(state);
    // load_buffer_inplace parses within the caller's buffer and modifies it, which is why the
    // buffer is restored each iteration.
    if (!doc.load_buffer_inplace(buffer.data(), buffer.size(), pugi::parse_default,
                                 pugi::encoding_utf8)) {
      state.SkipWithError("parse failed");
      break;
    }
    if (kWalk)
      benchmark::DoNotOptimize(Walk(doc.first_child()));
  }
  Done(state, xml);
}

template <bool kWalk>
void BM_Tinyxml2(benchmark::State& state) {
  const std::string& xml = Corpus(state.range(0));
  tinyxml2::XMLDocument doc;
  for (auto _ : state) {
    Timed timed(state);
    // tinyxml2 parses a copy it makes of the input, so xml needs no restoring between iterations.
    if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) {
      state.SkipWithError("parse failed");
      break;
    }
    if (kWalk)
      benchmark::DoNotOptimize(Walk(doc.FirstChildElement()));
  }
  Done(state, xml);
}

// Inputs of 10 KiB (10240 bytes), 1 MiB and 4 MiB, each run for at least 0.5 s of reported time.
#define SIZES Arg(10 << 10)->Arg(1 << 20)->Arg(4 << 20)->MinTime(0.5)->UseManualTime()
BENCHMARK(BM_Memcpy)->SIZES;
BENCHMARK(BM_PlainUtf8ToWide)->SIZES;
BENCHMARK(BM_OurUtf8ToWide)->SIZES;
// Names are set explicitly because PrintTable looks rates up under exactly these strings.
BENCHMARK_TEMPLATE(BM_Ours, false)->Name("BM_Ours/parse")->SIZES;
BENCHMARK_TEMPLATE(BM_Ours, true)->Name("BM_Ours/parse_walk")->SIZES;
BENCHMARK_TEMPLATE(BM_Pugixml, false)->Name("BM_Pugixml/parse")->SIZES;
BENCHMARK_TEMPLATE(BM_Pugixml, true)->Name("BM_Pugixml/parse_walk")->SIZES;
BENCHMARK_TEMPLATE(BM_Tinyxml2, false)->Name("BM_Tinyxml2/parse")->SIZES;
BENCHMARK_TEMPLATE(BM_Tinyxml2, true)->Name("BM_Tinyxml2/parse_walk")->SIZES;

// --- Ratio table -------------------------------------------------------------

class TableReporter : public benchmark::ConsoleReporter {
 public:
  // Prints as usual, then keeps, for each input size and benchmark, the highest MB/s among runs
  // that are neither aggregates nor errors.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto it = run.counters.find("bytes_per_second");
      if (it == run.counters.end() || run.error_occurred ||
          run.run_type == Run::RT_Aggregate) {
        continue;
      }
      // For example "BM_Ours/parse_walk/1048576/min_time:0.500/manual_time" is cut to
      // "BM_Ours/parse_walk/1048576", and the last slash then splits it into size 1048576 and key
      // "BM_Ours/parse_walk".
      std::string name = run.benchmark_name();
      name = name.substr(0, name.find("/min_time"));
      name = name.substr(0, name.find("/manual_time"));
      const size_t slash = name.rfind('/');
      // With --benchmark_repetitions the best run counts: on a shared
      // machine the slower ones measure the neighbours.
      double& rate = rates_[std::stol(name.substr(slash + 1))][name.substr(0, slash)];
      // Dividing bytes per second by 1e6 gives the MB/s the header announces.
      rate = std::max(rate, it->second.value / 1e6);
    }
  }

  void PrintTable() const {
    const char* const columns[] = {
        "BM_Memcpy",          "BM_PlainUtf8ToWide",   "BM_OurUtf8ToWide",
        "BM_Ours/parse",      "BM_Ours/parse_walk",   "BM_Pugixml/parse",
        "BM_Pugixml/parse_walk", "BM_Tinyxml2/parse", "BM_Tinyxml2/parse_walk"};
    std::printf("\nMB/s (1 MB = 10^6 bytes of UTF-8 input)\n%-8s", "size");
    for (const char* c : columns)
      std::printf(" %12.12s", c + 3);
    std::printf("  %9s %9s %9s\n", "ours/pugi", "ours/tiny", "pw/limit");
    // rates_ is an ordered map, so rows come out by ascending size.
    for (const auto& [size, rates] : rates_) {
      // 1048576 prints as 1MiB and 10240 as 10KiB; the temporary string lives until printf
      // returns.
      std::printf("%-8s", size >= (1 << 20) ? (std::to_string(size >> 20) + "MiB").c_str()
                                             : (std::to_string(size >> 10) + "KiB").c_str());
      for (const char* c : columns) {
        const auto it = rates.find(c);
        // A benchmark with no kept run shows 0.
        std::printf(" %12.0f", it == rates.end() ? 0.0 : it->second);
      }
      const auto get = [&](const char* c) {
        const auto it = rates.find(c);
        return it == rates.end() ? 0.0 : it->second;
      };
      const double ours = get("BM_Ours/parse_walk");
      // Ratios of parse_walk rates, above 1 meaning ours is faster; a missing denominator reads as
      // 0, so that cell prints inf or nan.
      std::printf("  %9.2f %9.2f %9.2f\n", ours / get("BM_Pugixml/parse_walk"),
                  ours / get("BM_Tinyxml2/parse_walk"), ours / get("BM_PlainUtf8ToWide"));
    }
  }

 private:
  std::map<long, std::map<std::string, double>> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Unknown flags end the program with 1 before any benchmark runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Must follow RunSpecifiedBenchmarks, whose ReportRuns calls fill rates_.
  reporter.PrintTable();
  benchmark::Shutdown();
  return 0;
}
