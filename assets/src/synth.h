// The music synthesizer: unison oscillators through an ADSR and a resonant filter,
// drum voices, and a stereo bus with echo and reverb sends.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int kSampleRate = 44100;

enum class Wave { kSaw, kSquare, kTriangle, kSine };

struct Instrument {
  std::string name;
  Wave wave = Wave::kSaw;
  int voices = 1;
  float detune_cents = 0, pulse_width = 0.5f;
  float attack_s = 0.005f, decay_s = 0.2f, sustain = 0.7f, release_s = 0.2f;
  float cutoff_hz = 2000, envmod_hz = 0, filter_decay_s = 0.3f, resonance = 0.1f;
  float vibrato_cents = 0, vibrato_hz = 5.5f, vibrato_delay_s = 0.3f;
  float gain = 0.2f, pan = 0, width = 0.5f;  // pan -1 left .. 1 right
  float echo_send = 0, reverb_send = 0;
  bool is_kit = false;  // a drum kit: tokens are drum letters, not notes
};

// Stereo buffers: the dry mix and the two effect sends.
struct Bus {
  explicit Bus(size_t frames);
  std::vector<float> left, right, echo_l, echo_r, verb_l, verb_r;
  size_t frames() const { return left.size(); }
};

// Plays one note: gate open for gate_s seconds from start_s, then the release.
void render_note(const Instrument& inst, float freq_hz, double start_s, double gate_s,
                 float velocity, uint32_t seed, Bus& bus);
// Plays one drum hit: k kick, s snare, h closed hat, o open hat, t low tom,
// m mid tom, c crash, x rim click.
void render_drum(const Instrument& kit, char drum, double start_s, float velocity,
                 uint32_t seed, Bus& bus);
// Folds the sends back into the dry mix: a ping-pong echo and a small reverb.
void apply_effects(Bus& bus, double echo_s);
