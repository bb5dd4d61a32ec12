#!/usr/bin/env bash
# Fails when a C++ source of the tree has more than 800 lines, or a function more than 80, naming each.
#
# A function's length is counted from the line of its opening brace to the line of its closing brace,
# both included. The tree is kept in the repository's .clang-format (scripts/check-format.sh), which
# puts the opening brace of every function, and only of functions, classes, structs and enums, on a
# line of its own; so a line holding nothing but "{" opens a function when the text before it, back to
# the previous ";", "{" or "}", has a parenthesis and does not declare a class, struct, union or enum.
# The function ends at the first later line that starts with "}" at the brace's own indentation.
# Lambdas and one-line functions are counted as part of the function around them.
#
# scripts/size-exceptions.txt lists what is known to exceed and is being split elsewhere, one
# "path" (the file) or "path:function head" per line; what it lists is reported but does not fail.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
max_file_lines=800
max_function_lines=80

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||')
fi

# One line per excess: "path<TAB>what<TAB>lines".
excesses=$(awk -v max_file="$max_file_lines" -v max_function="${DROVAEXT_MAX_FUNCTION:-$max_function_lines}" '
  function report(what, lines) { printf "%s\t%s\t%d\n", FILENAME, what, lines }
  function flush_file() {
    if (FILENAME_PREV != "" && LINES_PREV > max_file) printf "%s\t(file)\t%d\n", FILENAME_PREV, LINES_PREV
  }
  FNR == 1 { flush_file(); head = ""; open = 0 }
  {
    FILENAME_PREV = FILENAME; LINES_PREV = FNR
    line = $0
    if (open) {
      if (index(line, indent "}") == 1 && substr(line, length(indent) + 1, 1) == "}") {
        if (FNR - start + 1 > max_function) report(name, FNR - start + 1)
        open = 0
      }
      next
    }
    if (line ~ /^[ \t]*\{[ \t]*$/) {
      h = head
      sub(/^[ \t]*(template[ \t]*<[^>]*>[ \t]*)?/, "", h)
      if (h ~ /\(/ && h !~ /^(class|struct|union|enum)[ \t]/) {
        open = 1; start = FNR
        indent = line; sub(/\{.*/, "", indent)
        name = h; gsub(/[ \t]+/, " ", name)
        if (name ~ /^TEST/) sub(/\).*/, ")", name); else sub(/ *\(.*/, "", name)
      }
      head = ""
      next
    }
    if (line ~ /^[ \t]*(#|\/\/)/) next
    sub(/\/\/.*/, "", line)
    head = head " " line
    if (line ~ /[;{}][ \t]*$/) head = ""
  }
  END { flush_file() }
' "${files[@]}")

status=0
known=scripts/size-exceptions.txt
while IFS=$'\t' read -r path what lines; do
  [ -n "$path" ] || continue
  entry="$path"
  [ "$what" = "(file)" ] || entry="$path:$what"
  limit=${DROVAEXT_MAX_FUNCTION:-$max_function_lines}
  [ "$what" = "(file)" ] && limit=$max_file_lines
  if [ -f "$known" ] && grep -qxF "$entry" "$known"; then
    echo "known, being split: $entry ($lines lines)"
  else
    echo "over $limit lines: $entry ($lines lines)" >&2
    status=1
  fi
done <<< "$excesses"
[ $status -eq 0 ] && echo "${#files[@]} files within $max_file_lines lines, functions within $max_function_lines"
exit $status
