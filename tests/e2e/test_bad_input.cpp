// Damaged, missing and oversized files, no audio device, no display, a short
// memory: each case on its own copy of the run-time tree, all side by side;
// what the demo says, in what order, and how it ends. None of it is about
// time, so the demo runs on a simulated clock (quick_clock.cpp) at a low
// priority: a whole timeline in a second of work, beside the real runs.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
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
  int status;
  std::vector<std::string> err, words;  // expected line beginnings, in order
  // Over 0: run under a limit on its address space of this many MiB more
  // than the demo on its own files takes.
  int memory_mib = 0;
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

// `side` x `side`: the original in the top-left corner, grey around it.
Damage enlarged(const std::vector<std::string>& files, int side = 4000) {
  return [=](const std::string& tree) -> std::string {
    for (const std::string& f : files) {
      std::string path = tree + "/" + f;
      SDL_Surface* orig = IMG_Load(path.c_str());
      if (!orig) return "cannot load " + f;
      SDL_Surface* big = fx::make_surface(side, side, {90, 90, 90});
      SDL_SetAlpha(orig, 0, 255);
      SDL_BlitSurface(orig, nullptr, big, nullptr);
      fx::save_png(big, path, false);
      SDL_FreeSurface(orig);
      SDL_FreeSurface(big);
    }
    return "";
  };
}

// The same bytes, every `step`-th one from `from` on changed: the file's
// first bytes stay, so that the checks of its header let it through.
Damage scrambled(const std::string& file, size_t from, size_t step) {
  return [=](const std::string& tree) {
    std::string path = tree + "/" + file, bytes = fx::read_file(path);
    if (bytes.size() <= from) return file + " is too short";
    for (size_t i = from; i < bytes.size(); i += step)
      bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    fx::write_file(path, bytes);
    return std::string();
  };
}

// Random bytes of the file's length in its place.
Damage random_bytes(const std::string& file) {
  return [=](const std::string& tree) {
    std::string path = tree + "/" + file, bytes = fx::read_file(path);
    uint32_t x = 12345;
    for (char& c : bytes) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    fx::write_file(path, bytes);
    return std::string();
  };
}

// Zeros after its end, up to `size` bytes: its header says what it always did.
Damage padded(const std::string& file, uintmax_t size) {
  return [=](const std::string& tree) {
    std::string path = tree + "/" + file;
    std::ofstream(path, std::ios::app) << std::string(size - fs::file_size(path), '\0');
    return std::string();
  };
}

// The track played `times` over in one file: as many Ogg streams one after
// another, each with a serial number of its own and its pages' checksums
// made right again, as a player expects of chained streams.
Damage repeated(const std::string& file, int times) {
  return [=](const std::string& tree) {
    std::string path = tree + "/" + file, once = fx::read_file(path), all;
    for (int k = 0; k < times; ++k) {
      std::string copy = once;
      for (size_t at = 0; at + 27 <= copy.size();) {
        size_t segments = static_cast<unsigned char>(copy[at + 26]), body = 0;
        for (size_t i = 0; i < segments; ++i)
          body += static_cast<unsigned char>(copy[at + 27 + i]);
        size_t end = at + 27 + segments + body;
        if (copy.compare(at, 4, "OggS") != 0 || end > copy.size())
          return file + " is not a sequence of Ogg pages";
        copy[at + 14] = static_cast<char>(copy[at + 14] + k + 1);
        copy.replace(at + 22, 4, 4, '\0');
        uint32_t crc = ogg_crc(copy.substr(at, end - at));
        for (int i = 0; i < 4; ++i) copy[at + 22 + i] = static_cast<char>(crc >> 8 * i);
        at = end;
      }
      all += copy;
    }
    fx::write_file(path, all);
    return std::string();
  };
}

// Damages one after another; the first that could not be done says so.
Damage all_of(const std::vector<Damage>& each) {
  return [=](const std::string& tree) {
    for (const Damage& d : each) {
      std::string why = d(tree);
      if (!why.empty()) return why;
    }
    return std::string();
  };
}

const char* const kTrack1 = "data/pilvikuja.ogg";
const char* const kTrack2 = "data/viking_rastuvo.ogg";

std::string track_line(const std::string& file, const std::string& why = "") {
  return "demo: cannot load " + file + ": " + why;
}

