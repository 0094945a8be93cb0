// Oscillators (band-limited with polyBLEP), envelopes, a state-variable filter,
// drum voices and the effect bus. Every random choice comes from a seeded Rng.
#include "synth.h"

#include <algorithm>
#include <cmath>

#include "maths.h"
#include "noise.h"

namespace {

// Correction for a unit step at phase 0, spread over the sample on either side of the wrap. t must
// lie in [0, 1), and dt is the phase advance per sample. It runs from 0 up to 1 just before the
// wrap and from -1 back to 0 after it. A saw at phase 0 thus gives -1 - (-1) = 0, the middle of
// its jump.
float poly_blep(float t, float dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0f;
  }
  if (t > 1.0f - dt) {
    t = (t - 1.0f) / dt;
    return t * t + t + t + 1.0f;
  }
  return 0.0f;
}

float oscillator(Wave w, float phase, float dt, float pw) {
  switch (w) {
    case Wave::kSaw:
      return 2.0f * phase - 1.0f - poly_blep(phase, dt);
    case Wave::kSquare: {
      float v = phase < pw ? 1.0f : -1.0f;
      v += poly_blep(phase, dt);
      // Phase measured from the falling edge at pw, wrapped back into [0, 1) for poly_blep. With
      // pw 0.5, phase 0.25 becomes 0.75.
      float shifted = phase - pw + (phase < pw ? 1.0f : 0.0f);
      return v - poly_blep(shifted, dt);
    }
    case Wave::kTriangle:
      // Only the slope jumps here, not the value, so no step correction is applied.
      return 4.0f * std::abs(phase - 0.5f) - 1.0f;
    case Wave::kSine:
      return std::sin(2.0f * kPi * phase);
  }
  return 0.0f;
}

// Zavalishin's topology-preserving state-variable filter.
struct Svf {
  float ic1 = 0, ic2 = 0, a1 = 0, a2 = 0, a3 = 0, k = 2;
  // Recomputes the coefficients but leaves ic1 and ic2 alone, so the cutoff can move during a note
  // without restarting the filter. It must run before the first step, since with zero coefficients
  // the low-pass stays silent. The upper clamp keeps tan below its pole at half the sample rate,
  // and k never falls under 0.1, so some damping remains.
  void tune(float cutoff_hz, float resonance) {
    float g = std::tan(kPi * std::clamp(cutoff_hz, 20.0f, 18000.0f) / kSampleRate);
    k = 2.0f - 2.0f * std::clamp(resonance, 0.0f, 0.95f);
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
  }
  // Returns the low-pass output; *high and *band get the other two.
  float step(float v0, float* high = nullptr, float* band = nullptr) {
    float v3 = v0 - ic2;
    float v1 = a1 * ic1 + a2 * v3;
    float v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    if (high) *high = v0 - k * v1 - v2;
    if (band) *band = v1;
    return v2;
  }
};

float adsr(const Instrument& in, float t, float gate) {
  float level;
  if (t < in.attack_s) {
    level = t / in.attack_s;
  } else {
    float d = (t - in.attack_s) / std::max(in.decay_s, 1e-3f);
    level = in.sustain + (1.0f - in.sustain) * std::exp(-3.0f * d);
  }
  if (t < gate) return level;
  // The longer gate makes this inner call return before the release step. It yields the level at
  // the moment the gate closed, even mid-attack: attack 0.005 and gate 0.002 give 0.4. The release
  // therefore starts without a jump.
  float held = adsr(in, gate, gate + 1.0f);
  return held * std::exp(-5.0f * (t - gate) / std::max(in.release_s, 1e-3f));
}

// Equal-power panning: the angle runs from 0 to a quarter turn, so the squared gains sum to 1.
// Centre gives about 0.707 on each side.
void pan_gains(float pan, float* l, float* r) {
  float a = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.25f * kPi;
  *l = std::cos(a), *r = std::sin(a);
}

// Sends are taken after panning and added beside the dry signal, not instead of it. Samples past
// the end of the bus are dropped, so a late note's tail is cut.
void mix_into(Bus& bus, const Instrument& in, size_t at, float l, float r) {
  if (at >= bus.frames()) return;
  bus.left[at] += l, bus.right[at] += r;
  bus.echo_l[at] += l * in.echo_send, bus.echo_r[at] += r * in.echo_send;
  bus.verb_l[at] += l * in.reverb_send, bus.verb_r[at] += r * in.reverb_send;
}

}  // namespace

// The six buffers start silent and equal in length; mix_into relies on this, as it checks its
// index against left alone.
Bus::Bus(size_t frames)
    : left(frames),
      right(frames),
      echo_l(frames),
      echo_r(frames),
      verb_l(frames),
      verb_r(frames) {}

