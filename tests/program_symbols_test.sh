#!/usr/bin/env bash
# Fails when the code of two programs defines the same symbol.
#
# Usage: program_symbols_test.sh <name>=<file>[,<file>...] ...
#   one argument a program (or a library every program shares): its name and
#   its static libraries and object files. A program's own code lives in the
#   namespace kavro::<name>.
#
# A symbol defined by two of them is a fault when
#   - either defines it outright (T, D, B, R, ...): a static link keeps the
#     first one it meets and says nothing, so one program runs the other's; or
#   - both define it weakly (an inline function or variable, a template) and
#     it names a program's own namespace: one program's header then defines
#     something for another.
# Weak definitions of what every program shares (the library's inline
# functions, the standard library's templates) are one entity by rule and
# are not counted. `main` is every program's own.
set -euo pipefail

if [[ $# -lt 2 ]]; then
  echo "usage: $0 <name>=<file>[,<file>...] ..." >&2
  exit 2
fi

names=()
for argument in "$@"; do names+=("${argument%%=*}"); done

listing="$(mktemp)"
trap 'rm -f "${listing}"' EXIT

for argument in "$@"; do
  name="${argument%%=*}"
  files="${argument#*=}"
  IFS=',' read -r -a paths <<<"${files}"
  for path in "${paths[@]}"; do
    if [[ ! -f "${path}" ]]; then
      echo "${name}: no such file: ${path}" >&2
      exit 2
    fi
    # POSIX form: "<symbol> <type> <value> <size>", one defined global a line.
    nm -g --defined-only -P "${path}" | awk -v program="${name}" '
      NF >= 2 && $1 !~ /:$/ && $1 != "main" {
        strength = ($2 ~ /^[WVu]$/) ? "weak" : "strong"
        print program, $1, strength
      }'
  done
done | sort -u >"${listing}"

namespaces="$(IFS='|'; echo "${names[*]}")"

# Symbols defined by more than one program, with who defines them and how.
faults="$(
  awk '
    { programs[$2] = programs[$2] " " $1 "(" $3 ")" }
    { if (!(($2, $1) in counted)) { count[$2]++; counted[$2, $1] = 1 } }
    $3 == "strong" { strong[$2] = 1 }
    END {
      for (symbol in count) {
        if (count[symbol] > 1) print (symbol in strong ? "strong" : "weak"), symbol, programs[symbol]
      }
    }' "${listing}" |
    while read -r strength symbol where; do
      readable="$(c++filt -- "${symbol}")"
      if [[ "${strength}" == strong ]] || grep -Eq "kavro::(${namespaces})::" <<<"${readable}"; then
        echo "${readable}:${where}"
      fi
    done | sort
)"

if [[ -n "${faults}" ]]; then
  echo "Symbols defined by more than one program:"
  echo "${faults}"
  exit 1
fi
echo "No symbol is defined by two of: ${names[*]}"
