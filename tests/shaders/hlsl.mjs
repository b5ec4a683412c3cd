// Draws a .hlsl's ticks through a real HLSL front end: a pixel shader of
// the test's own that includes it and calls SpellPixel, compiled by
// glslang (glslangValidator -D) to SPIR-V, cross-compiled by spirv-cross
// to GLSL ES 3.00, and drawn in headless Chromium's WebGL2 into a target
// of the frame's size, one texel a pixel. Not Unity's compiler, but HLSL
// as a compiler other than ours reads it.
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { basename, dirname } from 'node:path';

// The texel of each pixel of the target: the frame's, from its top left.
const Entry = (include) => `#include "${include}"
Texture2D<float4> test_sprite : register(t0);
cbuffer TestInputs : register(b0) {
    int test_tick;
    int4 test_frame;
};
float4 main(float4 position : SV_Position) : SV_Target {
    return SpellPixel(test_sprite, int2(floor(position.xy)) + test_frame.xy, test_tick, test_frame);
}
`;

const compiled = new Map();
export function crossCompiled(hlslFile) {
  if (!compiled.has(hlslFile)) {
    const folder = dirname(hlslFile), entry = `${hlslFile}.test.hlsl`, spirv = `${hlslFile}.spv`;
    writeFileSync(entry, Entry(basename(hlslFile)));
    execFileSync('glslangValidator', ['-D', '-V', '-S', 'frag', '-e', 'main', '-I' + folder, '-o', spirv, entry], { stdio: ['ignore', 'pipe', 'inherit'] });
    compiled.set(hlslFile, execFileSync('spirv-cross', [spirv, '--es', '--version', '300', '--glsl-emit-ubo-as-plain-uniforms'],
      { encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] }));
  }
  return compiled.get(hlslFile);
}

function drawTicks({ fragment, texture, width, height, ticks, frame }) {
  const area = frame || [0, 0, width, height];
  const canvas = document.createElement('canvas');
  [canvas.width, canvas.height] = [area[2], area[3]];
  const gl = canvas.getContext('webgl2', { premultipliedAlpha: false, preserveDrawingBuffer: true });
  const program = gl.createProgram();
  const vertex = '#version 300 es\nin vec2 corner;\nvoid main() { gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0); }';
  for (const [type, source] of [[gl.VERTEX_SHADER, vertex], [gl.FRAGMENT_SHADER, fragment]]) {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(shader));
    gl.attachShader(program, shader);
  }
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
  gl.useProgram(program);
  gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 1, 1]), gl.STATIC_DRAW);
  const corner = gl.getAttribLocation(program, 'corner');
  gl.enableVertexAttribArray(corner);
  gl.vertexAttribPointer(corner, 2, gl.FLOAT, false, 0, 0);
  const bytes = Uint8Array.from(atob(texture), (c) => c.charCodeAt(0));
  gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, bytes);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
  // spirv-cross names the cbuffer's members after it; the sampler is the only one, at unit 0.
  const named = (end) => {
    for (let i = 0; i < gl.getProgramParameter(program, gl.ACTIVE_UNIFORMS); i++) {
      const { name } = gl.getActiveUniform(program, i);
      if (name.endsWith(end)) return gl.getUniformLocation(program, name);
    }
    throw new Error(`no uniform ${end}`);
  };
  const tick = named('test_tick'), place = named('test_frame');
  gl.uniform4i(place, ...(frame || [0, 0, 0, 0]));
  const size = area[2] * area[3] * 4, all = new Uint8Array(size * ticks);
  for (let t = 0; t < ticks; t++) {
    gl.uniform1i(tick, t);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    // Row 0 of the read-back is gl_FragCoord's row 0, texel row 0 of the frame.
    gl.readPixels(0, 0, area[2], area[3], gl.RGBA, gl.UNSIGNED_BYTE, all.subarray(t * size, (t + 1) * size));
  }
  let text = '';
  for (let i = 0; i < all.length; i += 0x8000) text += String.fromCharCode(...all.subarray(i, i + 0x8000));
  return btoa(text);
}

export async function drawInHlsl(page, job) {
  const result = await page.evaluate(drawTicks, { fragment: crossCompiled(job.shaderFile), texture: Buffer.from(job.sprite.rgba).toString('base64'),
    width: job.sprite.width, height: job.sprite.height, ticks: job.ticks, frame: job.frame || null });
  return new Uint8Array(Buffer.from(result, 'base64'));
}
