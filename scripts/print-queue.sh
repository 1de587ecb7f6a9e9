#!/usr/bin/env bash
# A private print queue for the tests: cupsd on its own socket with its own
# configuration, and a raw queue "LvTest" as the default printer whose jobs
# stay in the spool folder as they were sent. The system's CUPS is untouched.
#
#   source scripts/print-queue.sh && lv_print_queue_start   # exports CUPS_SERVER, LV_CUPS_SPOOL
#   lv_print_queue_stop

lv_print_queue_start() {
  if [ ! -x /usr/sbin/cupsd ]; then
    echo "print-queue: /usr/sbin/cupsd is missing (run scripts/install-deps.sh)" >&2
    return 1
  fi
  local d
  d=$(mktemp -d /tmp/lv-cups-XXXXXX)
  mkdir -p "$d"/{etc,spool/tmp,cache,state,log,run}
  cat > "$d/etc/cupsd.conf" <<CONF
LogLevel warn
Listen $d/run/cups.sock
Browsing No
WebInterface No
PreserveJobFiles Yes
MaxJobs 0
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  printf 'SystemGroup root\nServerRoot %s/etc\nRequestRoot %s/spool\nTempDir %s/spool/tmp\nCacheDir %s/cache\nStateDir %s/state\nErrorLog %s/log/error_log\nAccessLog %s/log/access_log\nPageLog %s/log/page_log\n' \
    "$d" "$d" "$d" "$d" "$d" "$d" "$d" "$d" > "$d/etc/cups-files.conf"
  /usr/sbin/cupsd -f -c "$d/etc/cupsd.conf" -s "$d/etc/cups-files.conf" >"$d/log/out" 2>&1 </dev/null &
  LV_CUPSD_PID=$!
  export LV_CUPSD_PID
  export CUPS_SERVER="$d/run/cups.sock"
  export LV_CUPS_SPOOL="$d/spool"
  export LV_CUPS_QUEUE=LvTest
  export LV_CUPS_DIR="$d"
  local i
  for i in $(seq 100); do lpstat -r >/dev/null 2>&1 && break; sleep 0.1; done
  if ! lpstat -r >/dev/null 2>&1; then
    echo "print-queue: cupsd did not start:" >&2; cat "$d/log/out" "$d/log/error_log" >&2 2>/dev/null
    return 1
  fi
  # cupsd may answer lpstat before it takes administrative requests (seen
  # right after a heavy build: "Bad file descriptor"); try for a while.
  local added=0
  for i in $(seq 50); do
    if lpadmin -p LvTest -E -v file:///dev/null 2>/dev/null && lpadmin -d LvTest 2>/dev/null; then
      added=1
      break
    fi
    sleep 0.2
  done
  if [ $added -eq 0 ]; then
    lpadmin -p LvTest -E -v file:///dev/null && lpadmin -d LvTest || return 1
  fi
  echo "print-queue: queue LvTest ready at $CUPS_SERVER"
}

lv_print_queue_stop() {
  if [ -n "${LV_CUPSD_PID:-}" ]; then
    kill "$LV_CUPSD_PID" 2>/dev/null
    wait "$LV_CUPSD_PID" 2>/dev/null
    unset LV_CUPSD_PID
  fi
  if [ -n "${LV_CUPS_DIR:-}" ] && [ -z "${LV_KEEP_TEST_DIRS:-}" ]; then
    rm -rf "$LV_CUPS_DIR"
  fi
}
