# The extension rovib._rovib for pip: the module's C++ (python/*.cpp) and the level library
# (src/levels/*.cpp), compiled as CMake compiles them, with the version of CMakeLists.txt's
# project(). The metadata is in pyproject.toml.
import pathlib
import re

from setuptools import setup

try:
    from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
except ImportError:  # Debian's pybind11-dev alone: its headers are on the compiler's path
    from setuptools import Extension as _Extension
    from setuptools.command.build_ext import build_ext

    ParallelCompile = None

    def Pybind11Extension(name, sources, cxx_std, **options):
        options.setdefault("extra_compile_args", []).extend(
            [f"-std=c++{cxx_std}", "-fvisibility=hidden"])
        return _Extension(name, sources, language="c++", **options)

HERE = pathlib.Path(__file__).resolve().parent
VERSION = re.search(r"project\(rovib\s+VERSION\s+([0-9.]+)",
                    (HERE / "CMakeLists.txt").read_text()).group(1)

if ParallelCompile is not None:
    ParallelCompile("ROVIB_BUILD_JOBS", default=4).install()

sources = sorted(str(path.relative_to(HERE)) for folder in ("python", "src/levels")
                 for path in (HERE / folder).glob("*.cpp"))

setup(
    version=VERSION,
    ext_modules=[
        Pybind11Extension(
            "rovib._rovib",
            sources,
            cxx_std=17,
            include_dirs=["src"],
            define_macros=[("ROVIB_VERSION", f'"{VERSION}"')],
            # As CMake builds the level library: the same numbers to the last bit.
            extra_compile_args=["-O2", "-ffp-contract=off"],
        )
    ],
    cmdclass={"build_ext": build_ext},
    # Out of CMake's build folders.
    options={"build": {"build_base": "build-pip"}},
)
