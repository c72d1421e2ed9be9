"""Builds the qel2mid Python package: the tool's own C++ core as a CPython
extension on the limited API, so that one wheel serves every CPython from
3.8 on.

From the release's source tarball or a clone, on any system with a C++17
compiler, CMake and Python's headers (pyproject.toml names the build's
tools):

    pip install qel2mid-<version>.tar.gz
    pip wheel --no-deps -w dist .

The extension is built by CMake, from the same lists of sources that the
command is built from (python/CMakeLists.txt), so that the two cannot
drift apart. The module needs the C library alone.

Two settings, for python/build-wheel's cross builds: QEL2MID_WHEEL_TOOLCHAIN
names a CMake toolchain file, and QEL2MID_WHEEL_PYTHON_INCLUDE the folder of
the target's Python.h, followed by any other folder that its headers need
(separated as PATH is).
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import sysconfig

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

root = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
    version = re.search(r"^project\(qel2mid VERSION ([0-9.]+)", f.read(), re.M)[1]
with open(os.path.join(root, "python", "README.md"), encoding="utf-8") as f:
    readme = f.read()


class CMakeBuild(build_ext):
    """Builds the extension with CMake and takes the module it makes."""

    def build_extension(self, ext):
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        given = os.environ.get("QEL2MID_WHEEL_PYTHON_INCLUDE")
        include = ";".join(given.split(os.pathsep)) if given else sysconfig.get_paths()["include"]
        configure = [
            "cmake", "-S", root, "-B", build,
            "-DQEL2MID_PYTHON=ON", "-DQEL2MID_TESTS=OFF", "-DCMAKE_BUILD_TYPE=Release",
            f"-DQEL2MID_PYTHON_INCLUDE={include}",
        ]
        if os.name != "nt":
            # No path of the builder's reaches the module.
            # The flags are one string that a shell splits for each
            # compile, so the path, which may hold a space, is quoted.
            flags = os.environ.get("CXXFLAGS", "")
            configure.append(f"-DCMAKE_CXX_FLAGS={flags} " + shlex.quote(f"-ffile-prefix-map={root}=."))
        if sys.platform == "win32":
            library = os.path.join(sys.base_exec_prefix, "libs", "python3.lib")
            configure.append(f"-DQEL2MID_PYTHON_LIBRARY={library}")
        toolchain = os.environ.get("QEL2MID_WHEEL_TOOLCHAIN")
        if toolchain:
            configure.append(f"-DCMAKE_TOOLCHAIN_FILE={os.path.abspath(toolchain)}")
        subprocess.run(configure, check=True)
        subprocess.run(
            ["cmake", "--build", build, "--target", "qel2mid_python", "--config", "Release", "--parallel", "4"],
            check=True,
        )
        built = os.path.join(build, "module")
        (module,) = os.listdir(built)
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(os.path.join(built, module), target)


setup(
    name="qel2mid",
    version=version,
    description="Turns a Qel file into a Standard MIDI File, with the qel2mid tool's own core",
    long_description=readme,
    long_description_content_type="text/markdown",
    license="MIT",
    license_files=["python/LICENSE"],
    python_requires=">=3.8",
    classifiers=[
        "License :: OSI Approved :: MIT License",
        "Programming Language :: Python :: 3",
        "Programming Language :: C++",
        "Topic :: Multimedia :: Sound/Audio :: MIDI",
        "Typing :: Typed",
    ],
    package_dir={"": "python"},
    packages=["qel2mid"],
    package_data={"qel2mid": ["py.typed", "_qel2mid.pyi"]},
    # The sources are CMake's to list; setuptools only names the module.
    ext_modules=[Extension("qel2mid._qel2mid", sources=[], py_limited_api=True)],
    cmdclass={"build_ext": CMakeBuild},
    options={
        "bdist_wheel": {"py_limited_api": "cp38"},
        # Beside CMake's own build folders, not in the native build/.
        "build": {"build_base": "build-pip"},
        "egg_info": {"egg_base": "build-pip"},
    },
)
