// The files `make video` renders, against the demo itself on the simulated
// clock: the lossless file's frames bit for bit and its sound sample for
// sample, and the 1080p file's shape and one of its frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "SDL.h"
#include "support.h"
#include "trace.h"

namespace {

const std::string kLossless = std::string(VIDEO_DIR) + "/korpane.mkv";
const std::string kUpload = std::string(VIDEO_DIR) + "/korpane-1080p.mp4";
const long kSamplesPerFrame = 44100 / 25;
// Clock readings of chosen frames: the first, captions, deep noise, the
// reveal's first frame, the sweep, both gravestones, the last frame.
const std::vector<unsigned> kMoments = {0,     1000,  12000, 19680,
                                        30000, 43000, 48000, 50040};

// Standard output of a shell command, bytes as they are.
std::string output_of(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return "";
  std::string out;
  char buf[1 << 16];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  int status = pclose(p);
  if (status != 0) ADD_FAILURE() << command << ": exit status " << status;
  return out;
}

// ffprobe's key=value lines of one stream ("v:0", "a:0"); with `count` its
// frames are counted by decoding (nb_read_frames), as Matroska keeps no count.
std::map<std::string, std::string> probe(const std::string& file, const char* stream,
                                         bool count = false) {
  std::map<std::string, std::string> m;
  std::stringstream in(output_of(
      std::string("ffprobe -v error ") + (count ? "-count_frames " : "") +
      "-select_streams " + stream +
      " -show_entries stream=codec_name,pix_fmt,width,height,r_frame_rate,nb_frames,"
      "nb_read_frames,"
      "sample_rate,channels,sample_fmt:format=duration -of default=nw=1 '" +
      file + "'"));
  for (std::string line; std::getline(in, line);) {
    size_t eq = line.find('=');
    if (eq != std::string::npos) m[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return m;
}

std::vector<std::string> split_frames(const std::string& raw, size_t frame_bytes) {
  std::vector<std::string> out;
  for (size_t at = 0; at + frame_bytes <= raw.size(); at += frame_bytes)
    out.push_back(raw.substr(at, frame_bytes));
  return out;
}

// The chosen frames (by index, ascending) of a file's video as RGB bytes.
std::vector<std::string> frames_of(const std::string& file, std::vector<int> indices,
                                   size_t frame_bytes) {
  std::string select;
  for (int i : indices)
    select += (select.empty() ? "" : "+") + ("eq(n\\," + std::to_string(i) + ")");
  std::string raw = output_of("ffmpeg -v error -i '" + file + "' -vf \"select='" +
                              select + "'\" -fps_mode passthrough -f rawvideo -pix_fmt rgb24 -");
  return split_frames(raw, frame_bytes);
}

// The `count` frames of a file's video from `seconds` on, as RGB bytes.
std::vector<std::string> frames_from(const std::string& file, double seconds, int count,
                                     size_t frame_bytes) {
  std::string raw =
      output_of("ffmpeg -v error -ss " + std::to_string(seconds) + " -i '" + file +
                "' -frames:v " + std::to_string(count) + " -f rawvideo -pix_fmt rgb24 -");
  return split_frames(raw, frame_bytes);
}

using Pcm = std::vector<int16_t>;  // interleaved stereo

Pcm pcm_of(const std::string& raw) {
  Pcm p(raw.size() / 2);
  std::copy(raw.data(), raw.data() + p.size() * 2, reinterpret_cast<char*>(p.data()));
  return p;
}

// The demo on the simulated clock in the real run-time tree, with the noise
// seed the renderer uses and the chosen frames saved; one run for all tests.
struct Demo {
  fx::TempDir dumps;
  VtRun run;
  Demo() {
    std::string moments;
    for (unsigned ms : kMoments)
      moments += (moments.empty() ? "" : ",") + std::to_string(ms);
    run = vt_run({{"VT_TIME", std::to_string(VIDEO_SEED_TIME)},
                  {"VT_DUMP", moments},
                  {"VT_DUMP_DIR", dumps.path}},
                 DEMO_RUN_DIR);
  }
  long frames() const { return static_cast<long>(run.trace.passes.size()); }
  // The first frame of scene 2: where scene 1 has released both tracks.
  long scene2_frame() const {
    for (const Pass& p : run.trace.passes)
      if (p.skene != 1) return p.n - 1;
    return -1;
  }
};

const Demo& demo() {
  static Demo d;
  return d;
}

class Video : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& f : {kLossless, kUpload})
      if (!std::ifstream(f)) GTEST_FAIL() << f << " is missing: run make video first";
    ASSERT_EQ(demo().run.run.status, 0) << demo().run.run.err;
    ASSERT_EQ(demo().run.trace.plays.size(), 2u);
  }
};

