// Every spell of spells.toml as a shader, drawn tick by tick in a real
// client, against spell-frames --alone frame by frame: the same alpha at
// every pixel, and the same colour wherever it shows.
//   node check-shaders.mjs SPELL_FRAMES WORK_DIR CLIENT READERS
// CLIENT: webgl2, webgl1, gamemaker, pixi, three, phaser3, godot4, godot3-gles3,
// godot3-gles2 or love.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { decode, encodeRgba } from './png.mjs';
import { clientNamed } from './clients.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [spellFrames, work, clientName, readers] = process.argv.slice(2);
const Ticks = 16;
// The effects one by one and in mixes, and the sample spells.
const spellsFiles = [join(here, 'spells.toml'), join(here, '..', '..', 'examples', 'spells.toml')];
const spellList = spellsFiles.flatMap((file) =>
  [...readFileSync(file, 'utf8').matchAll(/^name = "(.*)"$/gm)].map((m) => ({ file, spell: m[1] })));
mkdirSync(work, { recursive: true });

// Sprites that touch every edge, with near-white and pure primaries,
// background by alpha below 128 and by pure white, from a fixed seed.
function makeSprite(width, height, seed, shape) {
  let state = seed >>> 0;
  const next = () => (state = (Math.imul(state, 1664525) + 1013904223) >>> 0) >>> 8;
  const special = [[255, 0, 0], [0, 255, 0], [0, 0, 255], [0, 0, 0], [1, 0, 0], [254, 255, 255], [255, 255, 254],
    [255, 255, 255], [254, 254, 254], [128, 128, 128], [255, 0, 255]];
  const rgba = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      const r = next() % 100, at = 4 * (y * width + x);
      const colour = r < 30 ? special[next() % special.length] : [next() & 255, next() & 255, next() & 255];
      const inShape = shape(x, y);
      const alpha = !inShape || r > 92 ? [0, 127][next() % 2] : r > 88 ? 128 : 255;
      rgba.set([...colour, alpha], at);
    }
  return { width, height, rgba };
}
const everywhere = () => true;
const blob = (w, h) => (x, y) => ((x - w / 2) / (w / 3)) ** 2 + ((y - h / 2) / (h / 3)) ** 2 <= 1 || (x === 0 && y === h - 1);
const sprites = [
  { name: 'edges', ...makeSprite(23, 17, 7, everywhere) },
  { name: 'blob', ...makeSprite(26, 19, 11, blob(26, 19)) },
];
// A sheet of three frames side by side, drawn with frame set to the middle one.
const frames = [0, 1, 2].map((i) => makeSprite(20, 15, 100 + i, i === 1 ? blob(20, 15) : everywhere));
const sheet = { name: 'sheet', width: 60, height: 15, rgba: new Uint8Array(60 * 15 * 4) };
for (let i = 0; i < 3; i++)
  for (let y = 0; y < 15; y++) sheet.rgba.set(frames[i].rgba.subarray(y * 80, y * 80 + 80), (y * 60 + i * 20) * 4);
const middle = { name: 'middle', ...frames[1] };
for (const sprite of [...sprites, sheet, middle]) {
  sprite.png = encodeRgba(sprite.width, sprite.height, sprite.rgba);
  writeFileSync(join(work, `${sprite.name}.png`), sprite.png);
}

const client = await clientNamed(clientName, work, readers);
const run = (args) => execFileSync(spellFrames, args, { stdio: ['ignore', 'ignore', 'inherit'] });
const jobs = [];
for (const [index, { file: spellsFile, spell }] of spellList.entries()) {
  const shader = join(work, `spell-${index}${client.extension}`);
  run(['--spells', spellsFile, '--spell', spell, '--out', shader]);
  const cases = [...sprites.map((sprite) => ({ sprite, expectedFrom: sprite })), { sprite: sheet, expectedFrom: middle, frame: [20, 0, 20, 15] }];
  for (const { sprite, expectedFrom, frame } of cases) {
    const folder = join(work, `expected-${index}-${sprite.name}`);
    run(['--sprite', join(work, `${expectedFrom.name}.png`), '--spells', spellsFile, '--spell', spell, '--alone', '--ticks',
      String(Ticks), '--frames', folder]);
    const expected = [];
    for (let t = 1; t <= Ticks; t++) expected.push(decode(readFileSync(join(folder, `frame-${String(t).padStart(4, '0')}.png`))));
    jobs.push({ spell, sprite, spritePng: sprite.png, frame, ticks: Ticks, shaderFile: shader, shader: readFileSync(shader, 'utf8'), expected });
  }
}

const drawn = await client.draw(jobs);
let failures = 0;
for (const [j, job] of jobs.entries()) {
  const { width, height } = job.expected[0], size = width * height * 4;
  for (let t = 0; t < job.ticks; t++) {
    const want = job.expected[t].rgba, got = drawn[j].subarray(t * size, (t + 1) * size);
    let wrong = 0, first = '';
    for (let p = 0; p < width * height; p++) {
      const a = want[4 * p + 3], b = got[4 * p + 3];
      const same = a === b && (a === 0 || [0, 1, 2].every((k) => want[4 * p + k] === got[4 * p + k]));
      if (!same && wrong++ === 0)
        first = `(${p % width}, ${Math.floor(p / width)}) is ${got.subarray(4 * p, 4 * p + 4).join(' ')}, not ${want.subarray(4 * p, 4 * p + 4).join(' ')}`;
    }
    if (wrong) {
      failures++;
      console.log(`${clientName}: "${job.spell}" on ${job.sprite.name}${job.frame ? ' (a frame of it)' : ''}, tick ${t}: ${wrong} pixels differ; ${first}`);
    }
  }
}
await client.close();
console.log(`${clientName}: ${jobs.length} spell and sprite pairs, ${Ticks} ticks each: ${failures ? failures + ' ticks differ' : 'every pixel equal'}`);
process.exit(failures ? 1 : 0);
