#!/bin/sh
# gles-run (the system's GL ES driver) on shaders whose outputs are worked
# out by hand: a fragment shader that writes gl_FragDepth next to its
# colours, one that writes gl_SampleMask, an array of colour outputs,
# storage-buffer matrices printed column by column, a fragment dropped by a
# discard, vertex outputs that are arrays and matrices, fragment inputs and
# gl_FragCoord, and ESSL 1.00 fragment and vertex shaders.
# usage: gles_run_test.sh GLES_RUN
run=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
check() {  # NAME STAGE: runs $tmp/NAME.STAGE with $tmp/NAME.values against $tmp/NAME.expected
  "$run" "$2" "$tmp/$1.$2" "$tmp/$1.values" > "$tmp/$1.out" 2> "$tmp/$1.err"
  status=$?
  if [ $status -ne 0 ] || ! cmp -s "$tmp/$1.out" "$tmp/$1.expected"; then
    echo "FAIL $1: status $status"; cat "$tmp/$1.out" "$tmp/$1.err"; fail=1
  fi
}

cat > "$tmp/depth.frag" <<'S'
#version 300 es
precision highp float;
uniform float d;
layout(location = 1) out vec4 b;
layout(location = 0) out ivec2 a;
void main() { gl_FragDepth = d * 0.5; a = ivec2(3, -4); b = vec4(d, 1.0, 2.0, 0.25); }
S
cat > "$tmp/depth.values" <<'S'
uniform d float 0.5
---
uniform d float 1.5
S
cat > "$tmp/depth.expected" <<'S'
output a ivec2 3 -4
output b vec4 0.5 1 2 0.25
output gl_FragDepth float 0.25
---
output a ivec2 3 -4
output b vec4 1.5 1 2 0.25
output gl_FragDepth float 0.75
---
S
check depth frag

# Vertex outputs declared in one list.
cat > "$tmp/outlist.vert" <<'S'
#version 300 es
in float a;
out vec2 p, q[2];
out float r;
void main() { p = vec2(a, 1.0); q[0] = vec2(2.0); q[1] = vec2(a * 2.0); r = -a; gl_Position = vec4(0.0); }
S
cat > "$tmp/outlist.values" <<'S'
input a float 1.5
S
cat > "$tmp/outlist.expected" <<'S'
output p vec2 1.5 1
output q[0] vec2 2 2
output q[1] vec2 3 3
output r float -1.5
---
S
check outlist vert

# Fragment inputs, each the same at every vertex, with the declared
# interpolation (a flat integer, a centroid vector, a plain one).
cat > "$tmp/inputs.frag" <<'S'
#version 300 es
precision highp float;
flat in mediump ivec2 k;
centroid in vec2 c;
in float f;
out vec4 o;
void main() { o = vec4(float(k.x * k.y), c * 2.0, f + 1.0); }
S
cat > "$tmp/inputs.values" <<'S'
input k ivec2 -3 7
input c vec2 0.25 -1.5
input f float 4
---
input k ivec2 2 2
input c vec2 1 0
input f float -0.5
S
cat > "$tmp/inputs.expected" <<'S'
output o vec4 -21 0.5 -3 5
---
output o vec4 4 2 0 0.5
---
S
check inputs frag

# gl_FragCoord, which vornoc-run reads from VALUES: the line must state what
# the one-pixel draw gives (the pixel's centre at depth 0.5); any other
# value is refused rather than run with a coordinate it does not give.
cat > "$tmp/fragcoord.frag" <<'S'
#version 300 es
precision highp float;
out vec4 o;
void main() { o = gl_FragCoord; gl_FragDepth = gl_FragCoord.z * 0.5; }
S
cat > "$tmp/fragcoord.values" <<'S'
input gl_FragCoord vec4 0.5 0.5 0.5 1
S
cat > "$tmp/fragcoord.expected" <<'S'
output o vec4 0.5 0.5 0.5 1
output gl_FragDepth float 0.25
---
S
check fragcoord frag
printf 'input gl_FragCoord vec4 0.5 0.5 0 1\n' > "$tmp/fragcoord.values"
"$run" frag "$tmp/fragcoord.frag" "$tmp/fragcoord.values" > /dev/null 2>&1
status=$?
[ $status -eq 2 ] || { echo "FAIL fragcoord: another gl_FragCoord ran, status $status"; fail=1; }

