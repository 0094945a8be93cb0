// The whole demo on a private X server with its sound recorded: what it
// prints, shows and plays and when, and that it leaves its files alone; the
// build's tree, or an installed one started as its users start it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "frames.h"
#include "harness.h"
#include "heard.h"
#include "moments.h"
#include "output.h"
#include "sound.h"
#include "support.h"

namespace e2e {
namespace {

// Screenshot moments on the demo clock; the opening's is taken when the
// first report comes, about a second in, the others when the clock, as the
// seconds lines tell it, has surely reached theirs.
const std::vector<Planned> kShots = real_run_shots(0);

struct Result {
  fx::TempDir dir;
  std::string setup;  // why the run could not be made
  std::string tree, capture;
  std::string sums_before, sums_after;
  std::vector<Line> lines;
  bool newline_at_end = false;
  std::string err;
  int status = -1;
  double ended_at = 0;
  std::map<std::string, std::vector<Shot>> shots;
  std::string missed;  // why the moments stopped short
  std::vector<std::pair<double, long>> written;
  double launched_at = 0;       // on the clock of the logged calls
  std::vector<pw::Call> calls;  // the program's play requests, releases and flips
  Output out;
  Sync sync;
};

// SDL's disk driver announces itself on standard error; nothing else may.
// The classic library's words, then SDL2's under the library over it.
const char* const kDiskNotice[] = {
    "WARNING: You are using the SDL disk writer", " Writing to file [",
    "CRITICAL: You are using the SDL disk i/o audio driver!",
    "CRITICAL:  Writing to file ["};

std::string without_disk_notice(const std::string& err) {
  std::string out;
  for (const std::string& l : fx::split_lines(err)) {
    bool notice = false;
    for (const char* n : kDiskNotice) notice = notice || l.rfind(n, 0) == 0;
    if (!notice) out += l + "\n";
  }
  return out;
}

class FullRun : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    r = new Result;
    r->capture = r->dir / "mix.raw";
    if (installed_tree()) {
      r->tree = run_dir();
    } else {
      r->tree = r->dir / "tree";
      mkdir(r->tree.c_str(), 0755);
      copy_tree(run_dir(), r->tree);
    }
    r->sums_before = checksums(r->tree);
    {
      Xvfb x;
      if (!x.ok()) {
        r->setup = "no X server";
        return;
      }
      Demo d({demo_exe()}, start_dir(r->tree),
             {{"SDL_VIDEODRIVER", "x11"},
              {"DISPLAY", x.display()},
              {"SDL_AUDIODRIVER", "disk"},
              {"SDL_DISKAUDIOFILE", r->capture},
              {"SDL_DISKAUDIODELAY", "23"},
              {"LD_PRELOAD", E2E_PLAY_LOG_LIB},
              {"DEMO_PLAY_LOG", r->dir / "calls.log"}});
      Growth g(d, r->capture);
      d.wait_lines(first_report, 5000);
      for (const Planned& p : kShots) {
        r->missed = moment_missed(d, p);
        if (!r->missed.empty()) break;
        r->shots[p.name] = shots_of(x, d, p.name, r->dir.path, p.count, p.gap);
      }
      d.wait_exit(70000);
      r->written = g.log();
      r->lines = d.lines();
      r->newline_at_end = d.output_ends_with_newline();
      r->err = d.err();
      r->status = d.status();
      r->ended_at = d.ended_at();
      r->launched_at = d.launched_at();
    }
    r->calls = pw::read_calls(r->dir / "calls.log");
    r->sums_after = checksums(r->tree);
    r->out = split_output(r->lines);
    r->sync = sync_clock(r->out.seconds);
  }
  void SetUp() override { ASSERT_EQ(r->setup, ""); }
  static void TearDownTestSuite() {
    keep(r->dir.path, r->lines);
    delete r;
  }

  // "" when one of the moment's shots passes check(picture, clock window),
  // which *chosen then names.
  static std::string check_moment(const std::string& name, const MomentCheck& check,
                                  const Shot** chosen = nullptr) {
    return e2e::check_moment(r->shots, r->sync, name, check, chosen);
  }

  static Result* r;
};

