#!/usr/bin/env bash
# The Debian package as an engineer gets it: built by CPack from this build's programs, unpacked with
# dpkg-deb into a root of its own, and its programs run from there.
#
#   package_test.sh CHECK BUILD_DIR WORK_DIR VERSION PROBE_DIR SOURCE_DIR
#
# CHECK "build" makes WORK_DIR/drovaext_*.deb and unpacks it into WORK_DIR/root; the other checks
# (contents, programs, lint, desktop, completion) read what it left there. Each check prints every
# problem it finds and fails when there was one.
set -uo pipefail

check=$1 build_dir=$2 work=$3 version=$4 probe_dir=$5 source_dir=$6
root=$work/root
program_dir=$root/usr/lib/drovaext
bin=$root/usr/bin
# The unpacked programs may be a sanitizer build: Qt's own allocations at exit are no leaks of ours.
export LSAN_OPTIONS=suppressions=$source_dir/tests/lsan.supp
export QT_QPA_PLATFORM=offscreen

problems=0

# Matches like grep -q but reads its input to the end: grep -q leaves at the first match, and under
# pipefail the writer it leaves behind dies of SIGPIPE and fails the pipeline however the match went.
matches() {
  grep "$@" >/dev/null
}
fail() {
  echo "FAIL: $*" >&2
  problems=$((problems + 1))
}
finish() {
  if ((problems > 0)); then
    echo "$check: $problems problem(s)" >&2
    exit 1
  fi
  echo "$check: passed"
}

package_file() {
  local found=("$work"/drovaext_*.deb)
  [ -f "${found[0]}" ] || { echo "no package in $work: did the build check pass?" >&2; exit 1; }
  echo "${found[0]}"
}

# Starts the unpacked simulated drive as a coprocess; sets sim_port. Extra arguments go to it.
start_simulator() {
  coproc SIM { exec "$bin/drovaext-sim" "$@"; }
  sim_pid=$SIM_PID
  trap 'kill -TERM "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null' EXIT
  local word
  if ! read -r -t 20 word sim_port <&"${SIM[0]}" || [ "$word" != PORT ]; then
    echo "the unpacked drovaext-sim did not start" >&2
    exit 1
  fi
}

check_build() {
  rm -rf "$work"
  mkdir -p "$work"
  # gzip instead of the package's xz: a third of the time, while the other tests run beside it.
  "${CPACK:-cpack}" --config "$build_dir/CPackConfig.cmake" -B "$work" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip \
    >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack could not build the package"; finish; }
  local deb
  deb=$(package_file)
  dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x $deb"
  echo "built $(basename "$deb"), $(stat -c %s "$deb") bytes"
  echo "Depends: $(dpkg-deb -f "$deb" Depends)"
  finish
}

check_contents() {
  local deb
  deb=$(package_file)
  local path
  for path in drovaext drovaext-sim drovaext-cli; do
    [ -x "$program_dir/$path" ] || fail "the program $path is not in /usr/lib/drovaext"
    [ "$(readlink "$bin/$path")" = "../lib/drovaext/$path" ] ||
      fail "/usr/bin/$path is no relative link to the program directory: $(readlink "$bin/$path")"
    readelf -d "$program_dir/$path" | matches -E 'R(UN)?PATH' &&
      fail "$path has a library search path: $(readelf -d "$program_dir/$path" | grep -E 'R(UN)?PATH')"
  done
  for path in DATA.db Init/Database.ini Pic/Logo.png; do
    [ -f "$program_dir/$path" ] || fail "$path is not below the program directory"
  done
  [ "$(stat -c %a "$program_dir/Init/Database.ini")" = 644 ] ||
    fail "Init/Database.ini is $(stat -c %a "$program_dir/Init/Database.ini"): other users' programs cannot read it"

  # The settings file is a configuration file in /etc, every setting commented out.
  [ "$(readlink "$program_dir/Init/EnvSetting.ini")" = /etc/drovaext/EnvSetting.ini ] ||
    fail "Init/EnvSetting.ini does not link to /etc/drovaext/EnvSetting.ini"
  [ -f "$root/etc/drovaext/EnvSetting.ini" ] || fail "/etc/drovaext/EnvSetting.ini is missing"
  grep -nE '^[A-Za-z]' "$root/etc/drovaext/EnvSetting.ini" &&
    fail "/etc/drovaext/EnvSetting.ini sets something instead of leaving the defaults"
  dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | matches -x /etc/drovaext/EnvSetting.ini ||
    fail "/etc/drovaext/EnvSetting.ini is not a conffile"

  # Dependencies as the programs link them.
  local depends library
  depends=$(dpkg-deb -f "$deb" Depends)
  for library in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libmodbus5 libsqlcipher0; do
    [[ ", $depends" == *", $library "* ]] || fail "Depends lacks $library: $depends"
  done

  # The icon theme, each size drawn at its size.
  local size
  for size in 16 22 24 32 48 64 128 256; do
    path=$root/usr/share/icons/hicolor/${size}x$size/apps/drovaext.png
    file "$path" | matches "PNG image data, $size x $size," || fail "icon $size: $(file "$path")"
  done
  path=$root/usr/share/icons/hicolor/scalable/apps/drovaext.svg
  file "$path" | matches "SVG" || fail "scalable icon: $(file "$path")"

  # Manual pages, each naming what its program's help names: they were made from the programs.
  for path in drovaext drovaext-sim drovaext-cli; do
    [ -f "$root/usr/share/man/man1/$path.1.gz" ] || fail "no manual page for $path"
  done
  local command
  while read -r command; do
    # roff writes a hyphen as "\-".
    zcat "$root/usr/share/man/man1/drovaext-cli.1.gz" | sed 's/\\-/-/g' | matches "^$command\b" ||
      fail "the manual page of drovaext-cli lacks the command \"$command\""
  done < <("$bin/drovaext-cli" --list-commands)
  zcat "$root/usr/share/man/man1/drovaext-sim.1.gz" | matches 'publish' ||
    fail "the manual page of drovaext-sim lacks its --publish option"
  finish
}