cat > "$tmp/outarray.frag" <<'S'
#version 300 es
precision highp float;
uniform float k;
layout(location = 0) out vec4 c[2];
layout(location = 2) out mediump vec2 h;
void main() { c[0] = vec4(k); c[1] = vec4(1.0, 2.0, 3.0, k); h = vec2(k, 0.5); }
S
printf 'uniform k float 3\n' > "$tmp/outarray.values"
cat > "$tmp/outarray.expected" <<'S'
output c[0] vec4 3 3 3 3
output c[1] vec4 1 2 3 3
output h vec2 3 0.5
---
S
check outarray frag

cat > "$tmp/matrix.comp" <<'S'
#version 310 es
layout(local_size_x = 1) in;
uniform float k;
layout(std430, binding = 0) buffer O {
  mat3 m;
  layout(row_major) mat2x3 r;
  vec2 v;
  bool t;
  mat2 a[2];
} o;
void main() {
  o.m = mat3(1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, k);
  o.r = mat2x3(k, 2.0, 3.0, 4.0, 5.0, 6.0);
  o.v = vec2(k, -k);
  o.t = k > 1.0;
  o.a[0] = mat2(k);
  o.a[1] = mat2(1.0, 2.0, 3.0, 4.0);
}
S
cat > "$tmp/matrix.values" <<'S'
uniform k float 9.5
S
cat > "$tmp/matrix.expected" <<'S'
output O.m mat3 1 2 3 4 5 6 7 8 9.5
output O.r mat2x3 9.5 2 3 4 5 6
output O.v vec2 9.5 -9.5
output O.t bool true
output O.a[0] mat2 9.5 0 0 9.5
output O.a[1] mat2 1 2 3 4
---
S
check matrix comp
cat > "$tmp/discard.frag" <<'S'
#version 300 es
precision highp float;
uniform float d;
out vec4 c;
void main() { if (d > 1.0) discard; c = vec4(d, 0.0, 1.0, 0.5); }
S
cat > "$tmp/discard.values" <<'S'
uniform d float 0.5
---
uniform d float 2
---
uniform d float 0.25
S
cat > "$tmp/discard.expected" <<'S'
output c vec4 0.5 0 1 0.5
---
discarded
---
output c vec4 0.25 0 1 0.5
---
S
check discard frag
cat > "$tmp/aggregates.vert" <<'S'
#version 300 es
uniform float k;
in vec2 pos;
out vec2 arr[2];
out mat2x3 m;
flat out ivec2 n[1];
out float f;
void main() {
  arr[0] = vec2(k, 1.0);
  arr[1] = pos * k;
  m = mat2x3(k, 2.0, 3.0, 4.0, 5.0, -k);
  n[0] = ivec2(int(k), 7);
  f = k * 2.0;
  gl_Position = vec4(pos, 0.0, 1.0);
}
S
cat > "$tmp/aggregates.values" <<'S'
uniform k float 3
input pos vec2 1.5 -2
S
cat > "$tmp/aggregates.expected" <<'S'
output arr[0] vec2 3 1
output arr[1] vec2 4.5 -6
output m mat2x3 3 2 3 4 5 -3
output n[0] ivec2 3 7
output f float 6
---
S
check aggregates vert
# gl_SampleMask is an output array without location: it narrows the
# coverage only (a one-sample target ignores it) and is not printed.
cat > "$tmp/samplemask.frag" <<'S'
#version 310 es
#extension GL_OES_sample_variables : require
precision highp float;
uniform float k;
out vec4 o;
void main() {
  if (k < 0.0)
    discard;
  gl_SampleMask[0] = 1 << gl_SampleID;
  o = vec4(k, 1.0, float(gl_SampleID), 0.5);
}
S
cat > "$tmp/samplemask.values" <<'S'
uniform k float 2
---
uniform k float -1
---
uniform k float 0.25
S
cat > "$tmp/samplemask.expected" <<'S'
output o vec4 2 1 0 0.5
---
discarded
---
output o vec4 0.25 1 0 0.5
---
S
check samplemask frag

