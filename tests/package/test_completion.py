"""The completion for bash that the tool's package installs: bash-completion's own functions loaded,
then the file, then its function called on a command line as bash hands it over, in a folder of
a few files."""
import os
import shutil
import subprocess
import tempfile
import unittest

COMPLETION = os.environ.get("REVIDEVED_COMPLETION", os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging", "revideved-cli.bash"))
BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"

# Sources both, takes the words and the line as bash would set them, prints one answer a line.
DRIVER = r"""
source "$1" || exit 1
source "$2" || exit 1
COMP_LINE=$3
COMP_POINT=${#COMP_LINE}
shift 3
COMP_WORDS=("$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
_revideved_cli revideved-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
"""

FILES = ["fax.json", "fax.txt"]
FOLDERS = ["old"]


def words(line):
    """The words bash makes of a line up to the cursor: split at blanks, and at = (a word of its
    own), as COMP_WORDBREAKS has it."""
    result = []
    for word in line.split(" "):
        if "=" in word:
            left, right = word.split("=", 1)
            result += [left, "=", right]
        else:
            result.append(word)
    return result


class Completion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.exists(BASH_COMPLETION):
            raise unittest.SkipTest(BASH_COMPLETION + " is missing (scripts/deps.sh test installs it)")
        cls.folder = tempfile.mkdtemp(prefix="revideved-completion-")
        for name in FILES:
            open(os.path.join(cls.folder, name), "w").close()
        for name in FOLDERS:
            os.mkdir(os.path.join(cls.folder, name))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, True)

    def complete(self, line):
        result = subprocess.run(
            ["bash", "--norc", "--noprofile", "-c", DRIVER, "driver", BASH_COMPLETION, COMPLETION, line]
            + words(line), cwd=self.folder, capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        return sorted(answer for answer in result.stdout.split("\n") if answer)

    def test_commands_options_and_files(self):
        commands = ["check", "export", "import", "show"]
        options = ["--file", "--help", "-f", "-h"]
        documents = sorted(FILES + FOLDERS)
        cases = [
            ("revideved-cli ", commands),
            ("revideved-cli e", ["export"]),
            ("revideved-cli sh", ["show"]),
            ("revideved-cli -", ["--dry-run", "--file", "--help", "--keep-out-of-range", "--version", "-f", "-h"]),
            ("revideved-cli --v", ["--version"]),
            # The options come before the command as after it.
            ("revideved-cli --file fa", ["fax.json", "fax.txt"]),
            ("revideved-cli -f ", documents),
            ("revideved-cli --file=fax.j", ["fax.json"]),
            ("revideved-cli -f fax.txt ", commands),
            ("revideved-cli --file=fax.txt sh", ["show"]),
            ("revideved-cli -f fax.txt show -", options),
            ("revideved-cli --file fax.txt import fa", ["fax.json", "fax.txt"]),
            ("revideved-cli -f fax.txt unknown ", []),
            ("revideved-cli unknown ", []),
            ("revideved-cli show -", options),
            ("revideved-cli check --", ["--file", "--help"]),
            ("revideved-cli export --f", ["--file"]),
            ("revideved-cli import -", sorted(options + ["--dry-run", "--keep-out-of-range"])),
            ("revideved-cli import --d", ["--dry-run"]),
            ("revideved-cli import --k", ["--keep-out-of-range"]),
            ("revideved-cli show --file fa", ["fax.json", "fax.txt"]),
            ("revideved-cli check -f o", ["old"]),
            ("revideved-cli export --file=fax.j", ["fax.json"]),
            ("revideved-cli show --file ", documents),
            # The commands that take no document complete none.
            ("revideved-cli show fa", []),
            ("revideved-cli show --file fax.txt ", []),
            # import takes one document, after any of its options.
            ("revideved-cli import ", documents),
            ("revideved-cli import fax.j", ["fax.json"]),
            ("revideved-cli import --dry-run -f fax.txt fa", ["fax.json", "fax.txt"]),
            ("revideved-cli import --file=fax.txt fa", ["fax.json", "fax.txt"]),
            ("revideved-cli import fax.json fa", []),
            ("revideved-cli import - fa", []),
            ("revideved-cli import fax.json --k", ["--keep-out-of-range"]),
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertEqual(self.complete(line), expected)


if __name__ == "__main__":
    unittest.main()