Result* FullRun::r = nullptr;

TEST_F(FullRun, EndsByItselfAfterTheTimeline) {
  EXPECT_EQ(r->status, 0);
  EXPECT_GE(r->ended_at, 50000) << "ended too early";
  EXPECT_LE(r->ended_at, 52000) << "ended too late";
  EXPECT_EQ(without_disk_notice(r->err), "");
}

TEST_F(FullRun, ReachesEveryMomentsScreenshot) {
  EXPECT_EQ(r->missed, "");
}

TEST_F(FullRun, PrintsFrameReportsAndTheRevealSeconds) {
  ASSERT_EQ(r->out.problem, "");
  for (const Line& w : r->out.words)
    ADD_FAILURE() << "unexpected line at " << w.at << " ms: " << w.text;
  EXPECT_TRUE(r->newline_at_end) << "the output ends in the middle of a line";
  EXPECT_EQ(check_reports(r->out), "");
  EXPECT_EQ(check_pace(r->out), "");
  EXPECT_EQ(check_seconds(r->out.seconds), "");
}

TEST_F(FullRun, OpeningShowsBackdropArrowAndCaptions) {
  ASSERT_TRUE(r->sync.ok) << "no demo clock: the seconds lines are missing or wrong";
  Assets a = load_assets(r->tree);
  EXPECT_EQ(check_moment("opening", [&](const Picture& p,
                                        Window w) { return check_opening(p, a, w); }),
            "");
}

TEST_F(FullRun, RevealUncoversTheRuneInPlace) {
  Assets a = load_assets(r->tree);
  EXPECT_EQ(check_moment("reveal",
                         [&](const Picture& p, Window) { return check_reveal(p, a); }),
            "");
}

TEST_F(FullRun, ClosingSceneShowsGravestoneAndDriftingPortrait) {
  ASSERT_TRUE(r->sync.ok) << "no demo clock: the seconds lines are missing or wrong";
  for (const std::string& why :
       check_closing_moments(r->shots, r->sync, load_assets(r->tree)))
    ADD_FAILURE() << why;
}

// The release of both tracks in the first pass past 40000 on the demo
// clock: of the frames before it, only the last may have been put up past
// 40000, by the pass whose check came just before.
std::string check_release(const std::vector<pw::Call>& calls) {
  int past = 0;
  for (const pw::Call& c : calls) {
    if (!c.play && !c.flip) {
      if (c.clock <= 40000)
        return "the tracks released at clock " + std::to_string(c.clock);
      if (past > 1) return std::to_string(past) + " frames past 40000 before the release";
      return "";
    }
    past += c.flip && c.clock > 40000;
  }
  return "no release logged";
}

// When (on the logger's clock) the nth play request (`play`) or release came.
double called_at(const std::vector<pw::Call>& calls, bool play, int nth) {
  for (const pw::Call& c : calls)
    if (!c.flip && c.play == play && nth-- == 0) return c.at;
  return -1e12;
}

TEST_F(FullRun, SoundFollowsTheTimeline) {
  ASSERT_TRUE(r->sync.ok) << "no demo clock: the seconds lines are missing or wrong";
  EXPECT_EQ(check_release(r->calls), "");
  Timeline t{r->sync, r->written};
  t.asked2_at = called_at(r->calls, true, 1) - r->launched_at;
  t.released_at = called_at(r->calls, false, 0) - r->launched_at;
  ASSERT_GT(t.asked2_at, 0) << "the request for the second track was not logged";
  ASSERT_GT(t.released_at, 0) << "the release was not logged";
  Pcm t1 = decode_ogg(r->tree + "/data/pilvikuja.ogg", r->dir / "t1.raw");
  Pcm t2 = decode_ogg(r->tree + "/data/viking_rastuvo.ogg", r->dir / "t2.raw");
  for (const std::string& p : check_sound(read_pcm(r->capture), t1, t2, t))
    ADD_FAILURE() << p;
}

TEST_F(FullRun, LeavesItsFilesAlone) {
  EXPECT_EQ(changed_files(r->sums_before, r->sums_after), "")
      << "the demo changed its files";
}

}  // namespace
}  // namespace e2e
