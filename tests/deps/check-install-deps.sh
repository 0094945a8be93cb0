#!/usr/bin/env bash
# scripts/install-deps.sh against stand-ins for dpkg-query, apt-cache, apt-get
# and sudo, so each case chooses what is installed and what the package lists
# offer: the packages apt is asked for, the status and the lines on stderr.
# Usage: check-install-deps.sh INSTALL_DEPS
set -euo pipefail
script=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin"

# Everything is installed but the names in ABSENT, and installed packages
# provide the names in PROVIDED; apt-cache offers the names in OFFERED and
# knows those in KNOWN without a version to install.
cat > "$tmp/bin/dpkg-query" << 'EOF'
#!/usr/bin/env bash
name=${!#}
if [[ $name == -f* ]]; then
  for p in $PROVIDED; do printf 'ii |%s (= 1.0)\n' "$p"; done
  exit 0
fi
[[ " $ABSENT " == *" $name "* ]] && exit 1
printf 'install ok installed'
EOF
cat > "$tmp/bin/apt-cache" << 'EOF'
#!/usr/bin/env bash
name=$2
if [[ " $OFFERED " == *" $name "* ]]; then printf '%s:\n  Candidate: 1.0-1\n' "$name"
elif [[ " $KNOWN " == *" $name "* ]]; then printf '%s:\n  Candidate: (none)\n' "$name"
fi
EOF
cat > "$tmp/bin/apt-get" << 'EOF'
#!/usr/bin/env bash
echo "$*" >> "$APT_LOG"
EOF
printf '#!/usr/bin/env bash\nexec "$@"\n' > "$tmp/bin/sudo"
chmod +x "$tmp/bin/"*

# Arguments, ABSENT, OFFERED, KNOWN, PROVIDED, status, what apt is asked to
# satisfy ("-": nothing), a line stderr must hold ("-": none asked for).
cases=(
  "demo test,,,,,0,-,-"
  "test,libsdl1.2-compat,libsdl1.2-compat,,,0,libsdl1.2-compat,-"
  "test,libsdl1.2-compat,,libsdl1.2-compat,,0,-,-"
  "test,libsdl1.2-compat libsdl1.2debian,libsdl1.2debian,,,0,libsdl1.2debian,-"
  "demo,libsdl1.2-dev libsdl1.2-compat-dev,libsdl1.2-compat-dev,libsdl1.2-dev,,0,libsdl1.2-compat-dev,-"
  "demo,libsdl1.2-dev libsdl1.2-compat-dev,libsdl1.2-dev libsdl1.2-compat-dev,,,0,libsdl1.2-dev | libsdl1.2-compat-dev,-"
  "windows,wine wine64 zip,zip,wine,,0,zip,offers no wine;"
  "windows,wine wine64,wine wine64,,,0,wine wine64,-"
  "test,libgtest-dev,,,,1,-,offers none of: libgtest-dev"
  "web,nodejs python3,nodejs,,,1,-,offers none of: python3"
  "--offers wine,wine,wine,,,0,-,-"
  "--offers wine,wine,,wine,,1,-,-"
  "--offers zip,,,wine,,0,-,-"
  "nonsense,,,,,2,-,no package list named 'nonsense'"
  "demo,pkg-config,pkg-config,,pkg-config,0,-,-"
  "demo,pkg-config,pkg-config,,pkgconf,0,pkg-config,-"
)

# Runs case $1 and says what differs from the row, if anything.
check_case() {
  local args absent offered known provided want_status want_apt want_err
  IFS=, read -r args absent offered known provided want_status want_apt want_err <<< "$1"
  local log=$tmp/apt.log status=0 asked problem=()
  : > "$log"
  # shellcheck disable=SC2086  # the arguments are words
  ABSENT=$absent OFFERED=$offered KNOWN=$known PROVIDED=$provided APT_LOG=$log \
    PATH="$tmp/bin:$PATH" "$script" $args > /dev/null 2> "$tmp/err" || status=$?
  asked=$(sed -n 's/.*satisfy -y -qq --no-install-recommends //p' "$log")
  [ "$status" = "$want_status" ] || problem+=("status $status, not $want_status")
  if [ "$want_apt" = - ]; then
    [ -z "$asked" ] || problem+=("apt was asked for: $asked")
  elif [ "$asked" != "$want_apt" ]; then
    problem+=("apt was asked for '$asked', not '$want_apt'")
  fi
  if [ "$want_err" != - ] && ! grep -qF -- "$want_err" "$tmp/err"; then
    problem+=("stderr lacks '$want_err': $(tr '\n' ' ' < "$tmp/err")")
  fi
  [ ${#problem[@]} -eq 0 ] && return
  echo "FAIL install-deps.sh $args (absent: $absent; offered: $offered): ${problem[*]}" >&2
  return 1
}

failed=0
for c in "${cases[@]}"; do
  check_case "$c" || failed=1
done
[ $failed = 0 ] && echo "install-deps: ${#cases[@]} cases passed"
exit $failed
