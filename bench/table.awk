# The benchmark table: reads "key value" lines from run-bench.sh, the system's
# SDL 1.2 first and the SDL 1.2 over SDL2 second, and prints every figure for
# both side by side, their ratio, the floor or yardstick (of the first), the
# target and whether each holds it. Variables: when, load, reps.

FNR == NR { c[$1] = $2; next }
{ s[$1] = $2 }

function row(what, cv, sv, ratio, ref, target, holds) {
  printf "%-50s %-22s %-22s %-8s %-34s %-22s %s\n", what, cv, sv, ratio, ref, target, holds
}

function verdict(ok) { return ok ? "yes" : "NO" }

function have(a, key) { return key in a && a[key] != "" }

# Each column's verdict, "yes / NO"; the second only where it was measured.
function holds(cok, sok, key) { return verdict(cok) (have(s, key) ? " / " verdict(sok) : "") }

function ratio(key,   cv, sv) {
  if (!have(c, key) || !have(s, key) || c[key] == 0) return ""
  return sprintf("%.2f x", s[key] / c[key])
}

function val(a, key, fmt, scale) { return have(a, key) ? sprintf(fmt, a[key] / scale) : "" }

function mib(a, key, scale) { return have(a, key) ? sprintf("%.1f MiB", a[key] * scale / 1048576) : "" }