void render_note(const Instrument& in, float freq, double start_s, double gate_s,
                 float vel, uint32_t seed, Bus& bus) {
  Rng rng(seed);
  int voices = std::max(1, in.voices);
  std::vector<float> phase(voices), ratio(voices), gl(voices), gr(voices);
  for (int v = 0; v < voices; ++v) {
    // Voices are spaced evenly from -1 to 1, and the same figure sets detune and pan. Three voices
    // get -1, 0 and 1. A lone voice is handled apart to avoid dividing by zero.
    float spread = voices == 1 ? 0.0f : 2.0f * v / (voices - 1) - 1.0f;
    ratio[v] = std::pow(2.0f, spread * in.detune_cents / 1200.0f);
    phase[v] = voices == 1 ? 0.0f : rng.uniform();
    pan_gains(in.pan + spread * in.width, &gl[v], &gr[v]);
  }
  Svf filter;
  size_t first = static_cast<size_t>(start_s * kSampleRate);
  size_t count = static_cast<size_t>((gate_s + in.release_s) * kSampleRate);
  // Voices with unrelated phases add up roughly as the square root of their number, so this keeps
  // loudness steady as voices are added.
  float level = in.gain * vel / std::sqrt(static_cast<float>(voices));
  for (size_t i = 0; i < count; ++i) {
    float t = static_cast<float>(i) / kSampleRate;
    // Retuning every 16 samples, about 0.36 ms, saves a tan and an exp per sample. Index 0 is
    // included, so the filter is tuned before its first step.
    if (i % 16 == 0) {
      float fenv = std::exp(-t / std::max(in.filter_decay_s, 1e-3f));
      filter.tune(in.cutoff_hz + in.envmod_hz * fenv * vel, in.resonance);
    }
    // Vibrato starts after its delay and grows to full depth over half a second.
    float vib = t > in.vibrato_delay_s
                    ? in.vibrato_cents * std::sin(2 * kPi * in.vibrato_hz * t) *
                          std::min(1.0f, (t - in.vibrato_delay_s) * 2.0f)
                    : 0.0f;
    float f = vib == 0.0f ? freq : freq * std::pow(2.0f, vib / 1200.0f);
    float l = 0, r = 0;
    for (int v = 0; v < voices; ++v) {
      float dt = f * ratio[v] / kSampleRate;
      float s = oscillator(in.wave, phase[v], dt, in.pulse_width);
      phase[v] += dt;
      // Keeps the phase in [0, 1), the range the oscillator's edge corrections need.
      phase[v] -= std::floor(phase[v]);
      l += s * gl[v], r += s * gr[v];
    }
    float env = adsr(in, t, static_cast<float>(gate_s)) * level;
    // One filter for both sides keeps the unison's stereo image from smearing.
    float mono = filter.step((l + r) * 0.5f);
    // The side signal bypasses the filter, so it is turned down for dark sounds instead: a cutoff
    // of 2000 Hz halves it.
    float side = (l - r) * 0.5f * std::min(1.0f, in.cutoff_hz / 4000.0f);
    mix_into(bus, in, first + i, (mono + side) * env, (mono - side) * env);
  }
}

namespace {

enum class NoiseBand { kLow, kHigh, kBand };

// One drum: a sine tone swept from tone_hz down to tone_end_hz over sweep_s,
// and noise through a filter of the given band, each decaying on its own.
struct DrumVoice {
  float length_s, tone_hz, tone_end_hz, sweep_s, tone_decay_s, noise_decay_s, tone_level,
      noise_level, noise_cutoff_hz, pan;
  NoiseBand band;
};

DrumVoice drum_voice(char d) {
  using B = NoiseBand;
  // clang-format off
  switch (d) {  //   length  tone  end  sweep   tone     noise    tone   noise  noise   pan     noise
                //   s       Hz    Hz   s       decay s  decay s  level  level  cut Hz          band
    case 'k': return {0.55f, 160,  46,  0.035f, 0.32f,   0.004f,  1.0f,  0.5f,  3000,   0,      B::kLow};
    case 's': return {0.35f, 190,  170, 0.02f,  0.07f,   0.13f,   0.45f, 1.1f,  3200,   0.05f,  B::kBand};
    // Rows without a tone keep 1 for sweep and tone decay because render_drum divides by both.
    case 'h': return {0.08f, 0,    0,   1,      1,       0.025f,  0,     0.26f, 7500,   0.3f,   B::kHigh};
    case 'o': return {0.4f,  0,    0,   1,      1,       0.22f,   0,     0.22f, 6500,   0.3f,   B::kHigh};
    case 't': return {0.6f,  120,  80,  0.08f,  0.3f,    0.02f,   0.9f,  0.2f,  900,    -0.35f, B::kLow};
    case 'm': return {0.5f,  180,  125, 0.07f,  0.25f,   0.02f,   0.85f, 0.2f,  1200,   0.35f,  B::kLow};
    case 'c': return {2.2f,  0,    0,   1,      1,       0.9f,    0,     0.3f,  5000,   -0.2f,  B::kHigh};
    case 'x': return {0.06f, 900,  700, 0.01f,  0.015f,  0.02f,   0.5f,  0.4f,  2500,   0.1f,   B::kBand};
  }
  // An unknown letter has zero length, so render_drum's loop never runs and the bus is unchanged.
  return              {0,     0,    0,   1,      1,       1,       0,     0,     1000,   0,      B::kLow};
  // clang-format on
}

}  // namespace

