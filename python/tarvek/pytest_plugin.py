"""pytest plugin: a `lin` fixture with a Tarvek session per test.

    pytest -p tarvek.pytest_plugin --lin-ldf examples/demo.ldf tests/

Each test's session records the whole bus into a pcapng; when the test fails the capture is
kept and its path is in the test's report, when it passes the capture is removed.
"""

from __future__ import annotations

import pathlib
import re

import pytest

from tarvek.session import Session


def pytest_addoption(parser):
    group = parser.getgroup("tarvek", "LIN bus sessions (tarvek-cli session)")
    group.addoption(
        "--lin-device",
        action="append",
        default=None,
        help="the device (default: the virtual bus of --lin-ldf); given again, the next port's",
    )
    group.addoption("--lin-ldf", default=None, metavar="FILE", help="the LIN description file")
    group.addoption("--lin-cli", default=None, metavar="PATH", help="tarvek-cli (default: $TARVEK_CLI, else PATH)")
    group.addoption(
        "--lin-captures",
        default=None,
        metavar="DIR",
        help="where the captures of failed tests are kept (default: pytest's temporary folder)",
    )


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    setattr(item, "_tarvek_report_" + report.when, report)
    capture = getattr(item, "_tarvek_capture", None)
    if capture is not None and report.failed and report.when in ("setup", "call"):
        report.sections.append(("tarvek capture", f"the bus capture is kept: {capture}"))
        item.user_properties.append(("lin_capture", str(capture)))


def _capture_path(request, tmp_path_factory) -> pathlib.Path:
    folder = request.config.getoption("--lin-captures")
    if folder:
        base = pathlib.Path(folder)
        base.mkdir(parents=True, exist_ok=True)
    else:
        base = tmp_path_factory.getbasetemp() / "lin-captures"
        base.mkdir(exist_ok=True)
    name = re.sub(r"[^A-Za-z0-9_.-]+", "_", request.node.nodeid).strip("_")[-150:]
    return base / f"{name}.pcapng"


@pytest.fixture
def lin(request, tmp_path_factory):
    """A Session on --lin-device (default: the virtual bus of --lin-ldf; given several times,
    one port each), recording the test's whole bus into a pcapng beside the test's own record
    commands."""
    config = request.config
    ldf = config.getoption("--lin-ldf")
    devices = config.getoption("--lin-device") or [f"virtual:{ldf}" if ldf else "virtual"]
    # One device is opened as it always was; several are ports 1, 2, ... in their order.
    device = devices[0] if len(devices) == 1 else devices
    capture = _capture_path(request, tmp_path_factory)
    session = Session(device, ldf=ldf, cli=config.getoption("--lin-cli"), record=str(capture))
    request.node._tarvek_capture = capture
    try:
        yield session
    finally:
        code = session.close()
        failed = any(
            getattr(request.node, "_tarvek_report_" + when, None) is not None
            and getattr(request.node, "_tarvek_report_" + when).failed
            for when in ("setup", "call")
        )
        if not failed:
            capture.unlink(missing_ok=True)
            request.node._tarvek_capture = None
        if code != 0 and not failed:
            pytest.fail(f"the session ended with exit code {code}: {'; '.join(session.errors)}")
