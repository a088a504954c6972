import json
import os
import time

import pytest

import tarvek


@pytest.fixture
def demo(demo_ldf, cli):
    with tarvek.Session(f"virtual:{demo_ldf}", ldf=demo_ldf, cli=cli) as lin:
        yield lin


def test_the_issue_example_runs_against_the_demo_bus(demo, tmp_path):
    demo.schedule("Normal")
    rec = demo.wait(frame="DoorLeft_Status", signal="DoorLockLeft", equals="Locked", timeout=1.0)
    assert rec["frame"] == "DoorLeft_Status" and rec["signals"]["DoorLockLeft"] == "Locked"
    demo.set("WiperMode", "Fast")
    assert demo.wait(frame="BCM_Command", signal="WiperMode", equals="Fast")["values"]["WiperMode"]["raw"] == 3
    answer = demo.diag(0x20, "read-id", 0)  # the schedule pauses for it
    assert answer["positive"] is True and answer["data"] == "f2 5e 0a 01 02 03"
    demo.fault("Rain_Status", "no_answer", count=2)
    assert demo.wait(frame="Rain_Status", timeout=1.0)["state_text"] == "NoAnswer"
    assert demo.wait(frame="Rain_Status", timeout=1.0)["state_text"] == "NoAnswer"
    assert demo.wait(frame="Rain_Status", timeout=1.0)["state_text"] == ""
    run = tmp_path / "run.pcapng"
    demo.record(run)
    demo.wait(frame="Rain_Status")
    demo.record(None)
    assert run.read_bytes()[:4] == b"\x0a\x0d\x0d\x0a"


def test_refusals_raise_session_error_with_the_sessions_text(demo):
    with pytest.raises(tarvek.SessionError, match="no schedule table 'Fast'"):
        demo.schedule("Fast")
    with pytest.raises(tarvek.SessionError, match=r"'250' is no value of signal 'RainIntensity' \(its range: 0\.\.100 %\)"):
        demo.set("RainIntensity", 250)
    with pytest.raises(tarvek.SessionError, match=r"raw value out of the range .*\(0\.\.7\)"):
        demo.set("WiperMode", raw=8)
    with pytest.raises(tarvek.Timeout) as timed_out:
        demo.wait(frame="Rain_Status", timeout=0.2)
    assert isinstance(timed_out.value, tarvek.SessionError)
    # The session goes on after each refusal.
    assert demo.ping()["time"] >= 0


def test_set_accepts_names_numbers_units_and_raw_values(demo):
    demo.set("WindowPosLeft", 40)
    demo.set("RainIntensity", "20 %")
    demo.set("AmbientLight", raw=255)
    demo.schedule("Normal")
    assert demo.wait(frame="DoorLeft_Status")["signals"]["WindowPosLeft"] == "40 %"
    assert demo.wait(frame="Rain_Status")["values"]["RainIntensity"]["value"] == 20
    assert demo.wait(frame="BCM_Command")["values"]["AmbientLight"]["raw"] == 255
    assert demo.wait(id=0x30, signal="RainIntensity", equals="20 %")["id"] == 0x30


def test_records_arrive_on_the_clients_thread_and_stats_count_them(demo):
    demo.schedule("Normal")
    demo.wait(frame="Rain_Status")
    demo.wait(frame="Rain_Status")
    frames = {r.get("frame") for r in demo.records()}
    assert {"BCM_Command", "DoorLeft_Status", "DoorRight_Status", "Rain_Status"} <= frames
    stats = demo.stats()
    counts = {i["frame"]: i["count"] for i in stats["identifiers"]}
    assert counts["Rain_Status"] >= 2
    assert stats["totals"]["total"] >= 8
    assert {s["signal"] for s in stats["signals"]} >= {"WiperMode", "RainIntensity"}
    assert demo.lost == 0


def test_the_client_counts_the_records_it_could_not_keep(demo_ldf, cli):
    with tarvek.Session(f"virtual:{demo_ldf}", ldf=demo_ldf, cli=cli, keep=5) as lin:
        lin.schedule("Normal")
        for _ in range(3):
            lin.wait(frame="Rain_Status")
        kept = lin.records()
        assert len(kept) == 5
        assert lin.lost >= 7
        # The newest are kept.
        assert kept[-1]["seq"] > 10


def test_send_and_simulated_nodes_on_an_empty_bus(demo_ldf, cli):
    with tarvek.Session("virtual", ldf=demo_ldf, cli=cli) as lin:
        lin.send("BCM_Command", b"\x01\x02\x03\x04")
        assert lin.wait(frame="BCM_Command")["data"] == "01 02 03 04"
        lin.simulate(["RainSensor"])
        lin.send(0x30)
        assert lin.wait(id=0x30)["signals"]["RainIntensity"] == "12 %"
        lin.simulate([])
        lin.send("Rain_Status")
        assert lin.wait(frame="Rain_Status", state="NoAnswer")
        lin.wakeup()
        lin.sleep()
    assert lin.returncode == 0


def test_close_ends_the_session_and_keeps_the_whole_recording(demo_ldf, cli, tmp_path):
    whole = tmp_path / "whole.jsonl"
    lin = tarvek.Session(f"virtual:{demo_ldf}", ldf=demo_ldf, cli=cli, record=whole)
    lin.schedule("Normal")
    lin.wait(frame="Rain_Status")
    assert lin.close() == 0
    lines = [json.loads(line) for line in whole.read_text().splitlines()]
    assert any(line.get("frame") == "Rain_Status" for line in lines)
    with pytest.raises(tarvek.SessionError, match="the session ended"):
        lin.ping()


def test_a_lost_device_ends_the_session_with_its_reason(cli):
    master, slave = os.openpty()
    path = os.ttyname(slave)
    os.close(slave)
    lin = tarvek.Session(path, cli=cli)
    lin.ping()
    os.close(master)  # the adapter goes away
    deadline = time.monotonic() + 5
    with pytest.raises(tarvek.SessionError, match="the session ended: .*lost"):
        while time.monotonic() < deadline:
            lin.ping()
            time.sleep(0.02)
    assert lin.close() == 1
    assert "lost" in lin.errors[0]


def test_a_missing_cli_is_told(monkeypatch):
    monkeypatch.delenv("TARVEK_CLI", raising=False)
    monkeypatch.setenv("PATH", "/nonexistent")
    with pytest.raises(tarvek.SessionError, match="tarvek-cli not found"):
        tarvek.Session("virtual")


def test_a_device_or_file_that_will_not_open_is_told_at_the_start(cli, demo_ldf):
    with pytest.raises(tarvek.SessionError, match="the session ended: .*/nonexistent/tty"):
        tarvek.Session("/nonexistent/tty", cli=cli)
    with pytest.raises(tarvek.SessionError, match="the session ended: .*cannot read /nonexistent.ldf"):
        tarvek.Session("virtual", ldf="/nonexistent.ldf", cli=cli)
