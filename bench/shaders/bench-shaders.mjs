// What each effect costs as a shader: the texels a pixel reads at most
// (the shader says), its statements, and a tick at 1024 x 1024 in
// Chromium's WebGL2 on SwiftShader (the CPU renderer; a GPU is far faster),
// at tick 0 and at tick 9999: a shader's cost does not grow with the tick.
//   node bench-shaders.mjs SPELL_FRAMES READERS
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from '../../tests/shaders/webgl2.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [spellFrames, readers] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), 'bench-shaders-'));
const Side = 1024;
const spells = [[join(here, 'effects.toml'), null], [null, 'Shield'], [null, 'Stone'], [null, 'Strength']];
for (const name of [...readFileSync(join(here, 'effects.toml'), 'utf8').matchAll(/^name = "(.*)"$/gm)].map((m) => m[1]))
  spells.push([join(here, 'effects.toml'), name]);

// In the page: a 1024² sprite, a disc of colours on background, drawn at
// two ticks; the median of seven draws each, each finished before the next.
function timeTicks({ fragment, side, ticks }) {
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = side;
  const gl = canvas.getContext('webgl2');
  const compile = (type, source) => {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(shader));
    return shader;
  };
  const program = gl.createProgram();
  gl.attachShader(program, compile(gl.VERTEX_SHADER, `#version 300 es
in vec2 corner; out vec2 spell_uv;
void main() { spell_uv = corner; gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0); }`));
  gl.attachShader(program, compile(gl.FRAGMENT_SHADER, fragment));
  gl.linkProgram(program);
  gl.useProgram(program);
  gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 1, 1]), gl.STATIC_DRAW);
  gl.enableVertexAttribArray(0);
  gl.bindAttribLocation(program, 0, 'corner');
  gl.vertexAttribPointer(gl.getAttribLocation(program, 'corner'), 2, gl.FLOAT, false, 0, 0);
  const pixels = new Uint8Array(side * side * 4);
  for (let y = 0; y < side; y++)
    for (let x = 0; x < side; x++) {
      const i = 4 * (y * side + x), inside = (x - side / 2) ** 2 + (y - side / 2) ** 2 < (side * 0.4) ** 2;
      pixels.set([(x * 7) & 255, (y * 5) & 255, (x ^ y) & 255, inside ? 255 : 0], i);
    }
  gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, side, side, 0, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
  gl.viewport(0, 0, side, side);
  const one = new Uint8Array(4), medians = [];
  for (const tick of ticks) {
    gl.uniform1i(gl.getUniformLocation(program, 'tick'), tick);
    const times = [];
    for (let i = 0; i < 8; i++) {
      const start = performance.now();
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, one);
      if (i > 0) times.push(performance.now() - start); // the first draw also compiles
    }
    times.sort((a, b) => a - b);
    medians.push(times[3]);
  }
  return medians;
}

const browser = await launchChromium(createRequire(join(resolve(readers), 'package.json'))('puppeteer-core'));
const page = await browser.newPage();
try {
  for (const [file, name] of spells) {
    if (!name) continue;
    const shader = join(work, 'spell.frag');
    execFileSync(spellFrames, [...(file ? ['--spells', file] : []), '--spell', name, '--out', shader]);
    const text = readFileSync(shader, 'utf8');
    const reads = /reads at most (\d+) texels?/.exec(text)[1];
    const statements = text.replace(/\/\/[^\n]*/g, '').split(';').length - 1;
    const [atStart, later] = await page.evaluate(timeTicks, { fragment: text, side: Side, ticks: [0, 9999] });
    console.log(`shader ${name} ${Side}x${Side}: ${atStart.toFixed(1)} ms a tick at tick 0, ${later.toFixed(1)} ms at tick 9999 `
      + `(SwiftShader); a pixel reads ${reads} texel${reads === '1' ? '' : 's'} at most; ${statements} statements in all`);
  }
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
