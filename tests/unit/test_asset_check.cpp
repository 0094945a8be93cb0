// The checks that keep damaged pictures and tracks from the decoders: a PNG's
// header, chunk layout, size and libpng's reading of it, a Vorbis track's
// rate, channels and pages, at their limits; what is read at all: regular
// files only, within their size limits, header first; and the one line on
// standard error for each file left out.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "asset_check.h"
#include "checks.h"
#include "loader.h"
#include "sim_sdl.h"

namespace {

std::string be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16),
          static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A chunk with `length` in its length field and `data` after its type; the
// CRC is not checked here (the decoder does that), so it stays zero.
std::string chunk(const std::string& type, const std::string& data, uint32_t length) {
  return be32(length) + type + data + std::string(4, '\0');
}
std::string chunk(const std::string& type, const std::string& data = "") {
  return chunk(type, data, static_cast<uint32_t>(data.size()));
}

const std::string kSignature = "\x89PNG\r\n\x1a\n";

std::string ihdr(uint32_t w, uint32_t h) {
  return chunk("IHDR", be32(w) + be32(h) + std::string("\x08\x06\0\0\0", 5));
}

std::string png(uint32_t w, uint32_t h) {
  return kSignature + ihdr(w, h) + chunk("IDAT", "xy") + chunk("IEND");
}

struct PngCase {
  const char* name;
  std::string bytes;
  std::string problem;  // the start of what is wrong; "" when it is taken
};

void PrintTo(const PngCase& c, std::ostream* os) {
  *os << c.name;
}

class Png : public testing::TestWithParam<PngCase> {};

TEST_P(Png, IsTakenOrSaysWhatIsWrong) {
  const PngCase& c = GetParam();
  std::string got = png_problem(c.bytes);
  if (c.problem.empty())
    EXPECT_EQ(got, "");
  else
    EXPECT_EQ(got.rfind(c.problem, 0), 0u) << "got: \"" << got << "\"";
}

const std::string kTooBig = "its size is ";

INSTANTIATE_TEST_SUITE_P(
    Layout, Png,
    testing::Values(
        PngCase{"one_pixel", png(1, 1), ""}, PngCase{"largest_side", png(16383, 1), ""},
        PngCase{"largest_decoded", png(8192, 8192), ""},  // 256 MiB exactly
        PngCase{"empty_file", "", "not a PNG image"},
        PngCase{"gif", "GIF89a\x01\0\x01\0", "not a PNG image"},
        PngCase{"signature_alone", kSignature, "a chunk at byte 8 is cut short"},
        PngCase{"zero_width", png(0, 1), kTooBig + "0 x 1"},
        PngCase{"zero_height", png(1, 0), kTooBig + "1 x 0"},
        // A 32-bit row of SDL 1.2 holds 65535 bytes at most.
        PngCase{"side_too_long", png(16384, 1), kTooBig + "16384 x 1"},
        PngCase{"ihdr_cut_short", kSignature + ihdr(1, 1).substr(0, 20),
                "a chunk at byte 8 is cut short"},
        // Its header gives 1 x 1: no such picture fills 5 MiB.
        PngCase{"more_than_its_size_can_fill",
                kSignature + ihdr(1, 1) + chunk("tEXt", std::string(5 << 20, 'x')) +
                    chunk("IDAT", "xy") + chunk("IEND"),
                "it is 5242951 bytes; a 1 x 1 picture file holds at most 4194393 bytes"},
        PngCase{"too_many_bytes", png(8192, 8193), kTooBig + "8192 x 8193"},
        PngCase{"idat_first", kSignature + chunk("IDAT", "xy") + chunk("IEND"),
                "it does not begin with IHDR"},
        PngCase{"last_chunk_ends_at_the_end",
                kSignature + ihdr(1, 1) + chunk("IDAT", "xy"), ""},
        PngCase{"one_byte_past_the_end", kSignature + ihdr(1, 1) + chunk("IDAT", "xy", 3),
                "the IDAT chunk at byte 33 claims 3 bytes, past the end of the file (47 "
                "bytes)"},
        PngCase{"length_near_two_gigabytes",
                kSignature + ihdr(1, 1) + chunk("IDAT", "xy", 0x7ffffff0),
                "the IDAT chunk at byte 33 claims 2147483632 bytes"},
        PngCase{"header_cut_short", kSignature + ihdr(1, 1) + std::string(3, '\0'),
                "a chunk at byte 33 is cut short"},
        PngCase{"trailing_bytes_after_iend", png(2, 2) + "junk", ""}),
    fx::ByName());

