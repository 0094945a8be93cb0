// One step of a picture program: its command and key=value parameters, read with
// defaults and checked so that a misspelt key is an error, not a silent default.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "image.h"
#include "shapes.h"

using Palette = std::map<std::string, Color>;

class Params {
 public:
  // Parses "command key=value ..."; `where` names the line in error messages.
  Params(const std::string& line, std::string where);
  const std::string& command() const { return command_; }
  const std::string& where() const { return where_; }
  bool has(const std::string& key) const { return values_.count(key) != 0; }
  float num(const std::string& key) const;
  float num(const std::string& key, float fallback) const;
  Color color(const std::string& key, const Palette& palette) const;
  Color color(const std::string& key, const Palette& palette, Color fallback) const;
  std::string text(const std::string& key, const std::string& fallback) const;
  std::vector<Point> points(const std::string& key) const;
  // Every key given, for steps that take arbitrary names (the palette).
  const std::map<std::string, std::string>& all() const { return values_; }
  // Throws if a given key was never read.
  void check_all_used() const;
  [[noreturn]] void fail(const std::string& what) const;

 private:
  const std::string& raw(const std::string& key) const;
  std::string command_, where_;
  std::map<std::string, std::string> values_;
  mutable std::set<std::string> used_;
};

Color parse_hex(const std::string& s, const Params& p);
