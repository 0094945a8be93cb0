// Score reading (song, instrument, kit, pattern, order lines) and the sequencer
// that turns steps into notes and drum hits, then masters the track.
#include "score.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "maths.h"
#include "params.h"

namespace {

// Turns score text into instruments, patterns and an order list, then plays them into a stereo
// track. A line that starts with a known instrument name is a row of the current pattern, so an
// instrument must be defined before its rows and a pattern line must come before them too.
// Playback walks the order list sixteen steps at a time and keeps one held note or chord per
// instrument, which is rendered when a rest, a new note or the end closes it. Drums are rendered
// at once; effects and mastering follow when all notes are in the bus.
Wave parse_wave(const Params& p) {
  std::string w = p.text("wave", "saw");
  if (w == "saw") return Wave::kSaw;
  if (w == "square") return Wave::kSquare;
  if (w == "tri") return Wave::kTriangle;
  if (w == "sine") return Wave::kSine;
  p.fail("wave is saw, square, tri or sine");
}

Instrument parse_instrument(const Params& p, bool kit) {
  Instrument in;
  in.name = p.text("name", "");
  if (in.name.empty()) p.fail("needs a name");
  in.is_kit = kit;
  in.gain = p.num("gain", in.gain);
  in.pan = p.num("pan", in.pan);
  in.echo_send = p.num("echo", 0);
  in.reverb_send = p.num("reverb", 0);
  // A kit ends here, so voice parameters on a kit line stay unread.
  if (kit) return in;
  in.wave = parse_wave(p);
  in.voices = static_cast<int>(p.num("voices", 1));
  in.detune_cents = p.num("detune", 0);
  in.pulse_width = p.num("pw", 0.5f);
  in.attack_s = p.num("attack", in.attack_s);
  in.decay_s = p.num("decay", in.decay_s);
  in.sustain = p.num("sustain", in.sustain);
  in.release_s = p.num("release", in.release_s);
  in.cutoff_hz = p.num("cutoff", in.cutoff_hz);
  in.envmod_hz = p.num("envmod", 0);
  in.filter_decay_s = p.num("fdecay", in.filter_decay_s);
  in.resonance = p.num("reso", in.resonance);
  in.vibrato_cents = p.num("vibcents", 0);
  in.vibrato_hz = p.num("vibhz", in.vibrato_hz);
  in.vibrato_delay_s = p.num("vibdelay", in.vibrato_delay_s);
  in.width = p.num("width", in.width);
  return in;
}

bool valid_token(const std::string& tok, bool kit) {
  if (tok == "." || tok == "-") return true;
  // A kit step may name several drums, so "kh" strikes two at once.
  if (kit) return tok.find_first_not_of("kshotmcxKSHOTMCX") == std::string::npos;
  std::istringstream in(tok);
  std::string note;
  while (std::getline(in, note, '+'))
    if (note_frequency(note) <= 0) return false;
  return true;
}

const Instrument* find_instrument(const Score& s, const std::string& name) {
  for (const Instrument& in : s.instruments)
    if (in.name == name) return &in;
  return nullptr;
}

std::string strip_comment(const std::string& line) {
  // A mark counts as a comment at the start of the line or after white space, which keeps the
  // sharp in "c#4".
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' &&
        (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1]))))
      return line.substr(0, i);
  return line;
}

void parse_row(Score& s, const std::string& pattern, const std::string& line,
               const Params& p) {
  std::istringstream in(line);
  std::string who, tok;
  in >> who;
  // Not null here: the caller comes in after finding this same name.
  const Instrument* inst = find_instrument(s, who);
  std::vector<std::string> steps;
  while (in >> tok) {
    if (!valid_token(tok, inst->is_kit)) p.fail("bad step \"" + tok + "\"");
    steps.push_back(tok);
  }
  // Playback reads entries 0 to 15 of a row without checking, so the length has to be exact.
  if (steps.size() != 16)
    p.fail("a row has 16 steps, this one " + std::to_string(steps.size()));
  if (s.patterns[pattern].count(who)) p.fail("two rows for " + who);
  s.patterns[pattern][who] = steps;
}

}  // namespace

