// What a shader costs as its spell grows, per client: the time from its text
// to its first frame drawn (compiling and linking, which drivers finish at
// the first draw) and then a frame's time, a 256 x 256 sprite drawn at
// tick 9, for chains of steps that change a pixel by its own colour (tints),
// that read around it (outlines of width 1, one after another), and for one
// outline ever wider. Clients: Chromium's WebGL2 and WebGL1 on SwiftShader,
// LOVE 11 and Godot 3 (GLES3) on llvmpipe under Xvfb: all CPU renderers, a
// GPU does the same work far faster, but the growth is the same.
//   node bench-step-count.mjs SPELL_FRAMES READERS
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync, copyFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from '../../tests/shaders/webgl2.mjs';
import { startXvfb } from '../../tests/shaders/display.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [spellFrames, readers] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), 'bench-step-count-'));
const Side = 256, Tick = 9, Draws = 7;

const tint = (i) => `[[spell.step]]\neffect = "tint"\ncolour = "#${(0x204080 + i * 0x0b1d07).toString(16).slice(-6)}"\namount = 0.25\n`;
const outline = (width) => `[[spell.step]]\neffect = "outline"\ncolour = "#ffd000"\nconnect = 8\nwidth = ${width}\n`;
const chains = [
  ...[1, 2, 4, 8, 16, 32].map((n) => ({ name: `${n} tint${n > 1 ? 's' : ''}`, steps: Array.from({ length: n }, (_, i) => tint(i)) })),
  ...[1, 2, 3, 4].map((n) => ({ name: `${n} outline${n > 1 ? 's' : ''} of width 1`, steps: Array.from({ length: n }, () => outline(1)) })),
  ...[2, 4, 8].map((w) => ({ name: `1 outline of width ${w}`, steps: [outline(w)] })),
];
const spellsFile = join(work, 'chains.toml');
writeFileSync(spellsFile, chains.map((c) => `[[spell]]\nname = "${c.name}"\n${c.steps.join('')}`).join('\n'));

// Each chain written in each language; the budget raised so that the
// chains past it are written too, to be measured.
const shaderOf = (chain, extension) => {
  const file = join(work, `${chain.name.replace(/ /g, '-')}${extension}`);
  execFileSync(spellFrames, ['--spells', spellsFile, '--spell', chain.name, '--texel-budget', '16777216', '--out', file]);
  return file;
};
for (const chain of chains) {
  chain.reads = Number(/reads at most (\d+) texels?/.exec(readFileSync(shaderOf(chain, '.frag'), 'utf8'))[1]);
  chain.characters = readFileSync(shaderOf(chain, '.frag'), 'utf8').length;
}

// In the page: a disc of colours on background, the program made and its
// first frame read back (the compile), then the median of further frames.
function timeInPage({ fragment, side, tick, draws, webgl1 }) {
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = side;
  const gl = canvas.getContext(webgl1 ? 'webgl' : 'webgl2', { preserveDrawingBuffer: false });
  const pixels = new Uint8Array(side * side * 4);
  for (let y = 0; y < side; y++)
    for (let x = 0; x < side; x++) {
      const inside = (x - side / 2) ** 2 + (y - side / 2) ** 2 < (side * 0.4) ** 2;
      pixels.set([(x * 7) & 255, (y * 5) & 255, (x ^ y) & 255, inside ? 255 : 0], 4 * (y * side + x));
    }
  gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, side, side, 0, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
  gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 1, 1]), gl.STATIC_DRAW);
  gl.viewport(0, 0, side, side);
  const one = new Uint8Array(4);
  const frame = () => {
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, one);
  };
  const vertex = webgl1
    ? 'attribute vec2 corner; varying vec2 fragTexCoord;\nvoid main() { fragTexCoord = corner; gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0); }'
    : '#version 300 es\nin vec2 corner; out vec2 spell_uv;\nvoid main() { spell_uv = corner; gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0); }';
  const start = performance.now();
  const program = gl.createProgram();
  for (const [type, source] of [[gl.VERTEX_SHADER, vertex], [gl.FRAGMENT_SHADER, fragment]]) {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    gl.attachShader(program, shader);
  }
  gl.bindAttribLocation(program, 0, 'corner');
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return { error: gl.getProgramInfoLog(program) || 'not linked' };
  gl.useProgram(program);
  gl.enableVertexAttribArray(0);
  gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
  gl.uniform1i(gl.getUniformLocation(program, 'tick'), tick);
  if (webgl1) gl.uniform2f(gl.getUniformLocation(program, 'texture_size'), side, side);
  frame();
  const compile = performance.now() - start;
  const times = [];
  for (let i = 0; i < draws; i++) {
    const at = performance.now();
    frame();
    times.push(performance.now() - at);
  }
  times.sort((a, b) => a - b);
  return gl.isContextLost() ? { error: 'context lost' } : { compile, frame: times[draws >> 1] };
}