void render_drum(const Instrument& kit, char drum, double start_s, float vel,
                 uint32_t seed, Bus& bus) {
  DrumVoice dv = drum_voice(drum);
  Rng rng(seed);
  Svf noise_filter;
  noise_filter.tune(dv.noise_cutoff_hz, 0.2f);
  float gl, gr;
  pan_gains(dv.pan, &gl, &gr);
  size_t first = static_cast<size_t>(start_s * kSampleRate);
  size_t count = static_cast<size_t>(dv.length_s * kSampleRate);
  float phase = 0.0f, level = kit.gain * vel;
  for (size_t i = 0; i < count; ++i) {
    float t = static_cast<float>(i) / kSampleRate;
    // sweep_s is a time constant, not the end of the sweep: the kick has fallen from 160 to about
    // 88 Hz after 0.035 s. Summing phase below keeps the wave continuous while the pitch moves.
    float f = dv.tone_end_hz + (dv.tone_hz - dv.tone_end_hz) * std::exp(-t / dv.sweep_s);
    phase += f / kSampleRate;
    phase -= std::floor(phase);
    float tone =
        std::sin(2 * kPi * phase) * std::exp(-t / dv.tone_decay_s) * dv.tone_level;
    float high, band, white = rng.range(-1.0f, 1.0f);
    float low = noise_filter.step(white, &high, &band);
    float coloured = dv.band == NoiseBand::kLow    ? low
                     : dv.band == NoiseBand::kHigh ? high
                                                   : band;
    float noise = coloured * std::exp(-t / dv.noise_decay_s) * dv.noise_level;
    // Ramps down over the last 20 ms.
    float fade = std::min(1.0f, (dv.length_s - t) * 50.0f);  // no click at the cut
    // Saturation comes before level, so velocity changes loudness but not tone colour.
    float s = std::tanh(1.4f * (tone + noise)) * level * fade;
    mix_into(bus, kit, first + i, s * gl, s * gr);
  }
}

namespace {

// A Schroeder-style reverb: parallel damped combs, then allpasses, per side.
struct Comb {
  std::vector<float> buf;
  size_t pos = 0;
  float store = 0;
  explicit Comb(size_t n) : buf(n) {}
  // The slot is read before it is overwritten, giving a delay of exactly buf.size() samples. store
  // low-passes what is fed back, so treble dies sooner than bass.
  float step(float in, float feedback, float damp) {
    float out = buf[pos];
    store = out * (1 - damp) + store * damp;
    buf[pos] = in + store * feedback;
    pos = (pos + 1) % buf.size();
    return out;
  }
};

struct Allpass {
  std::vector<float> buf;
  size_t pos = 0;
  explicit Allpass(size_t n) : buf(n) {}
  float step(float in) {
    float delayed = buf[pos];
    buf[pos] = in + delayed * 0.5f;
    pos = (pos + 1) % buf.size();
    return delayed - in;
  }
};

// Differing delay lengths keep the combs' echoes from coinciding. At 0.82 feedback, six combs
// amplify a steady input about 33 times; the 0.015 scale brings that to 0.5. The result is added
// to out.
void reverb_side(const std::vector<float>& in, std::vector<float>& out, size_t spread) {
  std::vector<Comb> combs;
  for (size_t n : {1116u, 1188u, 1277u, 1356u, 1422u, 1491u})
    combs.emplace_back(n + spread);
  std::vector<Allpass> passes;
  for (size_t n : {556u, 441u, 341u}) passes.emplace_back(n + spread);
  for (size_t i = 0; i < in.size(); ++i) {
    float s = 0;
    for (Comb& c : combs) s += c.step(in[i] * 0.015f, 0.82f, 0.35f);
    for (Allpass& a : passes) s = a.step(s);
    out[i] += s;
  }
}

void echo(Bus& bus, double delay_s) {
  size_t d = static_cast<size_t>(delay_s * kSampleRate);
  float lp_l = 0, lp_r = 0;
  std::vector<float> el = bus.echo_l, er = bus.echo_r;  // with feedback
  // Starting at d keeps i - d in range; a bus shorter than the delay gets no echo.
  for (size_t i = d; i < bus.frames(); ++i) {
    // Ping-pong: each repeat crosses sides and loses some treble.
    lp_l += 0.5f * (er[i - d] - lp_l);
    lp_r += 0.5f * (el[i - d] - lp_r);
    // Feedback goes into the copies, to be read again d samples later on the other side.
    el[i] += lp_l * 0.45f;
    er[i] += lp_r * 0.45f;
    bus.left[i] += lp_l * 0.6f;
    bus.right[i] += lp_r * 0.6f;
    bus.verb_l[i] += lp_l * 0.3f;
    bus.verb_r[i] += lp_r * 0.3f;
  }
}

}  // namespace

// Call once, after all notes and drums are mixed. The echo must run first because it also feeds
// the reverb sends. The right side's 23 extra samples of delay make the two reverbs differ.
void apply_effects(Bus& bus, double echo_s) {
  echo(bus, echo_s);
  reverb_side(bus.verb_l, bus.left, 0);
  reverb_side(bus.verb_r, bus.right, 23);
}
