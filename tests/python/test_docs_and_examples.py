# The Python guide runs as written, and the dask example scans on a LocalCluster.
import os
import re
import subprocess
import sys

import pytest

from conftest import SOURCE_DIR


def test_the_guides_code_blocks_run_in_order(tmp_path, monkeypatch):
    pytest.importorskip("pandas")
    pytest.importorskip("matplotlib")
    text = (SOURCE_DIR / "docs" / "python.md").read_text()
    blocks = re.findall(r"^```python\n(.*?)^```", text, re.S | re.M)
    assert len(blocks) >= 5
    monkeypatch.chdir(tmp_path)
    namespace = {}
    for block in blocks:
        exec(compile(block, "docs/python.md", "exec"), namespace)
    assert (tmp_path / "co_x_a.png").stat().st_size > 10000


def test_the_dask_example_scans_on_a_local_cluster():
    pytest.importorskip("distributed")
    done = subprocess.run(
        [sys.executable, str(SOURCE_DIR / "examples" / "python" / "scan_with_dask.py"),
         "--samples", "16", "--workers", "2"],
        capture_output=True, text=True, timeout=180, env=os.environ)
    assert done.returncode == 0, done.stderr
    rows = [line.split() for line in done.stdout.splitlines()[2:]]
    assert [int(row[0]) for row in rows] == list(range(11))
    # G(1) - G(0) = we - 2 wexe of the central constants, spread by their uncertainties.
    assert float(rows[1][1]) == pytest.approx(2143.23696, abs=0.01)
    assert 0 < float(rows[1][3]) < 0.01
