// Godot's SpriteFrames as spell-frames writes them (--out NAME.tres), read
// by Godot itself: Godot 3.2.3, whose editor imports a project holding the
// sheets and resources and whose AnimatedSprite then plays every frame of
// every animation under Xvfb, each frame's pixels equal to the sheet's at
// its region; or Godot 4.6's web template in headless Chromium, which loads
// each resource at run time with its sheet as an ImageTexture. Either way
// every animation's name, loop flag, speed, frames and their regions (and
// in Godot 4 their durations) must be what the sheet's data says.
//   node check-sprite-frames.mjs SPELL_FRAMES EXAMPLES READERS godot3|godot4
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { decode, encodeRgba } from '../shaders/png.mjs';
import { startXvfb } from '../shaders/display.mjs';
import { launchChromium } from '../shaders/webgl2.mjs';
import { runGodot4Project } from './godot4-web.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [spellFrames, examples, readers, client] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), 'sprite-frames-'));
let failures = 0;
const fail = (what) => {
  console.log(`${client}: ${what}`);
  failures++;
};

// A character of three frames of 12 x 10, each its own colours on
// background, whose tags loop, play once, and play twice.
const [W, H] = [12, 10];
const sheet = new Uint8Array(3 * W * H * 4);
for (let f = 0; f < 3; f++)
  for (let y = 0; y < H; y++)
    for (let x = 0; x < W; x++) {
      const inside = x >= 2 && x < W - 2 && y >= 1 && y < H - 1 && (x + y + f) % 5 !== 0;
      sheet.set(inside ? [40 + 70 * f, 200 - 9 * x, 17 * y, 255] : [0, 0, 0, 0], 4 * (y * 3 * W + f * W + x));
    }
writeFileSync(join(work, 'hop.png'), encodeRgba(3 * W, H, sheet));
writeFileSync(join(work, 'hop.json'), JSON.stringify({
  frames: [0, 1, 2].map((f) => ({ filename: String(f), frame: { x: f * W, y: 0, w: W, h: H }, duration: 100 })),
  meta: { frameTags: [{ name: 'idle', from: 0, to: 1, direction: 'forward' },
    { name: 'hit', from: 2, to: 2, direction: 'forward', repeat: '1' },
    { name: 'wave', from: 0, to: 2, direction: 'forward', repeat: '2' }] },
}));
const cases = [
  { name: 'shield', args: ['--spell', 'Shield'], spellLoops: true },
  { name: 'flash', args: ['--spells', join(examples, 'spells.toml'), '--spell', 'Hit Flash'], spellLoops: false },
  { name: 'padded', args: ['--spell', 'Strength', '--margin', '2', '--padding', '2', '--extrude', '1'], spellLoops: true },
];
const godot = client === 'godot3' ? 3 : 4;
for (const c of cases) {
  execFileSync(spellFrames, ['--sprite', 'hop.png', ...c.args, '--alone', '--out', `${c.name}.tres`, '--data', `${c.name}.json`,
    ...(godot === 3 ? ['--godot', '3'] : [])], { cwd: work, stdio: ['ignore', 'ignore', 'inherit'] });
  c.data = JSON.parse(readFileSync(join(work, `${c.name}.json`), 'utf8'));
  // The animations the data's tags make: the spell's, then each tag's,
  // its frames played as many times as it says (once over, not looping).
  const [spellTag, ...tags] = c.data.meta.frameTags;
  const range = (tag) => Array.from({ length: tag.to - tag.from + 1 }, (_, i) => tag.from + i);
  c.expected = [{ name: spellTag.name, loop: c.spellLoops, frames: range(spellTag) },
    ...tags.map((tag) => ({ name: tag.name, loop: !tag.repeat, frames: Array(Number(tag.repeat || 1)).fill(range(tag)).flat() }))];
}

// What Godot read, against the data.
function compare(c, read) {
  const rects = c.data.frames.map((f) => [f.frame.x, f.frame.y, f.frame.w, f.frame.h]);
  if (JSON.stringify(read.map((a) => a.name).sort()) !== JSON.stringify(c.expected.map((a) => a.name).sort()))
    return fail(`${c.name}: the animations are ${read.map((a) => a.name).join(', ')}`);
  for (const want of c.expected) {
    const got = read.find((a) => a.name === want.name);
    const regions = got.regions || got.frames.map((f) => f.region);
    if (got.loop !== want.loop) fail(`${c.name}: "${want.name}" loops ${got.loop}`);
    if (Math.abs(got.speed - 1000 / 75) > 0.001) fail(`${c.name}: "${want.name}" plays at ${got.speed} frames a second`);
    if (JSON.stringify(regions) !== JSON.stringify(want.frames.map((f) => rects[f])))
      fail(`${c.name}: "${want.name}" has the regions ${JSON.stringify(regions)}`);
    if (got.frames && got.frames.some((f) => f.duration !== 1 || !f.of_sheet))
      fail(`${c.name}: "${want.name}" has a frame of another duration or texture: ${JSON.stringify(got.frames)}`);
  }
  return true;
}

