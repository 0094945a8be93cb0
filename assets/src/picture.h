// Picture programs: small text files of named drawing steps ("ridge y=300 amp=80
// color=slate ...") that the generator runs to paint each of the demo's images.
#pragma once
#include <map>
#include <string>

#include "font.h"
#include "image.h"

struct Picture {
  Image image;
  PngFormat format;
};

// Runs one program. `earlier` holds the pictures painted before it, by name, so a
// program can start from part of another (the gravestones stand on the rune
// image's ground). Throws std::runtime_error naming the line on a bad step.
Picture run_picture(const std::string& program, const std::string& name,
                    const std::map<std::string, Picture>& earlier, const Font& font);
