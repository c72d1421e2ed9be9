"""Builds the qel2mid wheel: the tool's own C++ core as a CPython extension
on the limited API, so that one wheel serves every CPython from 3.8 on.

From the release's source tarball (or a clone), on any system with a C++17
compiler and Python's headers:

    pip wheel --no-deps -w dist ./python

The module needs the C library alone: it is built without exceptions and
without run-time type information, and linked as C, as the static musl
tool is.
"""
import os
import platform
import re
import sys

from setuptools import Extension, setup

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(here)
with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
    version = re.search(r"^project\(qel2mid VERSION ([0-9.]+)", f.read(), re.M)[1]
with open(os.path.join(here, "README.md"), encoding="utf-8") as f:
    readme = f.read()

# The core, the run sequence and each system's half of the files and the
# console, exactly as the command is built from them.
core = ["chunk_tag", "memory_convert", "outcome", "tag_copy", "tag_scan", "files", "run"]
if sys.platform == "win32":
    core += ["console_windows", "files_windows", "partial_windows", "wide_names"]
else:
    core += ["console_posix", "files_posix", "partial_posix"]
sources = [f"../src/{name}.cpp" for name in core] + ["qel2mid_python.cpp"]
compile_args = ["/std:c++17", "/EHs-c-", "/GR-"]  # MSVC: C++17, no exceptions, no RTTI
link_args = []
if sys.platform != "win32":
    compile_args = [
        "-std=c++17", "-fno-exceptions", "-fno-rtti", "-fvisibility=hidden",
        "-D_FILE_OFFSET_BITS=64", "-O2", "-g0", "-Wall", "-Wextra",
        # No path of the builder's reaches the module.
        f"-ffile-prefix-map={root}=.",
    ]
if sys.platform.startswith("linux") and platform.libc_ver()[0] == "glibc":
    # Nothing newer than glibc 2.17: see stat_glibc_linux.cpp.
    sources.append("stat_glibc_linux.cpp")
    link_args = ["-Wl,--wrap=stat64,--wrap=fstat64,--wrap=lstat64,--wrap=fcntl64", "-s"]

setup(
    name="qel2mid",
    version=version,
    description="Turns a Qel file into a Standard MIDI File, with the qel2mid tool's own core",
    long_description=readme,
    long_description_content_type="text/markdown",
    license="MIT",
    license_files=["LICENSE"],
    python_requires=">=3.8",
    classifiers=[
        "License :: OSI Approved :: MIT License",
        "Programming Language :: Python :: 3",
        "Programming Language :: C++",
        "Topic :: Multimedia :: Sound/Audio :: MIDI",
        "Typing :: Typed",
    ],
    packages=["qel2mid"],
    package_data={"qel2mid": ["py.typed", "_qel2mid.pyi"]},
    ext_modules=[
        Extension(
            "qel2mid._qel2mid",
            sources=sources,
            include_dirs=["../src"],
            extra_compile_args=compile_args,
            extra_link_args=link_args,
            py_limited_api=True,
        )
    ],
    options={"bdist_wheel": {"py_limited_api": "cp38"}},
)
