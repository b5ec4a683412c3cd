// Draws a shader's ticks through the example's Phaser 3 pipeline in
// headless Chromium, in Phaser's own WebGL1 context: every tick of a job is
// a sprite of its own, all side by side in one frame of the game, each
// with its own tick (and the frame of its sheet, where it has one), so that
// per-sprite values that reached the wrong quad would show.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

export async function preparePhaser(page, readers, examples) {
  await page.addScriptTag({ path: join(readers, 'node_modules', 'phaser', 'dist', 'phaser.min.js') });
  const example = readFileSync(join(examples, 'phaser3', 'spell-pipeline.mjs'), 'utf8');
  await page.evaluate(async (source) => {
    const module = await import(`data:text/javascript,${encodeURIComponent(source)}`);
    window.spellPipeline = module.spellPipeline;
    window.uploadAsItIs = module.uploadAsItIs;
  }, example);
}

async function drawTicks({ fragment, texture, width, height, ticks, frame }) {
  const area = frame || [0, 0, width, height];
  // The texels as they are: a canvas would premultiply them on the way.
  const bytes = Uint8Array.from(atob(texture), (c) => c.charCodeAt(0));
  const game = await new Promise((resolve) => {
    const made = new Phaser.Game({
      type: Phaser.WEBGL, width: area[2] * ticks, height: area[3], transparent: true, pixelArt: true, banner: false,
      audio: { noAudio: true }, scene: { create() { resolve(made); } },
    });
  });
  game.loop.sleep();
  const scene = game.scene.scenes[0];
  scene.textures.addUint8Array('sprite', bytes, width, height);
  const sprite = scene.textures.get('sprite');
  sprite.add('shown', 0, area[0], area[1], area[2], area[3]);
  uploadAsItIs(sprite);
  // A camera's origin at its middle stands half a pixel off in a game of
  // odd width or height; at its corner it stands on whole pixels.
  scene.cameras.main.setOrigin(0, 0);
  game.renderer.pipelines.add('spell', new (spellPipeline(Phaser, fragment))(game));
  for (let t = 0; t < ticks; t++)
    scene.add.sprite(t * area[2], 0, 'sprite', 'shown').setOrigin(0, 0).setPipeline('spell').setData('spellTick', t);
  game.step(performance.now(), 16);
  const gl = game.renderer.gl;
  const rows = new Uint8Array(area[2] * ticks * area[3] * 4);
  gl.readPixels(0, 0, area[2] * ticks, area[3], gl.RGBA, gl.UNSIGNED_BYTE, rows);
  game.destroy(true);
  // Tick by tick, rows top first (readPixels gives the bottom row first).
  const size = area[2] * area[3] * 4, all = new Uint8Array(size * ticks), rowBytes = area[2] * 4;
  for (let t = 0; t < ticks; t++)
    for (let y = 0; y < area[3]; y++) {
      const from = ((area[3] - 1 - y) * area[2] * ticks + t * area[2]) * 4;
      all.set(rows.subarray(from, from + rowBytes), t * size + y * rowBytes);
    }
  let text = '';
  for (let i = 0; i < all.length; i += 0x8000) text += String.fromCharCode(...all.subarray(i, i + 0x8000));
  return btoa(text);
}

export async function drawInPhaser(page, job) {
  const result = await page.evaluate(drawTicks, { fragment: job.shader, texture: Buffer.from(job.sprite.rgba).toString('base64'),
    width: job.sprite.width, height: job.sprite.height, ticks: job.ticks, frame: job.frame });
  return new Uint8Array(Buffer.from(result, 'base64'));
}