# Texture lines: the texels row by row, nearest sampling clamped to the
# edges, a texel fetch and the sizes, in a fragment and a vertex shader.
cat > "$tmp/tex.frag" <<'S'
#version 300 es
precision highp float;
precision highp int;
uniform highp sampler2D f;
uniform highp usampler2D u;
uniform vec2 p;
layout(location = 0) out vec4 a;
layout(location = 1) out uvec4 b;
void main() { a = texture(f, p); b = texelFetch(u, ivec2(1, 0), 0) + uvec4(textureSize(u, 0), textureSize(f, 0)); }
S
cat > "$tmp/texv.vert" <<'S'
#version 300 es
uniform highp sampler2D f;
uniform highp usampler2D u;
uniform highp vec2 p;
in highp vec4 v;
out highp vec4 a;
flat out highp uvec4 b;
void main() { gl_Position = v; a = texture(f, p); b = texelFetch(u, ivec2(1, 0), 0) + uvec4(textureSize(u, 0), textureSize(f, 0)); }
S
cat > "$tmp/tex.values" <<'S'
texture f rgba32f 2 2  1 2 3 4  5 6 7 8  -1 -2 -3 -4  0.5 0.25 0.125 9
texture u rgba32ui 3 1  1 2 3 4  10 20 30 40  7 7 7 7
uniform p vec2 0.7 0.2
input v vec4 0 0 0 1
---
uniform p vec2 -3 1.5
input v vec4 0 0 0 1
S
sed '/^input/d' "$tmp/tex.values" > "$tmp/tex.values.f" && mv "$tmp/tex.values.f" "$tmp/tex.values.frag"
cp "$tmp/tex.values" "$tmp/texv.values"
mv "$tmp/tex.values.frag" "$tmp/tex.values"
cat > "$tmp/tex.expected" <<'S'
output a vec4 5 6 7 8
output b uvec4 13 21 32 42
---
output a vec4 -1 -2 -3 -4
output b uvec4 13 21 32 42
---
S
cp "$tmp/tex.expected" "$tmp/texv.expected"
check tex frag
check texv vert
# ESSL 1.00: a fragment shader's varyings, its gl_FragColor read back as
# floats (past [0, 1]) and a discard; gl_FragData[0] under a #version
# line; a vertex shader's attributes and varyings (one invariant).
cat > "$tmp/old.frag" <<'S'
precision mediump float;
uniform vec4 u;
varying vec2 w;
varying float k;
void main() { if (k < 0.0) discard; gl_FragColor = u * 2.0 + w.xyxy; }
S
cat > "$tmp/old.values" <<'S'
uniform u vec4 1 -2 3.5 40
input w vec2 0.5 0.25
input k float 1
---
input k float -1
S
cat > "$tmp/old.expected" <<'S'
output gl_FragColor vec4 2.5 -3.75 7.5 80.25
---
discarded
---
S
check old frag
cat > "$tmp/olddata.frag" <<'S'
#version 100
precision mediump float;
uniform float u;
void main() { gl_FragData[0] = vec4(u, -u, 1.0 / 4.0, 300.0); }
S
printf 'uniform u float 1.5\n' > "$tmp/olddata.values"
printf 'output gl_FragData[0] vec4 1.5 -1.5 0.25 300\n---\n' > "$tmp/olddata.expected"
check olddata frag
cat > "$tmp/oldv.vert" <<'S'
attribute vec3 a;
uniform float s;
varying vec4 p;
invariant varying vec2 q;
void main() { p = vec4(a * s, s); q = a.zy; gl_Position = vec4(a, 1.0); }
S
cat > "$tmp/oldv.values" <<'S'
uniform s float 2
input a vec3 1 2 -3
S
cat > "$tmp/oldv.expected" <<'S'
output p vec4 2 4 -6 2
output q vec2 -3 2
---
S
check oldv vert
# interpolateAt* of lowp and mediump inputs (each the same at every
# vertex, so every position gives the input's value).
cat > "$tmp/interp.frag" <<'S'
#version 310 es
#extension GL_OES_shader_multisample_interpolation : require
precision mediump float;
in lowp vec4 a;
centroid in vec2 b;
sample in mediump float c;
out vec4 o;
void main() {
  o = interpolateAtOffset(a, vec2(0.25, -0.375)) + vec4(interpolateAtCentroid(b), interpolateAtSample(c, 0), 0.0);
}
S
printf 'input a vec4 0.5 -1 0.25 1\ninput b vec2 0.75 2\ninput c float -0.5\n' > "$tmp/interp.values"
printf 'output o vec4 1.25 1 -0.25 1\n---\n' > "$tmp/interp.expected"
check interp frag
[ $fail -eq 0 ] && echo "gles-run: all cases agree"
exit $fail
