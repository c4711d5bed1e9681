#!/bin/sh
# The running tool's interface: outputs of each invocation worked out by
# hand, at every stop; exit 1 for a rejected shader, 2 for bad usage or bad
# VALUES, 3 for code the interpreter cannot run.
set -u
tool="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cat > "$dir/a.frag" <<'SHADER'
#version 300 es
precision highp float;
uniform mat2 m;
uniform float a[3];
uniform int n;
uniform bool b;
uniform uvec2 u;
out vec4 o;
void main() {
  vec2 v = m * vec2(1.0, 2.0);
  o = vec4(v, a[2] * float(n) + float(u.y - u.x), b ? 1.0 : -1.0);
}
SHADER
# m is column-major: columns (1, 2) and (3, 4), so m * (1, 2) = (7, 10).
# mediump int n takes 2 bytes in memory; 0.5 * 6 + (9 - 4) = 8.
cat > "$dir/a.values" <<'VALUES'
uniform m mat2 1 2 3 4
uniform a[2] float 0.5
uniform n int 6
uniform u uvec2 4 9
uniform b bool true
---
uniform b bool false
uniform n int -2
VALUES
expected='output o vec4 7 10 8 1
---
output o vec4 7 10 4 -1
---'
for stop in lower pipeline1 pipeline2; do
  out=$("$tool" --stop-after $stop frag "$dir/a.frag" "$dir/a.values"); rc=$?
  [ $rc -eq 0 ] || fail "ran with $rc after $stop"
  [ "$out" = "$expected" ] || fail "after $stop: $out"
done
out=$("$tool" frag "$dir/a.frag" "$dir/a.values"); [ "$out" = "$expected" ] || fail "default stop: $out"

# A bool uniform's word holds any nonzero value for true (the API stores 1,
# an application may write all ones): each use of it reads it the same way,
# in the default block, as a struct member and in a uniform block. Settings
# carry over to the next invocation, so the second clears each one.
cat > "$dir/bool.frag" <<'SHADER'
#version 300 es
precision mediump float;
struct S { bool x; bvec2 y; };
uniform bool b;
uniform S s;
layout(std140) uniform K { bool c; bvec3 d; };
layout(location = 0) out vec4 o;
layout(location = 1) out vec4 p;
layout(location = 2) out vec4 q;
void main() {
  o = vec4(b == true, float(b), b ? 1.0 : 0.0, float(s.x));
  p = vec4(s.y == bvec2(true, false), s.y.x ? 1.0 : 0.0, float(s.y.y), any(s.y) ? 1.0 : 0.0);
  q = vec4(c == true, float(c) + float(d.z), d == bvec3(true, false, true), !d.y);
}
SHADER
expected='output o vec4 1 1 1 1
output p vec4 1 1 0 1
output q vec4 1 2 1 1
---
output o vec4 0 0 0 0
output p vec4 0 0 0 0
output q vec4 0 0 0 1
---'
for true in true 1 0xffffffff; do
  printf 'uniform b bool %s\nuniform s.x bool %s\nuniform s.y bvec2 %s 0\nuniform K.c bool %s\nuniform K.d bvec3 %s 0 %s\n---\n' \
    $true $true $true $true $true $true > "$dir/bool.values"
  printf 'uniform b bool false\nuniform s.x bool 0\nuniform s.y bvec2 0 false\nuniform K.c bool 0\nuniform K.d bvec3 0 0 0\n' \
    >> "$dir/bool.values"
  for stop in lower pipeline2; do
    out=$("$tool" --stop-after $stop frag "$dir/bool.frag" "$dir/bool.values")
    [ "$out" = "$expected" ] || fail "bool uniforms set to $true after $stop: $out"
  done
done

# Vertex outputs in declaration order; gl_Position is not printed.
printf '#version 300 es\nuniform vec4 u;\nin vec4 vertex;\nout vec4 c;\nflat out int k;\nvoid main() { gl_Position = vertex; c = u * 2.0; k = 3; }\n' > "$dir/v.vert"
printf 'uniform u vec4 1 2 3 -4.5\ninput vertex vec4 0.5 0.5 0 1\n' > "$dir/v.values"
for stop in lower pipeline2; do
  out=$("$tool" --stop-after $stop vert "$dir/v.vert" "$dir/v.values")
  [ "$out" = "$(printf 'output c vec4 2 4 6 -9\noutput k int 3\n---')" ] || fail "vertex after $stop: $out"
done

