#!/usr/bin/env bash
# Renders the manual pages, the one reference of both programs, into docs/ for readers of the
# repository: packaging/NAME.1 becomes docs/NAME.md. Run it after changing a page, and commit the
# result (the test docs checks that each rendering is what its page renders to now).
# mandoc's markdown output takes mdoc pages only, so the pages' man(7) text is rendered as an HTML
# fragment, which a markdown reader shows as it stands.
# Needs mandoc. Usage: scripts/man-pages.sh [FOLDER]   (default: docs)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs}
for page in packaging/revideved.1 packaging/revideved-cli.1; do
  name=$(basename "$page" .1)
  {
    printf '<!-- Rendered from %s by scripts/man-pages.sh: change the page, not this file. -->\n\n' "$page"
    mandoc -T html -O fragment -W warning,stop "$page"
  } > "$out/$name.md.tmp"
  mv "$out/$name.md.tmp" "$out/$name.md"
done
