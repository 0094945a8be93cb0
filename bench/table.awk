# The benchmark table: reads "key value" lines from run-bench.sh and prints
# every figure beside its floor or yardstick, its target and whether it holds.
# Variables: when, load, reps.

{ r[$1] = $2 }

function row(what, value, ref, ratio, target, holds) {
  printf "%-50s %-24s %-36s %-12s %-22s %s\n", what, value, ref, ratio, target, holds
}

function verdict(ok) { return ok ? "yes" : "NO" }

function ms(key) { return r[key] / 1000 }

function mib(bytes) { return sprintf("%.1f MiB", bytes / 1048576) }

# A frame's wall time as a share of the 40 ms budget and against the copy.
function frame(what, key, targeted,   t, copy) {
  t = r["frame_" key] / 1e6
  copy = r["frame_FrameCopy"] / 1e6
  row(what, sprintf("%.3f ms", t), sprintf("%.1f %% of 40 ms", t / 40 * 100),
      sprintf("%.1f x copy", t / copy), targeted ? "<= 2 ms (5 %)" : "",
      targeted ? verdict(t <= 2) : "")
}

function frames() {
  print "Frame work (in-process, simulated clock, median of 5 runs)"
  frame("  plain copy of one 640x480x4 frame (memcpy)", "FrameCopy", 0)
  frame("  opening frame, phase 15000: 7500 noise passes", "OpeningFrame15000", 1)
  frame("    the same at phase 2000: no noise drawn", "OpeningFrame2000", 0)
  frame("    its 67500 rand calls alone", "NoiseRand", 0)
  frame("    its 22500 SDL_MapRGB calls alone", "NoiseMapRGB", 0)
  frame("    its 15000 clock reads, real SDL_GetTicks", "NoiseClockReads", 0)
  frame("  reveal frame, rune slice at full width", "RevealFrame", 1)
  frame("  closing frame at 43 s", "ClosingFrame", 1)
}

function startup(   s, d, b) {
  printf "Start-up (dummy drivers, median of %d runs)\n", reps
  s = ms("startup_us_median")
  d = ms("decode_us_median")
  b = ms("bare_us_median")
  row("  process start to first flip", sprintf("%.0f ms", s),
      sprintf("oggdec both tracks: %.0f ms", d), sprintf("%.2f x", s / d), "<= 1.3 x",
      verdict(s <= 1.3 * d))
  row("    an empty main with the demo's libraries", sprintf("%.0f ms", b), "", "", "", "")
  row("    the scene objects loading their images", sprintf("%.0f ms", r["frame_LoadImages"] / 1e6),
      "in-process", "", "", "")
  row("    start-up less the libraries' loading", sprintf("%.0f ms", s - b), "",
      sprintf("%.2f x", (s - b) / d), "", "")
}

function memory(   f, p, b) {
  print "Memory (full run of the demo, dummy drivers)"
  f = r["floor_sound"] + r["floor_images"]
  p = r["peak_rss_kb"] * 1024
  b = r["bare_rss_kb"] * 1024
  row("  peak resident size", mib(p),
      sprintf("%s: sound %.1f, images %.1f", mib(f), r["floor_sound"] / 1048576,
              r["floor_images"] / 1048576),
      sprintf("%.2f x", p / f), "<= 1.3 x", verdict(p <= 1.3 * f))
  row("    an empty main with the demo's libraries", mib(b), "", "", "", "")
  row("    peak less the libraries' own", mib(p - b), "", sprintf("%.2f x", (p - b) / f), "", "")
}

function pacing(   median) {
  print "Pacing (full run of the pacing probe under Xvfb)"
  row("  frame-rate reports after the first", sprintf("%d .. %d", r["report_min"], r["report_max"]),
      sprintf("%d reports, the first %d", r["reports"], r["report_first"]), "", "24 .. 26",
      verdict(r["report_min"] >= 24 && r["report_max"] <= 26))
  median = r["pass_ms_median"]
  row("  pass, limiter clock: min / median / p99",
      sprintf("%d / %g / %d ms", r["pass_ms_min"], median, r["pass_ms_p99"]),
      sprintf("%d passes after the first", r["pass_ms_n"]), "", ">= 40, median 40 +- 1",
      verdict(r["pass_ms_min"] >= 40 && median >= 39 && median <= 41))
  row("  pass, monotonic clock: min / median / p99",
      sprintf("%.1f / %.1f / %.1f ms", ms("pass_us_min"), ms("pass_us_median"), ms("pass_us_p99")),
      "the same passes", "", "", "")
  row("  work, poll to limiter: median / p99 / max",
      sprintf("%.1f / %.1f / %.1f ms", ms("work_us_median"), ms("work_us_p99"), ms("work_us_max")),
      "the same passes, flip included", "", "", "")
}

END {
  printf "Demo benchmarks, %s, load average %s\n\n", when, load
  row("measure", "value", "floor / reference", "ratio", "target", "holds")
  frames()
  startup()
  memory()
  pacing()
}
