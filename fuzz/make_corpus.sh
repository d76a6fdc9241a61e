#!/usr/bin/env bash
# Makes the seed corpora of fuzz/corpus/ with the program itself and the simulators (see
# fuzz/README.md): run by hand after a normal build, when the devices' answers or the settings
# files change, and commit the result.
#
#   fuzz/make_corpus.sh [BUILD_DIR]      (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake --build "$build" -j 2 --target veskbsl-cli veskbsl-sim veskbsl-fuzz-recorder
bin="$build/bin"
corpus=fuzz/corpus
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

for target in ti_text settings_file restore sdi12 answers device_link; do
  rm -rf "${corpus:?}/$target"
  mkdir -p "$corpus/$target"
done

# TI-Text: the small test images, and the program's own dump of each.
for file in tests/fixtures/ti_text/*.txt; do
  name=$(basename "$file" .txt)
  cp "$file" "$corpus/ti_text/$name.txt"
  "$bin/veskbsl-cli" image --firmware "$file" --dump "$corpus/ti_text/$name.dump" --force >/dev/null
done

# Every simulated kind with settings: its backup file (settings_file and restore seeds), and what
# it answers to the device-link session and to a restore.
serve() {
  "$bin/veskbsl-sim" --device "$1" --link "$work/port" >/dev/null 2>&1 &
  sim=$!
  for _ in $(seq 50); do [ -e "$work/port" ] && return; sleep 0.1; done
  echo "the simulator of $1 did not start" >&2
  exit 1
}
stop() {
  kill "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
  rm -f "$work/port"
}
# The settings fuzz target's first byte picks the kind: the index of its row in kFamilyRows.
selector() {
  case "$1" in
    rvak) printf '\x00' ;; rvan) printf '\x01' ;; keldrum) printf '\x02' ;; gx2) printf '\x03' ;;
    ovt9) printf '\x04' ;; pelmirat-* | qcd-*) printf '\x05' ;; rp) printf '\x06' ;;
    br4) printf '\x07' ;; ktp) printf '\x08' ;; *) printf '\x09' ;;
  esac
}
for kind in rvan rvak keldrum gx2 ovt9 rp br4 ktp pl tri paltrix \
  pelmirat-wh8 pelmirat-z9 pelmirat-7ka qcd-tlq4 qcd-omb3; do
  sensor=()
  case "$kind" in pelmirat-* | qcd-*) sensor=(--sensor) ;; esac
  serve "$kind"
  "$bin/veskbsl-cli" backup --port "$work/port" "${sensor[@]}" --file "$work/$kind.txt" \
    --log "$work/log.txt" >/dev/null ||
    [ $? -eq 8 ]
  "$bin/veskbsl-fuzz-recorder" link "$work/port" "$corpus/device_link/$kind"
  "$bin/veskbsl-fuzz-recorder" restore "$work/port" "$work/$kind.txt" "$corpus/restore/$kind"
  stop
  { selector "$kind"; cat "$work/$kind.txt"; } >"$corpus/settings_file/$kind"
done

# Answers: each distinct answer the simulators gave in the device-link sessions.
cat "$corpus"/device_link/* | sed 's/\\$//' | sort -u | awk 'length($0) > 2' | head -n 300 |
  while IFS= read -r answer; do
    printf '%s' "$answer" >"$corpus/answers/$(printf '%s' "$answer" | md5sum | cut -c1-12)"
  done

# SDI-12: the sensors' identification and calibration lines from their backups.
for file in "$work"/pelmirat-*.txt "$work"/qcd-*.txt; do
  sed -n 's/^\(identity\|calibration\|calibration2\)="\(.*\)"\r$/0\2\r/p' "$file" |
    while IFS= read -r line; do
      printf '%s' "$line" >"$corpus/sdi12/$(printf '%s' "$line" | md5sum | cut -c1-12)"
    done
done
echo "corpus made in $corpus"
