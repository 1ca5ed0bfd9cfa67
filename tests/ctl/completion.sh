#!/bin/bash
# The bash completion of tessavine-ctl, case by case: the words typed so far and what it offers. The device keys
# come from a stand-in tessavine-ctl on PATH that lists two devices. Usage: completion.sh COMPLETION_FILE
completion=$1
framework=/usr/share/bash-completion/bash_completion
if [ ! -r "$framework" ]; then
    echo "completion: skipped: bash-completion is not installed"
    exit 77
fi
stub=$(mktemp -d)
trap 'rm -rf "$stub"' EXIT
cat >"$stub/tessavine-ctl" <<'STUB'
#!/bin/sh
[ "$3" = list ] || exit 1
printf '%s\n' 'TSV-KEYBD-K200  serial K200-000001, firmware 11' 'TSV-MOUSE-M100  serial M100-000001, firmware 11'
STUB
chmod +x "$stub/tessavine-ctl"
touch "$stub/song.flac"
PATH="$stub:$PATH"
# shellcheck disable=SC1090
source "$framework"
# shellcheck disable=SC1090
source "$completion"
cd "$stub" || exit 1

failures=0
# offers LINE EXPECTED: the words of LINE (the last one being completed) give EXPECTED, sorted.
offers() {
    local line=$1 expected=$2
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _tessavine_ctl
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)
    if [ "$got" != "$expected" ]; then
        echo "FAIL: '$line' offers '$got', not '$expected'"
        failures=$((failures + 1))
    fi
}

offers "tessavine-ctl " "game-mode get list music profile set"
offers "tessavine-ctl g" "game-mode get"
offers "tessavine-ctl --" "--help --json --start --timeout --version"
offers "tessavine-ctl --json " "game-mode get list music profile set"
offers "tessavine-ctl --timeout 3 s" "set"
offers "tessavine-ctl --timeout " ""
offers "tessavine-ctl get " "TSV-KEYBD-K200 TSV-MOUSE-M100"
offers "tessavine-ctl set TSV-M" "TSV-MOUSE-M100"
offers "tessavine-ctl set m100 " "button dpi"
offers "tessavine-ctl set m100 dpi " ""
offers "tessavine-ctl profile " "TSV-KEYBD-K200 TSV-MOUSE-M100"
offers "tessavine-ctl profile k200 " ""
offers "tessavine-ctl game-mode " "1 2 3 default off on"
offers "tessavine-ctl game-mode o" "off on"
offers "tessavine-ctl music " "pause play stop"
offers "tessavine-ctl music play so" "song.flac"
offers "tessavine-ctl music stop " ""
offers "tessavine-ctl list " ""
[ $failures -eq 0 ] && echo "completion: every case passed"
exit $((failures != 0))
