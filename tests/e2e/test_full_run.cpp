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
  std::vector<std::pair<double, long>> written;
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
              {"SDL_DISKAUDIODELAY", "23"}});
      Growth g(d, r->capture);
      d.wait_lines(first_report, 5000);
      for (const Planned& p : kShots) {
        if (p.at > 0 && !d.wait_lines(reveal_seen, 40000)) break;
        d.sleep_until(when_clock(d.lines(), p.at));
        if (d.wait_exit(d.now())) break;
        r->shots[p.name] = shots_of(x, d, p.name, r->dir.path, p.count, p.gap);
      }
      d.wait_exit(70000);
      r->written = g.log();
      r->lines = d.lines();
      r->newline_at_end = d.output_ends_with_newline();
      r->err = d.err();
      r->status = d.status();
      r->ended_at = d.ended_at();
    }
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

TEST_F(FullRun, SoundFollowsTheTimeline) {
  ASSERT_TRUE(r->sync.ok) << "no demo clock: the seconds lines are missing or wrong";
  Timeline t{r->sync, r->out.seconds.front().at, r->written};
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
