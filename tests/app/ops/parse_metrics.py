#!/usr/bin/env python3
"""Reads the metrics files the metrics suite kept (after a scan, a restart and a pause) with the
Prometheus project's own text parser, and checks the values each must hold."""
import sys
from pathlib import Path

from prometheus_client.parser import text_string_to_metric_families

EXPECTED_FAMILIES = {
    "voktacheck_up", "voktacheck_start_time_seconds", "voktacheck_last_scan_time_seconds",
    "voktacheck_scan_duration_seconds", "voktacheck_paused", "voktacheck_list_rows",
    "voktacheck_restarts", "voktacheck_program_running", "voktacheck_program_memory_bytes",
    "voktacheck_last_restart_time_seconds", "voktacheck_backing_off",
}
CAUSES = {"signature", "crashed", "not-responding", "memory", "scheduled", "manual", "gone"}


def samples(path):
    families = list(text_string_to_metric_families(path.read_text(encoding="utf-8")))
    names = {f.name for f in families}
    missing = EXPECTED_FAMILIES - names
    assert not missing, f"{path.name}: families missing: {missing}"
    found = {}
    for family in families:
        for s in family.samples:
            found.setdefault(s.name, []).append((s.labels, s.value))
    return found


def one(found, name, **labels):
    values = [v for l, v in found.get(name, []) if all(l.get(k) == w for k, w in labels.items())]
    assert len(values) == 1, f"{name} {labels}: {values}"
    return values[0]


def check(folder):
    scan = samples(folder / "after-scan.prom")
    restart = samples(folder / "after-restart.prom")
    pause = samples(folder / "after-pause.prom")
    signature = 'Error "217" \\x'
    for found in (scan, restart, pause):
        assert one(found, "voktacheck_up") == 1
        assert one(found, "voktacheck_list_rows", state="shown") == 1
        assert one(found, "voktacheck_list_rows", state="kept") == 0
        rows = found["voktacheck_restarts_total"]
        assert {l["cause"] for l, _ in rows} == CAUSES, rows
        program = rows[0][0]["program"]
        assert program.endswith("\\watched.exe") and "\\\\" not in program, program
        assert rows[0][0]["signature"] == signature, rows[0][0]
        assert rows[0][0]["class"] == "Static"
    assert one(scan, "voktacheck_restarts_total", cause="signature") == 0
    assert one(scan, "voktacheck_program_running") == 1
    assert one(scan, "voktacheck_paused") == 0
    assert "voktacheck_last_restart_time_seconds" not in scan
    assert one(restart, "voktacheck_restarts_total", cause="signature") == 1
    assert one(restart, "voktacheck_restarts_total", cause="crashed") == 0
    assert one(restart, "voktacheck_last_restart_time_seconds") >= one(scan, "voktacheck_last_scan_time_seconds")
    assert one(restart, "voktacheck_scan_duration_seconds") > 2
    assert one(restart, "voktacheck_backing_off") == 0
    assert one(pause, "voktacheck_paused") == 1
    assert one(pause, "voktacheck_restarts_total", cause="signature") == 1


if __name__ == "__main__":
    check(Path(sys.argv[1]))
    print("the Prometheus parser read the three metrics files with the values expected")