# An input kept at highp in memory but used only at mediump: its load keeps
# the width it is stored at and the value is rounded after it; -25.65 is
# -25.65625 at half precision (steps of 1/64). Passed through unchanged,
# the output holds the input at the input's own precision once the passes
# have dropped the rounding.
printf '#version 300 es\nin vec4 a;\nin vec4 b;\nin highp vec4 pos;\nout mediump vec4 c;\nout mediump vec4 d;\nvoid main() { gl_Position = pos; mediump vec4 m = a; mediump vec4 n = b; c = m * 2.0; d = n; }\n' > "$dir/narrow.vert"
printf 'input a vec4 -25.65 1 2.5 3\ninput b vec4 -25.65 1 2.5 3\ninput pos vec4 0 0 0 1\n' > "$dir/narrow.values"
for stop in lower pipeline1 pipeline2; do
  d='-25.65625 1 2.5 3'
  [ $stop = pipeline2 ] && d='-25.6499996 1 2.5 3'
  out=$("$tool" --stop-after $stop vert "$dir/narrow.vert" "$dir/narrow.values")
  [ "$out" = "$(printf 'output c vec4 -51.3125 2 5 6\noutput d vec4 %s\n---' "$d")" ] || fail "narrowed input after $stop: $out"
done

# Inputs and outputs live in 16-byte slots, a matrix column or an array
# element per slot, integers 32 bits wide whatever their precision: matrix
# inputs, and outputs that are matrices, arrays and structs (a matrix on one
# line column by column, elements and members by the names the driver uses).
cat > "$dir/slots.vert" <<'SHADER'
#version 300 es
struct S { float a; vec3 b; mat2 m; };
in highp mat3 m;
in mediump mat2 n;
in highp vec4 pos;
in mediump ivec2 ki;
in mediump vec3 mv;
out S s;
out highp vec4 c;
out mediump float f[2];
flat out mediump ivec3 k;
flat out lowp uint u;
void main() {
  gl_Position = pos;
  c = vec4(m[0][0], m[1][1], m[2][2], m[2][0]) + vec4(n[0], n[1]);
  s = S(pos.w, mv, mat2(1.0, 2.0, 3.0, pos.w));
  f[1] = 2.5;
  f[0] = n[1][0];
  k = ivec3(ki, ki.x * 2);
  u = uint(ki.y) * 3u;
}
SHADER
printf 'input m mat3 1 2 3 4 5 6 7 8 9\ninput n mat2 1.5 2.5 3.5 4.5\ninput pos vec4 0 0 0 1\ninput ki ivec2 -300 7\ninput mv vec3 0.5 -2 3\n' > "$dir/slots.values"
expected='output s.a float 1
output s.b vec3 0.5 -2 3
output s.m mat2 1 2 3 1
output c vec4 2.5 7.5 12.5 11.5
output f[0] float 3.5
output f[1] float 2.5
output k ivec3 -300 7 -600
output u uint 21
---'
for stop in lower pipeline1 pipeline2; do
  out=$("$tool" --stop-after $stop vert "$dir/slots.vert" "$dir/slots.values")
  [ "$out" = "$expected" ] || fail "vertex slots after $stop: $out"
done
cat > "$dir/slots.frag" <<'SHADER'
#version 300 es
precision mediump float;
flat in mediump ivec2 k;
flat in lowp uint u;
in mediump vec3 m;
in highp vec2 h;
in mat2 q;
in float f[2];
layout(location = 0) out vec4 o;
layout(location = 1) out highp ivec4 p;
layout(location = 2) out highp vec4 r;
void main() { o = vec4(m, h.y); p = ivec4(k, int(u), k.x * 2); r = vec4(q[1], f[1], f[0] + h.x); }
SHADER
printf 'input k ivec2 -300 7\ninput u uint 9\ninput m vec3 0.5 -2 3\ninput h vec2 1.25 -7\ninput q mat2 1 2 3 4\ninput f[0] float 10\ninput f[1] float 20\n' > "$dir/slotsf.values"
for stop in lower pipeline2; do
  out=$("$tool" --stop-after $stop frag "$dir/slots.frag" "$dir/slotsf.values")
  [ "$out" = "$(printf 'output o vec4 0.5 -2 3 -7\noutput p ivec4 -300 7 9 -600\noutput r vec4 3 4 20 11.25\n---')" ] ||
    fail "fragment slots after $stop: $out"
done

