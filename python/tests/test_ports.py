import pytest

import tarvek


@pytest.fixture
def rig(demo_ldf, cli):
    """Two demo buses: ports 1 and 2, the demo's file on each."""
    bus = f"virtual:{demo_ldf}"
    with tarvek.Session([bus, bus], ldf=demo_ldf, cli=cli) as lin:
        yield lin


def test_port_keyword_sends_on_that_bus_and_waits_there(rig):
    rig.send("Rain_Status", port=2)
    assert rig.wait(frame="Rain_Status", port=2)["port"] == 2
    with pytest.raises(tarvek.Timeout):
        rig.wait(frame="Rain_Status", port=1, timeout=0.3)
    rig.set("WiperMode", "Fast", port=2)
    rig.schedule("Normal", port=1)
    rig.schedule("Normal", port=2)
    assert rig.wait(frame="BCM_Command", port=2)["signals"]["WiperMode"] == "Fast"
    assert rig.wait(frame="BCM_Command", port=1)["signals"]["WiperMode"] != "Fast"
    answer = rig.diag(0x20, "read-id", 0, port=1)
    assert answer["positive"] is True
    ports = {r.get("port") for r in rig.records() if "seq" in r}
    assert ports == {1, 2}


def test_a_bus_command_without_a_port_or_with_one_not_open_is_refused(rig):
    with pytest.raises(tarvek.SessionError, match=r'several buses are open: name one with "port"'):
        rig.send("Rain_Status")
    with pytest.raises(tarvek.SessionError, match=r"no port 3: the session's ports are 1, 2"):
        rig.wakeup(port=3)
    with pytest.raises(tarvek.SessionError, match=r"no port 7"):
        rig.fault("Rain_Status", "no_answer", port=7)
    # The session goes on.
    rig.wakeup(port=1)


def test_stats_and_recordings_per_port(rig, tmp_path):
    second = tmp_path / "second.jsonl"
    rig.record(second, port=2)
    rig.send("Rain_Status", port=1)
    rig.wait(frame="Rain_Status", port=1)
    rig.send("Rain_Status", port=2)
    rig.wait(frame="Rain_Status", port=2)
    rig.send("Rain_Status", port=2)
    rig.wait(frame="Rain_Status", port=2)
    rig.record(None)
    assert rig.stats(port=2)["totals"]["total"] == 2
    every = rig.stats()["ports"]
    assert [(p["port"], p["totals"]["total"]) for p in every] == [(1, 1), (2, 2)]
    kept = second.read_text().splitlines()
    assert len(kept) == 2 and all('"port":2' in line for line in kept)


def test_a_description_file_for_one_port(demo_ldf, cli):
    with tarvek.Session(["virtual", f"virtual:{demo_ldf}"], ldf={2: demo_ldf}, cli=cli) as lin:
        with pytest.raises(tarvek.SessionError, match=r"start the session with --ldf 1=FILE"):
            lin.set("WiperMode", "Fast", port=1)
        lin.send(16, "01", port=1)
        assert "frame" not in lin.wait(id=16, port=1)
        lin.send("Rain_Status", port=2)
        assert lin.wait(id=0x30, port=2)["frame"] == "Rain_Status"


INNER = """
def test_two_buses(lin):
    lin.send("Rain_Status", port=2)
    assert lin.wait(frame="Rain_Status", port=2)["port"] == 2
"""


def test_the_plugin_opens_a_port_for_each_lin_device(pytester, demo_ldf, cli):
    pytester.makepyfile(test_inner=INNER)
    bus = f"virtual:{demo_ldf}"
    result = pytester.runpytest_subprocess(
        "-p", "tarvek.pytest_plugin", "--lin-ldf", demo_ldf, "--lin-cli", cli,
        "--lin-device", bus, "--lin-device", bus,
    )
    result.assert_outcomes(passed=1)
