# cmake --install puts a module that imports and computes outside the build tree.
import os
import shutil
import subprocess
import sys

import pytest


def test_the_installed_module_imports_and_computes(tmp_path):
    build = os.environ.get("ROVIB_BUILD_DIR")
    if not build or not shutil.which("cmake"):
        pytest.skip("needs the build folder (ROVIB_BUILD_DIR) and cmake")
    done = subprocess.run(["cmake", "--install", build, "--component", "python", "--prefix",
                           str(tmp_path)], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    packages = list(tmp_path.rglob("rovib/__init__.py"))
    assert len(packages) == 1
    package = packages[0].parent
    assert len(list(package.glob("_rovib*.so"))) == 1
    assert (package / "py.typed").exists() and (package / "__init__.pyi").exists()
    env = dict(os.environ, PYTHONPATH=str(package.parent))
    check = ("import rovib, sys; "
             "assert rovib.__file__.startswith(sys.argv[1]), rovib.__file__; "
             "print(rovib.levels(rovib.Morse(40000.0, 1.1, 2.0), 7.0, v=[0])['E'][0])")
    run = subprocess.run([sys.executable, "-c", check, str(tmp_path)], capture_output=True,
                         text=True, env=env, cwd=tmp_path, timeout=60)
    assert run.returncode == 0, run.stderr
    assert float(run.stdout) > 0
