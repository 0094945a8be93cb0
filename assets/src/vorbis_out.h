// Ogg Vorbis output: a stereo 44.1 kHz track encoded with libvorbisenc under a
// fixed stream serial number, so the same samples always give the same bytes.
#pragma once
#include <string>

#include "score.h"

bool write_ogg(const std::string& path, const Track& track, const std::string& title,
               int serial);
