// Damaged and missing files, no audio device, no display: each case on its own
// copy of the run-time tree, all side by side; what the demo says and does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "SDL.h"
#include "SDL_image.h"
#include "frames.h"
#include "harness.h"
#include "output.h"
#include "support.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Damages a case's tree; "" when done, else why it could not be done.
using Damage = std::function<std::string(const std::string& tree)>;

struct Case {
  std::string name;
  Damage damage;
  Env env;
  bool on_x;  // on a private X server, with a screenshot of the opening
  int status;
  std::vector<std::string> err, words;  // expected line beginnings, in order
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

const Env kDummy = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
const Env kNoAudio = {{"SDL_VIDEODRIVER", "dummy"},
                      {"SDL_AUDIODRIVER", "dsp"},
                      {"AUDIODEV", "/nonexistent/dsp"}};
const Env kNoDisplay = {{"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}};
const std::vector<std::string> kNoFirstTrack = {"Mix_LoadWAV: ", "Mix_PlayChannel: "};

// The images in the order the program opens them; the rune image twice.
const char* const kImageLoads[] = {
    "data/mmh.png",    "data/arrow.png",     "data/swastika.png",
    "data/riimu.png",  "font.png",           "data/riimu.png",
    "data/vorlak.png", "data/hautakivi.png", "data/velmon_hautakivi.png"};

// The messages for the images in `files`, each after `before` if given.
std::vector<std::string> cannot_load(const std::set<std::string>& files,
                                     const std::string& before = "") {
  std::vector<std::string> out;
  for (const char* f : kImageLoads)
    if (files.count(f)) {
      if (!before.empty()) out.push_back(before);
      out.push_back(std::string("demo: cannot load ") + f + ": ");
    }
  return out;
}

std::vector<std::string> cannot_load_data() {
  std::set<std::string> all(std::begin(kImageLoads), std::end(kImageLoads));
  all.erase("font.png");
  return cannot_load(all);
}

Damage nothing() {
  return [](const std::string&) { return std::string(); };
}

Damage removed(const std::string& file) {
  return [=](const std::string& tree) {
    return fs::remove_all(tree + "/" + file) ? "" : "nothing to remove at " + file;
  };
}

// Cut to `keep` of its length.
Damage cut(const std::string& file, double keep) {
  return [=](const std::string& tree) {
    std::string path = tree + "/" + file;
    fs::resize_file(path, static_cast<uintmax_t>(fs::file_size(path) * keep));
    return std::string();
  };
}

// The file's first bytes stay, so it is still taken for Ogg, but its
// headers are garbage.
Damage corrupted(const std::string& file) {
  return [=](const std::string& tree) {
    std::string path = tree + "/" + file, bytes = fx::read_file(path);
    for (size_t i = 28; i < 4096 && i < bytes.size(); ++i)
      bytes[i] = static_cast<char>(0xa5);
    fx::write_file(path, bytes);
    return std::string();
  };
}

// The smallest files that took the demo down before their checks: a PCX
// header that the image library takes for a 0 x 0 picture (the noise then
// divided by zero), and a GIF with an image 0 pixels wide (its decoder
// crashed), each under a PNG's name.
Damage written(const std::string& file, std::string bytes) {
  return [=](const std::string& tree) {
    fx::write_file(tree + "/" + file, bytes);
    return std::string();
  };
}

std::string zero_size_pcx() {
  std::string h(128, '\0');
  h[0] = 0x0a, h[1] = 5, h[2] = 1, h[3] = 8;   // PCX, version 5, RLE, 8 bits
  for (int i : {8, 9, 10, 11}) h[i] = '\xff';  // Xmax = Ymax = 0xffff
  h[65] = 1;                                   // one plane
  return h;
}

std::string zero_width_gif() {
  std::string g = "GIF89a";
  g += std::string("\x01\0\x01\0\x80\0\0", 7);       // 1 x 1, 2 colours
  g += std::string("\0\0\0\xff\xff\xff", 6);         // the colour table
  g += std::string("\x2c\0\0\0\0\0\0\x01\0\0", 10);  // an image 0 x 1
  g += std::string("\x02\x02\x4c\x01\0;", 6);        // its data, the end
  return g;
}

// A chunk length the size of the whole address range: the PNG reader kept
// reading and warning at 2 GB, forever. The second chunk follows IHDR at 33.
Damage huge_chunk(const std::string& file) {
  return [=](const std::string& tree) {
    std::string path = tree + "/" + file, bytes = fx::read_file(path);
    if (bytes.size() < 37) return file + " is too short";
    bytes.replace(33, 4, "\x7f\xff\xff\xf0", 4);
    fx::write_file(path, bytes);
    return std::string();
  };
}

// Ogg's page checksum: CRC-32, polynomial 0x04c11db7, unreflected, over the
// page with its checksum field zero.
uint32_t ogg_crc(const std::string& page) {
  uint32_t crc = 0;
  for (unsigned char c : page) {
    crc ^= static_cast<uint32_t>(c) << 24;
    for (int k = 0; k < 8; ++k)
      crc = crc & 0x80000000u ? crc << 1 ^ 0x04c11db7u : crc << 1;
  }
  return crc;
}

// The track's identification header says `rate` Hz, its first page's
// checksum made right again: the mixer's converter overran its buffer.
Damage sample_rate(const std::string& file, uint32_t rate) {
  return [=](const std::string& tree) {
    std::string path = tree + "/" + file, bytes = fx::read_file(path);
    if (bytes.size() < 28 || bytes.compare(0, 4, "OggS") != 0)
      return file + " is not Ogg";
    size_t body = 27 + static_cast<unsigned char>(bytes[26]), end = body;
    for (size_t i = 0; i < static_cast<unsigned char>(bytes[26]); ++i)
      end += static_cast<unsigned char>(bytes[27 + i]);
    if (bytes.size() < end || bytes.compare(body + 1, 6, "vorbis") != 0)
      return file + " has no identification header first";
    for (int i = 0; i < 4; ++i) bytes[body + 12 + i] = static_cast<char>(rate >> 8 * i);
    bytes.replace(22, 4, 4, '\0');
    uint32_t crc = ogg_crc(bytes.substr(0, end));
    for (int i = 0; i < 4; ++i) bytes[22 + i] = static_cast<char>(crc >> 8 * i);
    fx::write_file(path, bytes);
    return std::string();
  };
}

// The file replaced by what is not a file to read: a FIFO (opening it waited
// for a writer, forever), or a link to a device that never ends.
Damage fifo(const std::string& file) {
  return [=](const std::string& tree) -> std::string {
    std::string path = tree + "/" + file;
    fs::remove(path);
    return mkfifo(path.c_str(), 0644) == 0 ? "" : "mkfifo failed on " + file;
  };
}

Damage linked(const std::string& file, const std::string& target) {
  return [=](const std::string& tree) -> std::string {
    std::string path = tree + "/" + file;
    fs::remove(path);
    fs::create_symlink(target, path);
    return "";
  };
}

// Grown to `size` bytes with a hole: its first bytes stay, no disk is used.
Damage sparse(const std::string& file, uintmax_t size) {
  return [=](const std::string& tree) {
    fs::resize_file(tree + "/" + file, size);
    return std::string();
  };
}

int bits_per_pixel(const std::string& path) {
  SDL_Surface* s = IMG_Load(path.c_str());
  int bits = s ? s->format->BitsPerPixel : 0;
  if (s) SDL_FreeSurface(s);
  return bits;
}

// Rewrites the backdrop and the arrow as `format` (ImageMagick's PNG24 or
// PNG8) and makes sure they now load with that many bits a pixel.
Damage recoded(const std::string& format, int bits) {
  return [=](const std::string& tree) -> std::string {
    for (const char* f : {"data/mmh.png", "data/arrow.png"}) {
      std::string path = tree + "/" + f, tmp = path + ".tmp";
      if (command({"convert", path, "-alpha", "off", format + ":" + tmp}) != 0)
        return "convert failed on " + std::string(f);
      fs::rename(tmp, path);
      if (bits_per_pixel(path) != bits)
        return std::string(f) + " does not load as " + std::to_string(bits) + " bits";
    }
    return "";
  };
}

// 4000 x 4000: the original in the top-left corner, grey around it.
Damage enlarged(const std::vector<std::string>& files) {
  return [=](const std::string& tree) -> std::string {
    for (const std::string& f : files) {
      std::string path = tree + "/" + f;
      SDL_Surface* orig = IMG_Load(path.c_str());
      if (!orig) return "cannot load " + f;
      SDL_Surface* big = fx::make_surface(4000, 4000, {90, 90, 90});
      SDL_SetAlpha(orig, 0, 255);
      SDL_BlitSurface(orig, nullptr, big, nullptr);
      fx::save_png(big, path, false);
      SDL_FreeSurface(orig);
      SDL_FreeSurface(big);
    }
    return "";
  };
}

std::vector<Case> missing_cases() {
  std::vector<Case> out;
  for (std::string f :
       {"font.png", "data/mmh.png", "data/arrow.png", "data/swastika.png",
        "data/riimu.png", "data/vorlak.png", "data/hautakivi.png",
        "data/velmon_hautakivi.png", "data/pilvikuja.ogg", "data/viking_rastuvo.ogg"}) {
    std::vector<std::string> words;
    if (f == "data/pilvikuja.ogg") words = kNoFirstTrack;
    out.push_back({fs::path(f).stem().string(), removed(f), kDummy, false, 0,
                   cannot_load({f}), words});
  }
  return out;
}

std::vector<Case> damaged_cases() {
  const std::string arrow = "data/arrow.png", rune = "data/riimu.png";
  const std::string track1 = "data/pilvikuja.ogg", track2 = "data/viking_rastuvo.ogg";
  // clang-format off
  return {
      // First, so that its long load starts before the others' bursts.
      {"huge_backdrop_and_rune", enlarged({"data/mmh.png", rune}), kDummy, false, 0, {}, {}},
      {"empty_arrow_png", cut(arrow, 0), kDummy, false, 0, cannot_load({arrow}), {}},
      {"truncated_rune_png", cut(rune, 0.5), kDummy, false, 0, cannot_load({rune}), {}},
      {"zero_size_pcx_backdrop", written("data/mmh.png", zero_size_pcx()), kDummy, false, 0,
       {"demo: cannot load data/mmh.png: not a PNG image"}, {}},
      {"zero_width_gif_arrow", written(arrow, zero_width_gif()), kDummy, false, 0,
       {"demo: cannot load data/arrow.png: not a PNG image"}, {}},
      {"huge_chunk_rune_png", huge_chunk(rune), kDummy, false, 0,
       cannot_load({rune}), {}},
      {"seven_hertz_first_track", sample_rate(track1, 7), kDummy, false, 0,
       {"demo: cannot load data/pilvikuja.ogg: its sample rate is 7 Hz"}, kNoFirstTrack},
      {"one_hertz_second_track", sample_rate(track2, 1), kDummy, false, 0,
       {"demo: cannot load data/viking_rastuvo.ogg: its sample rate is 1 Hz"}, {}},
      {"fifo_font", fifo("font.png"), kDummy, false, 0,
       {"demo: cannot load font.png: not a regular file"}, {}},
      {"dev_zero_first_track", linked(track1, "/dev/zero"), kDummy, false, 0,
       {"demo: cannot load data/pilvikuja.ogg: not a regular file"}, kNoFirstTrack},
      {"oversize_sparse_backdrop", sparse("data/mmh.png", 553648129), kDummy, false, 0,
       {"demo: cannot load data/mmh.png: it is 553648129 bytes; a picture file must be at "
        "most 528 MiB"}, {}},
      {"rgb_backdrop_and_arrow", recoded("PNG24", 24), {}, true, 0, {}, {}},
      {"palette_backdrop_and_arrow", recoded("PNG8", 8), {}, true, 0, {}, {}},
      {"corrupt_first_track", corrupted(track1), kDummy, false, 0, {}, kNoFirstTrack},
      {"empty_second_track", cut(track2, 0), kDummy, false, 0, {}, {}},
      {"no_data_directory", removed("data"), kDummy, false, 0, cannot_load_data(),
       kNoFirstTrack},
      {"no_audio_device", nothing(), kNoAudio, false, 0,
       {"demo: Mix_OpenAudio failed, running without sound: "}, kNoFirstTrack},
      {"no_display", nothing(), kNoDisplay, false, 1,
       {"demo: SDL_SetVideoMode 640x480x32 failed: "}, {}},
  };
  // clang-format on
}

struct Outcome {
  fx::TempDir dir;
  std::string tree, setup, sums_before, sums_after, err;
  int status = -1;
  double ended_at = 0;
  std::vector<Line> lines;
  bool newline_at_end = false;
  Shot shot;
};

std::map<std::string, std::unique_ptr<Outcome>> outcomes;

void prepare(const Case& c, Outcome& o) {
  o.tree = o.dir / "tree";
  mkdir(o.tree.c_str(), 0755);
  copy_tree(run_dir(), o.tree);
  o.setup = c.damage(o.tree);
  if (o.setup.empty()) o.sums_before = checksums(o.tree);
}

void run_case(const Case& c, Outcome& o) {
  if (!o.setup.empty()) return;
  std::unique_ptr<Xvfb> x;
  Env env = c.env;
  if (c.on_x) {
    x = std::make_unique<Xvfb>();
    if (!x->ok()) {
      o.setup = "no X server";
      return;
    }
    env = {{"SDL_VIDEODRIVER", "x11"},
           {"DISPLAY", x->display()},
           {"SDL_AUDIODRIVER", "dummy"}};
  }
  {
    Demo d({demo_exe()}, o.tree, env);
    if (x) {
      // The opening, before its noise starts: the first report comes a
      // second into it, or at once when start-up took longer.
      d.wait_lines(first_report, 5000);
      o.shot = screenshot(*x, d, "opening", o.dir.path);
    }
    d.wait_exit(75000);
    o.lines = d.lines();
    o.newline_at_end = d.output_ends_with_newline();
    o.err = d.err();
    o.status = d.status();
    o.ended_at = d.ended_at();
  }
  o.sums_after = checksums(o.tree);
}

// Each case's step on `at_once` threads, a case at a time each, the threads
// starting `stagger` apart.
void each_case(const std::vector<Case>& cases, void (*step)(const Case&, Outcome&),
               size_t at_once, std::chrono::milliseconds stagger = {}) {
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  for (size_t i = 0; i < std::min(at_once, cases.size()); ++i)
    threads.emplace_back([&, i] {
      std::this_thread::sleep_for(stagger * i);
      for (size_t k; (k = next++) < cases.size();)
        step(cases[k], *outcomes.at(cases[k].name));
    });
  for (std::thread& t : threads) t.join();
}

// All trees are damaged first, so that the work of it does not slow the
// start-up of the demos. Then ten demos side by side at most: eighteen over
// the newer libraries, each a tenth of a core, kept two cores too busy for
// their pace. Their start-ups, a burst of loading each, come a quarter of a
// second apart, so that they do not hold up the real runs beside them.
void run_all(const std::vector<Case>& cases) {
  for (const Case& c : cases)
    if (!outcomes[c.name]) outcomes[c.name] = std::make_unique<Outcome>();
  each_case(cases, prepare, cases.size());
  each_case(cases, run_case, 10, std::chrono::milliseconds(250));
}

void expect_lines(const char* what, const std::vector<std::string>& got,
                  const std::vector<std::string>& want) {
  for (size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
    if (i >= want.size()) {
      ADD_FAILURE() << what << " line " << i + 1 << " unexpected: " << got[i];
    } else if (i >= got.size()) {
      ADD_FAILURE() << what << " line " << i + 1 << " missing: " << want[i] << "...";
    } else {
      EXPECT_EQ(got[i].rfind(want[i], 0), 0u)
          << what << " line " << i + 1 << ": " << got[i] << "\nexpected: " << want[i]
          << "...";
    }
  }
}

void check(const Case& c) {
  const Outcome& o = *outcomes.at(c.name);
  ASSERT_EQ(o.setup, "") << "could not damage the tree";
  EXPECT_EQ(o.status, c.status);
  expect_lines("standard error", fx::split_lines(o.err), c.err);
  Output out = split_output(o.lines);
  std::vector<std::string> words;
  for (const Line& l : out.words) words.push_back(l.text);
  expect_lines("standard output", words, c.words);
  EXPECT_TRUE(o.newline_at_end) << "the output ends in the middle of a line";
  EXPECT_EQ(changed_files(o.sums_before, o.sums_after), "")
      << "the demo changed its files";
  if (c.status != 0) {
    EXPECT_TRUE(o.lines.empty())
        << "it printed " << o.lines.size() << " lines, drew frames?";
    EXPECT_LT(o.ended_at, 10000);
    return;
  }
  // The whole timeline, with its output as always. Start-up, before the
  // clock starts, may be slow here: ten at once, some with huge images.
  ASSERT_EQ(out.problem, "");
  EXPECT_EQ(check_reports(out), "");
  ASSERT_EQ(check_seconds(out.seconds, 5000), "");
  Sync sync = sync_clock(out.seconds);
  ASSERT_TRUE(sync.ok) << "no demo clock";
  EXPECT_GE(o.ended_at - sync.lo, 50000) << "ended too early on the demo clock";
  EXPECT_LE(o.ended_at - sync.hi, 52000) << "ended too late on the demo clock";
  if (c.on_x) {
    ASSERT_TRUE(o.shot.taken) << "no screenshot";
    std::string png = to_png(o.shot);
    EXPECT_EQ(check_opening(load_picture(png), load_assets(o.tree),
                            clock_window(sync, o.shot.from, o.shot.to)),
              "");
  }
}

template <std::vector<Case> (*Table)()>
class Cases : public testing::TestWithParam<Case> {
 public:
  static void SetUpTestSuite() { run_all(table()); }
  static const std::vector<Case>& table() {
    static const std::vector<Case> cases = Table();
    return cases;
  }
};

std::string case_name(const testing::TestParamInfo<Case>& i) {
  return i.param.name;
}

class MissingAsset : public Cases<missing_cases> {};
class DamagedInput : public Cases<damaged_cases> {};

TEST_P(MissingAsset, IsReportedAndTheTimelineRunsOn) {
  check(GetParam());
}
TEST_P(DamagedInput, IsHandledAsExpected) {
  check(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Tree, MissingAsset, testing::ValuesIn(MissingAsset::table()),
                         case_name);
INSTANTIATE_TEST_SUITE_P(Tree, DamagedInput, testing::ValuesIn(DamagedInput::table()),
                         case_name);

}  // namespace
}  // namespace e2e
