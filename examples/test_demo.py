"""Bench tests against the demo cluster, run as the README's "Testing with Python" says:

    PYTHONPATH=python TARVEK_CLI=build/src/cli/tarvek-cli \
        python3 -m pytest -p tarvek.pytest_plugin --lin-ldf examples/demo.ldf examples/test_demo.py

Each test gets `lin`, a session on the virtual bus of the description file.
"""

import pytest

import tarvek


def test_doors_report_locked(lin):
    lin.schedule("Normal")
    rec = lin.wait(frame="DoorLeft_Status", signal="DoorLockLeft", equals="Locked", timeout=1.0)
    assert rec["state_text"] == ""


def test_wiper_command_reaches_the_bus(lin):
    lin.schedule("Normal")
    lin.set("WiperMode", "Fast")
    rec = lin.wait(frame="BCM_Command", signal="WiperMode", equals="Fast", timeout=1.0)
    assert rec["values"]["WiperMode"]["raw"] == 3


def test_rain_sensor_identifies_itself(lin):
    answer = lin.diag(0x20, "read-id", 0)
    assert answer["positive"]
    assert "supplier 0x0a5e" in answer["text"]


def test_a_silent_rain_sensor_is_seen_and_recovers(lin):
    lin.schedule("Normal")
    lin.fault("Rain_Status", "no_answer", count=2)
    assert lin.wait(frame="Rain_Status", state="NoAnswer", timeout=1.0)
    assert lin.wait(frame="Rain_Status", state="ok", timeout=1.0)


def test_an_unknown_table_is_refused(lin):
    with pytest.raises(tarvek.SessionError, match="no schedule table"):
        lin.schedule("Turbo")