// A PNG of w x h written by libpng: 8-bit RGB by default, or as `wide` says
// 16-bit RGBA stored without compression in IDAT chunks of 1 KiB, the largest
// a picture of its size can honestly be.
std::string real_png(int w, int h, bool interlaced = false, bool wide = false) {
  std::string out;
  png_structp p =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(p);
  png_set_write_fn(
      p, &out,
      [](png_structp q, png_bytep b, png_size_t n) {
        static_cast<std::string*>(png_get_io_ptr(q))
            ->append(reinterpret_cast<char*>(b), n);
      },
      nullptr);
  if (wide) {
    png_set_compression_level(p, 0);
    png_set_compression_buffer_size(p, 1024);
  }
  png_set_IHDR(p, info, w, h, wide ? 16 : 8,
               wide ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(p, info);
  std::string row((wide ? 8 : 3) * w, wide ? '\x7f' : '\x40');
  int passes = png_set_interlace_handling(p);
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < h; ++y) png_write_row(p, reinterpret_cast<png_bytep>(&row[0]));
  png_write_end(p, info);
  png_destroy_write_struct(&p, &info);
  return out;
}

// The byte `at` changed; for the checks that read the layout alone it is
// still a whole PNG.
std::string flipped(std::string bytes, size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
  return bytes;
}

