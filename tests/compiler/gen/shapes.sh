#!/bin/sh
# Every shader under shapes/ is valid ESSL (glslangValidator accepts each,
# save those enabling one of the compiler's own extensions, which it does
# not know) and must compile to a binary on every core the library lists.
#   shapes.sh VORNOC_COMPILE
set -u
tool="$1"
dir="$(cd "$(dirname "$0")/shapes" && pwd)"
status=0
for shader in "$dir"/*; do
  case "$shader" in
    *.vert|*.frag|*.comp|*.geom|*.tesc|*.tese) ;;
    *) continue ;;
  esac
  "$tool" --cores all "$shader" || status=1
done
[ $status -eq 0 ] && echo ok
exit $status
