// The two music tracks decoded with libvorbisfile: format, length, peak levels,
// the first track's decaying tail, the second's fade, and their overlap's sum.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include "asset_image.h"

namespace {

struct Decoded {
  long rate = 0;
  int channels = 0;
  std::vector<float> left, right;
  double seconds() const { return rate ? static_cast<double>(left.size()) / rate : 0; }
};

bool decode(const std::string& path, Decoded* out) {
  OggVorbis_File vf;
  if (ov_fopen(path.c_str(), &vf) != 0) return false;
  vorbis_info* info = ov_info(&vf, -1);
  out->rate = info->rate;
  out->channels = info->channels;
  float** pcm = nullptr;
  int section = 0;
  long n;
  while ((n = ov_read_float(&vf, &pcm, 4096, &section)) > 0) {
    out->left.insert(out->left.end(), pcm[0], pcm[0] + n);
    out->right.insert(out->right.end(), pcm[info->channels > 1 ? 1 : 0],
                      pcm[info->channels > 1 ? 1 : 0] + n);
  }
  ov_clear(&vf);
  return n == 0;
}

double db(double amplitude) {
  return 20.0 * std::log10(std::max(amplitude, 1e-9));
}

// Peak and RMS of [from_s, to_s) over both channels.
struct Level {
  double peak = 0, rms = 0;
};

Level level(const Decoded& d, double from_s, double to_s) {
  size_t a = static_cast<size_t>(std::max(0.0, from_s) * d.rate);
  size_t b = std::min(d.left.size(), static_cast<size_t>(to_s * d.rate));
  Level l;
  double sum = 0;
  for (size_t i = a; i < b; ++i) {
    l.peak =
        std::max({l.peak, std::abs(double(d.left[i])), std::abs(double(d.right[i]))});
    sum += double(d.left[i]) * d.left[i] + double(d.right[i]) * d.right[i];
  }
  if (b > a) l.rms = std::sqrt(sum / (2.0 * (b - a)));
  return l;
}

struct TrackCase {
  const char* file;
  double min_s, max_s;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TrackCase& c, std::ostream* os) {
  *os << c.file;
}

const TrackCase kTracks[] = {
    {"data/pilvikuja.ogg", 20.0, 22.5},
    {"data/viking_rastuvo.ogg", 20.5, 22.5},
};

class TrackTest : public ::testing::TestWithParam<TrackCase> {};

TEST_P(TrackTest, IsStereo44kWithMusicBelowMinusSixDb) {
  const TrackCase& c = GetParam();
  Decoded d;
  ASSERT_TRUE(decode(run_file(c.file), &d)) << c.file << " does not decode";
  EXPECT_EQ(d.rate, 44100) << c.file;
  EXPECT_EQ(d.channels, 2) << c.file;
  EXPECT_GE(d.seconds(), c.min_s) << c.file;
  EXPECT_LE(d.seconds(), c.max_s) << c.file;
  Level all = level(d, 0, d.seconds());
  EXPECT_LT(db(all.peak), -6.0)
      << c.file << " peaks too high to mix with the other track";
  EXPECT_GT(db(all.peak), -14.0) << c.file << " is too quiet";
  // Sound from the start and all the way through the body, no silent gaps.
  for (double t = 0; t + 1 < d.seconds() - 3; t += 1)
    EXPECT_GT(db(level(d, t, t + 1).rms), -40.0)
        << c.file << " is silent at " << t << " s";
}

INSTANTIATE_TEST_SUITE_P(Assets, TrackTest, ::testing::ValuesIn(kTracks),
                         [](const auto& info) {
                           std::string n = info.param.file + 5;
                           return n.substr(0, n.find('.'));
                         });

TEST(TrackEnds, FirstDecaysNaturallyAndSecondFadesOut) {
  Decoded one, two;
  ASSERT_TRUE(decode(run_file("data/pilvikuja.ogg"), &one));
  ASSERT_TRUE(decode(run_file("data/viking_rastuvo.ogg"), &two));
  // The closing chord: still sounding after its strike, then dying away.
  double body = level(one, 4, 17).rms;
  double end = one.seconds();
  EXPECT_GT(level(one, end - 3.0, end - 2.0).rms, body * 0.05)
      << "the first track stops dead";
  EXPECT_LT(level(one, end - 0.5, end).rms, body * 0.05)
      << "the first track ends abruptly";
  // The second track is cut at 40 s on the demo clock, about 20 s in: by then
  // it has faded well down, and it ends in silence.
  double body2 = level(two, 4, 16).rms;
  EXPECT_LT(level(two, 19.8, 20.4).rms, body2 * 0.3)
      << "the second track is loud at the cut";
  EXPECT_LT(level(two, two.seconds() - 0.2, two.seconds()).peak, 0.01);
}

// Energy of each pitch class (0 = C) over octaves 4 to 6, by Goertzel filters on
// 8192-sample frames of the mono mix.
std::vector<double> pitch_classes(const Decoded& d) {
  std::vector<double> energy(12, 0.0);
  const size_t frame = 8192;
  for (int pc = 0; pc < 12; ++pc)
    for (int octave = 4; octave <= 6; ++octave) {
      int midi = (octave + 1) * 12 + pc;
      double f = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
      double coeff = 2.0 * std::cos(2.0 * M_PI * f / d.rate);
      for (size_t at = 0; at + frame <= d.left.size(); at += frame) {
        double s1 = 0, s2 = 0;
        for (size_t i = at; i < at + frame; ++i) {
          double s0 = 0.5 * (d.left[i] + d.right[i]) + coeff * s1 - s2;
          s2 = s1, s1 = s0;
        }
        energy[pc] += s1 * s1 + s2 * s2 - coeff * s1 * s2;
      }
    }
  return energy;
}

// Both tracks are in A minor (with the raised G sharp of its E major chord), so
// the hand-over sounds intended: notes outside that scale stay faint.
TEST(TrackKey, BothTracksStayInAMinor) {
  const char* names[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                           "F#", "G",  "G#", "A",  "A#", "B"};
  for (const char* file : {"data/pilvikuja.ogg", "data/viking_rastuvo.ogg"}) {
    Decoded d;
    ASSERT_TRUE(decode(run_file(file), &d)) << file;
    std::vector<double> e = pitch_classes(d);
    double outside = e[1] + e[3] + e[6] + e[10], total = 0;
    for (double v : e) total += v;
    EXPECT_LT(outside / total, 0.1)
        << file << ": C#, D#, F#, A# carry " << outside / total << " of the energy";
    for (int pc : {9, 4})  // the tonic A and the fifth E are among the strongest
      EXPECT_GT(e[pc], total / 12) << file << ": " << names[pc] << " is weak";
  }
}

// Track 1 starts at about 0.5 s and track 2 at 19.6 to 20 s on the demo clock, so
// track 2 begins 19.1 to 19.5 s into track 1; the sum must not clip.
TEST(TrackOverlap, SumStaysBelowMinusOneDb) {
  Decoded one, two;
  ASSERT_TRUE(decode(run_file("data/pilvikuja.ogg"), &one));
  ASSERT_TRUE(decode(run_file("data/viking_rastuvo.ogg"), &two));
  for (double start : {18.9, 19.1, 19.3, 19.5, 19.7}) {
    size_t offset = static_cast<size_t>(start * one.rate);
    double peak = 0;
    for (size_t i = offset; i < one.left.size() && i - offset < two.left.size(); ++i) {
      peak = std::max(peak, std::abs(double(one.left[i]) + two.left[i - offset]));
      peak = std::max(peak, std::abs(double(one.right[i]) + two.right[i - offset]));
    }
    EXPECT_LT(db(peak), -1.0) << "second track entering " << start << " s into the first";
  }
}

}  // namespace
