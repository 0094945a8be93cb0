// The real program under valgrind's memcheck for its whole timeline, on the
// dummy drivers: no memory errors and no leak of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "harness.h"
#include "support.h"

namespace e2e {
namespace {

// The log's error reports and summaries, for the failure message.
std::string findings(const std::string& log) {
  std::string out;
  bool in_report = false;
  for (const std::string& l : fx::split_lines(log)) {
    std::string body = l.substr(std::min(l.size(), l.find("== ") + 3));
    if (body.empty()) in_report = false;
    if (body.find("Invalid") == 0 || body.find("Conditional") == 0 ||
        body.find("definitely lost") != std::string::npos || body.find("Syscall") == 0 ||
        body.find("ERROR SUMMARY") == 0 || body.find("Mismatched") == 0)
      in_report = true;
    if (in_report) out += l + "\n";
  }
  return out;
}

TEST(Memcheck, WholeTimelineHasNoErrorsAndLosesNothingOfItsOwn) {
  fx::TempDir dir;
  std::string tree = dir / "tree", log = dir / "memcheck.log";
  mkdir(tree.c_str(), 0755);
  copy_tree(run_dir(), tree);
  std::string sums = checksums(tree);
  // At a low priority: it times nothing, and the real runs beside it do.
  Demo d(
      {"nice", "-n", "15", "valgrind", "--tool=memcheck", "--error-exitcode=99",
       "--leak-check=full", "--errors-for-leak-kinds=definite",
       "--suppressions=" E2E_SUPPRESSIONS, "--log-file=" + log, demo_exe()},
      tree,
      // Nothing preloaded: locking valgrind's own memory would only slow it.
      {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}, {"LD_PRELOAD", ""}});
  ASSERT_TRUE(d.wait_exit(300000)) << "still running after 300 s";
  std::string text = fx::read_file(log);
  EXPECT_EQ(d.status(), 0) << "99 means memcheck found errors:\n" << findings(text);
  // The demo ends itself once its clock passes 50 s, however slow its frames.
  EXPECT_GE(d.ended_at(), 50000) << "the timeline did not run to its end";
  EXPECT_EQ(d.err(), "");
  EXPECT_EQ(changed_files(sums, checksums(tree)), "") << "the demo changed its files";
}

}  // namespace
}  // namespace e2e
