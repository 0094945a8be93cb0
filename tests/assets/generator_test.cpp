// The generator itself: two runs give identical bytes, the build's copies are
// those bytes, and a broken source stops it with the file and line named.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "asset_image.h"

namespace fs = std::filesystem;

namespace {

const char* const kOutputs[] = {
    "font.png",           "data/mmh.png",
    "data/arrow.png",     "data/swastika.png",
    "data/riimu.png",     "data/vorlak.png",
    "data/hautakivi.png", "data/velmon_hautakivi.png",
    "data/pilvikuja.ogg", "data/viking_rastuvo.ogg",
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A scratch directory of its own, removed afterwards.
class Scratch {
 public:
  explicit Scratch(const std::string& tag)
      : dir_(fs::temp_directory_path() /
             ("assetgen-" + tag + "-" + std::to_string(::getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~Scratch() { fs::remove_all(dir_); }
  const fs::path& path() const { return dir_; }

 private:
  fs::path dir_;
};

// Runs assetgen, the icon written to out/icon.png; returns its exit status and
// leaves its stderr in *err.
int run_assetgen(const fs::path& out, const std::string& data, std::string* err) {
  fs::path log = out.string() + ".stderr";
  std::string cmd = std::string("'") + ASSETGEN_PATH + "' --icon '" + out.string() +
                    "/icon.png' '" + out.string() + "'";
  if (!data.empty()) cmd += " '" + data + "'";
  int status = std::system((cmd + " 2>'" + log.string() + "'").c_str());
  *err = slurp(log);
  fs::remove(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Generator, TwoRunsWriteIdenticalBytesMatchingTheBuild) {
  Scratch a("a"), b("b");
  std::string err;
  ASSERT_EQ(run_assetgen(a.path(), "", &err), 0) << err;
  ASSERT_EQ(run_assetgen(b.path(), "", &err), 0) << err;
  for (const char* name : kOutputs) {
    std::string first = slurp(a.path() / name);
    ASSERT_FALSE(first.empty()) << name << " was not written";
    EXPECT_TRUE(first == slurp(b.path() / name)) << name << " differs between two runs";
    EXPECT_TRUE(first == slurp(run_file(name)))
        << name << " in the run directory is stale";
  }
  std::string icon = slurp(a.path() / "icon.png");
  ASSERT_FALSE(icon.empty()) << "the icon was not written";
  EXPECT_TRUE(icon == slurp(b.path() / "icon.png"))
      << "the icon differs between two runs";
  EXPECT_TRUE(icon == slurp(DEMO_ICON)) << "the build's icon is stale";
}

struct BrokenSource {
  const char* file;
  const char* appended;  // a bad line added at the end
  const char* expected;  // in the error message
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BrokenSource& c, std::ostream* os) {
  *os << c.file;
}

const BrokenSource kBroken[] = {
    {"mmh.pic", "circle x=10 y=10 r=4 color=#ffffff colr=3",
     "unknown parameter \"colr\""},
    {"mmh.pic", "circle x=10 y=10 r=4 color=#fffff", "bad colour"},
    {"riimu.pic", "sparkle n=3", "unknown step"},
    {"pilvikuja.score", "pattern name=short\nbass a2 - - -", "a row has 16 steps"},
    {"viking_rastuvo.score", "order nowhere", "unknown pattern nowhere"},
    {"font.txt", "glyph a", "glyph defined twice"},
};

class BrokenSourceTest : public ::testing::TestWithParam<BrokenSource> {};

TEST_P(BrokenSourceTest, StopsWithTheFileNamed) {
  const BrokenSource& c = GetParam();
  Scratch data("data"), out("out");
  for (const auto& entry : fs::directory_iterator(ASSET_DATA_DIR))
    fs::copy_file(entry.path(), data.path() / entry.path().filename());
  std::ofstream(data.path() / c.file, std::ios::app) << "\n" << c.appended << "\n";
  std::string err;
  EXPECT_EQ(run_assetgen(out.path(), data.path().string(), &err), 1);
  EXPECT_NE(err.find(c.file), std::string::npos)
      << "message does not name " << c.file << ": " << err;
  EXPECT_NE(err.find(c.expected), std::string::npos)
      << "message lacks \"" << c.expected << "\": " << err;
}

INSTANTIATE_TEST_SUITE_P(Assets, BrokenSourceTest, ::testing::ValuesIn(kBroken),
                         [](const auto& info) {
                           std::string n = info.param.file;
                           return n.substr(0, n.find('.')) + "_" +
                                  std::to_string(info.index);
                         });

}  // namespace