std::vector<Case> missing_cases() {
  std::vector<Case> out;
  for (std::string f : {"font.png", "data/mmh.png", "data/arrow.png", "data/swastika.png",
                        "data/riimu.png", "data/vorlak.png", "data/hautakivi.png",
                        "data/velmon_hautakivi.png", kTrack1, kTrack2}) {
    std::vector<std::string> err = cannot_load({f}), words;
    if (fs::path(f).extension() == ".ogg") err = {track_line(f, "Couldn't open " + f)};
    if (f == kTrack1) words = kNoFirstTrack;
    out.push_back({fs::path(f).stem().string(), removed(f), kDummy, 0, err, words});
  }
  return out;
}

std::vector<Case> damaged_cases() {
  const std::string arrow = "data/arrow.png", rune = "data/riimu.png";
  const std::string track1 = kTrack1, track2 = kTrack2;
  std::vector<std::string> no_data = cannot_load_data();
  no_data.push_back(track_line(track1, "Couldn't open " + track1));
  no_data.push_back(track_line(track2, "Couldn't open " + track2));
  // clang-format off
  return {
      // First, so that its long load starts before the others' bursts.
      {"huge_backdrop_and_rune", enlarged({"data/mmh.png", rune}), kDummy, 0, {}, {}},
      {"empty_arrow_png", cut(arrow, 0), kDummy, 0,
       {"demo: cannot load data/arrow.png: not a PNG image"}, {}},
      {"truncated_rune_png", cut(rune, 0.5), kDummy, 0, cannot_load({rune}), {}},
      {"zero_size_pcx_backdrop", written("data/mmh.png", zero_size_pcx()), kDummy, 0,
       {"demo: cannot load data/mmh.png: not a PNG image"}, {}},
      {"zero_width_gif_arrow", written(arrow, zero_width_gif()), kDummy, 0,
       {"demo: cannot load data/arrow.png: not a PNG image"}, {}},
      {"huge_chunk_rune_png", huge_chunk(rune), kDummy, 0,
       {"demo: cannot load data/riimu.png: the IDAT chunk at byte 33 claims 2147483632 "
        "bytes, past the end of the file",
        "demo: cannot load data/riimu.png: the IDAT chunk at byte 33 claims"}, {}},
      // libpng's own words, and not its lines beside them: no damaged
      // picture reaches the image library.
      {"scrambled_rune_png", scrambled(rune, 4000, 997), kDummy, 0,
       {"demo: cannot load data/riimu.png: bad adaptive filter value",
        "demo: cannot load data/riimu.png: bad adaptive filter value"},
       {}},
      {"padded_backdrop_png", padded("data/mmh.png", 545259520), kDummy, 0,
       {"demo: cannot load data/mmh.png: it is 545259520 bytes; a 640 x 480 picture file "
        "holds at most "}, {}},
      {"seven_hertz_first_track", sample_rate(track1, 7), kDummy, 0,
       {"demo: cannot load data/pilvikuja.ogg: its sample rate is 7 Hz"}, kNoFirstTrack},
      {"one_hertz_second_track", sample_rate(track2, 1), kDummy, 0,
       {"demo: cannot load data/viking_rastuvo.ogg: its sample rate is 1 Hz"}, {}},
      {"fifo_font", fifo("font.png"), kDummy, 0,
       {"demo: cannot load font.png: not a regular file"}, {}},
      {"dev_zero_first_track", linked(track1, "/dev/zero"), kDummy, 0,
       {"demo: cannot load data/pilvikuja.ogg: not a regular file"}, kNoFirstTrack},
      {"oversize_sparse_backdrop", sparse("data/mmh.png", 553648129), kDummy, 0,
       {"demo: cannot load data/mmh.png: it is 553648129 bytes; a picture file must be at "
        "most 528 MiB"}, {}},
      {"rgb_backdrop_and_arrow", recoded("PNG24", 24), kDummy, 0, {}, {}},
      {"palette_backdrop_and_arrow", recoded("PNG8", 8), kDummy, 0, {}, {}},
      {"corrupt_first_track", corrupted(track1), kDummy, 0,
       {track_line(track1, "its first page holds no Vorbis identification header")},
       kNoFirstTrack},
      {"random_first_track", random_bytes(track1), kDummy, 0,
       {track_line(track1, "not an Ogg Vorbis track")}, kNoFirstTrack},
      {"random_second_track", random_bytes(track2), kDummy, 0,
       {track_line(track2, "not an Ogg Vorbis track")}, {}},
      {"truncated_second_track", cut(track2, 0.5), kDummy, 0,
       {track_line(track2, "its page at byte ")}, {}},
      {"empty_second_track", cut(track2, 0), kDummy, 0,
       {track_line(track2, "not an Ogg Vorbis track")}, {}},
      // Its pages whole, their contents not: the mixer's words.
      {"scrambled_second_track", scrambled(track2, 4000, 7), kDummy, 0,
       {track_line(track2)}, {}},
      {"no_data_directory", removed("data"), kDummy, 0, no_data, kNoFirstTrack},
      {"no_audio_device", nothing(), kNoAudio, 0,
       {"demo: Mix_OpenAudio failed, running without sound: "}, kNoFirstTrack},
      {"no_display", nothing(), kNoDisplay, 1,
       {"demo: SDL_SetVideoMode 640x480x32 failed: "}, {}},
  };
  // clang-format on
}

