"""The closing table of scripts/bench.sh on three fixed runs of benchmark
output (run1.json .. run3.json, in the benchmark program's JSON form)."""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts"))

import bench_table  # noqa: E402


def load(*names):
    import json
    documents = []
    for name in names:
        with open(os.path.join(HERE, name), encoding="utf-8") as handle:
            documents.append(json.load(handle))
    return bench_table.collect(documents)


class Medians(unittest.TestCase):
    def test_runs_of_one_file_and_of_several_files_give_their_median(self):
        results = load("run1.json", "run2.json", "run3.json")
        # Three repetitions in one file: the median of the runs, not the
        # mean row nor the stddev row.
        self.assertAlmostEqual(results["html/BM_HtmlParse"]["values"]["ratio"], 0.55)
        self.assertEqual(results["html/BM_HtmlParse"]["runs"], 3)
        # One run in each of three files.
        self.assertAlmostEqual(results["html/BM_HtmlLayout"]["values"]["ratio"], 0.026)
        self.assertAlmostEqual(results["session_start/BM_NewWorldStartUp"]["values"]["start_s"], 9.5)
        # Only aggregates reported: the median row is used, not the mean.
        self.assertAlmostEqual(results["game_text/BM_StringCreator_vs_to_chars"]["values"]["ratio"], 0.8)
        # Times in any unit become ms.
        self.assertAlmostEqual(results["files/BM_NoRatio"]["values"]["real_ms"], 2500.0)
        self.assertAlmostEqual(
            results["entity_events/BM_EventSourceFiring_vs_virtual/1"]["values"]["real_ms"], 120e-6)
        # Aggregate rows are no benchmarks of their own.
        self.assertNotIn("html/BM_HtmlParse_mean", results)
        self.assertEqual(results["game_flocking/BM_FlockingTick_vs_flat_vectors"]["error"],
                         "the two sides flocked differently")

    def test_an_unreadable_file_is_an_error_not_a_table(self):
        self.assertEqual(bench_table.main(["bench_table.py", os.path.join(HERE, "missing.json")]), 1)
        self.assertEqual(bench_table.main(["bench_table.py"]), 2)


class Aims(unittest.TestCase):
    def test_each_status(self):
        results = load("run1.json", "run2.json", "run3.json")
        by_text = {aim.text: aim for aim in bench_table.AIMS}
        cases = [
            # aim, status, value, benchmark shown
            ("HTML parse", "met", 0.55, "html/BM_HtmlParse"),
            ("HTML layout", "not met", 0.026, "html/BM_HtmlLayout"),
            # Several benchmarks: all must meet it, the worst one is shown.
            # The fair ratio, not the cost units beside it (ratio_bare 9.0,
            # ratio_sigc 0.1 in the same row).
            ("event source firing (of a plain connection list)", "met", 0.68,
             "entity_events/BM_EventSourceFiring_vs_virtual/16"),
            ("text creator (of a plain owned UTF-16 string)", "met", 0.8, "game_text/BM_StringCreator_vs_to_chars"),
            # An upper bound, median of three files (9.1, 12.0, 9.5).
            ("start-up of a new world, s", "met", 9.5, "session_start/BM_NewWorldStartUp"),
            # The argument ends at a "/" of the name's suffixes (8 workers is
            # not 4).
            ("generation scaling 1 -> 4 workers (within 1.3x of linear)", "not met", 0.5,
             "voxel_working_set/BM_GenerationScaling/4/iterations:1"),
            ("start-up of a loaded world, s", "not measured", None, None),
        ]
        for text, status, value, shown in cases:
            with self.subTest(aim=text):
                got = bench_table.evaluate(by_text[text], results)
                self.assertEqual(got[0], status)
                if value is None:
                    self.assertIsNone(got[1])
                else:
                    self.assertAlmostEqual(got[1], value)
                self.assertEqual(got[2], shown)

    def test_the_server_tick_aims_read_the_fair_ratio_not_the_cost_units(self):
        results = {
            "game_states/BM_NotifyThrough15States_vs_plain_machine": {
                "values": {"ratio": 0.7, "ratio_flat": 0.02}, "runs": 3, "error": None},
            "game_rules/BM_Hurt_vs_plain_hit": {
                "values": {"ratio": 0.5, "ratio_bare": 0.04}, "runs": 3, "error": None},
            "game_values/BM_DiamondOfDepth10_vs_plain_nodes": {
                "values": {"ratio_inline": 0.003}, "runs": 3, "error": None},
        }
        by_text = {aim.text: aim for aim in bench_table.AIMS}
        cases = [
            ("state machine notify (of a plain hierarchical machine)", "met", 0.7),
            ("hurt (of a plain hit with the same line and outputs)", "not met", 0.5),
            # A run with only the cost unit has not measured the aim.
            ("linked values, diamond of depth 10 (of plain uncached nodes)", "failed", None),
        ]
        for text, status, value in cases:
            with self.subTest(aim=text):
                got = bench_table.evaluate(by_text[text], results)
                self.assertEqual(got[0], status)
                if value is None:
                    self.assertIsNone(got[1])
                else:
                    self.assertAlmostEqual(got[1], value)

    def test_an_aims_benchmark_that_stopped_with_an_error_fails_it(self):
        results = {"game_rules/BM_Hurt_vs_plain_hit": {"values": {}, "runs": 0, "error": "hit differently"}}
        by_text = {aim.text: aim for aim in bench_table.AIMS}
        got = bench_table.evaluate(by_text["hurt (of a plain hit with the same line and outputs)"], results)
        self.assertEqual(got, ("failed", None, "game_rules/BM_Hurt_vs_plain_hit"))

    def test_every_aim_pattern_compiles_and_bounds_one_side(self):
        for aim in bench_table.AIMS:
            with self.subTest(aim=aim.text):
                self.assertTrue((aim.at_least is None) != (aim.at_most is None))
                bench_table.re.compile(aim.pattern)


