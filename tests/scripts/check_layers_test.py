#!/usr/bin/env python3
"""scripts/check_layers against the wrong includes it must refuse, on a copy of the project.

Usage: check_layers_test.py [build folder]; with a build folder the real tree is also compared with the
build's compile commands.
"""

import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "scripts" / "check_layers"
BUILD = Path(sys.argv.pop(1)) if len(sys.argv) > 1 else None

# (what is wrong, file, text added to it): each alone must be refused, naming the file.
CASES = [
    ("engine reaches storage with ..", "src/pos/orders.cpp", '#include "../storage/local_store.h"'),
    ("engine names storage in brackets", "src/pos/orders.cpp", "#include <storage/local_store.h>"),
    ("engine reaches a storage header that includes nothing of storage", "src/pos/orders.cpp",
     '#include "../storage/content_hash.h"'),
    ("engine names the database", "src/pos/orders.cpp", "#include <storage/database.h>"),
    ("engine includes storage by its path", "src/pos/orders.cpp", '#include "storage/database.h"'),
    ("register screen reaches management with ..", "src/ui/register/cash_page.cpp",
     '#include "../management/management_page.h"'),
    ("register screen steps out of its folder", "src/ui/register/cash_page.cpp",
     '#include "ui/register/../management/management_page.h"'),
    ("register screen names management", "src/ui/register/cash_page.h",
     '#include "ui/management/management_page.h"'),
    ("host includes storage", "host/main.cpp", '#include "storage/local_store.h"'),
    ("host includes a screen area", "host/main.cpp", '#include "ui/register/sale_page.h"'),
    ("host reaches src around the trees", "host/main.cpp", '#include "../src/pos/models.h"'),
    ("core test includes a screen helper", "tests/pos/models_test.cpp", '#include "ui/common/format.h"'),
    ("core test includes the screens' test helpers", "tests/pos/models_test.cpp",
     '#include "ui/ui_test_support.h"'),
    ("test reaches src around the trees", "tests/storage/wait.h", '#include "../../src/storage/database.h"'),
    ("storage includes setup beside it", "src/storage/database.cpp", '#include "setup/profile.h"'),
    ("common includes an engine", "src/common/money.h", '#include "pos/models.h"'),
]


# A new engine header that includes storage, included only from a screen helper that sees both: only
# the header's own layer refuses it.
NEW_HEADER = ("src/pos/store_view.h", '#include "storage/local_store.h"')
HEADER_USER = ("src/ui/common/format.cpp", '#include "pos/store_view.h"')
# pos/restaurant and pos share a library: only the check for circles sees this.
CIRCLE = ("src/pos/models.h", '#include "pos/restaurant/restaurant.h"')
NO_LIBRARY = "src/extra/thing.h"


def run(*arguments):
    done = subprocess.run([sys.executable, str(SCRIPT), *map(str, arguments)],
                          capture_output=True, text=True, check=False)
    return done.returncode, done.stderr


class CheckLayers(unittest.TestCase):
    """One run on a faithful copy, one on the copy with every wrong include at once: each is named."""

    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        root = Path(cls.temp.name)
        for folder in ("src", "tests", "bench", "tools", "host"):
            shutil.copytree(ROOT / folder, root / folder, ignore=shutil.ignore_patterns("corpus", "*.png"))
        shutil.copy(ROOT / "CMakeLists.txt", root)
        cls.clean = run("--root", root)
        for name, line in [(name, line) for _, name, line in CASES] + [HEADER_USER, CIRCLE]:
            with open(root / name, "a", encoding="utf-8") as file:
                file.write(line + "\n")
        (root / NEW_HEADER[0]).write_text(f"#pragma once\n{NEW_HEADER[1]}\n", encoding="utf-8")
        (root / NO_LIBRARY).parent.mkdir()
        (root / NO_LIBRARY).write_text("#pragma once\n", encoding="utf-8")
        cls.broken = run("--root", root)

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def test_the_tree_passes(self):
        code, errors = self.clean
        self.assertEqual(code, 0, errors)

    def test_the_build_agrees(self):
        if not BUILD:
            self.skipTest("no build folder given")
        code, errors = run("--build", BUILD)
        self.assertEqual(code, 0, errors)

    def test_each_wrong_include_is_refused(self):
        code, errors = self.broken
        self.assertEqual(code, 1)
        for what, name, line in CASES:
            with self.subTest(what):
                # A test helper's include is named where it is written, with the test it is compiled for.
                self.assertTrue(f"{name}: {line}" in errors or f"(through {name})" in errors,
                                f"{line} in {name} was not refused:\n{errors}")

    def test_a_header_is_checked_in_its_own_layer(self):
        errors = self.broken[1]
        self.assertIn(f"{NEW_HEADER[0]}: {NEW_HEADER[1]}", errors)
        self.assertNotIn(HEADER_USER[0], errors)

    def test_a_circle_between_folders_is_refused(self):
        self.assertIn("folders include each other: src/pos (src/pos/models.h) -> src/pos/restaurant", self.broken[1])

    def test_a_file_of_no_library_is_refused(self):
        self.assertIn(f"{NO_LIBRARY} belongs to no library", self.broken[1])


if __name__ == "__main__":
    unittest.main()
