#!/usr/bin/env bash
# Builds channel lists from public playlists and station lists for a demo
# server at host:port, into outdir as db_<kind>_net.db (only for the kinds
# given), with the short links of long addresses in outdir/l.
#   scripts/build-lists.sh <host:port> <outdir> KIND:SOURCE [KIND:SOURCE ...]
# KIND is radio, tv or webcam. SOURCE is a file path (relative to the current
# folder) or an http:// or https:// URL of an M3U (IPTV M3U too), PLS, CSV or
# station JSON list; zirko-db tells the form from the content. Several
# sources of one kind are merged in the order given: a channel whose stream
# URL came from an earlier source is dropped. A row is kept only when its
# stream is a network address (http, https, mms, rtsp, rtmp and their kin).
# Downloads are capped at $ZIRKO_LISTS_MAX_BYTES (64 MiB) and end when fewer
# than 1024 bytes/s arrive for 60 s, or when no connection is made in 15 s.
# Progress goes to standard error: what is fetched, the rows read, skipped
# (with why; the first few of each source) and written, and one summary line
# per list. Exit status 0 when every list is built; 1 when a source cannot be
# fetched or read or yields no playable row (outdir may then hold part of the
# lists: build into a fresh folder and drop it); 2 on wrong usage.
# The list tool is taken from $ZIRKO_DB, else from PATH.
set -euo pipefail
host=${1:?host:port}
out=${2:?output folder}
shift 2
SHOWN_SKIPS=5
MAX_BYTES=${ZIRKO_LISTS_MAX_BYTES:-$((64 << 20))}

say() { echo "lists: $*" >&2; }
fail() {
  say "$*"
  exit 1
}
usage() {
  say "$*"
  say "usage: KIND:SOURCE with KIND radio, tv or webcam and SOURCE a file or an http(s) URL"
  exit 2
}

if ! [[ $host =~ ^[A-Za-z0-9.-]+(:[0-9]{1,5})?$ ]]; then
  usage "not a host[:port]: $host"