TEST_F(Video, LosslessFileHasEveryFrameAndTheProgramsSoundFormat) {
  std::map<std::string, std::string> v = probe(kLossless, "v:0", true);
  EXPECT_EQ(v["width"], "640");
  EXPECT_EQ(v["height"], "480");
  EXPECT_EQ(v["r_frame_rate"], "25/1");
  EXPECT_EQ(v["pix_fmt"], "gbrp") << "lossless H.264 keeps RGB";
  EXPECT_NEAR(std::stol(v["nb_read_frames"]), demo().frames(), 1);
  EXPECT_NEAR(std::stod(v["duration"]), demo().frames() / 25.0, 0.04);

  std::map<std::string, std::string> a = probe(kLossless, "a:0");
  EXPECT_EQ(a["codec_name"], "flac");
  EXPECT_EQ(a["sample_rate"], "44100");
  EXPECT_EQ(a["channels"], "2");
  EXPECT_EQ(a["sample_fmt"], "s16");
}

TEST_F(Video, ChosenFramesAreTheSimulatedClocksBitForBit) {
  std::vector<int> indices;
  for (unsigned ms : kMoments) indices.push_back(static_cast<int>(ms / 40));
  std::vector<std::string> got = frames_of(kLossless, indices, 640 * 480 * 3);
  ASSERT_EQ(got.size(), kMoments.size());
  for (size_t i = 0; i < kMoments.size(); ++i) {
    std::string bmp = demo().dumps / ("frame_" + std::to_string(kMoments[i]) + ".bmp");
    SDL_Surface* want = SDL_LoadBMP(bmp.c_str());
    ASSERT_NE(want, nullptr) << bmp << ": " << SDL_GetError();
    int bad = 0;
    std::string first;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const char* p = &got[i][(y * 640 + x) * 3];
        fx::RGB g = {Uint8(p[0]), Uint8(p[1]), Uint8(p[2])}, w = fx::get(want, x, y);
        if (!(g == w) && bad++ == 0)
          first = "(" + std::to_string(x) + ", " + std::to_string(y) +
                  "): " + fx::str(g) + " for " + fx::str(w);
      }
    EXPECT_EQ(bad, 0) << "frame " << indices[i] << " (clock " << kMoments[i]
                      << "): " << bad << " pixels differ, first " << first;
    SDL_FreeSurface(want);
  }
}

TEST_F(Video, SoundIsTheTwoTracksSampleExactAndSilenceAfterSceneOne) {
  fx::TempDir tmp;
  Pcm got =
      pcm_of(output_of("ffmpeg -v error -i '" + kLossless + "' -map 0:a -f s16le -"));
  std::string tracks[2];
  for (int t = 0; t < 2; ++t) {
    std::string raw = tmp / ("track" + std::to_string(t));
    output_of(std::string("oggdec -Q -R -o '") + raw + "' '" + DEMO_RUN_DIR + "/data/" +
              (t == 0 ? "pilvikuja" : "viking_rastuvo") + ".ogg'");
    std::ifstream in(raw, std::ios::binary);
    tracks[t].assign(std::istreambuf_iterator<char>(in), {});
  }
  Pcm one = pcm_of(tracks[0]), two = pcm_of(tracks[1]);
  ASSERT_FALSE(one.empty());
  ASSERT_FALSE(two.empty());

  // The second track starts on the frame that starts it, at its first sample;
  // both stop at the first frame of scene 2.
  long start2 = demo().run.trace.plays[1].second / 40 * kSamplesPerFrame * 2;
  long cut = demo().scene2_frame() * kSamplesPerFrame * 2;
  ASSERT_GT(cut, start2);
  EXPECT_NEAR(static_cast<long>(got.size()), demo().frames() * kSamplesPerFrame * 2,
              kSamplesPerFrame * 2);
  ASSERT_GT(static_cast<long>(got.size()), cut);

  long bad = 0, first = -1;
  for (long i = 0; i < cut; ++i) {
    int want =
        (i < static_cast<long>(one.size()) ? one[i] : 0) +
        (i >= start2 && i - start2 < static_cast<long>(two.size()) ? two[i - start2] : 0);
    want = std::min(32767, std::max(-32768, want));
    if (got[i] != want && bad++ == 0) first = i;
  }
  EXPECT_EQ(bad, 0) << "samples differ from the tracks' mix, first at stereo frame "
                    << first / 2 << " (track 2 from " << start2 / 2 << ")";
  long loud =
      std::count_if(got.begin() + cut, got.end(), [](int16_t s) { return s != 0; });
  EXPECT_EQ(loud, 0) << "non-silent samples after scene 1 (from stereo frame " << cut / 2
                     << ")";
}

