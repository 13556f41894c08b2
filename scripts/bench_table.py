#!/usr/bin/env python3
"""The closing table of scripts/bench.sh: every benchmark's ratio and the
speed aims with met / not met.

    scripts/bench_table.py run.json [run2.json ...]

Reads the JSON files Google Benchmark writes with --benchmark_out (the
benchmark program's own output, as scripts/bench.sh asks for it). Several
files (or repetitions in one) give the median of each value over them, so
`taskset -c 0,1 scripts/bench.sh ...` three times and this script over the
three files gives the medians of three pinned runs.

Every benchmark reports ratio = reference / ours (above 1: ours is faster);
a benchmark without one shows its time only. An aim names the benchmarks it
is measured by (a regular expression over "<area>/<name>"), the value it
reads (a counter or the time) and the bound; where several benchmarks match,
every one must meet it and the worst one is shown. An aim whose benchmarks
did not run shows "not measured", one whose benchmark stopped with an error
"failed".
"""

import json
import math
import re
import sys
from dataclasses import dataclass
from typing import Optional


@dataclass(frozen=True)
class Aim:
    text: str
    pattern: str
    key: str
    at_least: Optional[float] = None
    at_most: Optional[float] = None
    # Figures of the shown benchmark printed beside the aim's value, for
    # information: (text, key) pairs.
    beside: tuple = ()

    def bound(self):
        if self.at_least is not None:
            return ">= %s" % number(self.at_least)
        return "<= %s" % number(self.at_most)

    def meets(self, value):
        if self.at_least is not None and value < self.at_least:
            return False
        if self.at_most is not None and value > self.at_most:
            return False
        return True

    def worse(self, a, b):
        """The worse of two values for this aim."""
        if self.at_least is not None:
            return min(a, b)
        return max(a, b)


AIMS = [
    Aim("generation per worker (of the plain loop)", r"^voxel_working_set/BM_GenerationPerWorker/", "ratio",
        at_least=0.67),
    # The speed-up of 4 workers over 1 as a share of linear (linear: as many
    # as the processors the run may use can run at once).
    Aim("generation scaling 1 -> 4 workers (within 1.3x of linear)",
        r"^voxel_working_set/BM_GenerationScaling/4(/|$)", "scaling", at_least=1 / 1.3),
    Aim("meshing (of the plain culled-face mesher)", r"^voxel_block_mesh/BM_MeshBlocks_vs_culled_faces(/|$)",
        "ratio", at_least=0.67),
    Aim("start-up of a new world, s", r"^session_start/BM_NewWorldStartUp", "start_s", at_most=10),
    Aim("start-up of a loaded world, s", r"^session_start/BM_LoadedWorldStartUp", "start_s", at_most=3),
    # The game's frame at 800 x 600 on the seed world, at the player's start
    # and after a 60 s walk (both views must meet each aim): at the settings
    # of a fresh configuration (the first start's choice for the renderer:
    # the multitexture mode without a graphics card) it gives a player 30
    # frames a second; the settings dialog's "Low" preset against the plain
    # reference drawing the same triangles once with one texture and fog.
    Aim("game frame: a fresh configuration at 30 frames a second or more",
        r"^session_frame/BM_GameFrame800_vs_LowPreset/", "default_fps", at_least=30),
    Aim("game frame: Low preset at most 1.5 x the plain reference (plain / Low)",
        r"^session_frame/BM_GameFrame800_vs_LowPreset/", "ratio_plain", at_least=1 / 1.5),
    Aim("voxel tool: dig of the full brush through the voxel storage (copy / dig)",
        r"^session_dig/BM_DigFullBrushStorage_vs_CopyCells(/|$)", "ratio", at_least=1 / 3),
    Aim("server think of 500 entities without physics, us",
        r"^game_tick_scenario/BM_ServerThinkNoPhysics500(_|/|$)", "tick_us",
        at_most=2000),
    # The notify, monster, hurt and diamond aims read ratio, the plain code
    # doing the same work (a plain hierarchical machine of the same states,
    # plain per-monster machines with the same think, a plain hit building
    # the same line and calling the same outputs, plain nodes evaluating
    # every read again); their ratio_flat (flat handlers, the bare monster
    # arithmetic), ratio_bare (the bare hurt arithmetic) and ratio_inline
    # (inline additions) do less, are cost units and count for no aim.
    Aim("state machine notify (of a plain hierarchical machine)", r"^game_states/BM_NotifyThrough15States", "ratio",
        at_least=0.67),
    Aim("hurt (of a plain hit with the same line and outputs)", r"^game_rules/BM_Hurt", "ratio", at_least=0.67),
    # The event source, status line and text creator aims read ratio, the
    # fair reference doing the same work; their ratio_bare (a bare virtual
    # call, a bare ray, to_chars into a buffer) and ratio_sigc (a signal
    # library making no event) do less, are cost units and count for no aim.
    Aim("event source firing (of a plain connection list)", r"^entity_events/BM_EventSourceFiring", "ratio",
        at_least=0.67),
    Aim("linked values, diamond of depth 10 (of plain uncached nodes)", r"^game_values/BM_DiamondOfDepth10", "ratio",
        at_least=0.67),
    Aim("sphere query", r"^game_server/BM_SphereQuery", "ratio", at_least=0.67),
    Aim("voxel-box search (of an R-tree, 100,000 boxes)", r"^voxel_boxes/BM_OnlyContaining_vs_rtree/100000(/|$)",
        "ratio", at_least=0.67),
    Aim("status line (of a plain status think)", r"^game_status_line/BM_StatusThink", "ratio", at_least=0.67),
    Aim("text creator (of a plain owned UTF-16 string)", r"^game_text/BM_StringCreator", "ratio",
        at_least=0.67),
    Aim("HTML parse", r"^html/BM_HtmlParse(/|$)", "ratio", at_least=0.5),
    Aim("HTML layout", r"^html/BM_HtmlLayout(/|$)", "ratio", at_least=0.5),
]