# Uniform block members by the block's name, elements of an array of blocks,
# a block without instance name, and a struct in the default block; std140
# puts B.v at 16 and B.m's columns 16 apart, so any other placement reads 0.
cat > "$dir/blocks.frag" <<'SHADER'
#version 300 es
precision highp float;
struct S { float a; vec3 b; };
layout(std140) uniform B { float f; vec3 v; mat2 m; S s; } blk;
layout(std140) uniform C { vec4 w; } cc[2];
layout(std140) uniform D { int k; };
uniform S us[2];
out vec4 o;
void main() { o = vec4(blk.f + blk.v.z, blk.m[1][1] + blk.s.b.y, cc[1].w.x - cc[0].w.y, float(k) + us[1].b.z); }
SHADER
cat > "$dir/blocks.values" <<'VALUES'
uniform B.f float 1
uniform B.v vec3 0 0 2
uniform B.m mat2 0 0 0 4
uniform B.s.b vec3 0 8 0
uniform C[0].w vec4 0 16 0 0
uniform C[1].w vec4 64 0 0 0
uniform k int 5
uniform us[1].b vec3 0 0 0.5
VALUES
for stop in lower pipeline2; do
  out=$("$tool" --stop-after $stop frag "$dir/blocks.frag" "$dir/blocks.values")
  [ "$out" = "$(printf 'output o vec4 3 12 48 5.5\n---')" ] || fail "blocks after $stop: $out"
done

# A compute shader prints its storage buffer's members after the run, array
# elements one by one, by the std430 rules (k at 12, u at 24).
cat > "$dir/c.comp" <<'SHADER'
#version 310 es
layout(local_size_x = 1) in;
uniform int n;
layout(std430, binding = 0) buffer Out { vec3 a; int k[2]; uvec2 u; } outb;
void main() { outb.a = vec3(1.5, 2.0, 3.0) * float(n); outb.k[1] = n; outb.u = uvec2(n, 7); }
SHADER
printf 'uniform n int 2\n---\nuniform n int -1\n' > "$dir/c.values"
expected='output Out.a vec3 3 4 6
output Out.k[0] int 0
output Out.k[1] int 2
output Out.u uvec2 2 7
---
output Out.a vec3 -1.5 -2 -3
output Out.k[0] int 0
output Out.k[1] int -1
output Out.u uvec2 4294967295 7
---'
for stop in lower pipeline2; do
  out=$("$tool" --stop-after $stop comp "$dir/c.comp" "$dir/c.values")
  [ "$out" = "$expected" ] || fail "compute after $stop: $out"
done

# gl_FragDepth written in a helper that returns early: every stop hands the
# written value to the output. 1.5 * 2 - 0.5 = 2.5 is above 1 and kept as
# it is; 0.5 * 2 - 0.5 = 0.5 is not, so the helper writes 0.25.
cat > "$dir/d.frag" <<'SHADER'
#version 300 es
precision highp float;
uniform float depth;
layout(location = 0) out vec4 a;
layout(location = 2) out vec4 b;
void set(float x) { if (x > 1.0) { gl_FragDepth = x; return; } gl_FragDepth = 0.25; }
void main() { set(depth * 2.0 - 0.5); a = vec4(gl_FragDepth); b = vec4(1.0); }
SHADER
printf 'uniform depth float 1.5\n---\nuniform depth float 0.5\n' > "$dir/d.values"
expected='output a vec4 2.5 2.5 2.5 2.5
output b vec4 1 1 1 1
output gl_FragDepth float 2.5
---
output a vec4 0.25 0.25 0.25 0.25
output b vec4 1 1 1 1
output gl_FragDepth float 0.25
---'
for stop in lower pipeline1 pipeline2; do
  out=$("$tool" --stop-after $stop frag "$dir/d.frag" "$dir/d.values")
  [ "$out" = "$expected" ] || fail "depth after $stop: $out"
done

# A uniform struct holding samplers keeps its data in a part of its own:
# nested and arrayed members are read where that part lays them out (the
# samplers take no room there), at constant and run-time indices.
cat > "$dir/s.frag" <<'SHADER'
#version 300 es
precision mediump float;
struct Inner { sampler2D tex; vec2 scale; };
struct Outer { float bias; Inner inner[2]; sampler2D t2; float tail; };
uniform Outer u;
uniform int k;
out vec4 o;
void main() { o = vec4(u.inner[k].scale, u.inner[0].scale.y + u.bias, u.tail); }
SHADER
printf 'uniform u.bias float 0.5\nuniform u.tail float 0.25\nuniform u.inner[0].scale vec2 5 6\nuniform u.inner[1].scale vec2 3 4\nuniform k int 1\n---\nuniform k int 0\n' > "$dir/s.values"
expected='output o vec4 3 4 6.5 0.25
---
output o vec4 5 6 6.5 0.25
---'
for stop in lower pipeline2; do
  out=$("$tool" --stop-after $stop frag "$dir/s.frag" "$dir/s.values")
  [ "$out" = "$expected" ] || fail "split struct after $stop: $out"
