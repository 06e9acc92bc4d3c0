# Reads "name value" lines and prints the bench table; the last line counts
# the targets met.
{ v[$1] = $2 }

function row(label, text, target, ratio, met) {
  printf "%-46s %12s %12s %7s  %s\n", label, text, target, ratio, met
}

# A counted target: measured against an upper bound. A figure whose
# measurement went wrong (failed is set, or nothing was measured) misses it.
function target(label, measured, text, bound, boundText, note, failed,    ratio, ok) {
  if (measured + 0 <= 0) failed = 1
  ratio = measured / bound
  ok = ratio <= 1 && !failed
  targets++
  if (ok) met++
  row(label, text, "<= " boundText, sprintf("%.2f", ratio), (ok ? "yes" : "NO") note)
}

# A figure shown against the round's budget, not counted.
function reference(label, measured) {
  row(label, sprintf("%.1f us", measured), "(" budget " us)", sprintf("%.2f", measured / budget), "ref")
}

# The plug-in's own CPU in a round of mode m: the whole round less the
# stand-in host's share, measured apart by replaying the round's host calls.
function cpu(m,    whole, host, own, instructions, hostInstructions) {
  whole = v["RoundMode" m "_us"]
  host = v["HostShareMode" m "_us"]
  own = whole - host
  target("plug-in CPU per round, mode " m, own, sprintf("%.1f us", own), budget, \
    sprintf("%.0f us", budget), sprintf("  (aim %d us: %.2f)", aim, own / aim))
  row("  whole round, stand-in host included", sprintf("%.1f us", whole), "", \
    sprintf("%.2f", whole / budget), "info")
  row("  stand-in host's share", sprintf("%.1f us", host), "", "", "")
  instructions = v["instructions_RoundsMode" m]
  hostInstructions = v["instructions_HostMode" m]
  row("  instructions: plug-in's own, host's", \
    sprintf("%.0fk", (instructions - hostInstructions) / 1000), \
    sprintf("%.0fk", hostInstructions / 1000), "", "count")
}

function kib(bytes) { return sprintf("%.1f KiB", bytes / 1024) }

