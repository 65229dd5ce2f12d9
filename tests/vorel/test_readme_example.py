"""The README's Python example, saved as a script, runs as written: once, sweep and all."""

import os
import re
import subprocess
import sys

import pytest

pytest.importorskip("pandas")
pytest.importorskip("matplotlib")

README = os.path.join(os.path.dirname(__file__), "..", "..", "README.md")


def test_the_readme_example_runs_once_as_a_script(tmp_path):
    with open(README, encoding="utf-8") as f:
        text = f.read()
    block = re.search(r"```python\n(import vorel\n.*?)```", text, re.S).group(1)
    script = tmp_path / "example.py"
    script.write_text(block)
    done = subprocess.run([sys.executable, str(script)], cwd=tmp_path, capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stderr
    # the sweep's worker processes import the script: its top level must not run again
    assert done.stdout.count("m_g_mol") == 1
    assert {"flame.csv", "flame.png", "h2o2.yaml"} <= set(os.listdir(tmp_path))
