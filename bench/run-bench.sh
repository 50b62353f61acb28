#!/usr/bin/env bash
# Measures Quorvex against the archivers people already ship files with, side
# by side in one run on one machine: packed size and pack time, decode time,
# extraction time, peak memory. Prints a markdown table, then one line of goal
# ratios, and keeps a dated copy in bench/RESULTS.md. Then the same for a tree
# of source packages (three npm tarballs, each unpacked into its own folder),
# with one and with several jobs, and for 2,000 one-line files. Last, the
# other formats: packing the tree from a tar.gz (a file and a stream) against
# packing it from disk, a file of BIG_MB (default 1024) MB packed from a
# stream, and convert to .tar.gz against extract followed by tar czf.
#
#   bench/run-bench.sh [CORPUS_DIR [TREE_TARBALLS_DIR]]
#   (defaults: ../shared/corpus, ../shared/corpus-tree)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
corpus=$(cd "${1:-$root/../shared/corpus}" && pwd)
tarballs=$(cd "${2:-$root/../shared/corpus-tree}" && pwd)
quorvex="$root/build/host/quorvex"
work="$root/build/bench"
runs=${BENCH_RUNS:-5}
# Other work on the machine takes cores from the jobs: say how busy it was.
load_at_start=$(cut -d' ' -f1-3 /proc/loadavg)

rm -rf "$work"
mkdir -p "$work/in"
cd "$work"