check_programs() {
  local output
  output=$("$bin/drovaext-cli" --version 2>&1)
  [ "$output" = "drovaext-cli $version" ] || fail "drovaext-cli --version: $output"

  # The unpacked tool identifies the unpacked simulator's drive by its type in the unpacked DATA.db.
  start_simulator
  output=$("$bin/drovaext-cli" --port "$sim_port" identify 2>&1) || fail "drovaext-cli identify failed: $output"
  grep -qx 'Drive code: *257' <<<"$output" || fail "identify names no drive code 257: $output"
  grep -q '^Drive type: *DVS-257' <<<"$output" || fail "identify found no drive type in DATA.db: $output"

  # The desktop program starts offscreen up to its main window, with the simulator's port chosen.
  output=$(QT_QPA_GENERIC_PLUGINS=drovaextprobe QT_PLUGIN_PATH=$probe_dir \
           timeout 60 "$bin/drovaext" --port "$sim_port" 2>"$work/drovaext.stderr")
  local status=$?
  echo "$output"
  [ $status -eq 0 ] || fail "drovaext ended with $status: $(cat "$work/drovaext.stderr")"
  grep -q '^message: ' <<<"$output" && fail "drovaext showed a message on its way to the main window"
  grep -qE '^main window: DrovaExt [0-9]+x[0-9]+ icon:yes$' <<<"$output" ||
    fail "drovaext did not show its main window with its icon"
  finish
}

check_lint() {
  local deb output
  deb=$(package_file)
  output=$(lintian --fail-on error,warning --display-info "$deb" 2>&1) || fail "lintian reports errors or warnings"
  grep -v '^running with root privileges' <<<"$output"
  finish
}

