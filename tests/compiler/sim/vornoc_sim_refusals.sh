#!/bin/sh
# What the model cannot run it says, with exit status 3 and the reason.
# usage: vornoc_sim_refusals.sh VORNOC_SIM
sim=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
printf 'precision mediump float;\nuniform sampler2D s;\nvarying vec2 t;\nvoid main() { gl_FragColor = texture2D(s, t); }\n' > "$tmp/t.frag"
printf 'input t vec2 0.5 0.5\n' > "$tmp/t.values"
"$sim" frag "$tmp/t.frag" "$tmp/t.values" > /dev/null 2> "$tmp/err"
status=$?
if [ $status -ne 3 ] || ! grep -q "cannot run: a texture word" "$tmp/err"; then
  echo "FAIL: a texture sample gives status $status, not 3"; cat "$tmp/err"; fail=1
fi
# Texture reads the textures of VALUES give no defined value for, or that
# are not run: refused with status 3 and a reason, never guessed.
printf 'uniform k int 2\ntexture s rgba32f 2 1 1 2 3 4 5 6 7 8\n' > "$tmp/tex.values"
for c in 'sampler2DArray:another kind of sampler:texture(s, vec3(0.5))' \
         'samplerCube:another kind of sampler:texture(s, vec3(1.0))' \
         'sampler2DShadow:reads depth32f textures only:vec4(texture(s, vec3(0.5)))' \
         'sampler2D:gather on a cube or on a texture of more than one texel:textureGather(s, vec2(0.5))' \
         'sampler2D:outside texture s:texelFetch(s, ivec2(k, 0), 0)' \
         'sampler2D:outside texture s:texelFetchOffset(s, ivec2(0), 0, ivec2(2, 0))'; do
  type=${c%%:*}; rest=${c#*:}; reason=${rest%%:*}; call=${rest#*:}
  printf '#version 310 es\nprecision highp float;\nuniform highp %s s;\nuniform int k;\nout vec4 o;\nvoid main() { o = %s; }\n' \
    "$type" "$call" > "$tmp/tex.frag"
  "$sim" frag "$tmp/tex.frag" "$tmp/tex.values" > /dev/null 2> "$tmp/err"
  status=$?
  if [ $status -ne 3 ] || ! grep -Eq "cannot run: .*$reason" "$tmp/err"; then
    echo "FAIL: $call on a $type gives status $status"; cat "$tmp/err"; fail=1
  fi
done
# A layer halfway between two layers: implementations round it either way.
printf 'texture s 2darray rgba32f 1 1 2 1 2 3 4 5 6 7 8\n' > "$tmp/layer.values"
printf '#version 300 es\nprecision highp float;\nuniform highp sampler2DArray s;\nout vec4 o;\nvoid main() { o = texture(s, vec3(0.5, 0.5, 0.5)); }\n' > "$tmp/layer.frag"
"$sim" frag "$tmp/layer.frag" "$tmp/layer.values" > /dev/null 2> "$tmp/err"
status=$?
if [ $status -ne 3 ] || ! grep -q "cannot run: a layer coordinate halfway" "$tmp/err"; then
  echo "FAIL: a layer halfway between two gives status $status"; cat "$tmp/err"; fail=1
fi
# Storage buffers hold what the block gives them: an access past the end is
# refused, not grown into; the last element itself is still reached.
for op in 'store:b.v[k] = 1;' 'load:b.v[0] = b.v[k];' 'atomic:atomicAdd(b.v[k], 1);'; do
  what=${op%%:*}
  printf '#version 310 es\nlayout(local_size_x = 1) in;\nuniform int k;\n' > "$tmp/b.comp"
  printf 'layout(std430, binding = 0) buffer B { int v[4]; } b;\nvoid main() { %s }\n' "${op#*:}" >> "$tmp/b.comp"
  printf 'uniform k int 40\n' > "$tmp/b.values"
  "$sim" comp "$tmp/b.comp" "$tmp/b.values" > /dev/null 2> "$tmp/err"
  status=$?
  if [ $status -ne 3 ] || ! grep -q "cannot run: an* $what at 0x1000000a0, past the" "$tmp/err"; then
    echo "FAIL: $what past a storage buffer gives status $status, not 3"; cat "$tmp/err"; fail=1
  fi
  printf 'uniform k int 3\ninput b.v[3] int 6\n' > "$tmp/b.values"
  if ! "$sim" comp "$tmp/b.comp" "$tmp/b.values" > "$tmp/out" 2> "$tmp/err"; then
    echo "FAIL: $what of the last element of a storage buffer is refused"; cat "$tmp/err"; fail=1
  fi
done
if ! grep -q "^output B.v\[3\] int 7$" "$tmp/out"; then
  echo "FAIL: an atomic add to the last element gives"; cat "$tmp/out"; fail=1
fi
# Inputs past the 16 attribute slots share no slot of their own: at
# explicit locations the compiler refuses them; without locations the
# last two of 18 inputs are placed past the slots, and the model refuses to
# run them rather than read one from whatever the other one left there.
printf '#version 300 es\nlayout(location = 16) in highp ivec4 a;\nlayout(location = 17) in lowp float f;\n' > "$tmp/a.vert"
printf 'out highp vec2 v;\nvoid main() { v = vec4(a).xy + vec2(f); gl_Position = vec4(0.0); }\n' >> "$tmp/a.vert"
printf 'input a ivec4 -10 12 -5 15\ninput f float 1.25\n' > "$tmp/a.values"
"$sim" vert "$tmp/a.vert" "$tmp/a.values" > /dev/null 2> "$tmp/err"
status=$?
if [ $status -ne 1 ] || ! grep -q "S0059: Invalid layout qualifier ('location = 16', maximum allowed value is 15)" "$tmp/err"; then
  echo "FAIL: vertex inputs at locations 16 and 17 give status $status, not a compile error"; cat "$tmp/err"; fail=1
fi
printf '#version 300 es\n' > "$tmp/m.vert"
: > "$tmp/m.values"
sum=""
for i in 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17; do
  printf 'in highp vec4 a%d;\n' $i >> "$tmp/m.vert"
  printf 'input a%d vec4 %d 1 2 3\n' $i $i >> "$tmp/m.values"
  sum="$sum${sum:+ + }a$i"
done
printf 'out highp vec4 v;\nvoid main() { v = %s; gl_Position = vec4(0.0); }\n' "$sum" >> "$tmp/m.vert"
"$sim" vert "$tmp/m.vert" "$tmp/m.values" > /dev/null 2> "$tmp/err"
status=$?
if [ $status -ne 3 ] || ! grep -q "cannot run: vertex input a1[67] has no attribute slot" "$tmp/err"; then
  echo "FAIL: 18 vertex inputs give status $status, not 3"; cat "$tmp/err"; fail=1
fi
[ $fail -eq 0 ] && echo "vornoc-sim: refusals as expected"
exit $fail
