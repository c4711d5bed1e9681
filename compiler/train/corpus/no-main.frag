precision mediump float;
uniform vec4 c;
vec4 shade() { return c; }
