// The checks that keep damaged pictures and tracks from the decoders: a PNG's
// chunk layout and size, a Vorbis track's rate and channels, at their limits;
// and what is read at all: regular files only, within their size limits.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "asset_check.h"
#include "checks.h"
#include "image_slot.h"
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
        PngCase{"one_pixel", png(1, 1), ""}, PngCase{"largest_side", png(16384, 1), ""},
        PngCase{"largest_decoded", png(8192, 8192), ""},  // 256 MiB exactly
        PngCase{"empty_file", "", "not a PNG image"},
        PngCase{"gif", "GIF89a\x01\0\x01\0", "not a PNG image"},
        PngCase{"signature_alone", kSignature, ""},
        PngCase{"zero_width", png(0, 1), kTooBig + "0 x 1"},
        PngCase{"zero_height", png(1, 0), kTooBig + "1 x 0"},
        PngCase{"side_too_long", png(16385, 1), kTooBig + "16385 x 1"},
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

// The first page of an Ogg Vorbis stream: its 27-byte header, one segment,
// and the identification packet with `channels` and `rate`.
std::string vorbis_start(unsigned channels, uint32_t rate) {
  std::string page = "OggS" + std::string(22, '\0') + std::string(1, '\x01') + "\x1e";
  std::string id = std::string(1, '\x01') + "vorbis" + std::string(4, '\0');
  id += static_cast<char>(channels);
  for (int i = 0; i < 4; ++i) id += static_cast<char>(rate >> 8 * i);
  return page + id + std::string(30 - id.size(), '\0');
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

TEST_P(Track, IsLeftToTheMixerOrRefused) {
  EXPECT_EQ(vorbis_problem(GetParam().bytes), GetParam().problem);
}

const std::string kRate = "; a track must be 8000 to 192000 Hz";
const std::string kChannels = "; a track must have 1 to 8";

INSTANTIATE_TEST_SUITE_P(
    Header, Track,
    testing::Values(
        TrackCase{"cd_stereo", vorbis_start(2, 44100), ""},
        TrackCase{"lowest_rate", vorbis_start(1, 8000), ""},
        TrackCase{"highest_rate", vorbis_start(8, 192000), ""},
        TrackCase{"seven_hertz", vorbis_start(2, 7), "its sample rate is 7 Hz" + kRate},
        TrackCase{"just_below", vorbis_start(2, 7999),
                  "its sample rate is 7999 Hz" + kRate},
        TrackCase{"just_above", vorbis_start(2, 192001),
                  "its sample rate is 192001 Hz" + kRate},
        TrackCase{"no_channels", vorbis_start(0, 44100), "it has 0 channels" + kChannels},
        TrackCase{"nine_channels", vorbis_start(9, 44100),
                  "it has 9 channels" + kChannels},
        // Not a Vorbis start at all: the mixer refuses these itself.
        TrackCase{"not_ogg", "RIFF....WAVEfmt ", ""},
        TrackCase{"garbage_after_capture", "OggS" + std::string(60, '\xa5'), ""},
        TrackCase{"cut_in_the_header", vorbis_start(2, 7).substr(0, 40), ""}),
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
  std::string line;  // the whole of standard error
};

void PrintTo(const KindCase& c, std::ostream* os) {
  *os << c.name;
}

class Kind : public testing::TestWithParam<KindCase> {};

TEST_P(Kind, IsRefusedOnOneLineWithoutBlocking) {
  const KindCase& c = GetParam();
  fx::TempDir dir;
  ASSERT_EQ(c.make(dir / c.file), "") << "could not make the fixture";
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
  EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
  EXPECT_EQ(loaded, nullptr);
  if (track) {
    EXPECT_TRUE(sim::st().loads.empty()) << "the mixer was asked";
  }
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
                 "be at most 64 MiB\n"}),
    fx::ByName());

// The reading itself, at a limit of a few bytes.
const file_limit kSmall = {4, "a small file"};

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
  std::string path = dir / "file", bytes = "old", why;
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
  EXPECT_EQ(bytes, c.bytes);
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

}  // namespace
