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


def anchors(text):
    """The places a link can name in a document: its headings, as GitHub makes their names (lower
    case, punctuation dropped, spaces as hyphens, a repeated one numbered), and HTML ids."""
    names = set(re.findall(r'id="([^"]+)"', text))
    seen = {}
    for heading in re.findall(r"^#+ +(.+?) *$", text, re.M):
        name = re.sub(r"[^\w\- ]", "", heading.lower()).replace(" ", "-")
        names.add(name if name not in seen else "%s-%d" % (name, seen[name]))
        seen[name] = seen.get(name, 0) + 1
    return names


class Links(unittest.TestCase):
    def test_every_relative_link_leads_to_a_file_and_a_heading_there(self):
        for document in DOCUMENTS + ["docs/%s.md" % name for name in PAGES]:
            path = os.path.join(SOURCE, document)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for match in LINK.finditer(text):
                link = match.group(1) or match.group(2)
                if re.match(r"[a-z]+:", link):
                    continue  # a web address
                target, _, place = link.partition("#")
                target = os.path.normpath(os.path.join(os.path.dirname(path), target)) if target else path
                with self.subTest(document=document, link=link):
                    self.assertTrue(os.path.exists(target), "%s links to %s, which is not there" % (document, link))
                    if place:
                        with open(target, encoding="utf-8") as f:
                            self.assertIn(place, anchors(f.read()),
                                          "%s links to %s, a heading that is not there" % (document, link))


if __name__ == "__main__":
    unittest.main()
