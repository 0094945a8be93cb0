// Scores: a tempo, instruments, one-bar patterns of sixteenth-note steps and an
// order list, read from text and played by the synthesizer into a stereo track.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "synth.h"

struct Score {
  float bpm = 120, length_s = 20, fade_s = 0, peak_db = -8, echo_beats = 0.75f;
  float drive = 1.2f;  // how far the loudest sample reaches into the soft clipper
  std::vector<Instrument> instruments;
  // pattern name -> instrument name -> its 16 step tokens
  std::map<std::string, std::map<std::string, std::vector<std::string>>> patterns;
  std::vector<std::string> order;
};

// Throws std::runtime_error naming the line on bad input.
Score parse_score(const std::string& text, const std::string& name);

struct Track {
  std::vector<float> left, right;  // length_s of samples at kSampleRate
};

// Plays the order list, adds the effects, soft-clips the mix so that its loudest
// sample lands on peak_db, and fades out over the last fade_s seconds.
Track render_score(const Score& score);

// Frequency of a note name such as "a4" or "c#5"; 0 when it is not one.
float note_frequency(const std::string& token);