check_desktop() {
  local desktop=$root/usr/share/applications/drovaext.desktop
  local metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
  appstreamcli validate --no-net "${metainfo[0]}" || fail "appstreamcli validate"

  # What the entry and the metadata name is in the package.
  local icon exec program
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "the desktop entry's icon $icon is not in the theme"
  exec=$(sed -n 's/^Exec=//p' "$desktop")
  [ -x "$bin/${exec%% *}" ] || fail "the desktop entry runs ${exec%% *}, which is not in /usr/bin"
  grep -q '<launchable type="desktop-id">drovaext.desktop</launchable>' "${metainfo[0]}" ||
    fail "the metadata does not launch drovaext.desktop"
  for program in drovaext drovaext-sim drovaext-cli; do
    grep -q "<binary>$program</binary>" "${metainfo[0]}" || fail "the metadata does not provide $program"
  done

  # The udev rule tags the common USB-serial adapters and CDC-ACM devices for the user at the
  # desktop, and runs before systemd-logind applies the tag (73-seat-late.rules); it keeps
  # ModemManager off the adapters and sets an FTDI adapter's latency timer to 1 ms.
  local rules=("$root"/lib/udev/rules.d/*drovaext*.rules "$root"/usr/lib/udev/rules.d/*drovaext*.rules)
  local rule
  for rule in "${rules[@]}"; do [ -f "$rule" ] && break; done
  [ -f "$rule" ] || { fail "no udev rule in the package"; finish; }
  [[ "$(basename "$rule")" < 73-seat-late.rules ]] || fail "$(basename "$rule") sorts after 73-seat-late.rules"
  local adapter
  for adapter in 0403:6001 0403:6015 1a86:7523 10c4:ea60 067b:2303; do
    grep -q "SUBSYSTEMS==\"usb\", ATTRS{idVendor}==\"${adapter%:*}\", ATTRS{idProduct}==\"${adapter#*:}\", TAG+=\"uaccess\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"" "$rule" ||
      fail "the udev rule does not give $adapter to the user at the desktop and keep ModemManager off it"
  done
  grep -q '^DRIVERS=="cdc_acm", TAG+="uaccess"' "$rule" || fail "the udev rule leaves out CDC-ACM devices"
  grep -q '^SUBSYSTEM!="tty", GOTO=' "$rule" || fail "the udev rule is not limited to serial ports"
  grep -q '^ACTION=="add", SUBSYSTEM=="usb-serial", DRIVER=="ftdi_sio", ATTR{latency_timer}="1"$' "$rule" ||
    fail "the udev rule leaves the FTDI latency timer as it is"
  finish
}

# Completes the words given as the shell would after they are typed (the last one is being typed);
# prints the candidates one a line, sorted.
complete_words() {
  local COMP_WORDS=("$@") COMP_CWORD=$(($# - 1)) COMPREPLY=()
  local COMP_LINE="$*"
  local COMP_POINT=${#COMP_LINE}
  _drovaext_cli "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

expect_completion() {
  local expected=$1
  shift
  local got
  got=$(complete_words "$@" | paste -sd ' ')
  [ "$got" = "$expected" ] || fail "completing \"$*\": expected \"$expected\", got \"$got\""
}

check_completion() {
  set +u # bash-completion reads variables that may be unset
  # shellcheck disable=SC1091
  source /usr/share/bash-completion/bash_completion
  # shellcheck disable=SC1091
  source "$root/usr/share/bash-completion/completions/drovaext-cli" || fail "the completion does not load"
  local cli=$bin/drovaext-cli

  local commands
  commands=$("$cli" --list-commands | cut -d' ' -f1 | sort -u | paste -sd ' ')
  expect_completion "$commands" "$cli" ""
  local startingWithRe
  startingWithRe=$(printf '%s\n' $commands | grep '^re' | paste -sd ' ')
  expect_completion "$startingWithRe" "$cli" --port /dev/ttyUSB0 --station 3 re
  expect_completion "$startingWithRe" "$cli" --stats --port=/dev/ttyUSB0 re
  expect_completion "" "$cli" identify ""
  expect_completion "--baud" "$cli" --ba
  expect_completion "115200" "$cli" --baud 11
  expect_completion "115200" "$cli" --baud=11
  expect_completion "4 9" "$cli" --lang ""
  expect_completion "" "$cli" --station ""
  local options
  options=$(complete_words "$cli" -- | paste -sd ' ')
  local option
  for option in --port --baud --station --timeout --lang --stats --list-ports --version --help; do
    [[ " $options " == *" $option "* ]] || fail "completing \"--\" leaves out $option: $options"
  done

  # --port offers the ports that the unpacked program finds, a published simulated drive among them.
  export DROVAEXT_SIM_DIR=$work/simulated-ports
  start_simulator --publish
  local link=("$DROVAEXT_SIM_DIR"/*)
  [ -e "${link[0]}" ] || fail "the simulated drive published no link"
  expect_completion "${link[0]}" "$cli" --port "$DROVAEXT_SIM_DIR/"

  # Commands of several words, as a tool with subcommands lists them, from the same generator.
  local fake=$work/fake-cli
  cat >"$fake" <<'EOF'
#!/bin/sh
case $1 in
--list-commands) printf 'identify\nparams read\nparams write\nalarm\nalarm clear\n' ;;
--help) printf 'Usage: fake\n\nOptions:\n  --port PATH   the port\n  --station N   1 to 247\n  -h, --help    this text\n' ;;
esac
EOF
  chmod +x "$fake"
  "${CMAKE:-cmake}" -DPROGRAM="$fake" -DTEMPLATE="$source_dir/packaging/drovaext-cli.bash.in" \
        -DOUTPUT="$work/fake-completion" -P "$source_dir/packaging/BashCompletion.cmake" ||
    fail "the completion generator failed on a tool with subcommands"
  # shellcheck disable=SC1091
  source "$work/fake-completion"
  expect_completion "alarm identify params" fake ""
  expect_completion "read write" fake params ""
  expect_completion "write" fake --station 2 params w
  expect_completion "clear" fake alarm ""
  expect_completion "" fake params read ""
  finish
}

case $check in
  build | contents | programs | lint | desktop | completion) "check_$check" ;;
  *)
    echo "unknown check $check" >&2
    exit 2
    ;;
esac