class Table(unittest.TestCase):
    def test_lines_of_the_table(self):
        text = bench_table.table(load("run1.json", "run2.json", "run3.json"))
        lines = text.splitlines()
        row = next(line for line in lines if line.strip().startswith("html/BM_HtmlParse"))
        self.assertEqual(row.split(), ["html/BM_HtmlParse", "0.55", "3.5", "ms", "3"])
        row = next(line for line in lines if line.strip().startswith("entity_events/BM_EventSourceFiring_vs_virtual/1 "))
        self.assertEqual(row.split()[1:], ["0.9", "120", "ns", "1"])
        row = next(line for line in lines if "flocked differently" in line)
        self.assertIn("error", row.split())
        row = next(line for line in lines if line.strip().startswith("files/BM_NoRatio"))
        self.assertEqual(row.split()[1:], ["-", "2.5", "s", "1"])
        row = next(line for line in lines if line.strip().startswith("start-up of a new world"))
        self.assertEqual(row.split()[-5:], ["<=", "10", "met", "(session_start/BM_NewWorldStartUp", "start_s)"])
        self.assertIn("  4 of %d aims met" % len(bench_table.AIMS), lines)
        # Ratios come first, then the aims.
        self.assertLess(lines.index("== bench.sh: aims"), lines.index(row))


class Figures(unittest.TestCase):
    def test_the_whole_frame_figures_are_shown_without_a_bound(self):
        results = {
            "session_frame/BM_PlayerFrame/iterations:1/manual_time": {
                "values": {"frame_ms": 41.5, "tick_ms": 1.25, "start_s": 2.5}, "runs": 3, "error": None},
        }
        lines = bench_table.table(results).splitlines()
        heading = lines.index("== bench.sh: figures (informational, no aim)")
        figures = lines[heading + 1:]
        self.assertEqual(len(figures), len(bench_table.INFORMATIONAL))
        self.assertIn("41.5", figures[0])
        self.assertIn("1.25", figures[1])
        self.assertIn("2.5", figures[2])
        for line in figures:
            self.assertNotIn("met", line)
        # A benchmark that stopped with an error, and one that did not run.
        failed = {"session_frame/BM_PlayerFrame": {"values": {}, "runs": 0, "error": "no display"}}

        def start_up_line(results):
            return [line for line in bench_table.table(results).splitlines() if "whole frame: start-up" in line][-1]
        self.assertIn("error", start_up_line(failed))
        self.assertIn("not measured", start_up_line({}))

    def test_flocking_and_the_default_monsters_are_figures_not_aims(self):
        texts = [aim.text for aim in bench_table.AIMS]
        self.assertFalse([t for t in texts if "flocking" in t or "default monsters" in t])
        results = {
            "game_flocking/BM_FlockingTick_vs_flat_vectors": {"values": {"ratio": 0.3}, "runs": 3, "error": None},
            "game_monsters/BM_DefaultMonstersIdleTick_vs_plain": {"values": {"ratio": 0.09}, "runs": 3, "error": None},
        }
        lines = bench_table.table(results).splitlines()
        heading = lines.index("== bench.sh: figures (informational, no aim)")
        flocking = [line for line in lines[heading:] if line.strip().startswith("flocking")]
        self.assertEqual(len(flocking), 1)
        self.assertIn("0.3", flocking[0].split())
        idle = [line for line in lines[heading:] if line.strip().startswith("default monsters idle")]
        self.assertIn("0.09", idle[0].split())

    def test_the_500_entities_aim_reads_the_think_with_the_tick_and_physics_beside(self):
        results = {
            "session_tick/BM_ServerTickWithPhysics500/iterations:1": {
                "values": {"think_us": 284.0, "tick_us": 3190.0, "physics_us": 2910.0}, "runs": 3, "error": None},
        }
        row = [line for line in bench_table.table(results).splitlines() if line.strip().startswith("server think (the entities'")]
        self.assertEqual(len(row), 1)
        self.assertIn("the entities' thinks", row[0])
        self.assertIn("284", row[0].split())
        self.assertIn("met", row[0].split())
        self.assertIn("whole tick 3190, Bullet's step 2910", row[0])

    def test_the_single_voxel_write_is_a_figure_not_an_aim(self):
        lines = bench_table.table(load("run1.json", "run2.json", "run3.json")).splitlines()
        heading = lines.index("== bench.sh: figures (informational, no aim)")
        shown = [i for i, line in enumerate(lines) if line.strip().startswith("voxel edits: single write")]
        self.assertEqual(len(shown), 1)
        self.assertGreater(shown[0], heading)
        self.assertIn("voxel_storage/BM_SingleWrite", lines[shown[0]])


