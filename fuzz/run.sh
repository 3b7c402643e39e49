#!/usr/bin/env bash
# Runs each reader fuzzer, the JSON check's, the search's, the recovery
# journal's (decoder and replay) and the text boundary's, for SECONDS
# over a corpus seeded by the writers.
#   bash fuzz/run.sh BUILD_DIR SECONDS
# Fails on any crash, sanitizer report, leak, oversized allocation or
# runaway memory. Findings are kept in BUILD_DIR/fuzz-findings.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
seconds=$2
bin="$build/fuzz"

# Inputs are capped at 64 KiB; no single allocation may exceed 4 MiB (the
# readers' buffers and what an input can back are far below that), and the
# whole process stays within 1 GiB including the sanitizers' own memory.
max_len=65536
malloc_limit_mb=4
rss_limit_mb=1024

corpus="$build/fuzz-corpus"
findings="$build/fuzz-findings"
mkdir -p "$corpus" "$findings"
"$bin/folion_fuzz_seeds" "$corpus/seeds"

# The JSON check starts from what folion-tool dump writes and a few faults.
mkdir -p "$corpus/seeds/json"
printf '%s' '{"currentGroup":0,"currentItem":0,"groups":[{"name":"Skupina","expanded":true,"tag":3,"text":"a\r\nb","selStart":0,"selLength":0,"pages":[{"name":"\u010c","text":"","selStart":1,"selLength":-2}]}]}' >"$corpus/seeds/json/document"
printf '%s' '{"a":"\x41","a":[1.5e3,-0,true,false,null,"\ud83d\ude00"]}' >"$corpus/seeds/json/faults"

# The search: options and pattern length in the first byte, then the pattern
# and the text, with Czech letters in both.
mkdir -p "$corpus/seeds/search"
printf '\x1c\xe8erven\xe1 a \xc8ERVENA, \x9alo to\r\n' >"$corpus/seeds/search/czech"
printf '\x0baaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' >"$corpus/seeds/search/repeats"

# Text coming in: decomposed letters, nearest forms, lost characters and
# ill-formed UTF-8.
mkdir -p "$corpus/seeds/text"
printf 'cÌaj aÌ Ètefanââ ð ÐÑ Ã í  aaaaaaaaaaaaaaÌ¨Ì' >"$corpus/seeds/text/mixed"

status=0
# The text imports: the first byte picks plain text (even) or Markdown (odd).
mkdir -p "$corpus/seeds/textimport"
printf '\x00G\r\n===\r\n\r\nřádek\r\n\\===\r\n\r\nP\r\n---\r\n\r\n\r\n' >"$corpus/seeds/textimport/text"
printf '\x01# G\r\n\r\n\\# a<br>\r\n&#32;b\r\n\r\n## P\r\n### Q\r\n' >"$corpus/seeds/textimport/markdown"

for reader in native legacy json search journal text textimport; do
  mkdir -p "$corpus/$reader"
  cp -n "$corpus/seeds/$reader"/* "$corpus/$reader/" 2>/dev/null || true
  echo "== fuzzing the $reader reader for $seconds s"
  if ! ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 \
       UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
       "$bin/folion_fuzz_$reader" \
         -max_total_time="$seconds" -max_len="$max_len" \
         -malloc_limit_mb="$malloc_limit_mb" -rss_limit_mb="$rss_limit_mb" \
         -timeout=10 -print_final_stats=1 \
         -artifact_prefix="$findings/$reader-" \
         "$corpus/$reader"; then
    echo "fuzz/run.sh: the $reader reader failed; see $findings" >&2
    status=1
  fi
done
exit $status
