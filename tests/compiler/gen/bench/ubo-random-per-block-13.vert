#version 310 es
in highp vec4 a_position;
out mediump float v_vtxResult;

struct sA
{
	mediump uvec3 mA; // unused in vertex shader
	highp mat3 mB;
	bool mC[7]; // unused in fragment shader
	highp int mD;
};
struct sB
{
	bool mA; // unused in fragment shader
	mediump ivec4 mB;
};
struct sC
{
	mediump uvec2 mA;
	mediump vec3 mB;
	sA mC;
	sB mD[5];
};
struct sD
{
	highp ivec2 mA;
};
struct sE
{
	lowp int mA;
	sD mB[7];
	lowp mat4 mC;
};
struct sF
{
	highp mat2x3 mA; // unused in fragment shader
	lowp uvec4 mB;
	highp mat3x4 mC;
	highp vec2 mD;
};
struct sG
{
	sF mA;
	lowp mat4x2 mB;
	highp float mC;
	bvec4 mD;
};
layout(std140, row_major) uniform BlockB
{
	sC a;
	lowp mat4x3 b;
	highp vec3 c;
	highp mat2x3 d;
} blockB;
layout(std140) uniform BlockC
{
	sE e;
	lowp uvec4 f;
	highp ivec3 g;
	mediump mat3x4 h;
};
uniform BlockD
{
	sG i[4][6];
};

mediump float compare_float    (highp float a, highp float b)  { return abs(a - b) < 0.05 ? 1.0 : 0.0; }
mediump float compare_vec2     (highp vec2 a, highp vec2 b)    { return compare_float(a.x, b.x)*compare_float(a.y, b.y); }
mediump float compare_vec3     (highp vec3 a, highp vec3 b)    { return compare_float(a.x, b.x)*compare_float(a.y, b.y)*compare_float(a.z, b.z); }
mediump float compare_vec4     (highp vec4 a, highp vec4 b)    { return compare_float(a.x, b.x)*compare_float(a.y, b.y)*compare_float(a.z, b.z)*compare_float(a.w, b.w); }
mediump float compare_mat2x3   (highp mat2x3 a, highp mat2x3 b){ return compare_vec3(a[0], b[0])*compare_vec3(a[1], b[1]); }
mediump float compare_mat3x2   (highp mat3x2 a, highp mat3x2 b){ return compare_vec2(a[0], b[0])*compare_vec2(a[1], b[1])*compare_vec2(a[2], b[2]); }
mediump float compare_mat3     (highp mat3 a, highp mat3 b)    { return compare_vec3(a[0], b[0])*compare_vec3(a[1], b[1])*compare_vec3(a[2], b[2]); }
mediump float compare_mat3x4   (highp mat3x4 a, highp mat3x4 b){ return compare_vec4(a[0], b[0])*compare_vec4(a[1], b[1])*compare_vec4(a[2], b[2]); }
mediump float compare_mat4x2   (highp mat4x2 a, highp mat4x2 b){ return compare_vec2(a[0], b[0])*compare_vec2(a[1], b[1])*compare_vec2(a[2], b[2])*compare_vec2(a[3], b[3]); }
mediump float compare_mat4x3   (highp mat4x3 a, highp mat4x3 b){ return compare_vec3(a[0], b[0])*compare_vec3(a[1], b[1])*compare_vec3(a[2], b[2])*compare_vec3(a[3], b[3]); }
mediump float compare_mat4     (highp mat4 a, highp mat4 b)    { return compare_vec4(a[0], b[0])*compare_vec4(a[1], b[1])*compare_vec4(a[2], b[2])*compare_vec4(a[3], b[3]); }
mediump float compare_int      (highp int a, highp int b)      { return a == b ? 1.0 : 0.0; }
mediump float compare_ivec2    (highp ivec2 a, highp ivec2 b)  { return a == b ? 1.0 : 0.0; }
mediump float compare_ivec3    (highp ivec3 a, highp ivec3 b)  { return a == b ? 1.0 : 0.0; }
mediump float compare_ivec4    (highp ivec4 a, highp ivec4 b)  { return a == b ? 1.0 : 0.0; }
mediump float compare_uvec2    (highp uvec2 a, highp uvec2 b)  { return a == b ? 1.0 : 0.0; }
mediump float compare_uvec3    (highp uvec3 a, highp uvec3 b)  { return a == b ? 1.0 : 0.0; }
mediump float compare_uvec4    (highp uvec4 a, highp uvec4 b)  { return a == b ? 1.0 : 0.0; }
mediump float compare_bool     (bool a, bool b)                { return a == b ? 1.0 : 0.0; }
mediump float compare_bvec3    (bvec3 a, bvec3 b)              { return a == b ? 1.0 : 0.0; }
mediump float compare_bvec4    (bvec4 a, bvec4 b)              { return a == b ? 1.0 : 0.0; }