async function inChromium(webgl1) {
  const browser = await launchChromium(createRequire(join(resolve(readers), 'package.json'))('puppeteer-core'));
  try {
    const results = [];
    for (const chain of chains) {
      // A page for each, so that one shader's lost context does not stop the next.
      const page = await browser.newPage();
      const fragment = readFileSync(shaderOf(chain, webgl1 ? '.fs' : '.frag'), 'utf8');
      results.push(await page.evaluate(timeInPage, { fragment, side: Side, tick: Tick, draws: Draws, webgl1 })
        .catch((error) => ({ error: error.message })));
      await page.close();
    }
    return results;
  } finally {
    await browser.close();
  }
}

// LOVE and Godot 3 time themselves: a list of shaders in, a line of
// "compile-ms frame-ms" (or an error) out for each.
async function inEngine(extension, run) {
  const list = chains.map((chain, i) => ({ shader: shaderOf(chain, extension), out: join(work, `result-${i}${extension}.txt`) }));
  writeFileSync(join(work, 'list.json'), JSON.stringify({ side: Side, tick: Tick, draws: Draws, list }));
  writeFileSync(join(work, 'list.lua'), `return { side = ${Side}, tick = ${Tick}, draws = ${Draws}, list = {${
    list.map((job) => `{ shader = ${JSON.stringify(job.shader)}, out = ${JSON.stringify(job.out)} }`).join(', ')}} }\n`);
  const xvfb = await startXvfb();
  try {
    // Mesa's shader cache would hand a second run its compiled shaders.
    run({ ...process.env, DISPLAY: xvfb.display, LIBGL_ALWAYS_SOFTWARE: '1', MESA_SHADER_CACHE_DISABLE: 'true' });
  } finally {
    xvfb.stop();
  }
  return list.map((job) => {
    let text = '';
    try { text = readFileSync(job.out, 'utf8').trim(); } catch { return { error: 'not drawn' }; }
    const [compile, frame] = text.split(' ').map(Number);
    return Number.isFinite(frame) ? { compile, frame } : { error: text };
  });
}
const inLove = () => inEngine('.glsl', (env) => execFileSync('love', [join(here, 'love'), join(work, 'list.lua')],
  { env, stdio: ['ignore', 'ignore', 'inherit'], timeout: 1800000 }));
const inGodot3 = () => {
  const project = join(work, 'godot3');
  mkdirSync(project);
  for (const file of ['project.godot', 'main.tscn', 'main.gd']) copyFileSync(join(here, 'godot3', file), join(project, file));
  return inEngine('.shader', (env) => execFileSync('godot3', ['--video-driver', 'GLES3', '--audio-driver', 'Dummy', '--path', project,
    '--list', join(work, 'list.json')], { env: { ...env, LANG: 'en' }, stdio: ['ignore', 'ignore', 'inherit'], timeout: 1800000 }));
};

const clients = [['WebGL2', () => inChromium(false)], ['WebGL1', () => inChromium(true)], ['LOVE 11', inLove], ['Godot 3 GLES3', inGodot3]];
try {
  const columns = [];
  for (const [name, measure] of clients) columns.push([name, await measure()]);
  // The compile: the first frame less a frame's own time.
  const cell = (r) => (r.error ? `fails: ${r.error.split('\n')[0].slice(0, 60)}`
    : `${Math.max(0, r.compile - r.frame).toFixed(0)} ms, ${r.frame.toFixed(1)} ms`);
  console.log(`shaders as they grow, ${Side}x${Side} at tick ${Tick}: the compile's ms (the first frame less a frame), a frame's ms`);
  console.log(`| spell | texels a pixel reads | characters | ${columns.map(([name]) => name).join(' | ')} |`);
  console.log(`|---|---|---|${columns.map(() => '---').join('|')}|`);
  for (const [i, chain] of chains.entries())
    console.log(`| ${chain.name} | ${chain.reads} | ${chain.characters} | ${columns.map(([, results]) => cell(results[i])).join(' | ')} |`);
} finally {
  rmSync(work, { recursive: true, force: true });
}
