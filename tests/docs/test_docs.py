"""The documents as a reader of the repository finds them: each manual page renders without a
warning, its rendering under docs/ is what the page renders to now, and every link between the
documents leads to a file that is there."""
import os
import re
import subprocess
import tempfile
import unittest

SOURCE = os.environ.get("REVIDEVED_SOURCE", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PAGES = ["revideved", "revideved-cli"]
DOCUMENTS = ["README.md", "HACKING.md", "bench/README.md", "docs/guide.md"]

# A markdown link or picture, [text](target) or ![text](target), and an HTML one, href="target".
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)|href=\"([^\"]+)\"")


class ManualPages(unittest.TestCase):
    def test_each_page_renders_without_a_warning(self):
        # man's own check, as lintian runs it: groff's warnings, at the terminal width it reads.
        env = dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ="", MANWIDTH="80")
        for name in PAGES:
            with self.subTest(page=name):
                page = os.path.join(SOURCE, "packaging", name + ".1")
                run = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page],
                                     env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stderr, "")

    def test_each_rendering_is_what_its_page_renders_to_now(self):
        with tempfile.TemporaryDirectory() as folder:
            subprocess.run([os.path.join(SOURCE, "scripts", "man-pages.sh"), folder], check=True)
            for name in PAGES:
                with self.subTest(page=name):
                    with open(os.path.join(folder, name + ".md"), encoding="utf-8") as fresh, \
                         open(os.path.join(SOURCE, "docs", name + ".md"), encoding="utf-8") as kept:
                        self.assertEqual(kept.read(), fresh.read(),
                                         "docs/%s.md differs from packaging/%s.1: run scripts/man-pages.sh"
                                         % (name, name))


class Links(unittest.TestCase):
    def test_every_relative_link_leads_to_a_file(self):
        for document in DOCUMENTS + ["docs/%s.md" % name for name in PAGES]:
            path = os.path.join(SOURCE, document)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for match in LINK.finditer(text):
                target = (match.group(1) or match.group(2)).split("#", 1)[0]
                if not target or re.match(r"[a-z]+:", target):
                    continue  # a place in the same document, or a web address
                with self.subTest(document=document, link=target):
                    self.assertTrue(os.path.exists(os.path.join(os.path.dirname(path), target)),
                                    "%s links to %s, which is not there" % (document, target))


if __name__ == "__main__":
    unittest.main()
