#!/usr/bin/env bash
# Whole-process timing of the engine's codec against gzip -6 / gzip -d on the same files in the
# same run, and the codec's peak memory on a 1 MB versus a 100 MB file.
#
# Compression of large files finds its matches on two threads and codes on a third, so it is
# timed twice: as it runs (rows "compress", "expand") and with ours and gzip both held to one
# core by taskset -c 0 (rows "compress/1", "expand/1"), where ours works in one thread.
#
#   bash bench/codec_vs_gzip.sh BUILD_DIR [RUNS]
#
# BUILD_DIR holds bench/codec_tool (cmake --build BUILD_DIR --target codec_tool).
# Times are the best of RUNS (default 5) wall-clock runs; user+system CPU time is shown too,
# since on a shared machine it is the steadier figure.
set -euo pipefail

build=${1:?usage: codec_vs_gzip.sh BUILD_DIR [RUNS]}
runs=${2:-5}
tool="$build/bench/codec_tool"
[[ -x "$tool" ]] || { echo "missing $tool; build the codec_tool target first" >&2; exit 2; }
command -v gzip >/dev/null || { echo "gzip is needed" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is needed" >&2; exit 2; }
command -v taskset >/dev/null || { echo "taskset (util-linux) is needed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/codec-vs-gzip.XXXXXX")
trap 'rm -rf "$work"' EXIT

# --- corpora ------------------------------------------------------------------------------
# (head closes the pipes early on purpose: no pipefail here.)
set +o pipefail
# 4 MB of text: the system's manual pages, uncompressed.
find /usr/share/man -name '*.gz' -type f 2>/dev/null | sort | head -n 4000 |
    xargs -r zcat -f 2>/dev/null | head -c 4194304 >"$work/text4m"
if [[ $(stat -c %s "$work/text4m") -lt 4194304 ]]; then
    echo "not enough manual pages for 4 MB of text" >&2
    exit 2
fi
# 10 MB of mixed data: text, program code, random bytes and zeros.
{
    head -c 4194304 "$work/text4m"
    find /usr/bin /usr/lib -maxdepth 1 -type f -size +100k 2>/dev/null | sort | head -n 200 |
        xargs -r cat 2>/dev/null | head -c 3145728
    head -c 2097152 /dev/urandom
    head -c 1048576 /dev/zero
} >"$work/mixed10m"
set -o pipefail

# --- timing -------------------------------------------------------------------------------
# best_of CMD...: prints "wall cpu" (seconds, user + system) of the fastest of $runs runs.
best_of() {
    local best_wall="" best_cpu="" i wall user sys cpu
    for ((i = 0; i < runs; i++)); do
        read -r wall user sys < <({ TIMEFORMAT='%3R %3U %3S'; time "$@" >/dev/null 2>&1; } 2>&1)
        cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }')
        if [[ -z $best_wall ]] || awk -v a="$wall" -v b="$best_wall" 'BEGIN { exit !(a < b) }'; then
            best_wall=$wall
        fi
        if [[ -z $best_cpu ]] || awk -v a="$cpu" -v b="$best_cpu" 'BEGIN { exit !(a < b) }'; then
            best_cpu=$cpu
        fi
    done
    echo "$best_wall $best_cpu"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
mbps() { awk -v n="$1" -v t="$2" 'BEGIN { if (t > 0) printf "%.1f", n / 1048576 / t; else print "n/a" }'; }

row() { printf '%-9s %-10s %9s %9s %9s %9s %8s %8s\n' "$@"; }
row corpus direction ours_s gzip_s ours_cpu gzip_cpu wall_x cpu_x
for corpus in text4m mixed10m; do
    src="$work/$corpus"
    size=$(stat -c %s "$src")
    "$tool" compress "$src" "$work/$corpus.vz"
    gzip -6 -c "$src" >"$work/$corpus.gz"
    "$tool" expand "$work/$corpus.vz" "$work/$corpus.back"
    cmp -s "$src" "$work/$corpus.back" || { echo "$corpus: round trip differs" >&2; exit 1; }

    # pin holds taskset -c 0 for the one-core rows, ours and gzip alike.
    for cores in both one; do
        pin=()
        suffix=""
        if [[ $cores == one ]]; then
            pin=(taskset -c 0)
            suffix=/1
        fi
        read -r oc occ <<<"$(best_of "${pin[@]}" "$tool" compress "$src" "$work/$corpus.vz2")"
        read -r gc gcc <<<"$(best_of "${pin[@]}" sh -c "gzip -6 -c '$src' > '$work/$corpus.gz2'")"
        read -r oe oec <<<"$(best_of "${pin[@]}" "$tool" expand "$work/$corpus.vz" "$work/$corpus.back2")"
        read -r ge gec <<<"$(best_of "${pin[@]}" sh -c "gzip -d -c '$work/$corpus.gz' > '$work/$corpus.back3'")"
        row "$corpus" "compress$suffix" "$oc" "$gc" "$occ" "$gcc" "$(ratio "$oc" "$gc")" "$(ratio "$occ" "$gcc")"
        row "$corpus" "expand$suffix" "$oe" "$ge" "$oec" "$gec" "$(ratio "$oe" "$ge")" "$(ratio "$oec" "$gec")"
        if [[ $cores == both ]]; then
            both_occ=$occ
            both_oec=$oec
        fi
    done
    echo "  $corpus: $size bytes; ours $(stat -c %s "$work/$corpus.vz") bytes" \
        "($(mbps "$size" "$both_occ") MB/s compress, $(mbps "$size" "$both_oec") MB/s expand, CPU);" \
        "gzip -6 $(stat -c %s "$work/$corpus.gz") bytes"
done
echo "goal (text4m, wall_x): compress within 1.2x gzip -6 with both threads and within 1.5x on" \
    "one core (compress/1), expand within 1.0x gzip -d"

# --- memory -------------------------------------------------------------------------------
peak_kb() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1; }
head -c 1048576 "$work/mixed10m" >"$work/one_mb"
for ((i = 0; i < 10; i++)); do cat "$work/mixed10m"; done >"$work/hundred_mb"
truncate -s 104857600 "$work/hundred_mb"
c1=$(peak_kb "$tool" compress "$work/one_mb" "$work/one_mb.vz")
c100=$(peak_kb "$tool" compress "$work/hundred_mb" "$work/hundred_mb.vz")
e1=$(peak_kb "$tool" expand "$work/one_mb.vz" "$work/one_mb.back")
e100=$(peak_kb "$tool" expand "$work/hundred_mb.vz" "$work/hundred_mb.back")
cmp -s "$work/hundred_mb" "$work/hundred_mb.back" || { echo "100 MB round trip differs" >&2; exit 1; }
echo "peak memory (max RSS, KB): compress 1 MB $c1, 100 MB $c100 (difference $((c100 - c1)));" \
    "expand 1 MB $e1, 100 MB $e100 (difference $((e100 - e1)))"
status=0
for diff in $((c100 - c1)) $((e100 - e1)); do
    if ((diff >= 1024)); then status=1; fi
done
if ((status == 0)); then echo "memory: under 1 MB difference"; else echo "memory: 1 MB difference or more"; fi
exit $status