fi
[ $# -gt 0 ] || usage "no KIND:SOURCE given"
[[ $MAX_BYTES =~ ^[0-9]+$ ]] || usage "ZIRKO_LISTS_MAX_BYTES is not a number of bytes: $MAX_BYTES"
tool=${ZIRKO_DB:-$(command -v zirko-db || true)}
[ -n "$tool" ] || fail "zirko-db not found (build it: ninja -C build zirko-db)"

# The sources of each kind, in the order given; all are checked before any
# download, so a typo in the last one costs no waiting.
declare -A sources=()
kinds=()
for item in "$@"; do
  kind=${item%%:*}
  source=${item#*:}
  if [ "$kind" = "$item" ] || [ -z "$source" ]; then usage "\"$item\" is not KIND:SOURCE"; fi
  case $kind in
    radio | tv | webcam) ;;
    *) usage "\"$kind\" in \"$item\" is not a kind of list (radio, tv or webcam)" ;;
  esac
  if [[ $source =~ ^[A-Za-z][A-Za-z0-9+.-]*:// ]] && ! [[ $source =~ ^[Hh][Tt][Tt][Pp][Ss]?:// ]]; then
    usage "$kind list $source: only http:// and https:// addresses are fetched"
  fi
  [ -n "${sources[$kind]:-}" ] || kinds+=("$kind")
  sources[$kind]+="$source"$'\n'
done

mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# fetch <source> <file>: the source's bytes into file, or a message and exit 1.
fetch() {
  local source=$1 file=$2 size
  if [[ $source =~ ^[Hh][Tt][Tt][Pp][Ss]?:// ]]; then
    say "  fetching $source"
    local status=0
    # curl's own cap acts on an announced length only; head cuts an
    # unannounced one a byte past the cap, which tells it apart.
    set +o pipefail
    curl -sS -L --fail --compressed --proto =http,https --proto-redir =http,https \
      --max-filesize "$MAX_BYTES" --speed-limit 1024 --speed-time 60 --connect-timeout 15 \
      -A "ZIRKO-lists" "$source" 2>"$tmp/curl.err" | head -c $((MAX_BYTES + 1)) >"$file"
    local codes=("${PIPESTATUS[@]}")
    set -o pipefail
    status=${codes[0]}
    size=$(stat -c %s "$file")
    if [ "$size" -gt "$MAX_BYTES" ] || [ "$status" -eq 63 ]; then
      fail "cannot fetch $source: larger than $MAX_BYTES bytes (ZIRKO_LISTS_MAX_BYTES)"
    fi
    if [ "$status" -ne 0 ]; then
      fail "cannot fetch $source: $(tr '\n' ' ' <"$tmp/curl.err" | sed 's/^curl: ([0-9]*) //; s/ *$//')"
    fi
    say "  fetched $size bytes"
  else
    [ -e "$source" ] || fail "cannot read $source: no such file"
    [ -f "$source" ] || fail "cannot read $source: not a file"
    [ -r "$source" ] || fail "cannot read $source: permission denied"
    size=$(stat -c %s "$source")
    [ "$size" -le "$MAX_BYTES" ] || fail "cannot read $source: larger than $MAX_BYTES bytes (ZIRKO_LISTS_MAX_BYTES)"
    cat -- "$source" >"$file" 2>"$tmp/cat.err" || fail "cannot read $source: $(head -n 1 "$tmp/cat.err")"
    say "  read $source ($size bytes)"
  fi
}

# The rows of each source as CSV (the tool's own dump, links made), then the
# merge: network streams only, the first source of a stream wins.
merge() { # kind out.csv in.csv... (each in.csv followed by its name)
  python3 - "$@" <<'PY'
import csv, re, sys
kind, out, rest = sys.argv[1], sys.argv[2], sys.argv[3:]
network = re.compile(r"^(https?|mms[ht]?|mmshttp|rtsps?|rtmp[ste]?|rtmpts)://[^/?#\s]", re.I)
seen, rows, header, problems = set(), [], None, []
for path, name in zip(rest[0::2], rest[1::2]):
    with open(path, newline="", encoding="utf-8") as f:
        reader = csv.reader(f)
        head = next(reader)
        header = header or head
        col = head.index("url_stream")
        kept = local = dup = 0
        for row in reader:
            url = row[col]
            if not network.match(url):
                local += 1
            elif url in seen:
                dup += 1
            else:
                seen.add(url)
                rows.append(row)
                kept += 1
    notes = []
    if local:
        notes.append("%d without a network stream address" % local)
    if dup:
        notes.append("%d already given by an earlier source" % dup)
    print("lists:   %s: %d playable%s" % (name, kept, " (dropped: " + ", ".join(notes) + ")" if notes else ""),
          file=sys.stderr)
    if kept == 0 and not dup:
        problems.append(name)
if problems:
    for name in problems:
        print("lists: %s list %s: no playable entry (no row with a network stream address)" % (kind, name),
              file=sys.stderr)
    sys.exit(1)
with open(out, "w", newline="", encoding="utf-8") as f:
    w = csv.writer(f, lineterminator="\n")
    w.writerow(header)
    w.writerows(rows)
print(len(rows))
PY
}

for kind in "${kinds[@]}"; do
  mapfile -t list < <(printf '%s' "${sources[$kind]}")
  say "$kind list: ${#list[@]} source(s)"
  parts=()
  n=0
  for source in "${list[@]}"; do
    n=$((n + 1))
    raw="$tmp/$kind-$n.src"
    fetch "$source" "$raw"
    # The rows as the tool reads them; long addresses become short links.
    status=0
    "$tool" build "$raw" --truncate --lossy --links "$out/l" --link-base "http://$host/l/" \
      -o "$tmp/$kind-$n.db" 2>"$tmp/build.err" || status=$?
    # The tool names its input and output: say the source and the list instead.
    while IFS= read -r line; do
      line=${line//"$raw"/$source}
      printf '%s\n' "${line//"$tmp/$kind-$n.db"/$kind list}"
    done <"$tmp/build.err" >"$tmp/build.txt"
    mv "$tmp/build.txt" "$tmp/build.err"
    skipped=$(grep -c '; row skipped$' "$tmp/build.err" || true)
    written=$(sed -n 's/^zirko-db: .*: \([0-9]*\) rows\{0,1\} written.*/\1/p' "$tmp/build.err" | tail -n 1)
    if [ "$status" -ne 0 ]; then
      grep -v '; row skipped$' "$tmp/build.err" | sed 's/^/lists:   /' >&2 || true
      grep '; row skipped$' "$tmp/build.err" | head -n "$SHOWN_SKIPS" | sed 's/^/lists:   /' >&2 || true
      fail "$kind list $source: no playable entry or not a list the tool reads (see above)"
    fi
    grep '; row skipped$' "$tmp/build.err" | head -n "$SHOWN_SKIPS" | sed 's/^/lists:   /' >&2 || true
    [ "$skipped" -le "$SHOWN_SKIPS" ] || say "    ... and $((skipped - SHOWN_SKIPS)) more skipped rows"
    say "  $((${written:-0} + skipped)) entries read, ${written:-0} written, $skipped skipped$(
      sed -n 's/^zirko-db: .*: [0-9]* rows\{0,1\} written, [0-9]* links\{0,1\} made, [0-9]* rows\{0,1\} skipped \(.*\)/ \1/p' \
        "$tmp/build.err" | tail -n 1)"
    "$tool" dump "$tmp/$kind-$n.db" -o "$tmp/$kind-$n.csv"
    parts+=("$tmp/$kind-$n.csv" "$source")
  done
  count=$(merge "$kind" "$tmp/$kind.csv" "${parts[@]}") || exit 1
  "$tool" build "$tmp/$kind.csv" --from csv -o "$out/db_${kind}_net.db" 2>"$tmp/build.err" ||
    { sed 's/^/lists:   /' "$tmp/build.err" >&2; fail "$kind list: the merged list could not be written"; }
  say "$kind list db_${kind}_net.db: $count channels from ${#list[@]} source(s)"
done