class GameFrame(unittest.TestCase):
    RESULTS = {
        "session_frame/BM_GameFrame800_vs_LowPreset/start/iterations:1/manual_time": {
            "values": {"ratio": 0.6, "ratio_plain": 0.7, "default_ms": 100.0, "low_ms": 60.0,
                       "default_draws": 40.0, "low_draws": 10.0,
                       "default_think_ms": 5.0, "low_think_ms": 4.0,
                       "default_gbuffer_ms": 30.0, "default_gbuffer_draws": 12.0,
                       "default_gbuffer_triangles": 250000.0, "default_gbuffer_state_changes": 300.0,
                       "default_hdr_scaldown_ms": 0.25, "default_2d_ms": 1.5, "low_2d_ms": 1.5,
                       "low_paint_ms": 50.0, "low_paint_draws": 8.0,
                       "lp_threads": 2.0, "cores": 2.0, "program_lp_threads": 1.0, "default_fps": 40.0},
            "runs": 3, "error": None},
        "session_frame/BM_GameFrame800_vs_LowPreset/walk60/iterations:1/manual_time": {
            "values": {"ratio": 0.4, "ratio_plain": 0.9, "default_ms": 300.0, "low_ms": 120.0,
                       "walk_end_off_m": 0.75, "settle_timeouts": 0.0, "default_fps": 10.0},
            "runs": 3, "error": None},
    }

    def test_the_rasteriser_threads_and_the_walks_end_stand_beside_the_frames_a_second(self):
        lines = bench_table.table(self.RESULTS).splitlines()

        def shown(text):
            found = [line for line in lines if line.strip().startswith(text)]
            self.assertEqual(len(found), 1, text)
            return found[0].split()
        cases = [
            # the line's text, the value shown, the view it came from
            ("game frame: llvmpipe rasteriser threads of the frames", "2", "/start/"),
            ("game frame: cores the process may use", "2", "/start/"),
            ("game frame: rasteriser threads of the other benchmarks", "1", "/start/"),
            ("game frame after the walk: the walk's end from the view, m", "0.75", "/walk60/"),
            ("game frame after the walk: holds that ran out of time", "0", "/walk60/"),
        ]
        for text, value, view in cases:
            with self.subTest(text=text):
                words = shown(text)
                self.assertEqual(words[len(text.split())], value)
                self.assertIn(view, " ".join(words))

    def test_both_views_must_meet_each_aim(self):
        by_text = {aim.text: aim for aim in bench_table.AIMS}
        low_vs_plain = bench_table.evaluate(
            by_text["game frame: Low preset at most 1.5 x the plain reference (plain / Low)"], self.RESULTS)
        self.assertEqual(low_vs_plain[:2], ("met", 0.7))
        # The start's 40 frames a second would pass; the walk's 10 do not.
        fresh = bench_table.evaluate(by_text["game frame: a fresh configuration at 30 frames a second or more"],
                                     self.RESULTS)
        self.assertEqual(fresh[:2], ("not met", 10.0))
        self.assertIn("/walk60/", fresh[2])

    def test_the_frame_is_shown_part_by_part_in_the_frames_order(self):
        lines = bench_table.table(self.RESULTS).splitlines()
        start = lines.index("== bench.sh: frames by part (per frame; each part closed by glFinish)")
        rows = [line.split("|") for line in lines[start + 2:start + 8]]
        self.assertEqual([row[0].strip() for row in rows], ["think", "paint", "gbuffer", "hdr_scaldown", "2d",
                                                             "frame"])
        self.assertEqual(rows[2][1].split(), ["30", "12", "250000", "300"])
        self.assertEqual(rows[2][2].split(), ["-", "-", "-", "-"])  # no G-buffer in the Low frame
        self.assertEqual(rows[5][1].split()[:2], ["100", "40"])
        self.assertEqual(rows[5][2].split()[:2], ["60", "10"])
        # The walk's benchmark has no parts: no table of its own.
        self.assertFalse(any("walk60" in line for line in lines[start:] if "|" in line))


if __name__ == "__main__":
    unittest.main()