# An edit to the screen and the server's tick in the session: the dig's
# latency in frames of the default frame measured in the same run, and the
# server's think of 500 entities over the session's world objects with the
# physics step beside it.
AIMS += [
    Aim("voxel work standing in a settled area: background walker steps per second",
        r"^voxel_working_set/BM_SettledAreaStanding", "walk_steps_per_s", at_most=0,
        beside=(("busy ticks per s", "busy_ticks_per_s"), ("blocks meshed per s", "blocks_per_s"),
                ("settled after, s", "settle_s"))),
    Aim("edit to the screen: dig to the frame that draws it, in default frames",
        r"^session_dig/BM_DigToScreen", "frames", at_most=3),
    # think_us is the entities' think alone; the whole tick and Bullet's step
    # in it are printed beside it.
    Aim("server think (the entities' thinks, no physics step) of 500 entities with physics and world objects, us",
        r"^session_tick/BM_ServerTickWithPhysics500(_|/|$)", "think_us", at_most=2000,
        beside=(("whole tick", "tick_us"), ("Bullet's step", "physics_us"))),
]

# The autosave of the seed world after a walk with a dig in every loaded big
# segment (and with 64 digs in each, in as many cubes of 32 voxels), at the
# default settings: no frame from the one that begins it to the one that
# puts it in place may be longer than 250 ms (the save runs beside the
# frames).
AIMS += [
    Aim("autosave after a walk: longest frame, ms", r"^session_frame/BM_AutosaveAfterWalk/1/", "longest_frame_ms",
        at_most=250),
    Aim("autosave after a walk and 64 digs a big segment: longest frame, ms",
        r"^session_frame/BM_AutosaveAfterWalk/64/", "longest_frame_ms", at_most=250),
]

