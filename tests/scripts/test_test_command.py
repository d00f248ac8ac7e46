"""scripts/test.sh with cmake, ctest and the scripts it calls replaced by stand-ins that record what
they were asked: how REVIDEVED_JOBS caps the builds and the tests. And in the real build tree,
that each test either takes a core or is marked as one that waits."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
BUILD = os.environ.get("REVIDEVED_BUILD", os.path.join(SOURCE, "build"))

RECORDER = r"""#!/bin/sh
printf '%s' "$(basename "$0")" >>"$FAKE_LOG"
for arg; do printf ' %s' "$arg" >>"$FAKE_LOG"; done
echo >>"$FAKE_LOG"
# The build folder that a configure makes; the file of cores that a ctest is given, beside the call.
prev=
for arg; do
  [ "$prev" = -B ] && mkdir -p "$arg"
  case $arg in *.json) [ -f "$arg" ] && cat "$arg" >>"$FAKE_LOG" ;; esac
  prev=$arg
done
exit 0
"""


class TestCommand(unittest.TestCase):
    def setUp(self):
        self.tree = tempfile.mkdtemp(prefix="revideved-testcmd-")
        self.addCleanup(shutil.rmtree, self.tree, True)
        os.makedirs(os.path.join(self.tree, "scripts"))
        os.makedirs(os.path.join(self.tree, "bin"))
        shutil.copy(os.path.join(SOURCE, "scripts", "test.sh"), os.path.join(self.tree, "scripts"))
        for name, folder in (("cmake", "bin"), ("ctest", "bin"), ("deps.sh", "scripts")):
            self.write(os.path.join(folder, name), RECORDER)
        self.write(os.path.join("scripts", "windows-toolkit.sh"), "#!/bin/sh\necho /stand-in/toolkit\n")
        self.log = os.path.join(self.tree, "calls")

    def write(self, name, text):
        path = os.path.join(self.tree, name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)

    def run_script(self, jobs):
        env = dict(os.environ, FAKE_LOG=self.log, PATH=os.path.join(self.tree, "bin") + ":" + os.environ["PATH"])
        if jobs is None:
            env.pop("REVIDEVED_JOBS", None)
        else:
            env["REVIDEVED_JOBS"] = jobs
        r = subprocess.run(["bash", os.path.join(self.tree, "scripts", "test.sh")], env=env,
                           capture_output=True, text=True, stdin=subprocess.DEVNULL)
        if not os.path.exists(self.log):
            return r, ""
        with open(self.log) as f:
            return r, f.read()

    def test_the_cap_holds_for_every_build_and_every_tree_of_tests(self):
        r, calls = self.run_script("3")
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = calls.splitlines()
        self.assertEqual(lines[0], "deps.sh test")
        builds = [line for line in lines if line.startswith("cmake --build")]
        self.assertEqual(builds, ["cmake --build build -j3", "cmake --build build-sanitize -j3",
                                  "cmake --build build-windows -j3"])
        tests = [line for line in lines if line.startswith("ctest")]
        # The waiting suites beside the three that compute: four times the cores, twice sanitized.
        for line, tree, at_once in zip(tests, ("build", "build-sanitize", "build-windows"), (12, 6, 12)):
            self.assertIn("--test-dir %s " % tree, line)
            self.assertIn("-j%d " % at_once, line)
            self.assertIn(os.path.join(self.tree, tree, "cores.json"), line)
        self.assertEqual(len(tests), 3)
        given = [json.loads(line) for line in lines if line.startswith("{")]
        self.assertEqual(len(given), 3)
        for cores in given:
            self.assertEqual(cores["local"], [{"cores": [{"id": "0", "slots": 3}]}])

    def test_without_a_cap_it_takes_every_core(self):
        r, calls = self.run_script(None)
        self.assertEqual(r.returncode, 0, r.stderr)
        cores = len(os.sched_getaffinity(0))
        self.assertIn("cmake --build build -j%d" % cores, calls.splitlines())

    def test_a_cap_that_is_no_number_of_cores_stops_it_before_anything_is_installed(self):
        for jobs in ("0", "abc", "3 ", "-2", "03", "2x"):
            with self.subTest(jobs=jobs):
                if os.path.exists(self.log):
                    os.remove(self.log)
                r, calls = self.run_script(jobs)
                self.assertEqual(r.returncode, 2)
                self.assertIn("REVIDEVED_JOBS must be a number of cores", r.stderr)
                self.assertEqual(calls, "")


class TestsOfTheBuild(unittest.TestCase):
    def test_each_test_takes_a_core_or_is_marked_as_waiting(self):
        shown = subprocess.run(["ctest", "--test-dir", BUILD, "--show-only=json-v1"], capture_output=True,
                               text=True, check=True).stdout
        tests = json.loads(shown)["tests"]
        self.assertTrue(tests)
        for test in tests:
            properties = {p["name"]: p["value"] for p in test.get("properties", [])}
            waits = "waits" in properties.get("LABELS", [])
            cores = properties.get("RESOURCE_GROUPS")
            with self.subTest(test=test["name"]):
                if waits:
                    self.assertIsNone(cores)
                else:
                    self.assertEqual(cores, [{"requirements": [{".type": "cores", "slots": 1}]}])


if __name__ == "__main__":
    unittest.main()
