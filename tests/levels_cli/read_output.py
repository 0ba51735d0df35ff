"""rovib-levels' output as readers take it: the csv table by pandas.read_csv as it is, the JSON
object by a JSON parser (its units and version), every number back to the same double, and the
code blocks of the guide's "Reading the output" run as they stand.

  read_output.py ROVIB_LEVELS VERSION GUIDE

Exits with 77 (skipped) when pandas is missing.
"""

import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

try:
    import numpy as np
    import pandas as pd
except ImportError as error:
    print(f"skipped: {error} (python3-pandas)")
    sys.exit(77)

PROGRAM, VERSION, GUIDE = sys.argv[1:4]
INPUT = """[molecule]
name = "CO"
reduced_mass = 6.856208638
[potential]
form = "morse"
De = 88575.80407050287
re = 1.128323
beta = 2.324762756737991
[levels]
J = [0, 1.5, 10]
v = "0..5"
"""
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(*arguments):
    done = subprocess.run([PROGRAM, *arguments], capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        sys.exit(f"rovib-levels {' '.join(arguments)}: status {done.returncode}: {done.stderr}")
    return done


def guide_blocks():
    """The fenced blocks of the guide's "Reading the output", as (language, text)."""
    with open(GUIDE, encoding="utf-8") as file:
        guide = file.read()
    section = guide.split("### Reading the output\n", 1)[1].split("\n### ", 1)[0]
    return re.findall(r"```(\w*)\n(.*?)```", section, re.S)


with tempfile.TemporaryDirectory() as work:
    os.chdir(work)
    with open("co.toml", "w") as file:
        file.write(INPUT)
    run("co.toml", "-o", "co.tsv")
    csv = run("co.toml", "--format", "csv", "-o", "co.csv")
    run("co.toml", "--format", "json", "-o", "co.json")

    # The tab-separated table as the guide reads it: the exact doubles of the texts.
    tsv = pd.read_csv("co.tsv", sep="\t", comment="#", float_precision="round_trip")
    with open("co.tsv") as file:
        rows = [line.rstrip("\n").split("\t") for line in file if not line.startswith("#")]
    header, rows = rows[0], rows[1:]
    check(list(tsv.columns) == header, f"tsv columns {list(tsv.columns)}")
    check(len(tsv) == 18, f"{len(tsv)} rows")
    for column in ("E", "Bv", "Dv", "Hv", "r_mean"):
        texts = [float(row[header.index(column)]) for row in rows]
        check(list(tsv[column]) == texts, f"tsv {column} not the doubles of its texts")

    # csv as it is: the same table; the notes, with their commas, went to standard error.
    table = pd.read_csv("co.csv", float_precision="round_trip")
    check(table.equals(tsv), "csv and tsv differ")
    check(str(table["E"].dtype) == "float64" and str(table["v"].dtype) == "int64",
          f"csv dtypes {dict(table.dtypes)}")
    check(csv.stderr.startswith("# rovib-levels ") and "," in csv.stderr, "csv notes")
    check("#" not in open("co.csv").read(), "a # in the csv table")

    # The other tables in csv alike: the potential (--curve) and a line list (--transitions).
    examples = os.path.join(os.path.dirname(os.path.abspath(GUIDE)), os.pardir, "examples",
                            "levels")
    for arguments, columns in ((["co.toml", "--curve"], ["r", "V"]),
                               ([os.path.join(examples, "co_lines.toml"), "--transitions"],
                                ["v_upper", "J_upper", "v_lower", "J_lower"])):
        done = run(*arguments, "--format", "csv")
        other = pd.read_csv(io.StringIO(done.stdout), float_precision="round_trip")
        check(list(other.columns[:len(columns)]) == columns and len(other) > 10
              and done.stderr.startswith("# rovib-levels "),
              f"{' '.join(arguments)} --format csv: columns {list(other.columns)}, "
              f"{len(other)} rows")

    # JSON: the program, its version, the units by name, and the table.
    with open("co.json") as file:
        data = json.load(file)
    check(data["program"] == "rovib-levels" and data["version"] == VERSION,
          f"program {data.get('program')} version {data.get('version')}")
    check(data["units"]["E"] == "cm-1" and data["units"]["r_mean"] == "angstrom"
          and data["units"]["reduced_mass"] == "u", f"units {data['units']}")
    levels = pd.DataFrame(data["levels"])
    check(list(levels.columns) == header, f"json columns {list(levels.columns)}")
    for column in ("E", "Bv", "Dv", "Hv", "r_inner", "r_outer"):
        check(list(levels[column]) == list(tsv[column]), f"json {column} differs from tsv")
    check(list(levels["v"]) == list(tsv["v"]), "json v")

    # The guide's blocks, run as they stand: Python with this interpreter, sh with rovib-levels
    # on the PATH, gnuplot's commands on a text terminal.
    env = dict(os.environ, PATH=os.path.dirname(os.path.abspath(PROGRAM)) + os.pathsep
               + os.environ.get("PATH", ""))
    blocks = guide_blocks()
    check(sorted({language for language, _ in blocks}) == ["", "python", "sh"],
          f"the guide's blocks: {[language for language, _ in blocks]}")
    for language, text in blocks:
        if language == "python":
            command = [sys.executable, "-c", text]
        elif language == "sh":
            if not shutil.which("jq"):
                print("the guide's jq block not run: jq is not installed")
                continue
            command = ["sh", "-ec", text]
        else:
            if not shutil.which("gnuplot"):
                print("the guide's gnuplot block not run: gnuplot is not installed")
                continue
            command = ["gnuplot", "-e", "set terminal dumb", "-"]
        done = subprocess.run(command, input=text if language == "" else None,
                              capture_output=True, text=True, env=env, timeout=120)
        check(done.returncode == 0 and not done.stderr.strip(),
              f"the guide's {language or 'gnuplot'} block: status {done.returncode}\n"
              f"{text}\n{done.stderr}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("read by pandas, numpy, json, jq and gnuplot as the guide says")