// The nearest source pixel of an upload-file pixel: scaled by 1440 / 640 from
// column 240, either of the two source pixels beside the exact position.
int nearest_error(const std::string& src, const std::string& out, int x, int y) {
  int best = 255;
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) {
      int sx = std::min(639, (x - 240) * 640 / 1440 + dx);
      int sy = std::min(479, y * 480 / 1080 + dy);
      int e = 0;
      for (int c = 0; c < 3; ++c)
        e = std::max(e, std::abs(Uint8(out[(y * 1920 + x) * 3 + c]) -
                                 Uint8(src[(sy * 640 + sx) * 3 + c])));
      best = std::min(best, e);
    }
  return best;
}

TEST_F(Video, UploadFileIsTheLosslessFrameScaledSharpAndShownTwice) {
  std::map<std::string, std::string> v = probe(kUpload, "v:0");
  EXPECT_EQ(v["codec_name"], "h264");
  EXPECT_EQ(v["width"], "1920");
  EXPECT_EQ(v["height"], "1080");
  EXPECT_EQ(v["r_frame_rate"], "50/1");
  EXPECT_EQ(v["pix_fmt"], "yuv420p");
  EXPECT_NEAR(std::stol(v["nb_frames"]), 2 * demo().frames(), 2);
  std::map<std::string, std::string> a = probe(kUpload, "a:0");
  EXPECT_EQ(a["codec_name"], "aac");
  EXPECT_EQ(a["sample_rate"], "44100");
  EXPECT_EQ(a["channels"], "2");

  // A frame of the sweep, whose edges move 4 pixels a frame, finds the frame
  // shown; a still frame of the rune finds a blend of neighbours.
  struct Case {
    unsigned clock;
    double max_mean;
    long max_far;
  };
  for (const Case& c : {Case{17520, 5.0, 1440 * 1080 / 200}, Case{30000, 2.6, 300}}) {
    const int n = static_cast<int>(c.clock / 40);
    std::vector<std::string> src = frames_of(kLossless, {n}, 640 * 480 * 3);
    // Half a frame before frame 2n: seeking is accurate, decoding starts there.
    std::vector<std::string> out =
        frames_from(kUpload, (2 * n - 0.5) / 50, 2, 1920 * 1080 * 3);
    ASSERT_EQ(src.size(), 1u);
    ASSERT_EQ(out.size(), 2u);
    for (int k = 0; k < 2; ++k) {
      long far = 0, bar = 0;
      double sum = 0;
      for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x) {
          if (x < 240 || x >= 1680) {
            for (int ch = 0; ch < 3; ++ch)
              bar = std::max<long>(bar, Uint8(out[k][(y * 1920 + x) * 3 + ch]));
            continue;
          }
          int e = nearest_error(src[0], out[k], x, y);
          sum += e;
          if (e > 48) ++far;
        }
      // Lossy coding blurs a little; the wrong frame or a blend of
      // neighbours is far off along the edges.
      std::string what =
          "frame " + std::to_string(2 * n + k) + " for clock " + std::to_string(c.clock);
      EXPECT_LT(sum / (1440.0 * 1080), c.max_mean) << what;
      EXPECT_LT(far, c.max_far) << what << ": pixels far from their nearest source";
      EXPECT_LE(bar, 4) << what << ": the pillarbox is not black";
    }
  }
}

}  // namespace
