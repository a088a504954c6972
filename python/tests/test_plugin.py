import pathlib

ROOT = pathlib.Path(__file__).resolve().parents[2]

INNER = """
def test_passes(lin):
    lin.schedule("Normal")
    lin.wait(frame="Rain_Status")

def test_fails(lin):
    lin.schedule("Normal")
    lin.wait(frame="Rain_Status")
    assert False, "the bench says no"
"""


def run_inner(pytester, demo_ldf, cli, *extra):
    pytester.makepyfile(test_inner=INNER)
    captures = pytester.path / "captures"
    result = pytester.runpytest_subprocess(
        "-p", "tarvek.pytest_plugin", "--lin-ldf", demo_ldf, "--lin-cli", cli,
        "--lin-captures", str(captures), *extra,
    )
    return result, captures


def test_a_failed_test_keeps_its_capture_and_names_it_a_passed_one_does_not(pytester, demo_ldf, cli):
    result, captures = run_inner(pytester, demo_ldf, cli)
    result.assert_outcomes(passed=1, failed=1)
    kept = list(captures.iterdir())
    # Named by the test's node id, whatever the root folder makes of its path.
    assert len(kept) == 1 and kept[0].name.endswith("test_inner.py_test_fails.pcapng")
    assert kept[0].read_bytes()[:4] == b"\x0a\x0d\x0d\x0a"
    result.stdout.fnmatch_lines([f"*the bus capture is kept: {kept[0]}*"])


def test_the_demo_example_passes_as_the_readme_runs_it(pytester, demo_ldf, cli):
    example = ROOT / "examples" / "test_demo.py"
    pytester.makepyfile(test_demo=example.read_text())
    result = pytester.runpytest_subprocess("-p", "tarvek.pytest_plugin", "--lin-ldf", demo_ldf, "--lin-cli", cli)
    result.assert_outcomes(passed=len([l for l in example.read_text().splitlines() if l.startswith("def test_")]))