// CRC-32 as PNG's chunks carry it, over type and data.
uint32_t crc32_of(const std::string& b) {
  uint32_t c = 0xffffffffu;
  for (unsigned char x : b) {
    c ^= x;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

// A chunk with a right CRC.
std::string sound_chunk(const std::string& type, const std::string& data) {
  return be32(static_cast<uint32_t>(data.size())) + type + data +
         be32(crc32_of(type + data));
}

// IHDR at 8 bits and colour type 2 but `depth` given, its CRC right.
std::string with_depth(std::string bytes, char depth) {
  std::string data = bytes.substr(16, 13);
  data[8] = depth;
  return bytes.replace(8, 25, sound_chunk("IHDR", data));
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::string problem;  // libpng's words; "" when it reads the picture
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.name;
}

class Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, GivesLibpngsOwnWords) {
  const DecodeCase& c = GetParam();
  ASSERT_EQ(png_problem(c.bytes), "") << "the layout check should let it through";
  EXPECT_EQ(png_decode_problem(c.bytes), c.problem);
}

const std::string kPicture = real_png(64, 48);
// The image data's CRC is the last 4 bytes before IEND's 12.
const size_t kIdatCrc = kPicture.size() - 12 - 4;
// A text chunk after IHDR, its CRC wrong.
const std::string kTextDamaged =
    kPicture.substr(0, 33) +
    flipped(sound_chunk("tEXt", std::string("Comment\0hi", 10)), 21) +
    kPicture.substr(33);

INSTANTIATE_TEST_SUITE_P(
    Libpng, Decode,
    testing::Values(
        DecodeCase{"whole", kPicture, ""},
        DecodeCase{"interlaced", real_png(64, 48, true), ""},
        DecodeCase{"idat_crc", flipped(kPicture, kIdatCrc), "IDAT: CRC error"},
        // Read on past it, yet libpng would warn on standard error.
        DecodeCase{"text_chunk_crc", kTextDamaged, "tEXt: CRC error"},
        DecodeCase{"iend_crc", flipped(kPicture, kPicture.size() - 1), "IEND: CRC error"},
        DecodeCase{"bit_depth_3", with_depth(kPicture, 3), "Invalid IHDR data"},
        DecodeCase{"no_image_data", kPicture.substr(0, 33) + sound_chunk("IEND", ""),
                   "IEND: out of place"},
        DecodeCase{"garbage_image_data",
                   kPicture.substr(0, 33) + sound_chunk("IDAT", std::string(40, '\xa5')) +
                       sound_chunk("IEND", ""),
                   "IDAT: invalid window size (libpng)"}),
    fx::ByName());

// The largest files a picture of its size can honestly be: stored without
// compression, interlaced, at 16 bits a channel with alpha, in IDAT chunks of
// 1 KiB, are within the cap its header gives.
TEST(PngCap, TakesEveryPictureStoredUncompressed) {
  for (int w : {1, 7, 640, 1000})
    for (int h : {1, 9, 480}) {
      std::string out = real_png(w, h, true, true);
      uint64_t cap = png_file_cap(w, h, 16, 6);
      EXPECT_LE(out.size(), cap - (4u << 20)) << w << " x " << h;
      EXPECT_EQ(png_problem(out), "") << w << " x " << h;
    }
}

struct TrackCase {
  const char* name;
  std::string bytes;
  std::string problem;
};

void PrintTo(const TrackCase& c, std::ostream* os) {
  *os << c.name;
}

class Track : public testing::TestWithParam<TrackCase> {};

TEST_P(Track, IsTakenOrRefusedWithItsReason) {
  EXPECT_EQ(ogg_problem(GetParam().bytes), GetParam().problem);
}

const std::string kRate = "; a track must be 8000 to 192000 Hz";
const std::string kChannels = "; a track must have 1 to 8";
const std::string kStub = fx::ogg_stub(2, 44100);
const std::string kNotOgg = "not an Ogg Vorbis track";

INSTANTIATE_TEST_SUITE_P(
    Pages, Track,
    testing::Values(
        TrackCase{"cd_stereo", kStub, ""},
        TrackCase{"lowest_rate", fx::ogg_stub(1, 8000), ""},
        TrackCase{"highest_rate", fx::ogg_stub(8, 192000), ""},
        TrackCase{"two_streams_chained", kStub + kStub, ""},
        TrackCase{"seven_hertz", fx::ogg_stub(2, 7), "its sample rate is 7 Hz" + kRate},
        TrackCase{"just_below", fx::ogg_stub(2, 7999),
                  "its sample rate is 7999 Hz" + kRate},
        TrackCase{"just_above", fx::ogg_stub(2, 192001),
                  "its sample rate is 192001 Hz" + kRate},
        TrackCase{"no_channels", fx::ogg_stub(0, 44100), "it has 0 channels" + kChannels},
        TrackCase{"nine_channels", fx::ogg_stub(9, 44100),
                  "it has 9 channels" + kChannels},
        TrackCase{"empty", "", kNotOgg}, TrackCase{"wav", "RIFF....WAVEfmt ", kNotOgg},
        TrackCase{"no_identification_header",
                  kStub.substr(0, 28) + std::string(30, '\xa5') + kStub.substr(58),
                  "its first page holds no Vorbis identification header"},
        TrackCase{"cut_in_the_header", kStub.substr(0, 40),
                  "its first page is cut short"},
        // 28 page header bytes and 30 of the packet: the second page at 58.
        TrackCase{"cut_in_the_last_page", kStub.substr(0, kStub.size() - 2),
                  "its page at byte 58 claims 9 bytes, past the end of the file (93 "
                  "bytes)"},
        TrackCase{"cut_between_pages", kStub.substr(0, 58),
                  "it is cut short: its stream has no last page"},
        TrackCase{"no_last_page", fx::ogg_stub(2, 44100, false),
                  "it is cut short: its stream has no last page"},
        TrackCase{"garbage_after_the_end", kStub + "junk", "no Ogg page at byte 95"}),
    fx::ByName());

// What stands under an asset's name; "" when made, else why it could not be.
using Make = std::function<std::string(const std::string& path)>;

Make written(const std::string& bytes) {
  return [=](const std::string& path) {
    fx::write_file(path, bytes);
    return std::string();
  };
}

Make fifo() {
  return [](const std::string& path) {
    return mkfifo(path.c_str(), 0644) == 0 ? "" : "mkfifo failed";
  };
}

Make link_to(const std::string& target) {
  return [=](const std::string& path) {
    return symlink(target.c_str(), path.c_str()) == 0 ? "" : "symlink failed";
  };
}

Make directory() {
  return [](const std::string& path) {
    return mkdir(path.c_str(), 0755) == 0 ? "" : "mkdir failed";
  };
}

// All hole: its size without a byte of disk.
Make sparse(uint64_t size) {
  return [=](const std::string& path) {
    fx::write_file(path, "");
    std::filesystem::resize_file(path, size);
    return std::string();
  };
}

// A load that blocks, or reads a file without end, would hang the suite: past
// the deadline the case fails and the process ends, the stuck thread with it.
template <typename F>
void within_seconds(int seconds, F f) {
  std::future<void> done = std::async(std::launch::async, f);
  if (done.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready)
    return done.get();  // what it threw, if anything
  std::printf("the load took over %d s: it blocked or read without end\n", seconds);
  std::fflush(stdout);
  std::_Exit(1);
}

struct KindCase {
  const char* name;
  const char* file;  // under a track's name when it ends in .ogg
  Make make;
  std::string line;                     // the whole of standard error
  std::vector<std::string> loads = {};  // the mixer's, "null" for a missing file
  int open_errno = 0;                   // the system's reason where it cannot be opened
};

// The SDL 1.2 over SDL2 and over SDL3 add the system's reason to a file they
// cannot open ("Couldn't open F: Permission denied"); the classic library
// names the file alone. Either is the library's own line.
bool is_line(const std::string& got, const std::string& line, int open_errno) {
  return got == line || (open_errno && got == line.substr(0, line.size() - 1) + ": " +
                                                  std::strerror(open_errno) + "\n");
}

void PrintTo(const KindCase& c, std::ostream* os) {
  *os << c.name;
}

class Kind : public testing::TestWithParam<KindCase> {};

TEST_P(Kind, IsRefusedOnOneLineOfItsOwnWithoutBlocking) {
  const KindCase& c = GetParam();
  fx::TempDir dir;
  if (c.make) {
    ASSERT_EQ(c.make(dir / c.file), "") << "could not make the fixture";
  }
  bool track = std::string(c.file).find(".ogg") != std::string::npos;
  sim::reset();
  void* loaded = &dir;
  testing::internal::CaptureStderr();
  fx::inside(dir.path, [&] {
    within_seconds(5, [&] {
      loaded = track ? static_cast<void*>(load_track(c.file))
                     : static_cast<void*>(load_image(c.file));
    });
  });
  std::string got = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(is_line(got, c.line, c.open_errno)) << got << "wanted: " << c.line;
  EXPECT_EQ(loaded, nullptr);
  EXPECT_EQ(sim::st().loads, c.loads) << "the mixer's loads";
}

const std::string kNotRegular = ": not a regular file\n";

INSTANTIATE_TEST_SUITE_P(
    Asset, Kind,
    testing::Values(
        KindCase{"fifo_font", "font.png", fifo(),
                 "demo: cannot load font.png" + kNotRegular},
        KindCase{"fifo_track", "track.ogg", fifo(),
                 "demo: cannot load track.ogg" + kNotRegular},
        KindCase{"dev_zero_picture", "mmh.png", link_to("/dev/zero"),
                 "demo: cannot load mmh.png" + kNotRegular},
        KindCase{"dev_urandom_track", "track.ogg", link_to("/dev/urandom"),
                 "demo: cannot load track.ogg" + kNotRegular},
        KindCase{"directory_picture", "arrow.png", directory(),
                 "demo: cannot load arrow.png" + kNotRegular},
        KindCase{"picture_one_byte_over", "mmh.png", sparse(kPictureFile.bytes + 1),
                 "demo: cannot load mmh.png: it is 553648129 bytes; a picture file must "
                 "be at most 528 MiB\n"},
        KindCase{"huge_picture", "font.png", sparse(1ull << 40),
                 "demo: cannot load font.png: it is 1099511627776 bytes; a picture "
                 "file must be at most 528 MiB\n"},
        KindCase{"track_one_byte_over", "track.ogg", sparse(kTrackFile.bytes + 1),
                 "demo: cannot load track.ogg: it is 67108865 bytes; a track file must "
                 "be at most 64 MiB\n"},
        // What the files hold: libpng's own words alone, not its own lines
        // beside them; a track's reason though it is never decoded.
        KindCase{"damaged_picture", "riimu.png", written(flipped(kPicture, kIdatCrc)),
                 "demo: cannot load riimu.png: IDAT: CRC error\n"},
        KindCase{"damaged_text_chunk", "arrow.png", written(kTextDamaged),
                 "demo: cannot load arrow.png: tEXt: CRC error\n"},
        KindCase{"padded_picture", "mmh.png",
                 written(kPicture + std::string(5 << 20, '\0')),
                 "demo: cannot load mmh.png: it is " +
                     std::to_string(kPicture.size() + (5 << 20)) +
                     " bytes; a 64 x 48 picture file holds at most " +
                     std::to_string(png_file_cap(64, 48, 8, 2)) + " bytes\n"},
        KindCase{"missing_picture",
                 "mmh.png",
                 nullptr,
                 "demo: cannot load mmh.png: Couldn't open mmh.png\n",
                 {},
                 ENOENT},
        KindCase{"missing_track",
                 "track.ogg",
                 nullptr,
                 "demo: cannot load track.ogg: Couldn't open track.ogg\n",
                 {"null"},
                 ENOENT},
        KindCase{"random_track", "track.ogg", written(std::string(4096, '\x5a')),
                 "demo: cannot load track.ogg: not an Ogg Vorbis track\n"},
        KindCase{"truncated_track", "track.ogg", written(kStub.substr(0, 70)),
                 "demo: cannot load track.ogg: its page at byte 58 is cut short\n"},
        KindCase{"seven_hertz_track", "track.ogg", written(fx::ogg_stub(2, 7)),
                 "demo: cannot load track.ogg: its sample rate is 7 Hz" + kRate + "\n"}),
    fx::ByName());

// A file its reader may not read (mode 000, another user's): loaded in a
// child that is not root, which reads everything, its standard error the
// case's to judge.
struct UnreadableCase {
  const char* name;
  const char* file;
  std::string line;  // as the classic library words it; see is_line
};

void PrintTo(const UnreadableCase& c, std::ostream* os) {
  *os << c.name;
}

class Unreadable : public testing::TestWithParam<UnreadableCase> {};

std::string load_as_other_user(const std::string& dir, const char* file) {
  int err[2];
  if (pipe(err) != 0) return "no pipe";
  pid_t pid = fork();
  if (pid == 0) {
    dup2(err[1], 2);
    bool track = std::string(file).find(".ogg") != std::string::npos;
    if (chdir(dir.c_str()) != 0 || (geteuid() == 0 && setuid(65534) != 0)) _exit(2);
    void* got = track ? static_cast<void*>(load_track(file))
                      : static_cast<void*>(load_image(file));
    _exit(got ? 1 : 0);
  }
  close(err[1]);
  std::string out;
  char buf[256];
  for (long n; (n = read(err[0], buf, sizeof buf)) > 0;) out.append(buf, n);
  close(err[0]);
  int status = -1;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "the child ended with " + std::to_string(status) + ": " + out;
  return out;
}

TEST_P(Unreadable, IsNamedOnOneLine) {
  const UnreadableCase& c = GetParam();
  fx::TempDir dir;
  ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
  fx::write_file(dir / c.file, fx::ogg_stub(2, 44100));
  ASSERT_EQ(chmod((dir / c.file).c_str(), 0), 0);
  std::fflush(stderr);
  std::string got = load_as_other_user(dir.path, c.file);
  EXPECT_TRUE(is_line(got, c.line, EACCES)) << got << "wanted: " << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Mode000, Unreadable,
    testing::Values(
        UnreadableCase{"track", "track.ogg",
                       "demo: cannot load track.ogg: Couldn't open track.ogg\n"},
        UnreadableCase{"picture", "mmh.png",
                       "demo: cannot load mmh.png: Couldn't open mmh.png\n"}),
    fx::ByName());

// The reading itself, at a limit of a few bytes.
const file_limit kSmall = {4, "a small file", 0, nullptr};

struct ReadCase {
  const char* name;
  Make make;
  file_read result;
  std::string bytes, why;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

class Read : public testing::TestWithParam<ReadCase> {};

TEST_P(Read, TakesRegularFilesUpToTheLimit) {
  const ReadCase& c = GetParam();
  fx::TempDir dir;
  std::string path = dir / "file", why;
  file_bytes bytes;
  if (c.make) {
    ASSERT_EQ(c.make(path), "") << "could not make the fixture";
  }
  file_read got = file_read::whole;
  std::string error;
  // SDL's error text is kept per thread over SDL2 and SDL3: read it on the
  // thread that made it.
  within_seconds(5, [&] {
    got = read_file(path.c_str(), kSmall, bytes, why);
    error = SDL_GetError();
  });
  EXPECT_EQ(static_cast<int>(got), static_cast<int>(c.result));
  EXPECT_EQ(bytes.view(), c.bytes);
  EXPECT_EQ(why, c.why);
  // SDL's own words for the failed open: the later libraries add the
  // system's reason after the path.
  if (got == file_read::cannot_open) {
    EXPECT_EQ(error.rfind("Couldn't open " + path, 0), 0u) << "SDL's error: " << error;
  }
}

const std::string kOver = "; a small file must be at most 4 bytes";

INSTANTIATE_TEST_SUITE_P(
    Limit, Read,
    testing::Values(ReadCase{"empty", written(""), file_read::whole, "", ""},
                    ReadCase{"at_the_limit", written("abcd"), file_read::whole, "abcd",
                             ""},
                    ReadCase{"one_byte_over", written("abcde"), file_read::refused, "",
                             "it is 5 bytes" + kOver},
                    ReadCase{"missing", nullptr, file_read::cannot_open, "", ""},
                    ReadCase{"dangling_link", link_to("/nonexistent/file"),
                             file_read::cannot_open, "", ""},
                    ReadCase{"link_to_a_directory", link_to("/"), file_read::refused, "",
                             "not a regular file"},
                    // Its size says 0, yet it holds a page of text: read to one byte past
                    // the limit, then refused and let go.
                    ReadCase{"holds_more_than_it_says", link_to("/proc/self/status"),
                             file_read::refused, "", "it is over 4 bytes" + kOver}),
    fx::ByName());

// The header first: a file its first bytes refuse is let go with only
// those bytes held, whatever its size.
std::string head_is_ok(std::string_view head, uint64_t size) {
  if (head == "ok") return "";
  return "its head is \"" + std::string(head) + "\", of " + std::to_string(size) +
         " bytes";
}
const file_limit kHeaded = {1 << 20, "a headed file", 2, head_is_ok};

struct HeadCase {
  const char* name;
  std::string bytes;
  file_read result;
  std::string why;
  size_t most_held;  // the room the bytes were given
};

void PrintTo(const HeadCase& c, std::ostream* os) {
  *os << c.name;
}

class Head : public testing::TestWithParam<HeadCase> {};

TEST_P(Head, IsReadAndCheckedBeforeTheRest) {
  const HeadCase& c = GetParam();
  fx::TempDir dir;
  std::string path = dir / "file", why;
  fx::write_file(path, c.bytes);
  file_bytes bytes;
  file_read got = read_file(path.c_str(), kHeaded, bytes, why);
  EXPECT_EQ(static_cast<int>(got), static_cast<int>(c.result));
  EXPECT_EQ(why, c.why);
  EXPECT_LE(bytes.room, c.most_held) << "held more than it needed";
  if (got == file_read::whole) {
    EXPECT_EQ(bytes.view(), c.bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    First, Head,
    testing::Values(HeadCase{"taken", "ok, and the rest", file_read::whole, "", 17},
                    HeadCase{"refused_by_its_head", "no" + std::string(500000, 'x'),
                             file_read::refused, "its head is \"no\", of 500002 bytes",
                             2},
                    HeadCase{"shorter_than_its_head", "o", file_read::refused,
                             "its head is \"o\", of 1 bytes", 2}),
    fx::ByName());

}  // namespace
