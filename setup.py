"""The qv Python package, built by the project's CMake (QV_WHEEL) through scikit-build."""

import re
from pathlib import Path

from skbuild import setup

HERE = Path(__file__).resolve().parent
# The version has one source: the project() line of CMakeLists.txt.
VERSION = re.search(r"project\(\s*\w+\s+VERSION\s+([0-9.]+)", (HERE / "CMakeLists.txt").read_text()).group(1)

setup(
    name="qv",
    version=VERSION,
    description="The QV statistical potentials of protein structures: calQV and calQVSCB4, in process",
    license="See the project's README",
    python_requires=">=3.10",
    install_requires=["numpy"],
    # The stubs' folder in the source tree; CMake installs the package there.
    packages=["qv"],
    package_dir={"qv": "python/qv"},
    cmake_install_dir="python",
    cmake_args=["-DQV_WHEEL=ON"],
    # The command qv on PATH, which runs the qv tool CMake installs as qv/bin/qv.
    scripts=["python/scripts/qv"],
    zip_safe=False,
)