// Each over what the demo on its own files takes: pictures that decode to
// 192 MiB, a first track of 60 MiB whose sound is 540 MiB, a second whose
// sound is 211 MiB; none is refused by a check of its own, memory alone is
// short. Which step runs out (the reading, the decoding, the conversion)
// depends on the library's own use of memory, so each line is judged by
// the file it names and a reason that is memory's.
std::vector<Case> memory_cases() {
  const int margin = 32;
  const std::string rune = "data/riimu.png";
  std::vector<std::string> pictures_out = cannot_load({"data/mmh.png", rune}),
                           all_out = pictures_out;
  all_out.push_back(track_line(kTrack1));
  all_out.push_back(track_line(kTrack2));
  Damage pictures = enlarged({"data/mmh.png", rune}, 8192);
  Damage track1 = repeated(kTrack1, 150), track2 = repeated(kTrack2, 60);
  // clang-format off
  return {
      {"own_files", nothing(), kDummy, 0, {}, {}, margin},
      {"large_pictures", pictures, kDummy, 0, pictures_out, {}, margin},
      {"large_first_track", track1, kDummy, 0, {track_line(kTrack1)}, kNoFirstTrack,
       margin},
      {"long_second_track", track2, kDummy, 0, {track_line(kTrack2)}, {}, margin},
      {"all_of_them", all_of({pictures, track1, track2}), kDummy, 0, all_out,
       kNoFirstTrack, margin},
  };
  // clang-format on
}

struct Outcome {
  fx::TempDir dir;
  std::string tree, setup, sums_before, sums_after, err;
  int status = -1;
  std::vector<Line> lines;
  bool newline_at_end = false;
};

std::map<std::string, std::unique_ptr<Outcome>> outcomes;

void prepare(const Case& c, Outcome& o) {
  o.tree = o.dir / "tree";
  mkdir(o.tree.c_str(), 0755);
  copy_tree(run_dir(), o.tree);
  o.setup = c.damage(o.tree);
  if (o.setup.empty()) o.sums_before = checksums(o.tree);
}

// The address space the demo takes on its own files, in MiB: its peak once
// it has drawn a second of frames (every file is loaded by then), read
// from the process found by its folder. 0 when it could not be read.
long own_peak_mib() {
  fx::TempDir dir;
  copy_tree(run_dir(), dir.path);
  Demo d(
      {demo_exe()}, dir.path,
      {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}, {"LD_PRELOAD", ""}});
  if (!d.wait_lines(first_report, 60000)) return 0;
  long peak = 0;
  for (const auto& p : fs::directory_iterator("/proc")) {
    std::error_code ec;
    if (fs::read_symlink(p.path() / "cwd", ec) != fs::path(dir.path)) continue;
    std::istringstream status(fx::read_file((p.path() / "status").string()));
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmPeak:", 0) == 0) peak = std::stol(line.substr(7)) / 1024;
  }
  d.signal(SIGTERM);
  d.wait_exit(60000);
  return peak;
}

long own_peak = 0;

// The priority of the tests that time nothing (support/untimed.cpp).
constexpr int kUntimedNice = 15;

