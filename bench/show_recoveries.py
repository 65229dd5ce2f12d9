"""Two cases that the engine's own iteration does not bring through, run by `vorel run`
(which recovers them) and by a raw py_vorel run of the same input (which ends as it always
did): CH4/O2 at 250 K and 255 K (ice must be there from the start) and a point of the
carbon corner of the C/H/O grid at 923 K (graphite).

    python bench/show_recoveries.py

Prints, per case, the command's exit status and what it said, the kept recovery input,
and the raw run's points from the engine's record.
"""

import json
import os
import subprocess
import sys
import tempfile

CASES = {
    "ch4_o2_250k": ["prob tp p,bar=1 t,k=250 o/f=4",
                    "reac fuel CH4 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15", "end"],
    "ch4_o2_255k": ["prob tp p,bar=1 t,k=255 o/f=4",
                    "reac fuel CH4 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15", "end"],
    "carbon_corner_923k": ["prob tp p,bar=1 t,k=923",
                           "reac name C(gr) moles=0.855 name H2 moles=0.140 name O2 moles=0.005", "end"],
}

RAW = """
import json, os, sys
import py_vorel, vorel
os.chdir(sys.argv[1])
py_vorel.kio_comm.nlinesset[()] = 0
py_vorel.py_vorel("", sys.argv[2], 1, 1)
print(json.dumps([(p["number"], p["status"], p["kind"], [m["text"] for m in p["messages"]])
                  for c in vorel.outcome()["cases"] for p in c["points"]]))
"""


def main():
    directory = tempfile.mkdtemp(prefix="vorel-show-")
    subprocess.run([sys.executable, "-m", "vorel", "compile", "--quiet", directory], check=True)
    bad = 0
    for name, lines in CASES.items():
        path = os.path.join(directory, name + ".inp")
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        print(f"== {name}: " + " / ".join(lines[:-1]))
        raw = subprocess.run([sys.executable, "-c", RAW, directory, name + ".inp"], capture_output=True, text=True)
        points = json.loads(raw.stdout.splitlines()[-1])
        print(f"raw py_vorel run: {points}")
        done = subprocess.run([sys.executable, "-m", "vorel", "run", path], capture_output=True, text=True)
        print(f"vorel run: exit status {done.returncode}")
        for line in (done.stdout + done.stderr).splitlines():
            print("  " + line)
        kept = sorted(p for p in os.listdir(directory) if p.startswith(name + "-recovery") and p.endswith(".inp"))
        for k in kept:
            print(f"  {k}: " + " / ".join(open(os.path.join(directory, k)).read().splitlines()))
        bad += done.returncode != 0 or all(s == "converged" for _, s, _, _ in points)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