# A frame's wall time, its share of the 40 ms budget and its factor over the copy.
function frame(what, key, targeted,   k, t, copy) {
  k = "frame_" key
  t = c[k] / 1e6
  copy = c["frame_FrameCopy"] / 1e6
  row(what, val(c, k, "%.3f ms", 1e6), val(s, k, "%.3f ms", 1e6), ratio(k),
      sprintf("%.1f %% of 40 ms, %.1f x copy", t / 40 * 100, t / copy),
      targeted ? "<= 2 ms (5 %)" : "",
      targeted ? holds(t <= 2, s[k] / 1e6 <= 2, k) : "")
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

function startup(   k, d, cs, ss) {
  printf "Start-up (median of %d runs)\n", reps
  k = "startup_us_median"
  d = c["decode_us_median"] / 1000
  row("  process start to first flip, dummy drivers", val(c, k, "%.0f ms", 1000),
      val(s, k, "%.0f ms", 1000), ratio(k), sprintf("oggdec both tracks: %.0f ms", d),
      "<= 1.3 x oggdec", holds(c[k] <= 1300 * d, s[k] <= 1300 * d, k))
  k = "startup_x11_us_median"
  row("  the same on a 1920x1080 desktop (Xvfb, openbox)", val(c, k, "%.0f ms", 1000),
      val(s, k, "%.0f ms", 1000), ratio(k), "the classic library's", "<= 1.3 x classic",
      have(s, k) ? verdict(s[k] <= 1.3 * c[k]) : "")
  k = "bare_us_median"
  row("    an empty main with the demo's libraries", val(c, k, "%.0f ms", 1000),
      val(s, k, "%.0f ms", 1000), ratio(k), "", "", "")
  k = "frame_LoadImages"
  row("    the scene objects loading their images", val(c, k, "%.0f ms", 1e6),
      val(s, k, "%.0f ms", 1e6), ratio(k), "in-process", "", "")
  c["less_bare"] = c["startup_us_median"] - c["bare_us_median"]
  if (have(s, "startup_us_median")) s["less_bare"] = s["startup_us_median"] - s["bare_us_median"]
  row("    start-up less the libraries' loading", val(c, "less_bare", "%.0f ms", 1000),
      val(s, "less_bare", "%.0f ms", 1000), ratio("less_bare"),
      sprintf("%.2f x oggdec", c["less_bare"] / 1000 / d), "", "")
}

function memory(   f) {
  print "Memory (full run of the demo, dummy drivers)"
  f = c["floor_sound"] + c["floor_images"]
  row("  peak resident size", mib(c, "peak_rss_kb", 1024), mib(s, "peak_rss_kb", 1024),
      ratio("peak_rss_kb"),
      sprintf("%.1f MiB: sound %.1f, images %.1f", f / 1048576, c["floor_sound"] / 1048576,
              c["floor_images"] / 1048576),
      "<= 1.3 x floor",
      holds(c["peak_rss_kb"] * 1024 <= 1.3 * f, s["peak_rss_kb"] * 1024 <= 1.3 * f,
            "peak_rss_kb"))
  row("    an empty main with the demo's libraries", mib(c, "bare_rss_kb", 1024),
      mib(s, "bare_rss_kb", 1024), ratio("bare_rss_kb"), "", "", "")
  c["rss_less_bare"] = c["peak_rss_kb"] - c["bare_rss_kb"]
  if (have(s, "peak_rss_kb")) s["rss_less_bare"] = s["peak_rss_kb"] - s["bare_rss_kb"]
  row("    peak less the libraries' own", mib(c, "rss_less_bare", 1024),
      mib(s, "rss_less_bare", 1024), ratio("rss_less_bare"),
      sprintf("%.2f x floor", c["rss_less_bare"] * 1024 / f), "", "")
}

function reports(a) {
  return have(a, "report_min") ? sprintf("%d .. %d, first %d", a["report_min"], a["report_max"],
                                         a["report_first"]) : ""
}

function pass_ok(a) { return a["pass_ms_min"] >= 40 && a["pass_ms_median"] >= 39 && a["pass_ms_median"] <= 41 }

function three(a, p, fmt, scale) {
  return have(a, p "_min") ? sprintf(fmt, a[p "_min"] / scale, a[p "_median"] / scale,
                                     a[p "_p99"] / scale) : ""
}

function pacing() {
  print "Pacing (full run of the pacing probe under Xvfb, 640x480)"
  row("  frame-rate reports after the first", reports(c), reports(s), "",
      sprintf("%d reports", c["reports"]), "24 .. 26",
      holds(c["report_min"] >= 24 && c["report_max"] <= 26,
            s["report_min"] >= 24 && s["report_max"] <= 26, "report_min"))
  row("  pass, limiter clock: min / median / p99", three(c, "pass_ms", "%d / %g / %d ms", 1),
      three(s, "pass_ms", "%d / %g / %d ms", 1), ratio("pass_ms_median"),
      sprintf("%d passes after the first", c["pass_ms_n"]), ">= 40, median 40 +- 1",
      holds(pass_ok(c), pass_ok(s), "pass_ms_min"))
  row("  pass, monotonic clock: min / median / p99",
      three(c, "pass_us", "%.1f / %.1f / %.1f ms", 1000),
      three(s, "pass_us", "%.1f / %.1f / %.1f ms", 1000), ratio("pass_us_median"),
      "the same passes", "", "")
  row("  work, poll to limiter: median / p99 / max",
      have(c, "work_us_median") ? sprintf("%.1f / %.1f / %.1f ms", c["work_us_median"] / 1000,
                                           c["work_us_p99"] / 1000, c["work_us_max"] / 1000) : "",
      have(s, "work_us_median") ? sprintf("%.1f / %.1f / %.1f ms", s["work_us_median"] / 1000,
                                           s["work_us_p99"] / 1000, s["work_us_max"] / 1000) : "",
      ratio("work_us_median"), "the same passes, flip included", "", "")
}

function video(   k, r) {
  print "Video (make video's render, the system's SDL 1.2)"
  k = "video_wall_us"
  r = have(c, k) && c["video_demo_us"] > 0 ? c[k] / c["video_demo_us"] : 0
  row("  render wall time, both files", val(c, k, "%.1f s", 1e6), "", "",
      sprintf("the demo's length %.2f s: %.2f x", c["video_demo_us"] / 1e6, r),
      "<= 1.0 x the demo", have(c, k) ? verdict(r <= 1.0) : "")
}

END {
  printf "Demo benchmarks, %s, load average %s\n\n", when, load
  row("measure", c["library"], have(s, "library") ? s["library"] : "(not measured)", "ratio",
      "floor / reference", "target", "holds")
  frames()
  startup()
  memory()
  pacing()
  video()
}
