// Escape held, Escape tapped and a quit request, each sent during the reveal
// to a demo on its own X server: it ends within two frames with status 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "harness.h"
#include "output.h"
#include "support.h"

namespace e2e {
namespace {

struct QuitCase {
  const char* name;
  std::function<void(const Xvfb&, const Demo&)> send;
  std::vector<std::string> release;  // xdotool arguments sent 300 ms later
};

void PrintTo(const QuitCase& c, std::ostream* os) {
  *os << c.name;
}

void xdotool(const Xvfb& x, std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  command(args, {{"DISPLAY", x.display()}});
}

const QuitCase kCases[] = {
    // Mouse motion queued ahead of the key: the key state ends the demo, not
    // the key's own event, eight polls later.
    {"escape_held_behind_mouse_motion",
     [](const Xvfb& x, const Demo&) {
       std::vector<std::string> args;
       for (int i = 1; i <= 8; ++i)
         args.insert(args.end(),
                     {"mousemove", std::to_string(40 * i), std::to_string(30 * i)});
       args.insert(args.end(), {"keydown", "Escape"});
       xdotool(x, args);
     },
     {"keyup", "Escape"}},
    // Down and up at once: only the key-down event shows it.
    {"escape_tapped",
     [](const Xvfb& x, const Demo&) {
       xdotool(x, {"key", "--delay", "0", "Escape"});
     },
     {}},
    {"quit_request", [](const Xvfb&, const Demo& d) { d.signal(SIGTERM); }, {}},
};

struct Outcome {
  std::string setup, sums_before, sums_after;
  double sent_from = 0, sent_to = 0;  // ms since launch
  std::vector<Line> lines;
  int status = -1;
  double ended_at = 0;
  std::string err;
};

void run_case(const QuitCase& c, Outcome& o) {
  fx::TempDir dir;
  std::string tree = dir / "tree";
  mkdir(tree.c_str(), 0755);
  copy_tree(run_dir(), tree);
  o.sums_before = checksums(tree);
  Xvfb x;
  if (!x.ok()) {
    o.setup = "no X server";
    return;
  }
  Demo d({demo_exe()}, tree,
         {{"SDL_VIDEODRIVER", "x11"},
          {"DISPLAY", x.display()},
          {"SDL_AUDIODRIVER", "dummy"}});
  // In the reveal, where every pass writes a line, at mid-second, so that a
  // report (about 25) is not taken for a second: half a second after the
  // first line of second 21, or of the second after the first one seen when
  // a slow start-up made the reveal begin later than that.
  double send_at = 21500;
  int second = 0;
  d.wait_lines(
      [&](const std::vector<Line>& lines) {
        if (!reveal_seen(lines)) return false;
        std::vector<Line> seconds = split_output(lines).seconds;
        if (!second) second = std::max(21, std::stoi(seconds.back().text) + 1);
        for (const Line& l : seconds)
          if (l.text == std::to_string(second)) {
            send_at = l.at + 500;
            return true;
          }
        return false;
      },
      40000);
  d.sleep_until(send_at);
  o.sent_from = d.now();
  c.send(x, d);
  o.sent_to = d.now();
  if (!c.release.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    xdotool(x, c.release);
  }
  d.wait_exit(60000);
  o.lines = d.lines();
  o.status = d.status();
  o.ended_at = d.ended_at();
  o.err = d.err();
  o.sums_after = checksums(tree);
}

std::map<std::string, Outcome> outcomes;

class Quit : public testing::TestWithParam<QuitCase> {
 public:
  static void SetUpTestSuite() {
    std::vector<std::thread> threads;
    for (const QuitCase& c : kCases)
      threads.emplace_back(run_case, std::cref(c), std::ref(outcomes[c.name]));
    for (std::thread& t : threads) t.join();
  }
};

TEST_P(Quit, EndsTheDemoWithinTwoFrames) {
  const Outcome& o = outcomes.at(GetParam().name);
  ASSERT_EQ(o.setup, "");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(changed_files(o.sums_before, o.sums_after), "")
      << "the demo changed its files";
  Output out = split_output(o.lines);
  ASSERT_EQ(out.problem, "");
  size_t before = 0, after = 0;
  for (const Line& l : out.seconds) {
    before += l.at <= o.sent_from && l.at > o.sent_from - 100;
    after += l.at > o.sent_to;
  }
  ASSERT_GT(before, 0u) << "no seconds line in the 100 ms before the input at "
                        << o.sent_from << " ms: not in the reveal; "
                        << output_so_far(o.lines);
  // The pass under way and the one whose poll finds the input.
  EXPECT_LE(after, 2u) << after << " seconds lines, one a pass, after the input at "
                       << o.sent_to << " ms";
  EXPECT_LT(o.ended_at - o.sent_to, 1000)
      << "the demo took " << o.ended_at - o.sent_to << " ms to exit";
}

INSTANTIATE_TEST_SUITE_P(Input, Quit, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<QuitCase>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
}  // namespace e2e
