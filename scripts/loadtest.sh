#!/usr/bin/env bash
# Bounded load test on loopback: tamso-service and nginx (deploy/nginx.conf) serve the same content
# folder; wrk sends 50 concurrent connections for a fixed time to the 5,000-item stock list and to
# the passport page on each, one after the other. Prints requests/s, the 99th-percentile latency
# and the errors of each run, and the service's figures against nginx's. wrk is one client
# address, so the service lets it hold all its connections. Not part of ctest.
# Usage: scripts/loadtest.sh [BUILD_DIR]   (default build/release; tamso-service and tamso-pack
#        are built there). LOADTEST_DURATION (default 10s) sets the length of each run.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="${1:-build/release}"
duration="${LOADTEST_DURATION:-10s}"
connections=50

nginx_bin="$(command -v nginx || true)"
[ -z "$nginx_bin" ] && [ -x /usr/sbin/nginx ] && nginx_bin=/usr/sbin/nginx
for tool in wrk curl "$nginx_bin"; do
  if [ -z "$tool" ] || ! command -v "$tool" >/dev/null; then
    echo "loadtest: wrk, curl and nginx are needed (bash scripts/install-deps.sh --tools)" >&2
    exit 1
  fi
done

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target tamso-service tamso-pack -j2 >/dev/null

work="$(mktemp -d)"
chmod 755 "$work" # nginx started as root reads the content from unprivileged workers
service_pid=""
nginx_pid=""
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

echo "Writing a content folder with a 5,000-item stock list"
"$build/tools/pack/tamso-pack" demo "$work/Data" --stocks 6000 --funds 50 \
  --service "$work/content" --flow-items 5000
items="$(grep -c '<item ' "$work/content/moneyflow/gg0.xml")"
[ "$items" -eq 5000 ] || { echo "loadtest: the stock list has $items items" >&2; exit 1; }

"$build/tools/service/tamso-service" --root "$work/content" --listen 127.0.0.1:0 \
  --max-per-client "$connections" \
  >"$work/service.out" 2>"$work/service.log" &
service_pid=$!
for _ in $(seq 50); do [ -s "$work/service.out" ] && break; sleep 0.1; done
service_base="http://$(head -n1 "$work/service.out")"

# nginx on a free port: try a few, another program may take one first.
mkdir "$work/nginx"
chmod 755 "$work/nginx"
for _ in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 20000))
  sed -e "s|@CONTENT_ROOT@|$work/content|g" -e "s|@LISTEN@|127.0.0.1:$port|g" \
      -e "s|@RUN_DIR@|$work/nginx|g" -e "s|@TIMEOUT@|5s|g" deploy/nginx.conf >"$work/nginx/nginx.conf"
  "$nginx_bin" -p "$work/nginx" -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf" \
    -g 'daemon off;' &
  nginx_pid=$!
  for _ in $(seq 50); do
    curl -sf "http://127.0.0.1:$port/healthz" >/dev/null 2>&1 && break
    kill -0 "$nginx_pid" 2>/dev/null || break
    sleep 0.1
  done
  if curl -sf "http://127.0.0.1:$port/healthz" >/dev/null 2>&1; then break; fi
  kill "$nginx_pid" 2>/dev/null || true
  wait "$nginx_pid" 2>/dev/null || true
  nginx_pid=""
done
[ -n "$nginx_pid" ] || { echo "loadtest: nginx did not start:" >&2; cat "$work/nginx/error.log" >&2; exit 1; }
nginx_base="http://127.0.0.1:$port"

stock="/KS/SDA/Go.asp?sn=sm&a=sort&t=gg&d=0"
login="/KS/SDA/Go.asp?sn=sm&a=login"
for path in "$stock" "$login"; do
  if ! cmp -s <(curl -sf "$service_base$path") <(curl -sf "$nginx_base$path"); then
    echo "loadtest: the two servers answer $path with different bytes" >&2
    exit 1
  fi
done
echo "Both servers answer the same bytes ($(stat -c %s "$work/content/moneyflow/gg0.xml") bytes" \
  "stock list, $(stat -c %s "$work/content/login.html") bytes passport page)"
echo "wrk: $connections connections, 2 threads, $duration per run"
echo

results="$work/results"
: >"$results"
measure() { # document server url
  local out="$work/wrk.out"
  wrk -t2 -c"$connections" -d"$duration" --latency "$3" >"$out"
  local rate p99 non2xx sockets
  rate="$(awk '/^Requests\/sec:/ {print $2}' "$out")"
  p99="$(awk '$1 == "99%" {print $2}' "$out")"
  non2xx="$(awk '/Non-2xx or 3xx responses:/ {print $NF}' "$out")"
  sockets="$(awk -F'Socket errors: ' '/Socket errors:/ {print $2}' "$out")"
  printf '%-14s %-14s %12s %10s   %s\n' "$1" "$2" "$rate" "$p99" \
    "non-2xx: ${non2xx:-0}; socket errors: ${sockets:-none}"
  # wrk writes latencies with their unit (us, ms, s): kept in milliseconds.
  echo "$1 $2 $rate $(echo "$p99" | awk '/us$/ {print $0 / 1000; next} /ms$/ {print $0 + 0; next}
                                          /s$/ {print $0 * 1000; next} {print $0 + 0}')" >>"$results"
}

printf '%-14s %-14s %12s %10s   %s\n' document server requests/s p99 errors
measure stock-list tamso-service "$service_base$stock"
measure stock-list nginx "$nginx_base$stock"
measure passport tamso-service "$service_base$login"
measure passport nginx "$nginx_base$login"
echo
awk '{rate[$1 " " $2] = $3; p99[$1 " " $2] = $4}
     END {
       for (d in rate) { split(d, part, " "); docs[part[1]] = 1 }
       for (doc in docs)
         printf "%s: tamso-service / nginx: requests/s %.2f (goal >= 0.90), p99 %.2f (goal <= 1.50)\n",
                doc, rate[doc " tamso-service"] / rate[doc " nginx"],
                p99[doc " tamso-service"] / p99[doc " nginx"]
     }' "$results"
