# The benchmark table: reads "key value" lines from run-bench.sh, the system's
# SDL 1.2 first, the SDL 1.2 over SDL2 second and the one over SDL3 third, and
# prints every figure for the three side by side, the later two with their
# ratios to the first, the floor or yardstick (of the first), the target and
# whether each holds it. Variables: when, load, reps, sound_runs.

FILENAME == ARGV[1] { c[$1] = $2; next }
FILENAME == ARGV[2] { s[$1] = $2; next }
{ t[$1] = $2 }

function row(what, cv, sv, sr, tv, tr, ref, target, holds) {
  printf "%-50s %-22s %-22s %-8s %-22s %-8s %-34s %-22s %s\n", what, cv, sv, sr, tv, tr, ref,
         target, holds
}

function verdict(ok) { return ok ? "yes" : "NO" }

function have(a, key) { return key in a && a[key] != "" }

# Each column's verdict, "yes / NO / yes"; a later one only where it was
# measured ("-" for the second when only the third was).
function holds(cok, sok, tok, key,   v) {
  v = verdict(cok)
  if (have(s, key)) v = v " / " verdict(sok)
  else if (have(t, key)) v = v " / -"
  if (have(t, key)) v = v " / " verdict(tok)
  return v
}

function ratio(a, key) {
  if (!have(c, key) || !have(a, key) || c[key] == 0) return ""
  return sprintf("%.2f x", a[key] / c[key])
}

function val(a, key, fmt, scale) { return have(a, key) ? sprintf(fmt, a[key] / scale) : "" }

function mib(a, key, scale) { return have(a, key) ? sprintf("%.1f MiB", a[key] * scale / 1048576) : "" }

# A row of one figure in all three columns, with the ratios.
function figure(what, key, fmt, scale, ref, target, verdicts) {
  row(what, val(c, key, fmt, scale), val(s, key, fmt, scale), ratio(s, key),
      val(t, key, fmt, scale), ratio(t, key), ref, target, verdicts)
}

