// Draws a GLSL ES 1.00 shader's ticks in headless Chromium's WebGL1 (a
// context of "webgl", as Phaser 3 and GameMaker's HTML5 export ask for):
// the plain .fs with raylib's names over a quad of our own, or GameMaker's
// .fsh and .vsh with GameMaker's own header in front of each, as GameMaker
// puts it there, and its matrices, attributes and texture set as it sets
// them. The sprite is uploaded as it is (no flip, no premultiplied alpha),
// one draw per tick into an RGBA target of the frame's size, read back row
// by row in the texture's order.

// What GameMaker writes in front of a GLSL ES shader: its matrices and
// their names, its lighting and fog uniforms, and for the fragment shader
// its sampler and the alpha test and fog helpers, under the names its
// manual reserves.
export const GameMakerVertexHeader = `#define LOWPREC lowp
#define MATRIX_VIEW 0
#define MATRIX_PROJECTION 1
#define MATRIX_WORLD 2
#define MATRIX_WORLD_VIEW 3
#define MATRIX_WORLD_VIEW_PROJECTION 4
#define MATRICES_MAX 5
uniform mat4 gm_Matrices[MATRICES_MAX];
uniform bool gm_LightingEnabled;
uniform bool gm_VS_FogEnabled;
uniform float gm_FogStart;
uniform float gm_RcpFogRange;
#define MAX_VS_LIGHTS 8
uniform vec4 gm_AmbientColour;
uniform vec4 gm_Lights_Direction[MAX_VS_LIGHTS];
uniform vec4 gm_Lights_PosRange[MAX_VS_LIGHTS];
uniform vec4 gm_Lights_Colour[MAX_VS_LIGHTS];
float CalcFogFactor(vec4 pos) {
    if (gm_VS_FogEnabled) {
        vec4 viewpos = gm_Matrices[MATRIX_WORLD_VIEW] * pos;
        return clamp((viewpos.z - gm_FogStart) * gm_RcpFogRange, 0.0, 1.0);
    }
    return 0.0;
}
`;
export const GameMakerFragmentHeader = `precision mediump float;
#define LOWPREC lowp
#define MATRIX_VIEW 0
#define MATRIX_PROJECTION 1
#define MATRIX_WORLD 2
#define MATRIX_WORLD_VIEW 3
#define MATRIX_WORLD_VIEW_PROJECTION 4
#define MATRICES_MAX 5
uniform mat4 gm_Matrices[MATRICES_MAX];
uniform sampler2D gm_BaseTexture;
uniform bool gm_PS_FogEnabled;
uniform vec4 gm_FogColour;
uniform bool gm_AlphaTestEnabled;
uniform float gm_AlphaRefValue;
void DoAlphaTest(vec4 SrcColour) {
    if (gm_AlphaTestEnabled && SrcColour.a <= gm_AlphaRefValue) discard;
}
void DoFog(inout vec4 SrcColour, float fogval) {
    if (gm_PS_FogEnabled) SrcColour = mix(SrcColour, gm_FogColour, clamp(fogval, 0.0, 1.0));
}
#define _YY_GLSLES_ 1
`;