float note_frequency(const std::string& tok) {
  static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
  if (tok.size() < 2 || tok[0] < 'a' || tok[0] > 'g') return 0;
  int semi = kSemitone[tok[0] - 'a'];
  size_t i = 1;
  if (tok[i] == '#')
    ++semi, ++i;
  else if (tok[i] == 'b' && tok.size() == 3)
    --semi, ++i;
  if (i + 1 != tok.size() || tok[i] < '0' || tok[i] > '8') return 0;
  // "a4" gives (4 + 1) * 12 + 9 = 69, the 440 Hz reference. A flat or sharp may cross the octave:
  // "cb4" gives 59, the same as "b3".
  int midi = (tok[i] - '0' + 1) * 12 + semi;
  return 440.0f * std::pow(2.0f, (midi - 69) / 12.0f);
}

Score parse_score(const std::string& text, const std::string& name) {
  Score s;
  std::istringstream in(text);
  std::string line, pattern;
  std::vector<std::string> order_where;  // the line that named each order entry
  for (int number = 1; std::getline(in, line); ++number) {
    line = strip_comment(line);
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::istringstream words(line);
    std::string first;
    words >> first;
    std::string where = name + ":" + std::to_string(number);
    // Tested before the keywords, so an instrument named like a keyword would take over its lines.
    if (find_instrument(s, first)) {
      if (pattern.empty()) throw std::runtime_error(where + ": a row outside a pattern");
      // Params gets just the first word, because row steps are not parameters; it is there to
      // report errors with their place.
      parse_row(s, pattern, line, Params(first, where));
      continue;
    }
    if (first == "order") {
      std::string pat;
      while (words >> pat) {
        s.order.push_back(pat);
        order_where.push_back(where);
      }
      continue;
    }
    Params p(line, where);
    if (first == "song") {
      s.bpm = p.num("bpm"), s.length_s = p.num("length");
      s.fade_s = p.num("fade", 0), s.peak_db = p.num("peak", -8);
      s.echo_beats = p.num("echo", s.echo_beats);
      s.drive = p.num("drive", s.drive);
    } else if (first == "instrument" || first == "kit") {
      s.instruments.push_back(parse_instrument(p, first == "kit"));
    } else if (first == "pattern") {
      pattern = p.text("name", "");
      if (s.patterns.count(pattern)) p.fail("pattern defined twice");
      // Creates the entry even if no row follows, so an empty pattern is known to the order check
      // and plays as rests.
      s.patterns[pattern];
    } else {
      p.fail("unknown line (not song, instrument, kit, pattern, order or a row)");
    }
    p.check_all_used();
  }
  // Checked after the last line so that order may come before its patterns. Playback relies on it
  // when it looks patterns up.
  for (size_t i = 0; i < s.order.size(); ++i)
    if (!s.patterns.count(s.order[i]))
      throw std::runtime_error(order_where[i] + ": order names unknown pattern " +
                               s.order[i]);
  if (s.order.empty()) throw std::runtime_error(name + ": empty order list");
  return s;
}