# The payload: the corpus files as they stand (no notes about their origin).
find "$corpus" -maxdepth 1 -type f ! -name '*.md' -exec cp {} in/ \;
raw=$(du -cb in/* | tail -1 | cut -f1)
tar -cf corpus.tar -C in .

# One timing with hyperfine; prints the median in seconds.
median() {
  local name=$1
  shift
  hyperfine --style none --runs "$runs" --export-json "t-$name.json" "$@" >/dev/null 2>&1
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' "t-$name.json"
}
size() { stat -c %s "$1"; }

declare -A pack_time pack_size
fixed_time="--time-source fixed=2026-01-01T00:00:00Z"
for level in fast normal max; do
  pack_time[q_$level]=$(median "pack-$level" "$quorvex pack -o q-$level.exe --level $level $fixed_time -C in .")
  pack_size[q_$level]=$(( $(size q-$level.exe) - 25600 ))
done
pack_time[gzip9]=$(median gzip9 "gzip -9 -c corpus.tar > corpus.tar.gz")
pack_size[gzip9]=$(size corpus.tar.gz)
pack_time[gzip6]=$(median gzip6 "gzip -6 -c corpus.tar > corpus6.tar.gz")
pack_size[gzip6]=$(size corpus6.tar.gz)
pack_time[zip9]=$(median zip9 --prepare "rm -f corpus.zip" "cd in && zip -q -9 -r ../corpus.zip .")
pack_size[zip9]=$(size corpus.zip)
pack_time[lh5]=$(median lh5 --prepare "rm -f corpus.lzh" "cd in && lha ao5 ../corpus.lzh *")
pack_size[lh5]=$(size corpus.lzh)
pack_time[xz9]=$(median xz9 "xz -9 -c corpus.tar > corpus.tar.xz")
pack_size[xz9]=$(size corpus.tar.xz)

declare -A decode_time extract_time
decode_time[q_normal]=$(median dec-q "$quorvex test q-normal.exe")
decode_time[q_max]=$(median dec-qmax "$quorvex test q-max.exe")
decode_time[gzip9]=$(median dec-gzip "gzip -dc corpus.tar.gz > /dev/null")
decode_time[zip9]=$(median dec-zip "unzip -p corpus.zip > /dev/null")
decode_time[lh5]=$(median dec-lha "lhasa p corpus.lzh > /dev/null")
decode_time[xz9]=$(median dec-xz "xz -dc corpus.tar.xz > /dev/null")

extract_time[q_normal]=$(median x-q --prepare "rm -rf out && mkdir out" "$quorvex extract q-normal.exe -d out")
extract_time[zip9]=$(median x-zip --prepare "rm -rf out && mkdir out" "unzip -q corpus.zip -d out")
extract_time[lh5]=$(median x-lha --prepare "rm -rf out && mkdir out" "cd out && lhasa xq ../corpus.lzh")
extract_time[gzip9]=$(median x-tgz --prepare "rm -rf out && mkdir out" "tar -xzf corpus.tar.gz -C out")

# Peak memory of an extraction, for the corpus and for an archive four times
# as large: it must not grow with the size.
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
mkdir -p in4
for i in 1 2 3 4; do for f in in/*; do cp "$f" "in4/$i-$(basename "$f")"; done; done
"$quorvex" pack -o q-4x.exe --level fast $fixed_time -C in4 . >/dev/null
rm -rf out && mkdir out
mem1=$(peak_kb "$quorvex" extract q-normal.exe -d out)
rm -rf out && mkdir out
mem4=$(peak_kb "$quorvex" extract q-4x.exe -d out)
rm -rf out

ratio() { python3 -c "import sys; print(f'{float(sys.argv[1])/float(sys.argv[2]):.3f}')" "$1" "$2"; }
machine="$(uname -m), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"

{
  echo "### $(date -u +%Y-%m-%d) — corpus $(basename "$corpus"), $raw bytes, median of $runs runs"
  echo
  echo "Machine: $machine"
  echo
  echo "| archiver | size / raw | pack s | decode s | extract s |"
  echo "|---|---|---|---|---|"
  for k in q_fast q_normal q_max gzip6 gzip9 zip9 lh5 xz9; do
    printf '| %s | %s | %.3f | %s | %s |\n' "$k" "$(ratio "${pack_size[$k]}" "$raw")" "${pack_time[$k]}" \
      "$( [[ -n "${decode_time[$k]:-}" ]] && printf '%.3f' "${decode_time[$k]}" || echo -)" \
      "$( [[ -n "${extract_time[$k]:-}" ]] && printf '%.3f' "${extract_time[$k]}" || echo -)"
  done
  echo
  echo "Peak memory of quorvex extract: ${mem1} KiB (corpus), ${mem4} KiB (four times the corpus)."
  echo
  echo "decode/gzip=$(ratio "${decode_time[q_normal]}" "${decode_time[gzip9]}")" \
    "decode/lhasa=$(ratio "${decode_time[q_normal]}" "${decode_time[lh5]}")" \
    "max/lh5=$(ratio "${pack_size[q_max]}" "${pack_size[lh5]}")" \
    "max/gzip9=$(ratio "${pack_size[q_max]}" "${pack_size[gzip9]}")" \
    "normal/lh5=$(ratio "${pack_size[q_normal]}" "${pack_size[lh5]}")" \
    "normal_pack/gzip9=$(ratio "${pack_time[q_normal]}" "${pack_time[gzip9]}")" \
    "memory_4x/1x=$(ratio "$mem4" "$mem1")"
} | tee table.md

{ echo; cat table.md; } >> "$root/bench/RESULTS.md"

# The tree: each tarball unpacked into a folder of its name, the three folders
# packed as one tree.
mkdir -p tree
for t in "$tarballs"/*.tgz; do
  name=$(basename "$t" .tgz)
  name=${name%-*}  # without the version
  mkdir -p "tree/$name"
  tar -xzf "$t" --strip-components=1 -C "tree/$name"
done
tree_raw=$(find tree -type f -printf '%s\n' | awk '{s += $1} END {print s}')
tree_files=$(find tree -type f | wc -l)
jobs=$(nproc)

declare -A tree_time tree_size
for level in fast normal max; do
  for j in 1 "$jobs"; do
    k=q_${level}_j$j
    tree_time[$k]=$(median "tree-$k" "$quorvex pack -o tree-$k.exe -j $j --level $level $fixed_time -C tree .")
    tree_size[$k]=$(( $(size tree-$k.exe) - 25600 ))
  done
done
# The archive must not depend on the number of jobs.
same_bytes=yes
for level in fast normal max; do
  cmp -s "tree-q_${level}_j1.exe" "tree-q_${level}_j$jobs.exe" || same_bytes=no
done
tree_time[zip9]=$(median tree-zip9 --prepare "rm -f tree.zip" "cd tree && zip -q -9 -r ../tree.zip .")
tree_size[zip9]=$(size tree.zip)
tree_time[lh5]=$(median tree-lh5 --prepare "rm -f tree.lzh" "cd tree && lha ao5 ../tree.lzh *")
tree_size[lh5]=$(size tree.lzh)
tree_time[tgz9]=$(median tree-tgz9 "tar -cf - -C tree . | gzip -9 > tree.tar.gz")
tree_size[tgz9]=$(size tree.tar.gz)

declare -A tree_extract
tree_extract[q_normal_j1]=$(median tree-x-q --prepare "rm -rf out && mkdir out" "$quorvex extract tree-q_normal_j1.exe -d out")
tree_extract[zip9]=$(median tree-x-zip --prepare "rm -rf out && mkdir out" "unzip -q tree.zip -d out")
tree_extract[lh5]=$(median tree-x-lha --prepare "rm -rf out && mkdir out" "cd out && lhasa xq ../tree.lzh")
tree_extract[tgz9]=$(median tree-x-tgz --prepare "rm -rf out && mkdir out" "tar -xzf tree.tar.gz -C out")
rm -rf out

# Peak memory of packing at each level: the tree, and a file of 27 MB (the
# corpus three times, then the tree as a tar), with one job and with several.
( for i in 1 2 3; do cat in/*; done; tar -cf - -C tree . ) 2>/dev/null | head -c 27000000 > big.bin || true
declare -A pack_peak
for level in fast normal max; do
  for j in 1 "$jobs"; do
    pack_peak[tree_${level}_j$j]=$(peak_kb "$quorvex" pack -o peak.exe -j "$j" --level "$level" -C tree .)
    pack_peak[big_${level}_j$j]=$(peak_kb "$quorvex" pack -o peak.exe -j "$j" --level "$level" big.bin)
  done
done
rm -f peak.exe

# 2,000 one-line files: what an entry costs beyond its bytes.
mkdir -p small
for i in $(seq 1 2000); do echo "line $i of a small file" > "small/f$i.txt"; done
declare -A small_time
for level in fast normal max; do
  small_time[$level]=$(median "small-$level" "$quorvex pack -o small-$level.exe --level $level $fixed_time -C small .")
done
small_time[zip9]=$(median small-zip9 --prepare "rm -f small.zip" "cd small && zip -q -9 -r ../small.zip .")
small_time[lh5]=$(median small-lh5 --prepare "rm -f small.lzh" "cd small && lha ao5 ../small.lzh *")

mb() { python3 -c "import sys; print(f'{float(sys.argv[1])/1024:.1f}')" "$1"; }
{
  echo
  echo "#### Tree: $tree_files files in three packages, $tree_raw bytes; -j $jobs on $(nproc) cores"
  echo
  echo "Load average when the run began: $load_at_start; when it ended: $(cut -d' ' -f1-3 /proc/loadavg)."
  echo
  echo "| archiver | size / raw | pack s | extract s | peak MB (tree) | peak MB (27 MB file) |"
  echo "|---|---|---|---|---|---|"
  for level in fast normal max; do
    for j in 1 "$jobs"; do
      k=q_${level}_j$j
      printf '| %s | %s | %.3f | %s | %s | %s |\n' "$k" "$(ratio "${tree_size[$k]}" "$tree_raw")" "${tree_time[$k]}" \
        "$( [[ -n "${tree_extract[$k]:-}" ]] && printf '%.3f' "${tree_extract[$k]}" || echo -)" \
        "$(mb "${pack_peak[tree_${level}_j$j]}")" "$(mb "${pack_peak[big_${level}_j$j]}")"
    done
  done
  for k in zip9 lh5 tgz9; do
    printf '| %s | %s | %.3f | %.3f | - | - |\n' "$k" "$(ratio "${tree_size[$k]}" "$tree_raw")" "${tree_time[$k]}" \
      "${tree_extract[$k]}"
  done
  echo
  echo "Same archive whatever the jobs: $same_bytes."
  echo
  printf '2,000 one-line files, pack s: fast %.3f, normal %.3f, max %.3f, zip9 %.3f, lh5 %.3f.\n' \
    "${small_time[fast]}" "${small_time[normal]}" "${small_time[max]}" "${small_time[zip9]}" "${small_time[lh5]}"
  echo
  echo "tree_normal_pack/zip9=$(ratio "${tree_time[q_normal_j$jobs]}" "${tree_time[zip9]}")" \
    "tree_normal/zip9=$(ratio "${tree_size[q_normal_j$jobs]}" "${tree_size[zip9]}")" \
    "small_normal/fast=$(ratio "${small_time[normal]}" "${small_time[fast]}")" \
    "tree_max_j$jobs/j1=$(ratio "${tree_time[q_max_j$jobs]}" "${tree_time[q_max_j1]}")" \
    "max_peak_27MB_MB=$(mb "${pack_peak[big_max_j$jobs]}")" \
    "tree_max/normal=$(ratio "${tree_time[q_max_j$jobs]}" "${tree_time[q_normal_j$jobs]}")"
} | tee tree-table.md

cat tree-table.md >> "$root/bench/RESULTS.md"

# The other formats. Packing from an archive reads it once, front to back,
# keeps each file's bytes in a scratch file beside the output and codes them
# from there: the time against packing the tree from disk, and the peak
# memory, which must not grow with the input (a file of BIG_MB from a pipe).
tar -czf tree.tar.gz -C tree .
declare -A other_time other_peak
other_time[disk]=$(median other-disk "$quorvex pack -o o-disk.exe $fixed_time -C tree .")
other_time[tgz]=$(median other-tgz "$quorvex pack -o o-tgz.exe $fixed_time @tree.tar.gz")
other_time[pipe]=$(median other-pipe "cat tree.tar.gz | $quorvex pack -o o-pipe.exe $fixed_time @-")
same_as_disk=yes
cmp -s o-disk.exe o-tgz.exe && cmp -s o-disk.exe o-pipe.exe || same_as_disk=no
other_peak[disk]=$(peak_kb "$quorvex" pack -o peak.exe -C tree .)
other_peak[tgz]=$(peak_kb "$quorvex" pack -o peak.exe @tree.tar.gz)
big_mb=${BIG_MB:-1024}
mkdir -p big
( while cat in/*; do :; done ) 2>/dev/null | head -c $((big_mb << 20)) > big/big.bin || true
big_start=$(date +%s.%N)
other_peak[big]=$( { tar -cf - -C big big.bin | /usr/bin/time -f %M "$quorvex" pack -o peak.exe @- >/dev/null; } 2>&1 | tail -1)
big_seconds=$(python3 -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.1f}')" "$big_start" "$(date +%s.%N)")
rm -rf big peak.exe

# Convert: streamed from the reader into libarchive, against extracting the
# archive to disk and making the tar.gz from there.
other_time[convert]=$(median convert-tgz "$quorvex convert o-disk.exe conv.tar.gz")
other_time[extract_tar]=$(median extract-tgz --prepare "rm -rf out conv2.tar.gz && mkdir out" \
  "$quorvex extract o-disk.exe -d out && tar -czf conv2.tar.gz -C out .")
other_peak[convert]=$(peak_kb "$quorvex" convert o-disk.exe conv.tar.gz)
rm -rf out

{
  echo
  echo "#### Other formats: the tree as a tar.gz ($(size tree.tar.gz) bytes), level normal, -j $jobs"
  echo
  echo "| run | s | peak MB |"
  echo "|---|---|---|"
  printf '| quorvex pack tree/ | %.3f | %s |\n' "${other_time[disk]}" "$(mb "${other_peak[disk]}")"
  printf '| quorvex pack @tree.tar.gz | %.3f | %s |\n' "${other_time[tgz]}" "$(mb "${other_peak[tgz]}")"
  printf '| cat tree.tar.gz \\| quorvex pack @- | %.3f | - |\n' "${other_time[pipe]}"
  printf '| quorvex pack @- of a %s MB file in a tar stream | %s | %s |\n' "$big_mb" "$big_seconds" \
    "$(mb "${other_peak[big]}")"
  printf '| quorvex convert to .tar.gz | %.3f | %s |\n' "${other_time[convert]}" "$(mb "${other_peak[convert]}")"
  printf '| quorvex extract + tar czf | %.3f | - |\n' "${other_time[extract_tar]}"
  echo
  echo "Same archive from the tree, the tar.gz and the stream: $same_as_disk."
  echo
  echo "archive_pack/tree_pack=$(ratio "${other_time[tgz]}" "${other_time[disk]}")" \
    "convert/extract_tar=$(ratio "${other_time[convert]}" "${other_time[extract_tar]}")" \
    "stream_${big_mb}MB_peak_MB=$(mb "${other_peak[big]}")"
} | tee other-table.md

cat other-table.md >> "$root/bench/RESULTS.md"

# Against the fastest peers, each goal from one run that takes the commands in
# turn (A, B, C, A, B, C, ...), so that other work on the machine weighs on
# them alike: the tree's extraction against unzip -q and against bsdtar -xf of
# the same tree as a plain .tar, and quorvex test against libdeflate-gunzip -t
# on the corpus as one .tar.gz (gzip -6).
# interleaved NAME ROUNDS PREPARE COMMAND [PREPARE COMMAND]...: the median
# wall time of each COMMAND in seconds, one per line; PREPARE runs before
# every run of its COMMAND, untimed ("" for none).
interleaved() {
  python3 - "$@" <<'PY'
import statistics, subprocess, sys, time
name, rounds, pairs = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
pairs = list(zip(pairs[0::2], pairs[1::2]))
times = [[] for _ in pairs]
for _ in range(rounds):
    for k, (prepare, command) in enumerate(pairs):
        if prepare:
            subprocess.run(prepare, shell=True, check=True)
        start = time.perf_counter()
        subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times[k].append(time.perf_counter() - start)
with open(f"t-{name}.txt", "w") as out:
    for (prepare, command), t in zip(pairs, times):
        out.write(f"{command}: {' '.join(f'{x:.4f}' for x in t)}\n")
for t in times:
    print(statistics.median(t))
PY
}
tar -cf tree.tar -C tree .
fresh_out="rm -rf out && mkdir out"
mapfile -t peer_extract < <(interleaved tree-x-peers $((runs * 2 + 1)) \
  "$fresh_out" "$quorvex extract tree-q_normal_j1.exe -d out" \
  "$fresh_out" "unzip -q tree.zip -d out" \
  "$fresh_out" "bsdtar -xf tree.tar -C out")
rm -rf out
mapfile -t peer_test < <(interleaved test-peers $((runs * 2 + 1)) \
  "" "$quorvex test q-normal.exe" \
  "" "libdeflate-gunzip -t corpus6.tar.gz")
{
  echo
  echo "#### Against the fastest peers: medians of $((runs * 2 + 1)) runs taken in turn"
  echo
  printf 'Tree extraction, s: quorvex %.3f, unzip -q %.3f, bsdtar -xf (.tar) %.3f. ' \
    "${peer_extract[0]}" "${peer_extract[1]}" "${peer_extract[2]}"
  printf 'Test of the corpus, s: quorvex %.3f, libdeflate-gunzip -t (.tar.gz, gzip -6) %.3f.\n' \
    "${peer_test[0]}" "${peer_test[1]}"
  echo
  echo "tree_extract/unzip=$(ratio "${peer_extract[0]}" "${peer_extract[1]}") (goal <= 0.8)" \
    "tree_extract/bsdtar_tar=$(ratio "${peer_extract[0]}" "${peer_extract[2]}") (goal <= 1.0)" \
    "test/libdeflate=$(ratio "${peer_test[0]}" "${peer_test[1]}") (goal <= 0.9)"
  echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)."
} | tee peers-table.md

cat peers-table.md >> "$root/bench/RESULTS.md"

# One large file on every core: the 27 MB file at normal with one job and
# with two, runs taken in turn; then a file of 1.2 GB (text, binaries and
# noise: the corpus, the tree as a tar and random bytes, over and over) at
# normal on every core against gzip -6, with the peak memory of every level
# (made here, deleted afterwards). BENCH_HUGE=0 leaves the 1.2 GB file out.
mapfile -t big_turns < <(interleaved big-j1-j2 "$runs" "" "$quorvex pack -o big-j1.exe -j 1 --level normal $fixed_time big.bin" \
  "" "$quorvex pack -o big-j2.exe -j 2 --level normal $fixed_time big.bin")
big_j1=$(printf '%.3f' "${big_turns[0]}")
big_j2=$(printf '%.3f' "${big_turns[1]}")
big_same=yes
cmp -s big-j1.exe big-j2.exe || big_same=no
for level in fast normal max; do
  "$quorvex" pack -o big-$level-j1.exe -j 1 --level "$level" $fixed_time big.bin >/dev/null
  "$quorvex" pack -o big-$level-j8.exe -j 8 --level "$level" $fixed_time big.bin >/dev/null
  cmp -s big-$level-j1.exe big-$level-j8.exe || big_same=no
  pack_peak[big_${level}_j8]=$(peak_kb "$quorvex" pack -o peak.exe -j 8 --level "$level" big.bin)
done
rm -f peak.exe big-*.exe
{
  echo
  echo "#### One file of 27 MB on every core (load average now: $(cut -d' ' -f1-3 /proc/loadavg))"
  echo
  echo "normal, medians of $runs runs in turn: -j 1 ${big_j1} s, -j 2 ${big_j2} s. Same archive for -j 1, 2 and 8 at every level: $big_same."
  echo "Peak MB with -j 8: fast $(mb "${pack_peak[big_fast_j8]}"), normal $(mb "${pack_peak[big_normal_j8]}"), max $(mb "${pack_peak[big_max_j8]}")."
  echo
  echo "big_normal_j2/j1=$(ratio "$big_j2" "$big_j1") (goal <= 0.6)"
} | tee large-table.md
cat large-table.md >> "$root/bench/RESULTS.md"

if [[ "${BENCH_HUGE:-1}" != 0 ]]; then
  huge_bytes=1200000000
  cat in/* > huge-part.bin
  tar -cf - -C tree . >> huge-part.bin
  head -c 8000000 /dev/urandom >> huge-part.bin
  while (( $(stat -c %s huge-part.bin) * 2 <= huge_bytes )); do cat huge-part.bin huge-part.bin > huge-next.bin; mv huge-next.bin huge-part.bin; done
  # head stops reading at its count, and the writers before it end by
  # SIGPIPE: what counts is the file's size.
  { cat huge-part.bin; head -c 8000000 /dev/urandom; cat huge-part.bin; } 2>/dev/null | head -c "$huge_bytes" > huge.bin || true
  (( $(stat -c %s huge.bin) == huge_bytes )) || { echo "could not make the ${huge_bytes}-byte file" >&2; exit 1; }
  rm -f huge-part.bin
  mapfile -t huge_turns < <(interleaved huge-gzip6 1 "" "$quorvex pack -o huge.exe -j $jobs --level normal $fixed_time huge.bin" \
    "" "gzip -6 -c huge.bin > huge.bin.gz")
  huge_q=$(printf '%.3f' "${huge_turns[0]}")
  huge_gzip=$(printf '%.3f' "${huge_turns[1]}")
  huge_sound=$("$quorvex" test -q huge.exe && echo yes || echo no)
  huge_ratio=$(ratio "$(( $(size huge.exe) - 25600 ))" "$(size huge.bin.gz)")
  rm -f huge.exe huge.bin.gz
  declare -A huge_peak
  for level in fast normal max; do
    huge_peak[$level]=$(peak_kb "$quorvex" pack -o peak.exe -j "$jobs" --level "$level" huge.bin)
  done
  rm -f peak.exe huge.bin
  {
    echo
    echo "#### One file of 1.2 GB (corpus, tree, noise), -j $jobs on $(nproc) cores (load average now: $(cut -d' ' -f1-3 /proc/loadavg))"
    echo
    echo "normal ${huge_q} s, gzip -6 ${huge_gzip} s; size against gzip -6: $huge_ratio; quorvex test: $huge_sound."
    echo "Peak MB: fast $(mb "${huge_peak[fast]}"), normal $(mb "${huge_peak[normal]}"), max $(mb "${huge_peak[max]}")."
    echo
    echo "huge_normal/gzip6=$(ratio "$huge_q" "$huge_gzip") (goal <= 1.0)" \
      "huge_peak_max_MB=$(mb "${huge_peak[max]}") (goal <= 128)"
  } | tee huge-table.md
  cat huge-table.md >> "$root/bench/RESULTS.md"
fi
