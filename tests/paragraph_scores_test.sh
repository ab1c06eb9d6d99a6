#!/bin/bash
# Builds the corpus of real documents with a known answer and fails when a score of paragraph
# mode falls below its floor in tests/paragraph_floors.tsv.
#   tests/paragraph_scores_test.sh UNWRAP-CLI CORPUS-FOLDER
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/paragraph-corpus.sh" "$2"
python3 "$root/scripts/paragraph-score.py" "$2" "$1" --floors "$root/tests/paragraph_floors.tsv" \
  --analysis "$2/analysis.txt"
