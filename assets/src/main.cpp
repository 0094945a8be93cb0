// assetgen: paints the demo's pictures and font and plays its two music tracks
// from the sources in assets/data, writing them into the directory it is given;
// with --icon, also the desktop icon cut from the portrait.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "font.h"
#include "icon.h"
#include "picture.h"
#include "score.h"
#include "vorbis_out.h"

namespace fs = std::filesystem;

namespace {

struct PictureJob {
  const char* source;  // in the data directory
  const char* output;  // relative to the output directory
};

// In painting order: a program may copy from any picture above it.
const PictureJob kPictures[] = {
    {"mmh.pic", "data/mmh.png"},
    {"arrow.pic", "data/arrow.png"},
    {"emblem.pic", "data/swastika.png"},  // the file name the demo opens
    {"riimu.pic", "data/riimu.png"},
    {"vorlak.pic", "data/vorlak.png"},
    {"hautakivi.pic", "data/hautakivi.png"},
    {"velmon_hautakivi.pic", "data/velmon_hautakivi.png"},
};

struct TrackJob {
  const char* source;
  const char* output;
  const char* title;
  int serial;  // fixed Ogg stream serial number
};

// The icon: the hooded head of the closing scene's portrait, whose white
// background the picture keys out; 128 pixels, as the portrait is not much
// larger and scaling up would blur it.
const char* const kIconPicture = "vorlak";
const int kIconX = 0, kIconY = 12, kIconSide = 170, kIconSize = 128;

const TrackJob kTracks[] = {
    {"pilvikuja.score", "data/pilvikuja.ogg", "Pilvikuja", 0x50494C56},
    {"viking_rastuvo.score", "data/viking_rastuvo.ogg", "Viking rastuvo", 0x56494B52},
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void save(const fs::path& path, const Image& img, const PngFormat& fmt) {
  if (!write_png(path.string(), img.width(), img.height(), fmt.alpha, quantise(img, fmt)))
    throw std::runtime_error("cannot write " + path.string());
}

std::map<std::string, Picture> make_pictures(const fs::path& data, const fs::path& out,
                                             const Font& font) {
  std::map<std::string, Picture> done;
  for (const PictureJob& job : kPictures) {
    Picture pic = run_picture(read_file(data / job.source), job.source, done, font);
    save(out / job.output, pic.image, pic.format);
    std::string name = job.source;
    done[name.substr(0, name.find('.'))] = std::move(pic);
  }
  return done;
}

void make_icon(const Picture& from, const fs::path& path) {
  Image icon = cut_icon(from.image, kIconX, kIconY, kIconSide, kIconSize);
  if (!path.parent_path().empty()) fs::create_directories(path.parent_path());
  if (!write_png(path.string(), kIconSize, kIconSize, true, rgba_rows(icon)))
    throw std::runtime_error("cannot write " + path.string());
}

void make_track(const fs::path& data, const fs::path& out, const TrackJob& job) {
  Score score = parse_score(read_file(data / job.source), job.source);
  if (!write_ogg((out / job.output).string(), render_score(score), job.title, job.serial))
    throw std::runtime_error(std::string("cannot write ") + job.output);
}

void run(const fs::path& data, const fs::path& out, const fs::path& icon) {
  fs::create_directories(out / "data");
  // The music takes longest: play both tracks beside the painting.
  std::string errors[2];
  std::thread music[2];
  for (int i = 0; i < 2; ++i)
    music[i] = std::thread([&, i] {
      try {
        make_track(data, out, kTracks[i]);
      } catch (const std::exception& e) {
        errors[i] = e.what();
      }
    });
  std::string failure;
  try {
    Font font = parse_font(read_file(data / "font.txt"), "font.txt");
    save(out / "font.png", render_font(font), PngFormat{false, false, {0, 0, 0}, 255});
    std::map<std::string, Picture> pictures = make_pictures(data, out, font);
    if (!icon.empty()) make_icon(pictures.at(kIconPicture), icon);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  for (auto& t : music) t.join();
  for (const std::string& e : errors)
    if (failure.empty()) failure = e;
  if (!failure.empty()) throw std::runtime_error(failure);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path icon;
  if (argc > 2 && std::string(argv[1]) == "--icon") {
    icon = argv[2];
    argc -= 2;
    argv += 2;
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: assetgen [--icon PNG_FILE] OUTPUT_DIR [DATA_DIR]\n");
    return 2;
  }
  fs::path data = argc == 3 ? fs::path(argv[2]) : fs::path(ASSETGEN_DATA_DIR);
  auto start = std::chrono::steady_clock::now();
  try {
    run(data, argv[1], icon);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "assetgen: %s\n", e.what());
    return 1;
  }
  double s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "assetgen: wrote %s in %.2f s\n", argv[1], s);
  return 0;
}