void run_case(const Case& c, Outcome& o) {
  if (!o.setup.empty()) return;
  std::vector<std::string> argv = {E2E_QUICK_DEMO_EXE};
  Env env = c.env;
  if (c.memory_mib > 0) {
    // Unlocked: memory locked for the real runs' sake would count twice.
    env["LD_PRELOAD"] = "";
    std::string bytes = std::to_string((own_peak + c.memory_mib) << 20);
    argv.insert(argv.begin(), {"prlimit", "--as=" + bytes, "--"});
  }
  {
    Demo d(argv, o.tree, env);
    d.wait_exit(100000);
    o.lines = d.lines();
    o.newline_at_end = d.output_ends_with_newline();
    o.err = d.err();
    o.status = d.status();
  }
  o.sums_after = checksums(o.tree);
}

// Each case's step on `at_once` threads, a case at a time each.
void each_case(const std::vector<Case>& cases, void (*step)(const Case&, Outcome&),
               size_t at_once) {
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  for (size_t i = 0; i < std::min(at_once, cases.size()); ++i)
    threads.emplace_back([&] {
      for (size_t k; (k = next++) < cases.size();)
        step(cases[k], *outcomes.at(cases[k].name));
    });
  for (std::thread& t : threads) t.join();
}

// All trees are damaged first. The demo's own peak is read from the program
// itself at normal priority; then the cases' demos, which keep a CPU busy
// each while they run, at the low priority of the tests that time nothing,
// ten side by side at most. On another SDL 1.2 library they are the native
// build's, run over that library.
void run_all(const std::vector<Case>& cases) {
  for (const Case& c : cases)
    if (!outcomes[c.name]) outcomes[c.name] = std::make_unique<Outcome>();
  each_case(cases, prepare, cases.size());
  bool limited = std::any_of(cases.begin(), cases.end(),
                             [](const Case& c) { return c.memory_mib > 0; });
  if (limited) own_peak = own_peak_mib();
  setpriority(PRIO_PROCESS, 0, kUntimedNice);
  each_case(cases, run_case, 10);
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

// The whole timeline from what it printed: the reveal's seconds lines, up to
// the scene's end at 40, and the frame-rate reports around them. With no
// quit sent, a demo that exits 0 by itself has played scene 2 to its end.
std::string whole_timeline(const Output& out) {
  if (!out.problem.empty()) return out.problem;
  std::string reports = check_reports(out);
  if (!reports.empty()) return reports;
  if (out.seconds.empty()) return "no seconds lines: the reveal printed nothing";
  if (std::stoi(out.seconds.back().text) > 40)
    return "the reveal's seconds go on to " + out.seconds.back().text + ", past 40";
  if (out.reports.back().n < out.seconds.back().n)
    return "no frame-rate report after the reveal: scene 2 drew nothing";
  return "";
}

void check(const Case& c) {
  const Outcome& o = *outcomes.at(c.name);
  ASSERT_EQ(o.setup, "") << "could not damage the tree";
  if (c.memory_mib > 0) {
    ASSERT_GT(own_peak, 0) << "the demo's own address space could not be read";
  }
  EXPECT_EQ(o.status, c.status);
  expect_lines("standard error", fx::split_lines(o.err), c.err);
  if (c.memory_mib > 0) {
    for (const std::string& line : fx::split_lines(o.err)) {
      EXPECT_NE(line.find("memory"), std::string::npos)
          << "not memory's reason: " << line;
    }
  }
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
    return;
  }
  EXPECT_EQ(whole_timeline(out), "");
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
class ShortMemory : public Cases<memory_cases> {};

TEST_P(MissingAsset, IsReportedAndTheTimelineRunsOn) {
  check(GetParam());
}
TEST_P(DamagedInput, IsHandledAsExpected) {
  check(GetParam());
}
TEST_P(ShortMemory, LeavesOutWhatDoesNotFitAndRunsOn) {
  check(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Tree, MissingAsset, testing::ValuesIn(MissingAsset::table()),
                         case_name);
INSTANTIATE_TEST_SUITE_P(Tree, DamagedInput, testing::ValuesIn(DamagedInput::table()),
                         case_name);
INSTANTIATE_TEST_SUITE_P(Tree, ShortMemory, testing::ValuesIn(ShortMemory::table()),
                         case_name);

}  // namespace
}  // namespace e2e