# Figures shown after the aims, for information: no bound, no met / not met
# (text, the benchmark's pattern, the value read). The first matching
# benchmark is shown.
INFORMATIONAL = [
    ("whole frame: frame time, ms (300 monsters, deferred)", r"^session_frame/BM_PlayerFrame", "frame_ms"),
    ("whole frame: server tick, ms", r"^session_frame/BM_PlayerFrame", "tick_ms"),
    ("whole frame: start-up on the seed world, s", r"^session_frame/BM_PlayerFrame", "start_s"),
    ("game frame 800 x 600: the render mode of a fresh configuration (0 deferred, 1 multitexture)",
     r"^session_frame/BM_GameFrame800_vs_LowPreset/start", "default_render_mode"),
    ("game frame 800 x 600 at the start: a fresh configuration, frames a second",
     r"^session_frame/BM_GameFrame800_vs_LowPreset/start", "default_fps"),
    ("game frame 800 x 600 at the start: Low preset, frames a second",
     r"^session_frame/BM_GameFrame800_vs_LowPreset/start", "low_fps"),
    ("game frame 800 x 600 at the start: plain reference, frames a second",
     r"^session_frame/BM_GameFrame800_vs_LowPreset/start", "plain_fps"),
    # The start's frames a player gets one game minute in, while the area
    # still loads (counted as the game's own frame rate line counts them).
    ("game frame 800 x 600 at the start, loading at one game minute: a fresh configuration, frames a second",
     r"^session_frame/BM_GameFrame800_vs_LowPreset/start", "default_loading_fps"),
    ("game frame 800 x 600 at the start, loading at one game minute: Low preset, frames a second",
     r"^session_frame/BM_GameFrame800_vs_LowPreset/start", "low_loading_fps"),
    ("game frame 800 x 600 after the walk: a fresh configuration, frames a second",
     r"^session_frame/BM_GameFrame800_vs_LowPreset/walk60", "default_fps"),
    ("game frame 800 x 600 after the walk: Low preset, frames a second",
     r"^session_frame/BM_GameFrame800_vs_LowPreset/walk60", "low_fps"),
    ("game frame 800 x 600 after the walk: plain reference, frames a second",
     r"^session_frame/BM_GameFrame800_vs_LowPreset/walk60", "plain_fps"),
    # What the frames a second above stand for: the game frame runs with the
    # rasteriser threads llvmpipe gives the game on the process's cores, the
    # program's other benchmarks with one.
    ("game frame: llvmpipe rasteriser threads of the frames",
     r"^session_frame/BM_GameFrame800_vs_LowPreset/start", "lp_threads"),
    ("game frame: cores the process may use", r"^session_frame/BM_GameFrame800_vs_LowPreset/start", "cores"),
    ("game frame: rasteriser threads of the other benchmarks",
     r"^session_frame/BM_GameFrame800_vs_LowPreset/start", "program_lp_threads"),
    # The walk's view is a fixed place: how far the walk ended from it, and
    # holds whose ground did not settle in time (0 in a comparable run).
    ("game frame after the walk: the walk's end from the view, m",
     r"^session_frame/BM_GameFrame800_vs_LowPreset/walk60", "walk_end_off_m"),
    ("game frame after the walk: holds that ran out of time",
     r"^session_frame/BM_GameFrame800_vs_LowPreset/walk60", "settle_timeouts"),
    # The console's teleport 200 units across the seed world: the load under
    # its page, and the same world's start-up in the same run over it (the
    # game's aim, a teleport within 1.2 x the start-up to the first frame, is
    # the E2E teleport test's print: the start-up here has no window).
    ("teleport 200 units: the load under the page, s", r"^session_start/BM_NewWorldTeleport", "teleport_s"),
    ("teleport 200 units: the new world's start-up / the load", r"^session_start/BM_NewWorldTeleport", "ratio"),
]

# The walk into new ground under the game's memory budget, at the game's
# share of the limit for the streaming caches (55) and the share before it
# (70): the wait at each stretch's end until the ground around the feet is
# ready, the jobs that waited for the budget and the resident set.
INFORMATIONAL += [("streamed walk, share %s: %s" % (share, text),
                   r"^session_frame/BM_StreamedWalkUnderBudget/%s(/|$)" % share, key)
                  for share in ("55", "70") for text, key in (
                      ("stretch's wait for the ground, median s", "wait_median_s"),
                      ("stretches' waits summed, s", "wait_sum_s"),
                      ("jobs that waited for the budget", "budget_waits"),
                      ("resident set at most, MiB", "resident_peak_mib"),
                      ("lowest budget a frame set, MiB", "lowest_budget_mib"))]