namespace {

// A held note or chord of one instrument, waiting for its end step.
struct Held {
  std::vector<float> freqs;
  double start_s = 0;
  bool active = false;
};

// A note is rendered here because its length is known just now. Clearing active makes a second
// release do nothing, and the raised seed gives each note its own.
void release(const Instrument& in, Held& h, double now_s, uint32_t& seed, Bus& bus) {
  if (!h.active) return;
  for (float f : h.freqs)
    render_note(in, f, h.start_s, now_s - h.start_s, 1.0f, ++seed, bus);
  h.active = false;
}

void play_token(const Instrument& in, const std::string& tok, double now_s, Held& h,
                uint32_t& seed, Bus& bus) {
  if (in.is_kit) {
    for (char d : tok)
      if (d != '.' && d != '-')
        render_drum(in, static_cast<char>(std::tolower(d)), now_s,
                    std::isupper(d) ? 1.0f : 0.75f, ++seed, bus);
    return;
  }
  // A hold leaves the note open: "a3 - - ." sounds for three steps.
  if (tok == "-") return;
  // Comes before the rest test since a rest and a new note both end what is held.
  release(in, h, now_s, seed, bus);
  if (tok == ".") return;
  std::istringstream notes(tok);
  std::string n;
  h.freqs.clear();
  while (std::getline(notes, n, '+')) h.freqs.push_back(note_frequency(n));
  h.start_s = now_s;
  h.active = true;
}

void master(const Score& s, Bus& bus, Track& t) {
  // The tiny start value keeps a silent track from dividing by zero.
  float peak = 1e-9f;
  for (size_t i = 0; i < bus.frames(); ++i)
    peak = std::max({peak, std::abs(bus.left[i]), std::abs(bus.right[i])});
  // Drive the loudest moment into a gentle tanh knee: the drum peaks give a
  // few dB, so the music sits louder under the same peak.
  float pre = s.drive / peak;
  // The loudest sample leaves tanh as tanh(drive), and dividing by that puts it on the wanted
  // peak. With drive 1.2 and -8 dB, 0.398 / 0.834 = 0.477, and 0.834 * 0.477 is 0.398 again.
  float gain = std::pow(10.0f, s.peak_db / 20.0f) / std::tanh(s.drive);
  size_t n = bus.frames(), fade = static_cast<size_t>(s.fade_s * kSampleRate);
  // Five milliseconds, so the track starts from zero without a click.
  size_t fade_in = kSampleRate / 200;
  t.left.resize(n), t.right.resize(n);
  for (size_t i = 0; i < n; ++i) {
    float k = gain;
    if (i < fade_in) k *= static_cast<float>(i) / fade_in;
    // Written as a sum because n - fade would wrap around, being unsigned, for a fade longer than
    // the track. The curve reaches exactly zero at the last sample.
    if (fade > 0 && i + fade >= n)
      k *= 0.5f + 0.5f * std::cos(kPi * (i + fade - n + 1) / fade);
    t.left[i] = std::tanh(bus.left[i] * pre) * k,
    t.right[i] = std::tanh(bus.right[i] * pre) * k;
  }
}

}  // namespace

Track render_score(const Score& s) {
  size_t frames = static_cast<size_t>(s.length_s * kSampleRate);
  Bus bus(frames);
  // Four steps to a beat: at 120 bpm a step is 0.125 s and a pattern 2 s.
  double step_s = 60.0 / s.bpm / 4.0;
  std::vector<Held> held(s.instruments.size());
  uint32_t seed = 1;
  size_t step = 0;
  for (const std::string& name : s.order) {
    const auto& rows = s.patterns.at(name);
    for (int k = 0; k < 16; ++k, ++step) {
      // Multiplied out from the step count, so rounding does not add up over the song.
      double now = step * step_s;
      for (size_t i = 0; i < s.instruments.size(); ++i) {
        auto row = rows.find(s.instruments[i].name);
        // An instrument without a row rests, which ends a note held over from the pattern before;
        // a row starting with "-" carries it on.
        play_token(s.instruments[i], row == rows.end() ? "." : row->second[k], now,
                   held[i], seed, bus);
      }
    }
  }
  // Closes notes still held after the last step, and has to run before the effects so they are
  // included.
  for (size_t i = 0; i < s.instruments.size(); ++i)
    release(s.instruments[i], held[i], step * step_s, seed, bus);
  // Beats to seconds: 0.75 beats at 120 bpm is 0.375 s.
  apply_effects(bus, s.echo_beats * 60.0 / s.bpm);
  Track t;
  master(s, bus, t);
  return t;
}