void main (void)
{
    gl_Position = a_position;
    mediump float result = 1.0;
	result *= compare_uvec2(blockB.a.mA, uvec2(0u, 2u));
	result *= compare_vec3(blockB.a.mB, vec3(6.0, 5.0, -6.0));
	result *= compare_mat3(blockB.a.mC.mB, mat3(0.0, 2.0, -4.0, -2.0, 9.0, -9.0, 0.0, -1.0, 6.0));
	result *= compare_bool(blockB.a.mC.mC[0], false);
	result *= compare_bool(blockB.a.mC.mC[1], true);
	result *= compare_bool(blockB.a.mC.mC[2], true);
	result *= compare_bool(blockB.a.mC.mC[3], true);
	result *= compare_bool(blockB.a.mC.mC[4], true);
	result *= compare_bool(blockB.a.mC.mC[5], false);
	result *= compare_bool(blockB.a.mC.mC[6], false);
	result *= compare_int(blockB.a.mC.mD, -4);
	result *= compare_bool(blockB.a.mD[0].mA, false);
	result *= compare_ivec4(blockB.a.mD[0].mB, ivec4(5, 1, 2, -2));
	result *= compare_bool(blockB.a.mD[1].mA, false);
	result *= compare_ivec4(blockB.a.mD[1].mB, ivec4(-8, 8, 0, 1));
	result *= compare_bool(blockB.a.mD[2].mA, false);
	result *= compare_ivec4(blockB.a.mD[2].mB, ivec4(4, 6, 1, -4));
	result *= compare_bool(blockB.a.mD[3].mA, true);
	result *= compare_ivec4(blockB.a.mD[3].mB, ivec4(-5, -3, -5, 9));
	result *= compare_bool(blockB.a.mD[4].mA, true);
	result *= compare_ivec4(blockB.a.mD[4].mB, ivec4(-3, -4, 2, -1));
	result *= compare_mat4x3(blockB.b, mat4x3(-9.0, -4.0, -8.0, -5.0, 7.0, 6.0, -1.0, -3.0, -4.0, 0.0, -9.0, 1.0));
	result *= compare_vec3(blockB.c, vec3(-9.0, 1.0, 5.0));
	result *= compare_mat2x3(blockB.d, mat2x3(5.0, -9.0, -2.0, -1.0, -7.0, -7.0));
	result *= compare_int(e.mA, 0);
	result *= compare_ivec2(e.mB[0].mA, ivec2(8, -9));
	result *= compare_ivec2(e.mB[1].mA, ivec2(3, -2));
	result *= compare_ivec2(e.mB[2].mA, ivec2(8, 4));
	result *= compare_ivec2(e.mB[3].mA, ivec2(4, -8));
	result *= compare_ivec2(e.mB[4].mA, ivec2(5, 1));
	result *= compare_ivec2(e.mB[5].mA, ivec2(-8, 1));
	result *= compare_ivec2(e.mB[6].mA, ivec2(-3, -4));
	result *= compare_mat4(e.mC, mat4(4.0, 5.0, 1.0, 6.0, 4.0, -7.0, 2.0, 0.0, 9.0, 7.0, 1.0, 2.0, -3.0, -4.0, -1.0, -8.0));
	result *= compare_uvec4(f, uvec4(0u, 7u, 0u, 9u));
	result *= compare_ivec3(g, ivec3(-8, 9, -2));
	result *= compare_mat3x4(h, mat3x4(-4.0, 2.0, 1.0, 7.0, 3.0, 3.0, -7.0, 4.0, -4.0, -9.0, -7.0, 0.0));
	result *= compare_mat2x3(i[0][0].mA.mA, mat2x3(6.0, 7.0, 0.0, 6.0, 6.0, -8.0));
	result *= compare_uvec4(i[0][0].mA.mB, uvec4(2u, 8u, 4u, 2u));
	result *= compare_mat3x4(i[0][0].mA.mC, mat3x4(-2.0, 8.0, -5.0, 4.0, -4.0, -7.0, -9.0, 4.0, -4.0, 9.0, -8.0, 5.0));
	result *= compare_vec2(i[0][0].mA.mD, vec2(-5.0, 7.0));
	result *= compare_mat4x2(i[0][0].mB, mat4x2(3.0, 1.0, 5.0, 8.0, 0.0, 2.0, -3.0, 6.0));
	result *= compare_float(i[0][0].mC, -3.0);
	result *= compare_bvec4(i[0][0].mD, bvec4(false, true, true, true));
	result *= compare_mat2x3(i[0][1].mA.mA, mat2x3(-2.0, -5.0, 3.0, 9.0, 5.0, -7.0));
	result *= compare_uvec4(i[0][1].mA.mB, uvec4(2u, 3u, 6u, 2u));
	result *= compare_mat3x4(i[0][1].mA.mC, mat3x4(-7.0, 3.0, 1.0, 9.0, 3.0, -2.0, 2.0, -1.0, -4.0, 4.0, 4.0, -6.0));
	result *= compare_vec2(i[0][1].mA.mD, vec2(-5.0, 3.0));
	result *= compare_mat4x2(i[0][1].mB, mat4x2(1.0, -7.0, 7.0, 1.0, 1.0, 4.0, -4.0, -8.0));
	result *= compare_float(i[0][1].mC, 3.0);
	result *= compare_bvec4(i[0][1].mD, bvec4(false, false, true, false));
	result *= compare_mat2x3(i[0][2].mA.mA, mat2x3(1.0, -9.0, 9.0, -5.0, 0.0, 7.0));
	result *= compare_uvec4(i[0][2].mA.mB, uvec4(1u, 7u, 1u, 7u));
	result *= compare_mat3x4(i[0][2].mA.mC, mat3x4(7.0, 5.0, 9.0, 8.0, -5.0, 0.0, -3.0, -2.0, 8.0, 4.0, 5.0, 2.0));
	result *= compare_vec2(i[0][2].mA.mD, vec2(2.0, 5.0));
	result *= compare_mat4x2(i[0][2].mB, mat4x2(9.0, -1.0, 5.0, -5.0, -4.0, 8.0, -6.0, 6.0));
	result *= compare_float(i[0][2].mC, -8.0);
	result *= compare_bvec4(i[0][2].mD, bvec4(true, false, true, false));
	result *= compare_mat2x3(i[0][3].mA.mA, mat2x3(5.0, -4.0, -5.0, -7.0, -8.0, -1.0));
	result *= compare_uvec4(i[0][3].mA.mB, uvec4(2u, 1u, 8u, 9u));
	result *= compare_mat3x4(i[0][3].mA.mC, mat3x4(4.0, 6.0, -9.0, 5.0, -6.0, 0.0, -8.0, -8.0, 8.0, 4.0, -9.0, 5.0));
	result *= compare_vec2(i[0][3].mA.mD, vec2(2.0, -5.0));
	result *= compare_mat4x2(i[0][3].mB, mat4x2(9.0, -3.0, -3.0, -9.0, -9.0, -6.0, -4.0, -5.0));
	result *= compare_float(i[0][3].mC, -2.0);
	result *= compare_bvec4(i[0][3].mD, bvec4(true, false, false, false));
	result *= compare_mat2x3(i[0][4].mA.mA, mat2x3(-9.0, 6.0, 1.0, 2.0, -7.0, -8.0));
	result *= compare_uvec4(i[0][4].mA.mB, uvec4(6u, 0u, 4u, 9u));
	result *= compare_mat3x4(i[0][4].mA.mC, mat3x4(-1.0, 1.0, -5.0, 3.0, 7.0, -6.0, -5.0, -8.0, -3.0, 4.0, 9.0, 6.0));
	result *= compare_vec2(i[0][4].mA.mD, vec2(1.0, 8.0));
	result *= compare_mat4x2(i[0][4].mB, mat4x2(-2.0, 3.0, -3.0, -2.0, -1.0, -6.0, 8.0, -8.0));
	result *= compare_float(i[0][4].mC, -3.0);
	result *= compare_bvec4(i[0][4].mD, bvec4(false, true, false, true));
	result *= compare_mat2x3(i[0][5].mA.mA, mat2x3(-1.0, -8.0, 4.0, 4.0, -2.0, -4.0));
	result *= compare_uvec4(i[0][5].mA.mB, uvec4(8u, 0u, 4u, 6u));
	result *= compare_mat3x4(i[0][5].mA.mC, mat3x4(-2.0, 8.0, -6.0, 8.0, -9.0, -2.0, -9.0, 7.0, -1.0, -1.0, -4.0, 2.0));
	result *= compare_vec2(i[0][5].mA.mD, vec2(-6.0, -1.0));
	result *= compare_mat4x2(i[0][5].mB, mat4x2(5.0, 9.0, 9.0, 3.0, 4.0, -1.0, -4.0, 5.0));
	result *= compare_float(i[0][5].mC, 6.0);
	result *= compare_bvec4(i[0][5].mD, bvec4(true, false, true, false));
	result *= compare_mat2x3(i[1][0].mA.mA, mat2x3(1.0, 4.0, -1.0, 8.0, 7.0, 4.0));
	result *= compare_uvec4(i[1][0].mA.mB, uvec4(4u, 2u, 8u, 4u));
	result *= compare_mat3x4(i[1][0].mA.mC, mat3x4(8.0, 7.0, -5.0, 6.0, -3.0, 0.0, -2.0, 6.0, 2.0, -9.0, -8.0, 8.0));
	result *= compare_vec2(i[1][0].mA.mD, vec2(-5.0, -7.0));
	result *= compare_mat4x2(i[1][0].mB, mat4x2(-1.0, -4.0, -1.0, -8.0, -7.0, -9.0, 0.0, -4.0));
	result *= compare_float(i[1][0].mC, 9.0);
	result *= compare_bvec4(i[1][0].mD, bvec4(true, false, false, true));
	result *= compare_mat2x3(i[1][1].mA.mA, mat2x3(-3.0, 4.0, 8.0, 2.0, -4.0, -1.0));
	result *= compare_uvec4(i[1][1].mA.mB, uvec4(8u, 6u, 9u, 3u));
	result *= compare_mat3x4(i[1][1].mA.mC, mat3x4(-2.0, -1.0, -7.0, 0.0, 6.0, -7.0, 9.0, -9.0, 5.0, -1.0, -3.0, 0.0));
	result *= compare_vec2(i[1][1].mA.mD, vec2(-9.0, -5.0));
	result *= compare_mat4x2(i[1][1].mB, mat4x2(-5.0, 4.0, -7.0, -2.0, 9.0, -9.0, -5.0, 9.0));
	result *= compare_float(i[1][1].mC, 8.0);
	result *= compare_bvec4(i[1][1].mD, bvec4(false, false, false, true));
	result *= compare_mat2x3(i[1][2].mA.mA, mat2x3(-9.0, 8.0, -8.0, 7.0, -9.0, -1.0));
	result *= compare_uvec4(i[1][2].mA.mB, uvec4(2u, 7u, 7u, 0u));
	result *= compare_mat3x4(i[1][2].mA.mC, mat3x4(-7.0, 9.0, -5.0, 0.0, 4.0, 9.0, -7.0, -3.0, -3.0, 5.0, 0.0, -8.0));
	result *= compare_vec2(i[1][2].mA.mD, vec2(7.0, -1.0));
	result *= compare_mat4x2(i[1][2].mB, mat4x2(8.0, 2.0, -3.0, 4.0, 6.0, 3.0, -2.0, 0.0));
	result *= compare_float(i[1][2].mC, -3.0);
	result *= compare_bvec4(i[1][2].mD, bvec4(true, false, false, true));
	result *= compare_mat2x3(i[1][3].mA.mA, mat2x3(-7.0, -2.0, -1.0, -1.0, -1.0, -7.0));
	result *= compare_uvec4(i[1][3].mA.mB, uvec4(2u, 5u, 3u, 0u));
	result *= compare_mat3x4(i[1][3].mA.mC, mat3x4(-1.0, 5.0, 4.0, -9.0, 1.0, -6.0, 3.0, -1.0, 8.0, 9.0, 0.0, 4.0));
	result *= compare_vec2(i[1][3].mA.mD, vec2(0.0, -9.0));
	result *= compare_mat4x2(i[1][3].mB, mat4x2(3.0, -4.0, 3.0, 2.0, 2.0, 2.0, -8.0, -1.0));
	result *= compare_float(i[1][3].mC, -6.0);
	result *= compare_bvec4(i[1][3].mD, bvec4(false, false, true, true));
	result *= compare_mat2x3(i[1][4].mA.mA, mat2x3(-4.0, -7.0, -5.0, 5.0, -8.0, -8.0));
	result *= compare_uvec4(i[1][4].mA.mB, uvec4(6u, 3u, 9u, 3u));
	result *= compare_mat3x4(i[1][4].mA.mC, mat3x4(4.0, 1.0, 0.0, 6.0, -1.0, 5.0, -7.0, 3.0, 1.0, 5.0, -5.0, -9.0));
	result *= compare_vec2(i[1][4].mA.mD, vec2(-5.0, 1.0));
	result *= compare_mat4x2(i[1][4].mB, mat4x2(-6.0, 4.0, 2.0, -8.0, -9.0, -7.0, -8.0, 6.0));
	result *= compare_float(i[1][4].mC, 8.0);
	result *= compare_bvec4(i[1][4].mD, bvec4(false, true, false, false));
	result *= compare_mat2x3(i[1][5].mA.mA, mat2x3(-1.0, -3.0, 4.0, 4.0, 4.0, 5.0));
	result *= compare_uvec4(i[1][5].mA.mB, uvec4(7u, 2u, 7u, 1u));
	result *= compare_mat3x4(i[1][5].mA.mC, mat3x4(-6.0, 4.0, 1.0, 4.0, -2.0, 4.0, -4.0, 5.0, -9.0, 9.0, -8.0, -3.0));
	result *= compare_vec2(i[1][5].mA.mD, vec2(-7.0, -9.0));
	result *= compare_mat4x2(i[1][5].mB, mat4x2(-9.0, 2.0, 1.0, -4.0, -6.0, 6.0, -2.0, 4.0));
	result *= compare_float(i[1][5].mC, 2.0);
	result *= compare_bvec4(i[1][5].mD, bvec4(false, true, true, false));
	result *= compare_mat2x3(i[2][0].mA.mA, mat2x3(6.0, 8.0, 6.0, -1.0, -2.0, 8.0));
	result *= compare_uvec4(i[2][0].mA.mB, uvec4(1u, 8u, 2u, 9u));
	result *= compare_mat3x4(i[2][0].mA.mC, mat3x4(-5.0, -1.0, 5.0, 9.0, 2.0, 0.0, 7.0, -3.0, -7.0, -1.0, -9.0, -8.0));
	result *= compare_vec2(i[2][0].mA.mD, vec2(-9.0, -4.0));
	result *= compare_mat4x2(i[2][0].mB, mat4x2(-3.0, 2.0, -7.0, 2.0, 3.0, 8.0, 1.0, 1.0));
	result *= compare_float(i[2][0].mC, 5.0);
	result *= compare_bvec4(i[2][0].mD, bvec4(true, false, true, true));
	result *= compare_mat2x3(i[2][1].mA.mA, mat2x3(3.0, -5.0, 9.0, -4.0, -4.0, 1.0));
	result *= compare_uvec4(i[2][1].mA.mB, uvec4(0u, 4u, 7u, 2u));
	result *= compare_mat3x4(i[2][1].mA.mC, mat3x4(9.0, 5.0, -4.0, 8.0, -6.0, 3.0, -1.0, 1.0, 7.0, -1.0, 3.0, 6.0));
	result *= compare_vec2(i[2][1].mA.mD, vec2(2.0, -4.0));
	result *= compare_mat4x2(i[2][1].mB, mat4x2(-9.0, -4.0, 7.0, -5.0, -1.0, -4.0, 9.0, 4.0));
	result *= compare_float(i[2][1].mC, -1.0);
	result *= compare_bvec4(i[2][1].mD, bvec4(false, false, true, true));
	result *= compare_mat2x3(i[2][2].mA.mA, mat2x3(4.0, 0.0, 9.0, -6.0, -1.0, 3.0));
	result *= compare_uvec4(i[2][2].mA.mB, uvec4(0u, 9u, 3u, 4u));
	result *= compare_mat3x4(i[2][2].mA.mC, mat3x4(4.0, -4.0, 3.0, 2.0, 4.0, -5.0, -7.0, 7.0, 6.0, -5.0, 3.0, -2.0));
	result *= compare_vec2(i[2][2].mA.mD, vec2(1.0, -1.0));
	result *= compare_mat4x2(i[2][2].mB, mat4x2(-8.0, -1.0, 2.0, -7.0, -9.0, 8.0, 3.0, -1.0));
	result *= compare_float(i[2][2].mC, -8.0);
	result *= compare_bvec4(i[2][2].mD, bvec4(false, false, true, false));
	result *= compare_mat2x3(i[2][3].mA.mA, mat2x3(7.0, 0.0, -6.0, -5.0, -7.0, -8.0));
	result *= compare_uvec4(i[2][3].mA.mB, uvec4(6u, 6u, 9u, 5u));
	result *= compare_mat3x4(i[2][3].mA.mC, mat3x4(-6.0, 8.0, -1.0, 1.0, -7.0, 2.0, 2.0, -9.0, 4.0, 0.0, 7.0, 7.0));
	result *= compare_vec2(i[2][3].mA.mD, vec2(-3.0, 6.0));
	result *= compare_mat4x2(i[2][3].mB, mat4x2(0.0, 9.0, 1.0, 1.0, -1.0, -4.0, 9.0, 7.0));
	result *= compare_float(i[2][3].mC, -5.0);
	result *= compare_bvec4(i[2][3].mD, bvec4(true, false, true, true));
	result *= compare_mat2x3(i[2][4].mA.mA, mat2x3(-5.0, 1.0, 9.0, -7.0, 8.0, 4.0));
	result *= compare_uvec4(i[2][4].mA.mB, uvec4(1u, 9u, 6u, 5u));
	result *= compare_mat3x4(i[2][4].mA.mC, mat3x4(-7.0, -7.0, 9.0, 5.0, -7.0, -1.0, -9.0, 6.0, 5.0, 8.0, 3.0, 1.0));
	result *= compare_vec2(i[2][4].mA.mD, vec2(-4.0, -8.0));
	result *= compare_mat4x2(i[2][4].mB, mat4x2(4.0, 0.0, -4.0, -4.0, -1.0, 2.0, 7.0, -7.0));
	result *= compare_float(i[2][4].mC, 0.0);
	result *= compare_bvec4(i[2][4].mD, bvec4(false, false, true, false));
	result *= compare_mat2x3(i[2][5].mA.mA, mat2x3(-2.0, 5.0, -1.0, -7.0, 3.0, -4.0));
	result *= compare_uvec4(i[2][5].mA.mB, uvec4(9u, 4u, 6u, 4u));
	result *= compare_mat3x4(i[2][5].mA.mC, mat3x4(0.0, 8.0, 2.0, -9.0, 7.0, 8.0, 0.0, -9.0, 0.0, 4.0, 9.0, 8.0));
	result *= compare_vec2(i[2][5].mA.mD, vec2(3.0, -9.0));
	result *= compare_mat4x2(i[2][5].mB, mat4x2(-4.0, -6.0, 0.0, -1.0, 9.0, 8.0, 8.0, 9.0));
	result *= compare_float(i[2][5].mC, -9.0);
	result *= compare_bvec4(i[2][5].mD, bvec4(false, true, false, true));
	result *= compare_mat2x3(i[3][0].mA.mA, mat2x3(-2.0, -8.0, 1.0, -2.0, 3.0, 0.0));
	result *= compare_uvec4(i[3][0].mA.mB, uvec4(9u, 4u, 0u, 3u));
	result *= compare_mat3x4(i[3][0].mA.mC, mat3x4(-5.0, 2.0, 5.0, -3.0, 2.0, 6.0, 4.0, 6.0, 3.0, 8.0, 6.0, -4.0));
	result *= compare_vec2(i[3][0].mA.mD, vec2(5.0, 6.0));
	result *= compare_mat4x2(i[3][0].mB, mat4x2(4.0, -5.0, 4.0, 0.0, 1.0, 7.0, 5.0, 8.0));
	result *= compare_float(i[3][0].mC, -6.0);
	result *= compare_bvec4(i[3][0].mD, bvec4(false, true, false, true));
	result *= compare_mat2x3(i[3][1].mA.mA, mat2x3(-5.0, 2.0, -9.0, -6.0, 6.0, 2.0));
	result *= compare_uvec4(i[3][1].mA.mB, uvec4(2u, 4u, 5u, 4u));
	result *= compare_mat3x4(i[3][1].mA.mC, mat3x4(-7.0, 1.0, 9.0, -1.0, 9.0, 6.0, 7.0, 6.0, 8.0, -6.0, -2.0, -7.0));
	result *= compare_vec2(i[3][1].mA.mD, vec2(-2.0, -3.0));
	result *= compare_mat4x2(i[3][1].mB, mat4x2(3.0, -1.0, -3.0, -6.0, 8.0, 6.0, -2.0, -9.0));
	result *= compare_float(i[3][1].mC, -1.0);
	result *= compare_bvec4(i[3][1].mD, bvec4(true, false, true, true));
	result *= compare_mat2x3(i[3][2].mA.mA, mat2x3(1.0, -3.0, 0.0, -4.0, 9.0, -6.0));
	result *= compare_uvec4(i[3][2].mA.mB, uvec4(8u, 6u, 6u, 2u));
	result *= compare_mat3x4(i[3][2].mA.mC, mat3x4(0.0, 5.0, -2.0, -8.0, -7.0, -7.0, -9.0, -4.0, 8.0, -6.0, -9.0, 5.0));
	result *= compare_vec2(i[3][2].mA.mD, vec2(1.0, 7.0));
	result *= compare_mat4x2(i[3][2].mB, mat4x2(6.0, 9.0, -6.0, -8.0, 4.0, -2.0, 8.0, -9.0));
	result *= compare_float(i[3][2].mC, -9.0);
	result *= compare_bvec4(i[3][2].mD, bvec4(false, false, true, true));
	result *= compare_mat2x3(i[3][3].mA.mA, mat2x3(5.0, 4.0, 5.0, 8.0, 4.0, -5.0));
	result *= compare_uvec4(i[3][3].mA.mB, uvec4(3u, 6u, 5u, 1u));
	result *= compare_mat3x4(i[3][3].mA.mC, mat3x4(-9.0, 5.0, -5.0, 9.0, 1.0, 4.0, -2.0, -7.0, 8.0, 0.0, -3.0, 2.0));
	result *= compare_vec2(i[3][3].mA.mD, vec2(6.0, 4.0));
	result *= compare_mat4x2(i[3][3].mB, mat4x2(-2.0, 8.0, -4.0, 0.0, -1.0, 5.0, 2.0, 6.0));
	result *= compare_float(i[3][3].mC, -7.0);
	result *= compare_bvec4(i[3][3].mD, bvec4(true, true, false, false));
	result *= compare_mat2x3(i[3][4].mA.mA, mat2x3(-9.0, -7.0, -5.0, 2.0, 4.0, -4.0));
	result *= compare_uvec4(i[3][4].mA.mB, uvec4(3u, 7u, 3u, 1u));
	result *= compare_mat3x4(i[3][4].mA.mC, mat3x4(-5.0, 3.0, 6.0, 7.0, -5.0, -7.0, 7.0, 8.0, 4.0, 6.0, 7.0, -5.0));
	result *= compare_vec2(i[3][4].mA.mD, vec2(-2.0, -4.0));
	result *= compare_mat4x2(i[3][4].mB, mat4x2(0.0, 4.0, -6.0, 5.0, -3.0, -2.0, -9.0, -4.0));
	result *= compare_float(i[3][4].mC, -2.0);
	result *= compare_bvec4(i[3][4].mD, bvec4(false, false, false, false));
	result *= compare_mat2x3(i[3][5].mA.mA, mat2x3(8.0, -5.0, -9.0, 2.0, 3.0, -7.0));
	result *= compare_uvec4(i[3][5].mA.mB, uvec4(3u, 2u, 4u, 6u));
	result *= compare_mat3x4(i[3][5].mA.mC, mat3x4(8.0, 8.0, 9.0, 4.0, -2.0, -4.0, 7.0, -4.0, -9.0, 0.0, 7.0, -9.0));
	result *= compare_vec2(i[3][5].mA.mD, vec2(8.0, -4.0));
	result *= compare_mat4x2(i[3][5].mB, mat4x2(-8.0, 5.0, 6.0, -7.0, 4.0, -3.0, 9.0, -1.0));
	result *= compare_float(i[3][5].mC, -6.0);
	result *= compare_bvec4(i[3][5].mD, bvec4(true, true, false, false));
    v_vtxResult = result;
}
