// The README's picture of the engines' output: the sample sprite under
// "Burning Dissolve" at ticks 0, 4, 8 and 12, side by side, drawn by each
// engine from the spell's shader and enlarged 3 times on grey, written once
// as OUT_DIR/burning-dissolve.png when every engine's is the same, byte for
// byte.
//   node pictures.mjs SPELL_FRAMES READERS OUT_DIR
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { clientNamed } from './clients.mjs';
import { decode, encodeRgba } from './png.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [spellFrames, readers, out] = process.argv.slice(2);
const root = join(here, '..', '..');
const spells = join(root, 'examples', 'spells.toml'), Spell = 'Burning Dissolve', Shown = [0, 4, 8, 12], Scale = 3;
mkdirSync(out, { recursive: true });
const pictures = new Map();
for (const client of ['webgl2', 'pixi', 'three', 'phaser3', 'webgl1', 'gamemaker', 'webgpu', 'hlsl', 'godot4', 'godot3-gles3', 'love']) {
  const work = mkdtempSync(join(tmpdir(), 'pictures-'));
  // The sprite as the program reads it: its first --alone frame of a spell that waits.
  writeFileSync(join(work, 'still.toml'), '[[spell]]\nname = "Still"\n[[spell.step]]\neffect = "blink"\nperiod = 2\nfrom = 1000\n');
  execFileSync(spellFrames, ['--sprite', join(root, 'assets', 'player.bmp'), '--spells', join(work, 'still.toml'), '--spell', 'Still',
    '--alone', '--ticks', '1', '--frames', join(work, 'still')]);
  const sprite = decode(readFileSync(join(work, 'still', 'frame-0001.png')));
  sprite.png = encodeRgba(sprite.width, sprite.height, sprite.rgba);
  const engine = await clientNamed(client, work, readers);
  const shaderFile = join(work, `spell${engine.extension}`);
  execFileSync(spellFrames, ['--spells', spells, '--spell', Spell, '--out', shaderFile]);
  const ticks = Shown[Shown.length - 1] + 1;
  const [drawn] = await engine.draw([{ sprite, spritePng: sprite.png, ticks, shaderFile, shader: readFileSync(shaderFile, 'utf8') }]);
  await engine.close();
  const gap = 4, width = (sprite.width * Shown.length + gap * (Shown.length + 1)) * Scale, height = (sprite.height + 2 * gap) * Scale;
  const picture = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; i++) picture.set([128, 128, 128, 255], 4 * i);
  Shown.forEach((tick, n) => {
    for (let y = 0; y < sprite.height; y++)
      for (let x = 0; x < sprite.width; x++) {
        const from = 4 * (tick * sprite.width * sprite.height + y * sprite.width + x);
        if (drawn[from + 3] === 0) continue;
        for (let dy = 0; dy < Scale; dy++)
          for (let dx = 0; dx < Scale; dx++) {
            const px = (gap + n * (sprite.width + gap) + x) * Scale + dx, py = (gap + y) * Scale + dy;
            picture.set([drawn[from], drawn[from + 1], drawn[from + 2], 255], 4 * (py * width + px));
          }
      }
  });
  pictures.set(client, Buffer.from(encodeRgba(width, height, picture)));
  rmSync(work, { recursive: true, force: true });
}
const [first, ...others] = [...pictures];
const unlike = others.filter(([, picture]) => !picture.equals(first[1])).map(([client]) => client);
if (unlike.length) {
  console.log(`pictures: ${unlike.join(', ')} differ from ${first[0]}'s`);
  process.exit(1);
}
writeFileSync(join(out, 'burning-dissolve.png'), first[1]);
console.log(`pictures: ${[...pictures.keys()].join(', ')}: the same, byte for byte`);