INFORMATIONAL += [
    ("autosave after a walk: the save's wall time, s", r"^session_frame/BM_AutosaveAfterWalk/1/", "save_s"),
    ("autosave after a walk: the same streams deflated and written at once, ms",
     r"^session_frame/BM_AutosaveAfterWalk/1/", "plain_ms"),
    ("autosave after a walk and 64 digs a big segment: the frame's take of the world, ms",
     r"^session_frame/BM_AutosaveAfterWalk/64/", "step_ms"),
]
# A single voxel write is no longer an aim: what a player feels of an edit is
# the dig to the screen.
INFORMATIONAL += [("voxel edits: single write, us", r"^voxel_storage/BM_SingleWrite", "us_per_write")]
INFORMATIONAL += [
    # Flocking reads ratio, the flat loops running the three behaviours one
    # after the other as the modules think; the default monsters, plain
    # per-monster machines with the same think. Both are figures without an
    # aim: the modules' reads of their values set their floor.
    ("flocking (of three flat behaviour passes), ratio", r"^game_flocking/BM_FlockingTick", "ratio"),
    ("default monsters idle (of plain per-monster machines), ratio", r"^game_monsters/BM_DefaultMonstersIdleTick",
     "ratio"),
    ("default monsters chasing (of plain per-monster machines), ratio", r"^game_monsters/BM_DefaultMonstersChaseTick",
     "ratio"),
]
# Nor is the deferred frame of a bench scene against the forward frame: what
# a player feels is the game's own frame at the default and the Low settings.
INFORMATIONAL += [("deferred frame of the bench scene: forward / deferred, 1280 x 720",
                   r"^deferred_frame/BM_DeferredFrameStages/1(/|$)", "ratio")]
INFORMATIONAL += [("dig to screen: " + text, r"^session_dig/BM_DigToScreen", key) for text, key in (
    ("latency, ms", "latency_ms"), ("default frame, ms", "frame_ms"), ("tool use up to the edit, ms", "tool_ms"),
    ("marking passes, ms", "passes_ms"), ("storage write, ms", "write_ms"), ("re-mesh, ms", "remesh_ms"),
    ("frame's think, ms", "think_ms"), ("frame's paint, ms", "paint_ms"), ("upload (paint over plain), ms", "upload_ms"),
    ("frame's 2D and finish, ms", "draw2d_ms"))] + [
    ("server tick of 500 entities with physics, us", r"^session_tick/BM_ServerTickWithPhysics500", "tick_us"),
    ("  of it the physics step, us", r"^session_tick/BM_ServerTickWithPhysics500", "physics_us"),
]

# Benchmarks whose frame is split into parts, shown part by part after the
# aims: (pattern, the presets' counter prefixes). A part's counters are
# <preset>_<part>_<figure> (ms, draws, triangles, state_changes); the whole
# frame's <preset>_<figure>.
SPLITS = [
    (r"^session_frame/BM_GameFrame800_vs_LowPreset/", ("default", "low")),
]
SPLIT_FIGURES = (("ms", "ms"), ("draws", "draws"), ("triangles", "tris"), ("state_changes", "states"))
# The order parts are shown in (the frame's order); others follow by name.
PART_ORDER = ["think", "paint", "collect", "shadow_maps", "gbuffer", "lights", "shading", "composition",
              "session_3d", "transparent", "hdr_chain", "hdr_*", "present", "paint_end", "2d", "finish"]

# Keys of a result that are not values of the benchmark.
_NOT_VALUES = {"name", "run_name", "run_type", "aggregate_name", "aggregate_unit", "family_index",
               "per_family_instance_index", "repetitions", "repetition_index", "threads", "iterations",
               "time_unit", "label", "error_occurred", "error_message"}

_TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def median(values):
    ordered = sorted(values)
    n = len(ordered)
    if n == 0:
        return math.nan
    mid = n // 2
    return ordered[mid] if n % 2 else (ordered[mid - 1] + ordered[mid]) / 2


def number(value):
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return "-"
    if abs(value - round(value)) < 1e-9 * max(1.0, abs(value)) and abs(value) < 1e6:
        return "%d" % round(value)
    if abs(value) >= 1000:
        return "%.0f" % value
    if abs(value) >= 10:
        return "%.1f" % value
    if abs(value) >= 0.01:
        return "%.3g" % value
    return "%.2g" % value


def duration(ms):
    """A time in ms in the unit that reads best."""
    if ms is None or math.isnan(ms):
        return "-"
    for unit, scale in (("s", 1e3), ("ms", 1.0), ("us", 1e-3)):
        if abs(ms) >= scale:
            return "%s %s" % (number(ms / scale), unit)
    return "%s ns" % number(ms * 1e6)


def values_of(row):
    """The numeric values of one result: its counters and its times in ms
    (real_ms, cpu_ms)."""
    out = {}
    scale = _TO_MS.get(row.get("time_unit", "ns"), 1e-6)
    for key, value in row.items():
        if key in _NOT_VALUES or isinstance(value, bool) or not isinstance(value, (int, float)):
            continue
        if key == "real_time":
            out["real_ms"] = float(value) * scale
        elif key == "cpu_time":
            out["cpu_ms"] = float(value) * scale
        else:
            out[key] = float(value)
    return out


def collect(documents):
    """Benchmarks in the order of their first run: name -> {"values": {key:
    median}, "runs": count, "error": message or None}."""
    iterations, medians, errors, order = {}, {}, {}, []
    for document in documents:
        for row in document.get("benchmarks", []):
            name = row.get("run_name") or row.get("name")
            if not name:
                continue
            if name not in order:
                order.append(name)
            if row.get("error_occurred"):
                errors[name] = row.get("error_message") or "error"
                continue
            if row.get("run_type") == "aggregate":
                if row.get("aggregate_name") == "median":
                    medians.setdefault(name, []).append(values_of(row))
                continue
            iterations.setdefault(name, []).append(values_of(row))
    results = {}
    for name in order:
        # The runs themselves where the output has them; otherwise (only
        # aggregates reported) the medians of each file.
        runs = iterations.get(name) or medians.get(name) or []
        keys = []
        for run in runs:
            keys.extend(k for k in run if k not in keys)
        values = {k: median([run[k] for run in runs if k in run]) for k in keys}
        results[name] = {"values": values, "runs": len(runs), "error": errors.get(name)}
    return results


def evaluate(aim, results):
    """(status, value, benchmark shown) of one aim."""
    matcher = re.compile(aim.pattern)
    worst, shown, failed = None, None, None
    for name, result in results.items():
        if not matcher.search(name):
            continue
        if result["error"] or aim.key not in result["values"]:
            failed = failed or name
            continue
        value = result["values"][aim.key]
        if worst is None or aim.worse(value, worst) != worst:
            worst, shown = value, name
    if failed is not None:
        return "failed", worst, failed
    if worst is None:
        return "not measured", None, None
    return ("met" if aim.meets(worst) else "not met"), worst, shown


def figure(pattern, key, results):
    """(value, benchmark shown) of an informational figure; the value is
    None when no benchmark ran, "error" when it stopped with one."""
    matcher = re.compile(pattern)
    for name, result in results.items():
        if not matcher.search(name):
            continue
        if result["error"] or key not in result["values"]:
            return "error", name
        return result["values"][key], name
    return None, None


def parts_of(values, prefixes):
    """The parts of a split frame, in the frame's order."""
    names = set()
    for key in values:
        for prefix in prefixes:
            start = prefix + "_"
            if key.startswith(start) and key.endswith("_ms") and len(key) > len(start) + 3:
                names.add(key[len(start):-3])

    def rank(name):
        if name in PART_ORDER:
            return (PART_ORDER.index(name), name)
        if name.startswith("hdr_"):
            return (PART_ORDER.index("hdr_*"), name)
        return (len(PART_ORDER), name)
    return sorted(names, key=rank)


