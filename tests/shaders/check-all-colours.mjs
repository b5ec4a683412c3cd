// All 2^24 colours, in four sprites of 4096 x 1024, through each spell of
// colours.toml as a shader in Chromium's WebGL2, against spell-frames
// --alone: every pixel of three ticks equal.
//   node check-all-colours.mjs SPELL_FRAMES WORK_DIR READERS
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { decode, encodeRgba } from './png.mjs';
import { digestOf, digestsOfColoursInWebgl2, drawInWebgl2, launchChromium } from './webgl2.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [spellFrames, work, readers] = process.argv.slice(2);
const Ticks = 3, Width = 4096, Height = 1024;
const spellsFile = join(here, 'colours.toml');
const spells = [...readFileSync(spellsFile, 'utf8').matchAll(/^name = "(.*)"$/gm)].map((m) => m[1]);
mkdirSync(work, { recursive: true });
const run = (args) => execFileSync(spellFrames, args, { stdio: ['ignore', 'ignore', 'inherit'] });

const browser = await launchChromium(createRequire(join(resolve(readers), 'package.json'))('puppeteer-core'));
const page = await browser.newPage();
let failures = 0;
for (let part = 0; part < 4; part++) {
  const rgba = new Uint8Array(Width * Height * 4);
  for (let i = 0; i < Width * Height; i++) {
    const colour = part * Width * Height + i;
    rgba.set([colour >> 16, (colour >> 8) & 255, colour & 255, 255], 4 * i);
  }
  const sprite = { width: Width, height: Height, rgba };
  const file = join(work, `colours-${part}.png`);
  writeFileSync(file, encodeRgba(Width, Height, rgba));
  for (const spell of spells) {
    const shader = join(work, 'spell.frag'), folder = join(work, `expected-${part}-${spell}`);
    run(['--spells', spellsFile, '--spell', spell, '--out', shader]);
    run(['--sprite', file, '--spells', spellsFile, '--spell', spell, '--alone', '--ticks', String(Ticks), '--frames', folder]);
    const job = { sprite, shader: readFileSync(shader, 'utf8'), ticks: Ticks };
    const digests = await digestsOfColoursInWebgl2(page, { ...job, coloursFrom: part * Width * Height, width: Width, height: Height });
    const expected = [];
    for (let t = 0; t < Ticks; t++) expected.push(decode(readFileSync(join(folder, `frame-${String(t + 1).padStart(4, '0')}.png`))).rgba);
    if (expected.every((want, t) => digestOf(want) === digests[t])) continue;
    // Something differs: the pixels, to say which.
    const drawn = await drawInWebgl2(page, job);
    for (let t = 0; t < Ticks; t++) {
      const want = expected[t], got = drawn.subarray(t * want.length, (t + 1) * want.length);
      let wrong = 0, first = '';
      for (let p = 0; p < Width * Height; p++) {
        const a = want[4 * p + 3];
        if (a === got[4 * p + 3] && (a === 0 || (want[4 * p] === got[4 * p] && want[4 * p + 1] === got[4 * p + 1] && want[4 * p + 2] === got[4 * p + 2])))
          continue;
        if (wrong++ === 0) first = `colour ${rgba.subarray(4 * p, 4 * p + 3).join(' ')} became ${got.subarray(4 * p, 4 * p + 4).join(' ')}, not ${want.subarray(4 * p, 4 * p + 4).join(' ')}`;
      }
      if (wrong) {
        failures++;
        console.log(`"${spell}", colours from ${part * Width * Height}, tick ${t}: ${wrong} differ; ${first}`);
      }
    }
  }
}
await browser.close();
console.log(`every colour through ${spells.join(', ')}, ${Ticks} ticks each: ${failures ? failures + ' ticks differ' : 'every pixel equal'}`);
process.exit(failures ? 1 : 0);
