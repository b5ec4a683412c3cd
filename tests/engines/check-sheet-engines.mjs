// Sheets as spell-frames writes them, plain and with --margin, --padding
// and --extrude, drawn by game engines as games draw them: every frame the
// data names, at whole pixels, with the engine's linear filtering on, in
// Phaser 3 (its loader's load.aseprite and its WebGL renderer), PixiJS 8
// (its Spritesheet) in headless Chromium, and LÖVE 11 under Xvfb; each
// frame's pixels equal to the sheet's at its rectangle. In Phaser, a tag
// the data says plays once plays once and stops, as the README shows a
// game playing the data's tags.
//   node check-sheet-engines.mjs SPELL_FRAMES READERS phaser3|pixi|love
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { decode, encodeRgba } from '../shaders/png.mjs';
import { startXvfb } from '../shaders/display.mjs';
import { launchChromium } from '../shaders/webgl2.mjs';
import { serve } from '../web/serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [spellFrames, readers, client] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), 'sheet-engines-'));
let failures = 0;
const fail = (what) => {
  console.log(`${client}: ${what}`);
  failures++;
};

// A character of three frames whose art touches their edges (so that
// bleeding would show), with a tag that plays once.
const [W, H] = [12, 10];
const art = new Uint8Array(3 * W * H * 4);
for (let f = 0; f < 3; f++)
  for (let y = 0; y < H; y++)
    for (let x = 0; x < W; x++)
      art.set((x + 2 * y + f) % 7 ? [30 + 80 * f, 250 - 13 * x, 20 * y, 255] : [0, 0, 0, 0], 4 * (y * 3 * W + f * W + x));
writeFileSync(join(work, 'hop.png'), encodeRgba(3 * W, H, art));
writeFileSync(join(work, 'hop.json'), JSON.stringify({
  frames: [0, 1, 2].map((f) => ({ filename: String(f), frame: { x: f * W, y: 0, w: W, h: H }, duration: 100 })),
  meta: { frameTags: [{ name: 'idle', from: 0, to: 1, direction: 'forward' }, { name: 'hit', from: 2, to: 2, direction: 'forward', repeat: '1' }] },
}));
const cases = [
  { name: 'plain', args: ['--spell', 'Shield'] },
  { name: 'padded', args: ['--spell', 'Strength', '--margin', '2', '--padding', '2', '--extrude', '1'] },
  { name: 'wide', args: ['--spell', 'Stone', '--padding', '3', '--extrude', '3', '--scale', '2'] },
];
for (const c of cases) {
  execFileSync(spellFrames, ['--sprite', 'hop.png', ...c.args, '--alone', '--out', `${c.name}.png`, '--data', `${c.name}.json`],
    { cwd: work, stdio: ['ignore', 'ignore', 'inherit'] });
  c.data = JSON.parse(readFileSync(join(work, `${c.name}.json`), 'utf8'));
  c.rects = c.data.frames.map((f) => [f.frame.x, f.frame.y, f.frame.w, f.frame.h]);
  c.sheet = decode(readFileSync(join(work, `${c.name}.png`)));
}

// Each frame drawn against the sheet at its rectangle: the same alpha, and the same colour where it shows.
function compare(c, drawn) {
  let at = 0;
  for (const [i, [x, y, w, h]] of c.rects.entries()) {
    let wrong = 0, first = '';
    for (let row = 0; row < h; row++)
      for (let col = 0; col < w; col++, at += 4) {
        const from = 4 * ((y + row) * c.sheet.width + x + col);
        const a = c.sheet.rgba[from + 3], b = drawn[at + 3];
        if (a !== b || (a > 0 && [0, 1, 2].some((k) => c.sheet.rgba[from + k] !== drawn[at + k])))
          if (wrong++ === 0) first = `(${col}, ${row}) is ${drawn.subarray(at, at + 4).join(' ')}, not ${c.sheet.rgba.subarray(from, from + 4).join(' ')}`;
      }
    if (wrong) fail(`${c.name}: frame ${i} has ${wrong} pixels unlike the sheet's; ${first}`);
  }
}

// In the page: the sheet loaded by Phaser's own loader from the data, every
// frame an image in one row, read back; then the tags played by the data.
async function inPhaser({ name, frames }) {
  const game = await new Promise((ready) => {
    const made = new Phaser.Game({
      type: Phaser.WEBGL, width: frames.reduce((n, f) => n + f[2], 0), height: Math.max(...frames.map((f) => f[3])),
      transparent: true, banner: false, audio: { noAudio: true },
      scene: { preload() { this.load.aseprite(name, `${name}.png`, `${name}.json`); }, create() { ready(made); } },
    });
  });
  game.loop.sleep();
  const scene = game.scene.scenes[0];
  scene.cameras.main.setOrigin(0, 0);
  let x = 0;
  frames.forEach((f, i) => {
    scene.add.image(x, 0, name, String(i)).setOrigin(0, 0);
    x += f[2];
  });
  game.step(performance.now(), 16);
  const gl = game.renderer.gl, width = game.scale.width, height = game.scale.height;
  const rows = new Uint8Array(width * height * 4);
  gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, rows);
  const out = [];
  x = 0;
  for (const f of frames) {
    for (let y = 0; y < f[3]; y++)
      for (let c = 0; c < f[2]; c++) out.push(...rows.subarray(4 * ((height - 1 - y) * width + x + c), 4 * ((height - 1 - y) * width + x + c) + 4));
    x += f[2];
  }
  // The tags as a game plays the data's: Phaser's createFromAseprite makes
  // every tag play once; a tag without "repeat" loops for ever, one with
  // "repeat": "N" plays N times.
  const tags = scene.cache.json.get(name).meta.frameTags;
  scene.anims.createFromAseprite(name);
  const played = {};
  let now = performance.now();
  for (const tag of tags) {
    const sprite = scene.add.sprite(0, 0, name);
    let completed = false;
    sprite.on('animationcomplete', () => { completed = true; });
    sprite.play({ key: tag.name, repeat: tag.repeat ? Number(tag.repeat) - 1 : -1 });
    for (let i = 0; i < 200; i++) sprite.anims.update((now += 50), 50); // ten seconds
    played[tag.name] = { completed, playing: sprite.anims.isPlaying, frame: sprite.frame.name };
  }
  game.destroy(true);
  return { pixels: btoa(String.fromCharCode(...out)), played };
}

