#!/usr/bin/env bash
# `make bench`: one table of figures, each the median of several runs, with
# the reference measured in the same run. Figures, not tests: nothing fails.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
scratch="$build/bench/scratch"
mkdir -p "$scratch"
python3 "$here/tools/testserver.py" --root "$scratch" --lifetime 1800 --stall-seconds 5 > "$scratch/port" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s "$scratch/port" ] && break; sleep 0.1; done
port=$(awk '{print $2}' "$scratch/port")
echo "Machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2/1048576}' /proc/meminfo), $(uname -r)"
echo
export AUTHENTICODE_TRUST_FILE="$build/fixtures/signing/trust.pem"
export BENCH_SIGNED_FILE="$build/fixtures/signing/maker-signed.exe"
export PATH="$build:$PATH"
"$build/bench/bench_core" "$port" "$scratch"

# Page assembly counted, not timed: the instructions the page tool executes
# under callgrind for a 1 MB list beside an empty one, the same on every run.
python3 - "$scratch/list-1mb.json" <<'PY'
import json, sys
json.dump({"quillbox": {"name": "q" * (1 << 20)}}, open(sys.argv[1], "w"))
PY
echo '{}' > "$scratch/list-empty.json"
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$build/quillbox-page" "$1" en 2>&1 >/dev/null |
    awk '/Collected/ {print $NF}'
}
big=$(instructions "$scratch/list-1mb.json")
small=$(instructions "$scratch/list-empty.json")
awk -v a="$big" -v b="$small" 'BEGIN { printf "| %-34s | %-22s %10.0f | %-22s %10.0f | %6.2f | %s\n",
  "assemblePage, 1 MB list (counted)", "instructions", a, "{} instructions", b, (b > 0 ? a / b : 0),
  "callgrind, the same on every run" }'

# What asking the desktop's proxy settings costs each transfer: the settings
# in a private store: none, a manual proxy (127.0.0.1 on its ignore list, so
# the answer is DIRECT), and a PAC script from our server that answers DIRECT
# for 127.0.0.1, run by glib-pacrunner on a session bus of the bench's own.
echo
settings="$scratch/settings"
rm -rf "$settings"
cat > "$scratch/proxy.pac" <<'PAC'
function FindProxyForURL(url, host) {
  if (dnsDomainIs(host, ".example.com")) return "PROXY 127.0.0.1:9";
  return "DIRECT";
}
PAC
desktop() { GSETTINGS_BACKEND=keyfile XDG_CONFIG_HOME="$settings" "$@"; }
desktop gsettings set org.gnome.system.proxy mode none
desktop timeout 300 dbus-run-session -- "$build/bench/bench_core" proxy "$port" "no proxy set"
desktop gsettings set org.gnome.system.proxy mode manual
desktop gsettings set org.gnome.system.proxy.http host 127.0.0.1
desktop gsettings set org.gnome.system.proxy.http port 9
desktop timeout 300 dbus-run-session -- "$build/bench/bench_core" proxy "$port" "manual"
desktop gsettings set org.gnome.system.proxy mode auto
desktop gsettings set org.gnome.system.proxy ignore-hosts "[]"
desktop gsettings set org.gnome.system.proxy autoconfig-url "http://127.0.0.1:$port/file/proxy.pac"
desktop timeout 300 dbus-run-session -- "$build/bench/bench_core" proxy "$port" "PAC script" 2>/dev/null
export GTK_A11Y=none
xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset" python3 "$here/bench/startup.py" "$build" "$here"
