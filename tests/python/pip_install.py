"""pip builds and installs the package from the source tree, offline, into a new virtual
environment that sees the system's packages; the installed rovib imports outside the source tree,
has the programs' version, its stubs, and computes the numbers of the CMake build.

Run by ctest (python.pip_install) as: python3 pip_install.py SOURCE_DIR. Exits 77 (skipped) when
this Python has no venv or pip, saying so.
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77
# What setup.py and pyproject.toml build from.
PARTS = ["pyproject.toml", "setup.py", "CMakeLists.txt", "docs/python.md", "python", "src/levels"]
CHECK = """
import sys, rovib
print(rovib.__version__)
print(rovib.__file__)
print(repr(rovib.levels(rovib.Morse(40000.0, 1.1, 2.0), 7.0, J="0.5..1.5", v="0..3")["E"].tolist()))
"""


def run(command, **options):
    done = subprocess.run(command, capture_output=True, text=True, timeout=600, **options)
    if done.returncode != 0:
        sys.exit(f"{' '.join(map(str, command))} failed ({done.returncode}):\n"
                 f"{done.stdout}\n{done.stderr}")
    return done.stdout


def main():
    source = pathlib.Path(sys.argv[1]).resolve()
    for module in ("venv", "ensurepip"):
        if subprocess.run([sys.executable, "-c", f"import {module}"],
                          capture_output=True).returncode != 0:
            print(f"skipped: {sys.executable} has no {module} (Debian: python3-venv)")
            return SKIPPED
    if subprocess.run([sys.executable, "-m", "pip", "--version"],
                      capture_output=True).returncode != 0:
        print(f"skipped: {sys.executable} has no pip (Debian: python3-pip)")
        return SKIPPED
    version = re.search(r"project\(rovib\s+VERSION\s+([0-9.]+)",
                        (source / "CMakeLists.txt").read_text()).group(1)
    with tempfile.TemporaryDirectory() as folder:
        folder = pathlib.Path(folder)
        # A copy of the tree's parts, so that the build leaves nothing in the source tree.
        tree = folder / "rovib-source"
        for part in PARTS:
            (tree / part).parent.mkdir(parents=True, exist_ok=True)
            if (source / part).is_dir():
                shutil.copytree(source / part, tree / part,
                                ignore=shutil.ignore_patterns("__pycache__", "*.egg-info"))
            else:
                shutil.copy(source / part, tree / part)
        venv = folder / "venv"
        run([sys.executable, "-m", "venv", "--system-site-packages", venv])
        python = venv / "bin" / "python"
        environment = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
        run([python, "-m", "pip", "install", "--no-build-isolation", "--no-index",
             "--no-cache-dir", str(tree)], env=environment, cwd=folder)
        elsewhere = folder / "elsewhere"
        elsewhere.mkdir()
        installed = run([python, "-c", CHECK], env=environment, cwd=elsewhere).splitlines()
        built = run([sys.executable, "-c", CHECK], cwd=elsewhere).splitlines()
        package = pathlib.Path(installed[1]).parent
        failures = []
        if installed[0] != version:
            failures.append(f"rovib.__version__ is {installed[0]}, CMakeLists.txt's {version}")
        if not package.is_relative_to(venv):
            failures.append(f"rovib was imported from {package}, not from the environment")
        for name in ("py.typed", "__init__.pyi"):
            if not (package / name).exists():
                failures.append(f"{name} is not installed")
        if installed[2] != built[2]:
            failures.append(f"the installed module computes {installed[2]}, the CMake build "
                            f"{built[2]}")
        if failures:
            sys.exit("\n".join(failures))
        print(f"pip installed rovib {version} into {package}; its levels are the CMake build's")
    return 0


if __name__ == "__main__":
    sys.exit(main())