// PixiJS's Spritesheet from the data, each frame a Sprite at whole pixels
// (linear filtering), rendered into a texture of the frame's size. Pixi
// takes the data's scale as the sheet's resolution: a sheet of --scale 2
// is drawn at resolution 2.
async function inPixi({ name, frames }) {
  const data = await (await fetch(`${name}.json`)).json();
  const image = await PIXI.Assets.load({ src: `${name}.png`, data: { scaleMode: 'linear', alphaMode: 'no-premultiply-alpha' } });
  const sheet = new PIXI.Spritesheet(image, data);
  await sheet.parse();
  const app = new PIXI.Application();
  await app.init({ preference: 'webgl', width: 64, height: 64, backgroundAlpha: 0, antialias: false, resolution: 1 });
  const out = [];
  const resolution = Number(data.meta.scale);
  for (let i = 0; i < frames.length; i++) {
    const sprite = new PIXI.Sprite(sheet.textures[String(i)]);
    const target = PIXI.RenderTexture.create({ width: frames[i][2] / resolution, height: frames[i][3] / resolution, resolution });
    app.renderer.render({ container: sprite, target, clear: true });
    out.push(...app.renderer.extract.pixels(target).pixels);
  }
  app.destroy();
  return { pixels: btoa(String.fromCharCode(...out)) };
}

const require = createRequire(join(resolve(readers), 'package.json'));
if (client === 'love') {
  const game = join(work, 'love');
  mkdirSync(game);
  // The shader tests' window settings (gamma correction off), and a main of our own.
  copyFileSync(join(here, '..', 'shaders', 'love', 'conf.lua'), join(game, 'conf.lua'));
  copyFileSync(join(here, 'love', 'main.lua'), join(game, 'main.lua'));
  const lua = (value) => (Array.isArray(value) ? `{${value.map(lua).join(', ')}}` : JSON.stringify(value));
  writeFileSync(join(work, 'list.lua'), `return {${cases.map((c) => `{ sheet = ${lua(join(work, `${c.name}.png`))}, out = ${
    lua(join(work, `${c.name}.rgba`))}, frames = ${lua(c.rects)} }`).join(', ')}}\n`);
  const xvfb = await startXvfb();
  try {
    execFileSync('love', [game, '--list', join(work, 'list.lua')], { env: { ...process.env, DISPLAY: xvfb.display, LIBGL_ALWAYS_SOFTWARE: '1' },
      stdio: ['ignore', 'ignore', 'inherit'], timeout: 300000 });
  } finally {
    xvfb.stop();
  }
  for (const c of cases) compare(c, readFileSync(join(work, `${c.name}.rgba`)));
} else {
  const browser = await launchChromium(require('puppeteer-core'));
  const server = await serve(work);
  try {
    const page = await browser.newPage();
    page.on('pageerror', (error) => fail(`the page: ${error.message}`));
    writeFileSync(join(work, 'index.html'), '<!doctype html><title>sheets</title>');
    await page.goto(server.url);
    const engine = client === 'phaser3' ? join('phaser', 'dist', 'phaser.min.js') : join('pixi.js', 'dist', 'pixi.min.js');
    await page.addScriptTag({ path: join(readers, 'node_modules', engine) });
    for (const c of cases) {
      const result = await page.evaluate(client === 'phaser3' ? inPhaser : inPixi, { name: c.name, frames: c.rects });
      compare(c, Buffer.from(result.pixels, 'base64'));
      if (!result.played) continue;
      const { idle, hit } = result.played;
      if (!hit.completed || hit.playing) fail(`${c.name}: the tag that plays once is ${hit.playing ? 'still playing' : 'not complete'}`);
      if (idle.completed || !idle.playing) fail(`${c.name}: the tag that loops for ever stopped`);
    }
  } finally {
    await browser.close();
    server.close();
  }
}
rmSync(work, { recursive: true, force: true });
console.log(`${client}: ${cases.length} sheets, ${cases.reduce((n, c) => n + c.rects.length, 0)} frames: ${failures ? failures + ' faults' : 'drawn as the sheets hold them'}`);
process.exit(failures ? 1 : 0);