const require = createRequire(join(resolve(readers), 'package.json'));
if (godot === 4) {
  const files = ['project.godot', 'main.tscn', 'main.gd'].map((name) => [name, readFileSync(join(here, 'godot4', name))]);
  for (const c of cases) files.push([`${c.name}.tres`, readFileSync(join(work, `${c.name}.tres`))], [`${c.name}.png`, readFileSync(join(work, `${c.name}.png`))]);
  files.push(['list.json', JSON.stringify(cases.map((c) => ({ resource: `${c.name}.tres`, sheet: `${c.name}.png` })))]);
  const browser = await launchChromium(require('puppeteer-core'));
  try {
    const { said, errors } = await runGodot4Project(browser, readers, files);
    for (const line of errors) fail(line);
    cases.forEach((c, i) => compare(c, JSON.parse(said[i] || '[]')));
  } finally {
    await browser.close();
  }
} else {
  const project = join(work, 'project');
  mkdirSync(project);
  for (const name of ['project.godot', 'main.tscn', 'main.gd']) copyFileSync(join(here, 'godot3', name), join(project, name));
  for (const c of cases)
    for (const file of [`${c.name}.tres`, `${c.name}.png`]) copyFileSync(join(work, file), join(project, file));
  const jobs = cases.map((c) => ({ resource: `res://${c.name}.tres`, read: join(work, `${c.name}.read.json`),
    pixels: join(work, `${c.name}.rgba`) }));
  writeFileSync(join(work, 'list.json'), JSON.stringify(jobs));
  const xvfb = await startXvfb();
  try {
    const env = { ...process.env, DISPLAY: xvfb.display, LIBGL_ALWAYS_SOFTWARE: '1', LANG: 'en' };
    const args = ['--video-driver', 'GLES3', '--audio-driver', 'Dummy', '--path', project];
    // The import, as the editor makes it when the project opens. Godot
    // 3.2.3's editor, told to quit at once, can crash in a thread of its own
    // on the way out (seen under Xvfb, after the import): what counts is
    // that every sheet was imported.
    const editor = spawnSync('godot3', [...args, '--editor', '--quit'], { env, stdio: ['ignore', 'ignore', 'pipe'], timeout: 300000 });
    const imported = existsSync(join(project, '.import')) ? readdirSync(join(project, '.import')) : [];
    for (const c of cases)
      if (!existsSync(join(project, `${c.name}.png.import`)) || !imported.some((f) => f.startsWith(`${c.name}.png-`) && f.endsWith('.md5')))
        throw new Error(`the editor did not import ${c.name}.png (status ${editor.status}, signal ${editor.signal}):\n${editor.stderr}`);
    execFileSync('godot3', [...args, '--list', join(work, 'list.json')], { env, stdio: ['ignore', 'ignore', 'inherit'], timeout: 300000 });
  } finally {
    xvfb.stop();
  }
  for (const [i, c] of cases.entries()) {
    const read = JSON.parse(readFileSync(jobs[i].read, 'utf8'));
    if (!compare(c, read)) continue;
    // Each frame drawn, against the sheet at its region: the same alpha, and the same colour where it shows.
    const image = decode(readFileSync(join(work, `${c.name}.png`)));
    const drawn = readFileSync(jobs[i].pixels);
    let at = 0;
    for (const animation of read)
      for (const [x, y, w, h] of animation.regions) {
        let wrong = 0;
        for (let row = 0; row < h; row++)
          for (let col = 0; col < w; col++, at += 4) {
            const from = 4 * ((y + row) * image.width + x + col);
            const a = image.rgba[from + 3], b = drawn[at + 3];
            if (a !== b || (a > 0 && [0, 1, 2].some((k) => image.rgba[from + k] !== drawn[at + k]))) wrong++;
          }
        if (wrong) fail(`${c.name}: "${animation.name}" draws the frame at ${[x, y, w, h]} with ${wrong} pixels unlike the sheet's`);
      }
  }
}
rmSync(work, { recursive: true, force: true });
console.log(`${client}: ${cases.length} SpriteFrames, ${cases.reduce((n, c) => n + c.expected.length, 0)} animations: ${failures ? failures + ' faults' : 'as the data says'}`);
process.exit(failures ? 1 : 0);
