#!/usr/bin/env bash
# docs/register-map.md is what the generator writes from the tables now.
#   check_register_map.sh GENERATOR DOCUMENT
set -euo pipefail
generator=$1
document=$2
fresh=$(mktemp)
trap 'rm -f "$fresh"' EXIT
"$generator" >"$fresh"
if ! diff -u "$document" "$fresh"; then
  echo "register map: $document is out of date with the plug-in's tables; refresh it with" \
    "'make register-map' and commit it" >&2
  exit 1
fi
echo "register map: $document is current"
