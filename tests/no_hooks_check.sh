#!/bin/sh
# The installer users run carries none of the test builds' machinery: no
# fault, hold or heap hook, by name or by environment variable. The test
# build beside it must carry them, or the look would prove nothing.
# Usage: no_hooks_check.sh TOVSET TOVSET-HOOKS
set -eu
prog=$1 hooks=$2
bad=0
for name in dfault_read dfault_write dfault_sync host_hold TOVSET_HOLD_COPY TOVSET_HOLD_EDIT \
            TOVSET_HOLD_ heap_fail_at heap_takes heap_live heap_reset hook_naps hooks_reset \
            __wrap_host_ __real_host_; do
  if grep -q -a -F "$name" "$prog"; then
    echo "$prog holds $name"
    bad=1
  fi
done
for name in dfault_read heap_fail_at TOVSET_HOLD_; do
  grep -q -a -F "$name" "$hooks" || { echo "$hooks lacks $name: the look finds nothing"; bad=1; }
done
[ $bad = 0 ] && echo "no test machinery in $prog"
exit $bad