done

printf '#version 300 es\nout vec4 o;\nvoid main() { int a = 1; float b = a; o = vec4(b); }\n' > "$dir/bad.frag"
"$tool" frag "$dir/bad.frag" "$dir/a.values" > /dev/null 2>&1; [ $? -eq 1 ] || fail "rejected shader not 1"
"$tool" pixel "$dir/a.frag" "$dir/a.values" > /dev/null 2>&1; [ $? -eq 2 ] || fail "unknown stage not 2"
"$tool" --stop-after codegen frag "$dir/a.frag" "$dir/a.values" > /dev/null 2>&1; [ $? -eq 2 ] || fail "bad stop not 2"
printf 'uniform m mat2 1 2 3\n' > "$dir/short.values"
"$tool" frag "$dir/a.frag" "$dir/short.values" > /dev/null 2>&1; [ $? -eq 2 ] || fail "short VALUES line not 2"
printf '#version 300 es\nprecision highp float;\nuniform sampler2D s;\nout vec4 o;\nvoid main() { o = texture(s, vec2(0.5)); }\n' > "$dir/tex.frag"
err=$("$tool" frag "$dir/tex.frag" "$dir/a.values" 2>&1 >/dev/null); rc=$?
[ $rc -eq 3 ] || fail "texture shader gave $rc"
echo "$err" | grep -q "cannot run" || fail "no reason given: $err"
# Texture reads the textures of VALUES give no defined value for, or that
# are not run: refused with a reason, never guessed.
printf 'uniform k int 2\ntexture s rgba32f 2 1 1 2 3 4 5 6 7 8\n' > "$dir/tex.values"
for c in 'sampler2DArray:another kind of sampler:texture(s, vec3(0.5))' \
         'samplerCube:another kind of sampler:texture(s, vec3(1.0))' \
         'sampler2DShadow:reads depth32f textures only:vec4(texture(s, vec3(0.5)))' \
         'sampler2D:gather on a cube or on a texture of more than one texel:textureGather(s, vec2(0.5))' \
         'sampler2D:outside texture s:texelFetch(s, ivec2(k, 0), 0)' \
         'sampler2D:outside texture s:texelFetchOffset(s, ivec2(0), 0, ivec2(2, 0))'; do
  type=${c%%:*}; rest=${c#*:}; reason=${rest%%:*}; call=${rest#*:}
  printf '#version 310 es\nprecision highp float;\nuniform highp %s s;\nuniform int k;\nout vec4 o;\nvoid main() { o = %s; }\n' \
    "$type" "$call" > "$dir/tex.frag"
  err=$("$tool" frag "$dir/tex.frag" "$dir/tex.values" 2>&1 >/dev/null); rc=$?
  [ $rc -eq 3 ] && echo "$err" | grep -q "cannot run: .*$reason" || fail "$call on a $type gave $rc: $err"
done
# A layer halfway between two layers: implementations round it either way.
printf 'texture s 2darray rgba32f 1 1 2 1 2 3 4 5 6 7 8\n' > "$dir/layer.values"
printf '#version 300 es\nprecision highp float;\nuniform highp sampler2DArray s;\nout vec4 o;\nvoid main() { o = texture(s, vec3(0.5, 0.5, 0.5)); }\n' > "$dir/layer.frag"
err=$("$tool" frag "$dir/layer.frag" "$dir/layer.values" 2>&1 >/dev/null); rc=$?
[ $rc -eq 3 ] && echo "$err" | grep -q "cannot run: .*halfway between two layers" || fail "a halfway layer gave $rc: $err"
# A texture line must match its format and size.
printf 'texture s rgba32ui 1 1 1 2 3 -4\n' > "$dir/tex.values"
"$tool" frag "$dir/tex.frag" "$dir/tex.values" > /dev/null 2>&1; [ $? -eq 2 ] || fail "negative uint texel not 2"
printf 'texture s rgba32f 2 1 1 2 3 4\n' > "$dir/tex.values"
"$tool" frag "$dir/tex.frag" "$dir/tex.values" > /dev/null 2>&1; [ $? -eq 2 ] || fail "short texture line not 2"
printf 'texture s cube rgba32f 1 1 1 1 2 3 4\n' > "$dir/tex.values"
"$tool" frag "$dir/tex.frag" "$dir/tex.values" > /dev/null 2>&1; [ $? -eq 2 ] || fail "cube of one face not 2"
# A sample mask write on the single-sampled draw: multisampling is off, so
# every sample is kept, a mask without bit 0 too.
printf '#version 310 es\n#extension GL_OES_sample_variables : require\nprecision highp float;\nuniform int k;\nout vec4 o;\nvoid main() { gl_SampleMask[0] = k; o = vec4(1.0); }\n' > "$dir/mask.frag"
printf 'uniform k int 0\n' > "$dir/mask.values"
got=$("$tool" frag "$dir/mask.frag" "$dir/mask.values" 2>&1); rc=$?
[ $rc -eq 0 ] && [ "$got" = "$(printf 'output o vec4 1 1 1 1\n---')" ] || fail "sample mask shader gave $rc: $got"
# A store or load at a negative index of a storage buffer (the 32-bit
# index times the stride wraps below the buffer): refused, not written
# before the buffer.
printf '#version 310 es\nlayout(local_size_x = 1) in;\nuniform int k;\nlayout(std430, binding = 0) buffer B { vec4 v[]; } b;\nvoid main() { b.v[uint(k)] = vec4(1.0); b.v[0].x = b.v[k + 2].y; }\n' > "$dir/below.comp"
printf 'uniform k int -1\n' > "$dir/below.values"
err=$("$tool" comp "$dir/below.comp" "$dir/below.values" 2>&1 >/dev/null); rc=$?
[ $rc -eq 3 ] && echo "$err" | grep -q "outside memory" || fail "store below a buffer gave $rc: $err"
# A core without a single entry for several outputs gets one entry per
# location (and one for the depth alone): each entry's output is printed,
# with the depth, as on a core with one entry. o = (1.5, -2, 1.5 * -2, 1),
# p = (4, 4 * 3 - 1), depth 0.25 * 1.5.
printf '#version 300 es\nprecision highp float;\nuniform vec2 a;\nuniform int k;\nlayout(location = 0) out vec4 o;\nlayout(location = 2) out ivec2 p;\nvoid main() {\n  o = vec4(a, a.x * a.y, 1.0);\n  p = ivec2(k, k * 3 - 1);\n  gl_FragDepth = 0.25 * a.x;\n}\n' > "$dir/split.frag"
printf 'uniform a vec2 1.5 -2\nuniform k int 4\n' > "$dir/split.values"
expected='output o vec4 1.5 -2 -3 1
output p ivec2 4 11
output gl_FragDepth float 0.375
---'
for hw in 0x80200 0x2ffff; do
  for stop in lower pipeline2; do
    out=$("$tool" --hw-id $hw --stop-after $stop frag "$dir/split.frag" "$dir/split.values" 2>&1)
    [ "$out" = "$expected" ] || fail "two outputs on $hw after $stop: $out"
  done
done
# A clamp to [0, 1] or [-1, 1] of a NaN keeps the NaN, quieted, with its
# sign, and the invocation ends with the line 'clamped nan'; one without a
# NaN has no such line. By hand: x = 0x7f800001 (signalling) clamps to
# 0x7fc00001 = 2143289345 both ways, y = 0xffc00000 = 4290772992 stays;
# the second invocation clamps 2.5 to 1 and -3 to 0 and -1. Split into an
# entry per output or not, the run is the same.
cat > "$dir/clamp.frag" <<'SHADER'
#version 300 es
precision highp float;
uniform highp uint n[2];
layout(location = 0) out vec4 o;
layout(location = 1) out highp uvec4 b;
void main() {
  float x = uintBitsToFloat(n[0]), y = uintBitsToFloat(n[1]);
  o = vec4(clamp(x, 0.0, 1.0), clamp(y, 0.0, 1.0), clamp(x, -1.0, 1.0), clamp(y, -1.0, 1.0));
  b = floatBitsToUint(vec4(clamp(x, 0.0, 1.0), clamp(y, 0.0, 1.0), clamp(x, -1.0, 1.0), clamp(y, -1.0, 1.0)));
}
SHADER
printf 'uniform n[0] uint 2139095041\nuniform n[1] uint 4290772992\n---\nuniform n[0] uint 1075838976\nuniform n[1] uint 3225419776\n' > "$dir/clamp.values"
expected='output o vec4 nan -nan nan -nan
output b uvec4 2143289345 4290772992 2143289345 4290772992
clamped nan
---
output o vec4 1 0 1 -1
output b uvec4 1065353216 0 1065353216 3212836864
---'
for hw in 0x80200 0x2ffff; do
  out=$("$tool" --hw-id $hw frag "$dir/clamp.frag" "$dir/clamp.values" 2>&1)
  [ "$out" = "$expected" ] || fail "clamped NaNs on $hw: $out"
done
echo ok
