#!/bin/sh
# Checks the systemd user unit: what it must say, and systemd's own reading of it (with the unit's program
# pointed at the build's client, which is not installed). Usage: verify-unit.sh UNIT BIN_DIR
unit=$1
bin_dir=$2
status=0
for line in 'Type=simple' 'ExecStart=/usr/bin/tessavine -autostart' 'Restart=on-failure' \
    'PartOf=graphical-session.target' 'WantedBy=graphical-session.target'; do
    grep -qxF "$line" "$unit" || { echo "verify-unit: $unit lacks the line: $line"; status=1; }
done
if ! command -v systemd-analyze >/dev/null 2>&1; then
    echo "verify-unit: skipped systemd's check: systemd-analyze is not installed"
    [ $status -eq 0 ] && exit 77
    exit $status
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed "s|/usr/bin/tessavine|$bin_dir/tessavine|" "$unit" >"$work/tessavine.service"
# systemd-analyze exits 0 for many faults it only warns about: any output is a fault.
output=$(systemd-analyze verify --man=no "$work/tessavine.service" 2>&1) || status=1
if [ -n "$output" ]; then
    echo "$output"
    status=1
fi
exit $status