// In the page: the whole texture or a frame of it, every tick's pixels.
function drawTicks({ fragment, vertex, gamemaker, texture, width, height, ticks, frame }) {
  const area = frame || [0, 0, width, height];
  const canvas = document.createElement('canvas');
  canvas.width = area[2];
  canvas.height = area[3];
  const gl = canvas.getContext('webgl', { premultipliedAlpha: false, antialias: false });
  if (!gl) throw new Error('no WebGL1');
  const compile = (type, source) => {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(shader));
    return shader;
  };
  const program = gl.createProgram();
  gl.attachShader(program, compile(gl.VERTEX_SHADER, vertex));
  gl.attachShader(program, compile(gl.FRAGMENT_SHADER, fragment));
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
  gl.useProgram(program);
  // The quad's corners and texture coordinates, which span the frame's texels.
  const [u, v, du, dv] = [area[0] / width, area[1] / height, area[2] / width, area[3] / height];
  const attribute = (name, size, values) => {
    const at = gl.getAttribLocation(program, name);
    if (at < 0) return;
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array(values), gl.STATIC_DRAW);
    gl.enableVertexAttribArray(at);
    gl.vertexAttribPointer(at, size, gl.FLOAT, false, 0, 0);
  };
  const corners = [0, 0, 1, 0, 0, 1, 1, 1];
  const uvs = [u, v, u + du, v, u, v + dv, u + du, v + dv];
  if (gamemaker) {
    // GameMaker's vertex format: position, colour and texture coordinate;
    // its world-view-projection matrix takes the quad to the target.
    attribute('in_Position', 3, [0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0]);
    attribute('in_Colour', 4, new Array(16).fill(1));
    attribute('in_TextureCoord', 2, uvs);
    const identity = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
    const toTarget = [2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1];
    for (let i = 0; i < 5; i++)
      gl.uniformMatrix4fv(gl.getUniformLocation(program, `gm_Matrices[${i}]`), false, i === 4 ? toTarget : identity);
  } else {
    attribute('corner', 2, corners);
    attribute('coordinate', 2, uvs);
  }
  const text = atob(texture);
  const pixels = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) pixels[i] = text.charCodeAt(i);
  gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
  gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
  gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
  const sprite = gl.createTexture();
  gl.activeTexture(gl.TEXTURE0);
  gl.bindTexture(gl.TEXTURE_2D, sprite);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
  for (const [name, value] of [[gl.TEXTURE_MIN_FILTER, gl.NEAREST], [gl.TEXTURE_MAG_FILTER, gl.NEAREST],
    [gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE], [gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE]]) gl.texParameteri(gl.TEXTURE_2D, name, value);
  const target = gl.createTexture();
  gl.bindTexture(gl.TEXTURE_2D, target);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, area[2], area[3], 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
  const framebuffer = gl.createFramebuffer();
  gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
  gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, target, 0);
  gl.bindTexture(gl.TEXTURE_2D, sprite);
  gl.uniform1i(gl.getUniformLocation(program, gamemaker ? 'gm_BaseTexture' : 'texture0'), 0);
  gl.uniform2f(gl.getUniformLocation(program, 'texture_size'), width, height);
  gl.uniform4i(gl.getUniformLocation(program, 'frame'), ...(frame || [0, 0, 0, 0]));
  gl.viewport(0, 0, area[2], area[3]);
  const size = area[2] * area[3] * 4, all = new Uint8Array(size * ticks);
  const tick = gl.getUniformLocation(program, 'tick');
  for (let t = 0; t < ticks; t++) {
    if (tick) gl.uniform1i(tick, t);
    gl.clearColor(0, 0, 0, 0);
    gl.clear(gl.COLOR_BUFFER_BIT);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    gl.readPixels(0, 0, area[2], area[3], gl.RGBA, gl.UNSIGNED_BYTE, all.subarray(t * size, (t + 1) * size));
  }
  let out = '';
  for (let i = 0; i < all.length; i += 0x8000) out += String.fromCharCode(...all.subarray(i, i + 0x8000));
  return btoa(out);
}

// A quad of our own for the plain .fs, with raylib's names.
const PlainVertex = `attribute vec2 corner;
attribute vec2 coordinate;
varying vec2 fragTexCoord;
void main() { fragTexCoord = coordinate; gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0); }`;

// Each tick's RGBA, rows in the texture's order. A GameMaker job has its
// .vsh text in job.vertex.
export async function drawInWebgl1(page, job, gamemaker) {
  const texture = Buffer.from(job.sprite.rgba).toString('base64');
  const result = await page.evaluate(drawTicks, {
    fragment: gamemaker ? GameMakerFragmentHeader + job.shader : job.shader,
    vertex: gamemaker ? GameMakerVertexHeader + job.vertex : PlainVertex,
    gamemaker, texture, width: job.sprite.width, height: job.sprite.height, ticks: job.ticks, frame: job.frame,
  });
  return new Uint8Array(Buffer.from(result, 'base64'));
}