def split_lines(results, splits=SPLITS):
    """The split frames' tables: per part and preset its time and counts per
    frame, and the whole frame."""
    lines = []
    for pattern, prefixes in splits:
        matcher = re.compile(pattern)
        for name, result in results.items():
            if not matcher.search(name) or result["error"]:
                continue
            values = result["values"]
            parts = parts_of(values, prefixes)
            if not parts:
                continue
            if not lines:
                lines.append("")
                lines.append("== bench.sh: frames by part (per frame; each part closed by glFinish)")
            width = max([len(p) for p in parts] + [5])
            head = "  %-*s" % (width, name)
            for prefix in prefixes:
                head += " | " + " ".join("%9s" % ("%s %s" % (prefix[:3], label) if i == 0 else label)
                                        for i, (_, label) in enumerate(SPLIT_FIGURES))
            lines.append(head)
            for part in parts + [None]:
                row = "  %-*s" % (width, part or "frame")
                for prefix in prefixes:
                    cells = []
                    for figure_key, _ in SPLIT_FIGURES:
                        key = "%s_%s_%s" % (prefix, part, figure_key) if part else "%s_%s" % (prefix, figure_key)
                        cells.append("%9s" % number(values.get(key)))
                    row += " | " + " ".join(cells)
                lines.append(row)
    return lines


def table(results, aims=AIMS, informational=INFORMATIONAL):
    lines = []
    width = max([len(n) for n in results] + [9])
    lines.append("== bench.sh: ratio = reference / ours (above 1: ours is faster), median of each benchmark's runs")
    lines.append("  %-*s %10s %12s  %s" % (width, "benchmark", "ratio", "time", "runs"))
    for name, result in results.items():
        values = result["values"]
        if result["error"]:
            lines.append("  %-*s %10s %12s  %s" % (width, name, "error", "-", result["error"]))
            continue
        lines.append("  %-*s %10s %12s  %d" % (width, name, number(values.get("ratio")),
                                                  duration(values.get("real_ms")), result["runs"]))
    lines.append("")
    lines.append("== bench.sh: aims")
    text_width = max(len(a.text) for a in aims)
    met = 0
    for aim in aims:
        status, value, shown = evaluate(aim, results)
        met += status == "met"
        where = "" if shown is None else "  (%s %s)" % (shown, aim.key)
        if shown is not None and aim.beside:
            values = results[shown]["values"]
            where += "; " + ", ".join("%s %s" % (text, number(values.get(key))) for text, key in aim.beside)
        lines.append("  %-*s %10s %9s  %-12s%s" % (text_width, aim.text, number(value), aim.bound(), status, where))
    lines.append("  %d of %d aims met" % (met, len(aims)))
    lines.extend(split_lines(results))
    if informational:
        lines.append("")
        lines.append("== bench.sh: figures (informational, no aim)")
        figure_width = max(len(text) for text, _, _ in informational)
        for text, pattern, key in informational:
            value, shown = figure(pattern, key, results)
            shown_value = value if isinstance(value, str) else number(value) if value is not None else "not measured"
            where = "" if shown is None else "  (%s %s)" % (shown, key)
            lines.append("  %-*s %12s%s" % (figure_width, text, shown_value, where))
    return "\n".join(lines) + "\n"


def main(argv):
    if len(argv) < 2:
        print("usage: bench_table.py run.json [run2.json ...]", file=sys.stderr)
        return 2
    documents = []
    for path in argv[1:]:
        try:
            with open(path, encoding="utf-8") as handle:
                documents.append(json.load(handle))
        except (OSError, ValueError) as error:
            print("bench_table.py: cannot read %s: %s" % (path, error), file=sys.stderr)
            return 1
    sys.stdout.write(table(collect(documents)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