# A frame's wall time, its share of the 40 ms budget and its factor over the copy.
function frame(what, key, targeted,   k, ms, copy) {
  k = "frame_" key
  ms = c[k] / 1e6
  copy = c["frame_FrameCopy"] / 1e6
  figure(what, k, "%.3f ms", 1e6, sprintf("%.1f %% of 40 ms, %.1f x copy", ms / 40 * 100, ms / copy),
         targeted ? "<= 2 ms (5 %)" : "",
         targeted ? holds(ms <= 2, s[k] / 1e6 <= 2, t[k] / 1e6 <= 2, k) : "")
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

# The later columns' verdict on a desktop: at most 1.3 x the classic library.
function desktop_holds(k,   v) {
  v = have(s, k) ? verdict(s[k] <= 1.3 * c[k]) : (have(t, k) ? "-" : "")
  if (have(t, k)) v = v " / " verdict(t[k] <= 1.3 * c[k])
  return v
}

function less_bare(a) {
  if (have(a, "startup_us_median")) a["less_bare"] = a["startup_us_median"] - a["bare_us_median"]
}

function startup(   k, d) {
  printf "Start-up (median of %d runs)\n", reps
  k = "startup_us_median"
  d = c["decode_us_median"] / 1000
  figure("  process start to first flip, dummy drivers", k, "%.0f ms", 1000,
         sprintf("oggdec both tracks: %.0f ms", d), "<= 1.3 x oggdec",
         holds(c[k] <= 1300 * d, s[k] <= 1300 * d, t[k] <= 1300 * d, k))
  k = "startup_x11_us_median"
  figure("  the same on a 1920x1080 desktop (Xvfb, openbox)", k, "%.0f ms", 1000,
         "the classic library's", "<= 1.3 x classic", desktop_holds(k))
  figure("    an empty main with the demo's libraries", "bare_us_median", "%.0f ms", 1000, "", "",
         "")
  figure("    the scene objects loading their images", "frame_LoadImages", "%.0f ms", 1e6,
         "in-process", "", "")
  less_bare(c)
  less_bare(s)
  less_bare(t)
  figure("    start-up less the libraries' loading", "less_bare", "%.0f ms", 1000,
         sprintf("%.2f x oggdec", c["less_bare"] / 1000 / d), "", "")
}

function rss_less_bare(a) {
  if (have(a, "peak_rss_kb")) a["rss_less_bare"] = a["peak_rss_kb"] - a["bare_rss_kb"]
}

function mib_row(what, key, ref, target, verdicts) {
  row(what, mib(c, key, 1024), mib(s, key, 1024), ratio(s, key), mib(t, key, 1024), ratio(t, key),
      ref, target, verdicts)
}

function memory(   f) {
  print "Memory (full run of the demo, dummy drivers)"
  f = c["floor_sound"] + c["floor_images"]
  mib_row("  peak resident size", "peak_rss_kb",
          sprintf("%.1f MiB: sound %.1f, images %.1f", f / 1048576, c["floor_sound"] / 1048576,
                  c["floor_images"] / 1048576),
          "<= 1.3 x floor",
          holds(c["peak_rss_kb"] * 1024 <= 1.3 * f, s["peak_rss_kb"] * 1024 <= 1.3 * f,
                t["peak_rss_kb"] * 1024 <= 1.3 * f, "peak_rss_kb"))
  mib_row("    an empty main with the demo's libraries", "bare_rss_kb", "", "", "")
  rss_less_bare(c)
  rss_less_bare(s)
  rss_less_bare(t)
  mib_row("    peak less the libraries' own", "rss_less_bare",
          sprintf("%.2f x floor", c["rss_less_bare"] * 1024 / f), "", "")
}

function reports(a) {
  return have(a, "report_min") ? sprintf("%d .. %d, first %d", a["report_min"], a["report_max"],
                                         a["report_first"]) : ""
}

function reports_ok(a) { return a["report_min"] >= 24 && a["report_max"] <= 26 }

function pass_ok(a) { return a["pass_ms_min"] >= 40 && a["pass_ms_median"] >= 39 && a["pass_ms_median"] <= 41 }

function three(a, p, fmt, scale) {
  return have(a, p "_min") ? sprintf(fmt, a[p "_min"] / scale, a[p "_median"] / scale,
                                     a[p "_p99"] / scale) : ""
}

function work(a) {
  return have(a, "work_us_median") ? sprintf("%.1f / %.1f / %.1f ms", a["work_us_median"] / 1000,
                                             a["work_us_p99"] / 1000, a["work_us_max"] / 1000) : ""
}

function pacing() {
  print "Pacing (full run of the pacing probe under Xvfb, 640x480)"
  row("  frame-rate reports after the first", reports(c), reports(s), "", reports(t), "",
      sprintf("%d reports", c["reports"]), "24 .. 26",
      holds(reports_ok(c), reports_ok(s), reports_ok(t), "report_min"))
  row("  pass, limiter clock: min / median / p99", three(c, "pass_ms", "%d / %g / %d ms", 1),
      three(s, "pass_ms", "%d / %g / %d ms", 1), ratio(s, "pass_ms_median"),
      three(t, "pass_ms", "%d / %g / %d ms", 1), ratio(t, "pass_ms_median"),
      sprintf("%d passes after the first", c["pass_ms_n"]), ">= 40, median 40 +- 1",
      holds(pass_ok(c), pass_ok(s), pass_ok(t), "pass_ms_min"))
  row("  pass, monotonic clock: min / median / p99",
      three(c, "pass_us", "%.1f / %.1f / %.1f ms", 1000),
      three(s, "pass_us", "%.1f / %.1f / %.1f ms", 1000), ratio(s, "pass_us_median"),
      three(t, "pass_us", "%.1f / %.1f / %.1f ms", 1000), ratio(t, "pass_us_median"),
      "the same passes", "", "")
  row("  work, poll to limiter: median / p99 / max", work(c), work(s), ratio(s, "work_us_median"),
      work(t), ratio(t, "work_us_median"), "the same passes, flip included", "", "")
}

# The later columns' verdict alone, where the first has no such figure.
function later_holds(k, sok, tok,   v) {
  v = have(s, k) ? verdict(sok) : (have(t, k) ? "-" : "")
  if (have(t, k)) v = v " / " verdict(tok)
  return v
}

function busy_reports(a, p) {
  return have(a, p "_report_min") ? sprintf("%d .. %d, first %d", a[p "_report_min"],
                                           a[p "_report_max"], a[p "_first"]) : ""
}

function busy_ok(a, p) { return a[p "_report_min"] >= 24 && a[p "_report_max"] <= 26 }

# The demo in a headless sway: its CPU time a frame through XWayland and
# natively, and its frame rate beside two busy loops on the session's cores.
function wayland(   k, x, p) {
  if (!have(c, "wl_xwayland_cpu_ms") && !have(s, "wl_xwayland_cpu_ms")) return
  print "Wayland (headless sway 1920x1080, software rendering; the demo at normal priority)"
  x = "wl_xwayland_cpu_ms"
  figure("  demo's CPU time a frame, X11 through XWayland", x, "%.1f ms", 1,
         "the opening, a quiet run", "", "")
  figure("    sway and XWayland's", "wl_xwayland_comp_ms", "%.1f ms", 1, "", "", "")
  k = "wl_native_cpu_ms"
  figure("  the same natively, the Wayland driver", k, "%.1f ms", 1,
         "the X11 driver's: the frame's own", "<= 10 ms (a quarter)",
         later_holds(k, s[k] <= 10, t[k] <= 10))
  figure("    sway's", "wl_native_comp_ms", "%.1f ms", 1, "", "", "")
  p = "wl_xwayland_busy"
  row("  reports beside 2 busy loops, X11 (XWayland)", busy_reports(c, p), busy_reports(s, p), "",
      busy_reports(t, p), "", "a whole run, the pacing probe", "24 .. 26",
      holds(busy_ok(c, p), busy_ok(s, p), busy_ok(t, p), p "_report_min"))
  p = "wl_native_busy"
  row("  the same natively, the Wayland driver", "", busy_reports(s, p), "", busy_reports(t, p), "",
      "after the first; on the same 2 cores", "24 .. 26",
      later_holds(p "_report_min", busy_ok(s, p), busy_ok(t, p)))
}

# Figures of one back end: keys `p`_* ("av" the pulse one's).
function offset(a, p) {
  if (p == "") p = "av"
  return have(a, p "_offset_ms_median") ? sprintf("%.1f ms (%.1f .. %.1f)",
    a[p "_offset_ms_median"], a[p "_offset_ms_min"], a[p "_offset_ms_max"]) : ""
}

function quantum(a, p) {
  if (p == "") p = "av"
  return have(a, p "_quantum") ? sprintf("%d, %.1f ms", a[p "_quantum"],
                                         a[p "_quantum"] / 44.1) : ""
}

# SDL3's own pipewire back end, in the third column alone.
function pipewire_sound(   k) {
  k = "avpw_offset_ms_median"
  if (!have(t, k)) return
  row("  the same through SDL3's pipewire back end", "", "", "", offset(t, "avpw"),
      ratio_to(t, k, "av_offset_ms_median"), "against its pulse back end", "<= 80 ms (2 frames)",
      "- / - / " verdict(t[k] <= 80))
  row("    the server's quantum (frames, ms)", "", "", "", quantum(t, "avpw"), "", "", "", "")
  row("    frames the recorder lost", "", "", "", val(t, "avpw_lost", "%d", 1), "", "in all runs",
      "", "")
}

# a[key] against a[base], in one column.
function ratio_to(a, key, base) {
  return have(a, key) && have(a, base) && a[base] ? sprintf("%.2f x", a[key] / a[base]) : ""
}

# The flip that starts track 2 to its first sample leaving the null sink,
# against one mixer buffer (1024 frames) plus the server's quantum.
function sound(   k, floor) {
  k = "av_offset_ms_median"
  if (!have(c, k) && !have(s, k) && !have(t, k)) return
  printf "Sound on PipeWire (the pulse back ends, and SDL3's pipewire one, into a null sink; median of %d runs)\n", sound_runs
  floor = (1024 + c["av_quantum"]) / 44.1
  row("  track 2's flip to its first sample out", offset(c), offset(s), ratio(s, k), offset(t),
      ratio(t, k), sprintf("%.1f ms: mixer 23.2 + quantum %.1f", floor, c["av_quantum"] / 44.1),
      "<= 80 ms (2 frames)", holds(c[k] <= 80, s[k] <= 80, t[k] <= 80, k))
  row("    the server's quantum (frames, ms)", quantum(c), quantum(s), "", quantum(t), "",
      "the graph's cycle", "", "")
  k = "av_pulse_buffer_ms_median"
  row("    the demo's pulse stream's buffer", val(c, k, "%.1f ms", 1), val(s, k, "%.1f ms", 1), "",
      val(t, k, "%.1f ms", 1), "", "the server's tlength for it", "", "")
  k = "av_request_to_flip_ms_median"
  row("    its play request to that flip", val(c, k, "%.1f ms", 1), val(s, k, "%.1f ms", 1), "",
      val(t, k, "%.1f ms", 1), "", "", "", "")
  k = "av_lost"
  row("    frames the recorder lost", val(c, k, "%d", 1), val(s, k, "%d", 1), "", val(t, k, "%d", 1),
      "", "in all runs", "", "")
  pipewire_sound()
}

function video(   k, r) {
  print "Video (make video's render, the system's SDL 1.2)"
  k = "video_wall_us"
  r = have(c, k) && c["video_demo_us"] > 0 ? c[k] / c["video_demo_us"] : 0
  row("  render wall time, both files", val(c, k, "%.1f s", 1e6), "", "", "", "",
      sprintf("the demo's length %.2f s: %.2f x", c["video_demo_us"] / 1e6, r),
      "<= 1.0 x the demo", have(c, k) ? verdict(r <= 1.0) : "")
}

END {
  printf "Demo benchmarks, %s, load average %s\n\n", when, load
  row("measure", c["library"], have(s, "library") ? s["library"] : "(not measured)", "ratio",
      have(t, "library") ? t["library"] : "(not measured)", "ratio", "floor / reference", "target",
      "holds")
  frames()
  startup()
  memory()
  pacing()
  wayland()
  sound()
  video()
}
