// The generator itself: two runs give identical bytes, the build's copies are
// those bytes, and a broken source stops it with the file and line named.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "asset_image.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// Runs the generator as a separate process and judges it by its exit status, its stderr and the
// files it leaves. The first test runs it twice into separate temporary directories and compares
// each output with its twin and with the build's copy. The parameterized test copies the source
// directory, appends a bad line to one file of the copy and looks for that file, line and reason
// in the error text.
const char* const kOutputs[] = {
    "font.png",           "data/mmh.png",
    "data/arrow.png",     "data/swastika.png",
    "data/riimu.png",     "data/vorlak.png",
    "data/hautakivi.png", "data/velmon_hautakivi.png",
    "data/pilvikuja.ogg", "data/viking_rastuvo.ogg",
};

// Runs assetgen, the icon written to out/icon.png; returns its exit status and
// leaves its stderr in *err.
int run_assetgen(const fs::path& out, const std::string& data, std::string* err) {
  fs::path log = out.string() + ".stderr";
  std::string cmd = std::string("'") + ASSETGEN_PATH + "' --icon '" + out.string() +
                    "/icon.png' '" + out.string() + "'";
  if (!data.empty()) cmd += " '" + data + "'";
  int status = std::system((cmd + " 2>'" + log.string() + "'").c_str());
  *err = fx::read_file(log);
  fs::remove(log);
  // std::system returns a wait status, not an exit code; a run ended by a signal becomes -1, which
  // neither expected value, 0 or 1, can match.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Generator, TwoRunsWriteIdenticalBytesMatchingTheBuild) {
  fx::TempDir a, b;
  std::string err;
  ASSERT_EQ(run_assetgen(a.path, "", &err), 0) << err;
  ASSERT_EQ(run_assetgen(b.path, "", &err), 0) << err;
  for (const char* name : kOutputs) {
    std::string first = fx::read_file(a / name);
    // Two empty strings would compare equal below, so an empty output is ruled out first.
    ASSERT_FALSE(first.empty()) << name << " was not written";
    EXPECT_TRUE(first == fx::read_file(b / name)) << name << " differs between two runs";
    EXPECT_TRUE(first == fx::read_file(run_file(name)))
        << name << " in the run directory is stale";
  }
  std::string icon = fx::read_file(a / "icon.png");
  ASSERT_FALSE(icon.empty()) << "the icon was not written";
  EXPECT_TRUE(icon == fx::read_file(b / "icon.png"))
      << "the icon differs between two runs";
  EXPECT_TRUE(icon == fx::read_file(DEMO_ICON)) << "the build's icon is stale";
}

struct BrokenSource {
  const char* file;
  const char* appended;  // added after a blank line at the end
  int line;              // the bad line, counted from the file's old end
  const char* expected;  // in the error message
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BrokenSource& c, std::ostream* os) {
  *os << c.file;
}

// A one-line addition to a 40-line file puts the blank line at 41 and the bad line at 42, hence 2;
// in the two-line pattern the short row is the bad one, hence 3.
const BrokenSource kBroken[] = {
    {"mmh.pic", "circle x=10 y=10 r=4 color=#ffffff colr=3", 2,
     "unknown parameter \"colr\""},
    {"mmh.pic", "circle x=10 y=10 r=4 color=#fffff", 2, "bad colour"},
    {"riimu.pic", "sparkle n=3", 2, "unknown step"},
    {"pilvikuja.score", "pattern name=short\nbass a2 - - -", 3, "a row has 16 steps"},
    {"viking_rastuvo.score", "order nowhere", 2, "unknown pattern nowhere"},
    {"font.txt", "glyph a", 2, "glyph defined twice"},
};

class BrokenSourceTest : public ::testing::TestWithParam<BrokenSource> {};

TEST_P(BrokenSourceTest, StopsWithTheFileAndLineNamed) {
  const BrokenSource& c = GetParam();
  fx::TempDir data, out;
  for (const auto& entry : fs::directory_iterator(ASSET_DATA_DIR))
    fs::copy_file(entry.path(), data / entry.path().filename().string());
  std::string source = fx::read_file(data / c.file);
  // Without a final newline, the one written before the addition would only end the last line, and
  // the bad line would come one earlier than counted.
  ASSERT_FALSE(source.empty() || source.back() != '\n') << c.file << " must end a line";
  long old_lines = std::count(source.begin(), source.end(), '\n');
  // The temporary stream closes at the end of this statement, so the addition is written out
  // before the generator reads the file.
  std::ofstream(data / c.file, std::ios::app) << "\n" << c.appended << "\n";
  std::string err;
  EXPECT_EQ(run_assetgen(out.path, data.path, &err), 1);
  std::string where =
      std::string(c.file) + ":" + std::to_string(old_lines + c.line) + ":";
  EXPECT_NE(err.find(where), std::string::npos)
      << "message does not name " << where << ": " << err;
  EXPECT_NE(err.find(c.expected), std::string::npos)
      << "message lacks \"" << c.expected << "\": " << err;
}

INSTANTIATE_TEST_SUITE_P(Assets, BrokenSourceTest, ::testing::ValuesIn(kBroken),
                         [](const auto& info) {
                           // Test names must be unique and hold no dots: mmh.pic occurs twice and
                           // becomes mmh_0 and mmh_1.
                           std::string n = info.param.file;
                           return n.substr(0, n.find('.')) + "_" +
                                  std::to_string(info.index);
                         });

}  // namespace
