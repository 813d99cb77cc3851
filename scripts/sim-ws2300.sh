#!/usr/bin/env bash
# Tries a serial station end to end: builds Brezmor and the station
# simulator, plays a La Crosse WS2300 whose logger holds the last 175
# records on a pseudo-terminal, and runs Brezmor headless against it in
# ./demo-ws2300 (or the folder given). The logger is caught up first, with
# its progress on the terminal; then the station is read every five
# seconds. Ctrl+C stops both; run it again later to see the records of the
# time in between caught up.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBREZMOR_TESTS=OFF -DBREZMOR_BENCHMARKS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target brezmor brezmor-sim

folder=${1:-demo-ws2300}
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
link="$folder/ws2300"
if [ ! -f "$folder/Brezmor.ini" ]; then
  printf '[Station]\r\nType=6\r\nComPortName=%s\r\nDataLogInterval=0\r\nLogging=1\r\n' "$link" >"$folder/Brezmor.ini"
fi
# A new folder has no data-log line yet, so every logged record would be
# older than the start: a one-minute replay twelve hours back leaves a
# last line there, and the catch-up has twelve hours to fill.
if [ ! -f "$folder/data/today.ini" ]; then
  replay="$folder/first-line.txt"
  printf '%s,outtemp,5.0\n%s,outtemp,5.0\n' "$(date -d '12 hours ago' '+%Y-%m-%d %H:%M:00')" \
    "$(date -d '12 hours ago 1 minute' '+%Y-%m-%d %H:%M:00')" >"$replay"
  build/app/brezmor --replay "$replay" --root "$folder"
  rm -f "$replay"
fi

build/tools/sim/brezmor-sim ws2300 --link "$link" --history 175 --interval 5 &
simulator=$!
trap 'kill "$simulator" 2>/dev/null || true; wait "$simulator" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -L "$link" ] && break
  sleep 0.1
done
build/app/brezmor --headless --root "$folder"