END {
  # The wire floor of one round at 9600 baud, 10 bits a character (8N1):
  # 19 requests of 8 characters, 19 responses of 5 + 2 x count characters
  # for the 116 registers, and a silence of 3.5 characters after each of the
  # 38 frames.
  characters = 19 * 8 + 19 * 5 + 2 * 116
  floor = (characters + 38 * 3.5) * 10 / 9600
  budget = floor / 10000 * 1e6
  aim = 15

  gsub("_", " ", v["compiler"])
  printf "ventaro bench: %d cores at %d MHz, %s, %s build, load average %s\n", \
    v["cores"], v["mhz"], v["compiler"], v["build_type"], v["load_average"]
  printf "CPU: the least of 7 runs; the plug-in's writes and flushes of standard output (to /dev/null)\n"
  printf "included; the stand-in host's share is measured apart and taken off. Instruction\n"
  printf "counts (callgrind) do not depend on the machine's load.\n\n"
  row("figure", "measured", "target", "ratio", "met")

  cpu("1")
  cpu("5")
  budget = sprintf("%.0f", budget)
  reference("view build alone (GenJsonData, new round)", v["ViewBuild_us"])
  row("  instructions", sprintf("%.0fk", v["instructions_ViewBuilds"] / 1000), "", "", "count")
  reference(sprintf("code 801, view as text (%d bytes), first", v["ViewText801_bytes"]), \
    v["ViewText801_us"])
  reference("code 801 again, the text kept", v["ViewText801Again_us"])
  reference("code 803, view pointer", v["ViewPointer803_us"])
  row("number text (formatNumber), new value", sprintf("%.0f ns", v["NumberTextNew_us"] * 1000), "", \
    "", "info")
  row("  value it has kept the text of", sprintf("%.0f ns", v["NumberTextKnown_us"] * 1000), "", "", "")
  row("  printf \"%.9g\" of the same new values", sprintf("%.0f ns", v["NumberTextPrintf_us"] * 1000), \
    "", sprintf("%.2f", v["NumberTextNew_us"] / v["NumberTextPrintf_us"]), "")

  # Live bytes through operator new, as the allocator sized the blocks.
  target(sprintf("memory per device, mode 1 (%d signals), view", v["mode1_signals"]), \
    v["mode1_device_new_bytes"], kib(v["mode1_device_new_bytes"]), 32768, "32 KiB", "")
  row("  configuration", kib(v["mode1_configured_new_bytes"]), "", "", "")
  row("  added by the first round: the view", kib(v["mode1_first_round_new_bytes"]), "", "", "")
  row("  each analog signal of the definition", sprintf("%d B", \
    (v["mode1_device_new_bytes"] - v["mode1_30_device_new_bytes"]) / \
    (v["mode1_signals"] - v["mode1_30_signals"])), "", "", "")
  row("  allocator's bytes in use, chunk headers too", kib(v["mode1_device_malloc_bytes"]), "", \
    sprintf("%.2f", v["mode1_device_malloc_bytes"] / 32768), "info")
  withText = v["mode1_device_new_bytes"] + v["mode1_view_text_new_bytes"]
  target("memory per device, mode 1, with the 801 text kept", withText, kib(withText), 49152, \
    "48 KiB", "")
  row(sprintf("memory per device, mode 1 (%d signals), view", v["mode1_30_signals"]), \
    kib(v["mode1_30_device_new_bytes"]), "", sprintf("%.2f", v["mode1_30_device_new_bytes"] / 32768), "info")
  row("memory per device, mode 1, host report rules", kib(v["mode1_report_rules_device_new_bytes"]), \
    "", sprintf("%.2f", v["mode1_report_rules_device_new_bytes"] / 32768), "info")
  row("memory per device, mode 5, view", kib(v["mode5_device_new_bytes"]), "", \
    sprintf("%.2f", v["mode5_device_new_bytes"] / 32768), "info")

  target("paced round, 9600 baud", v["wire_round_median_s"], sprintf("%.3f s", v["wire_round_median_s"]), \
    1.05 * floor, sprintf("%.3f s", 1.05 * floor), \
    sprintf("  (%.3f x floor, %d of %d rounds completed)", v["wire_round_median_s"] / floor, \
      v["wire_completed"], v["wire_rounds"]), v["wire_completed"] < v["wire_rounds"])
  row(sprintf("  wire floor: %d chars + 38 x 3.5 silent", characters), sprintf("%.4f s", floor), "", "", "")
  row("  least and most of the rounds", sprintf("%.3f s", v["wire_round_min_s"]), \
    sprintf("%.3f s", v["wire_round_max_s"]), "", \
    v["wire_realtime"] ? "real-time priority" : "normal priority")

  siteBoards = v["site_boards"]
  planned = v["site_rounds_planned"]
  completed = v["site_rounds_completed"]
  row(sprintf("site: %d boards on %d lines, 1 s interval, %.0f s", siteBoards, v["site_lines"], \
    v["site_seconds"]), "", "", "", "")
  target("  rounds completed of those planned", planned - completed + 1, \
    sprintf("%d/%d", completed, planned), 1, "all", \
    sprintf("  (%d failed)", v["site_rounds_failed"]), planned <= 0)
  target("  round start lag, 99th percentile", v["site_lag_p99_ms"] + 0.001, \
    sprintf("%.1f ms", v["site_lag_p99_ms"]), 100, "100 ms", \
    sprintf("  (median %.1f ms)", v["site_lag_median_ms"]))
  perRound = (v["site_cpu_s"] - v["site_start_cpu_s"]) * 1e6 / (completed - siteBoards)
  target("  process CPU per board-round", perRound, sprintf("%.1f us", perRound), \
    1.2 * v["site_single_cpu_per_round_us"], \
    sprintf("%.1f us", 1.2 * v["site_single_cpu_per_round_us"]), \
    sprintf("  (1.2 x one board alone at 1 s, %.1f us; ratio %.2f)", \
      v["site_single_cpu_per_round_us"], perRound / v["site_single_cpu_per_round_us"]))
  perBoard = (v["site_rss_kb"] - v["site_one_rss_kb"]) * 1024 / (siteBoards - 1)
  target("  resident memory per board above a site of one", perBoard, kib(perBoard), 65536, \
    "64 KiB", sprintf("  (%.1f MiB in all)", v["site_rss_kb"] / 1024))

  printf "\nbench: %d of %d targets met\n", met, targets
}
