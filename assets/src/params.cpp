// Parsing and checked access for the parameters of one picture-program step.
#include "params.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

Params::Params(const std::string& line, std::string where) : where_(std::move(where)) {
  std::istringstream in(line);
  in >> command_;
  std::string token;
  while (in >> token) {
    // Splits at the first '=', so a value may be empty or contain further '=' signs, but a key may
    // not be empty.
    size_t eq = token.find('=');
    if (eq == std::string::npos || eq == 0)
      fail("expected key=value, got \"" + token + "\"");
    std::string key = token.substr(0, eq);
    if (values_.count(key)) fail("parameter \"" + key + "\" given twice");
    values_[key] = token.substr(eq + 1);
  }
}

void Params::fail(const std::string& what) const {
  throw std::runtime_error(where_ + ": " + command_ + ": " + what);
}

const std::string& Params::raw(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) fail("missing parameter \"" + key + "\"");
  // Every typed getter comes through here, which is what check_all_used relies on; has() and all()
  // leave no mark.
  used_.insert(key);
  return it->second;
}

float Params::num(const std::string& key) const {
  const std::string& s = raw(key);
  char* end = nullptr;
  float v = std::strtof(s.c_str(), &end);
  // The whole value must be a number, so "12px" fails. The empty string needs its own test because
  // strtof stops at its terminator too.
  if (s.empty() || *end != '\0') fail("\"" + key + "\" is not a number: " + s);
  return v;
}

float Params::num(const std::string& key, float fallback) const {
  // The fallback serves only an absent key; one that is present but malformed still throws.
  return has(key) ? num(key) : fallback;
}

Color parse_hex(const std::string& s, const Params& p) {
  if (s.size() != 7 || s[0] != '#' ||
      s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
    p.fail("bad colour \"" + s + "\"");
  // Two hex digits per channel: #ff8000 gives 1, 0.502 and 0.
  unsigned v = static_cast<unsigned>(std::strtoul(s.c_str() + 1, nullptr, 16));
  return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f};
}

Color Params::color(const std::string& key, const Palette& palette) const {
  const std::string& s = raw(key);
  // A leading '#' means a literal colour; anything else is looked up as a palette name.
  if (!s.empty() && s[0] == '#') return parse_hex(s, *this);
  auto it = palette.find(s);
  if (it == palette.end()) fail("unknown colour name \"" + s + "\"");
  return it->second;
}

Color Params::color(const std::string& key, const Palette& palette,
                    Color fallback) const {
  return has(key) ? color(key, palette) : fallback;
}

std::string Params::text(const std::string& key, const std::string& fallback) const {
  return has(key) ? raw(key) : fallback;
}

std::vector<Point> Params::points(const std::string& key) const {
  std::vector<Point> pts;
  std::istringstream in(raw(key));
  std::string pair;
  // Points are parted by slashes: "10,20/30,5" gives two, in the order written.
  while (std::getline(in, pair, '/')) {
    Point p;
    char comma = 0;
    std::istringstream ps(pair);
    if (!(ps >> p.x >> comma >> p.y) || comma != ',') fail("bad point \"" + pair + "\"");
    pts.push_back(p);
  }
  // An empty value never enters the loop, so callers can count on at least one point.
  if (pts.empty()) fail("\"" + key + "\" has no points");
  return pts;
}

// Call it after the step has read its parameters, since a key not yet read is reported as unknown.
void Params::check_all_used() const {
  for (const auto& kv : values_)
    if (!used_.count(kv.first)) fail("unknown parameter \"" + kv.first + "\"");
}
