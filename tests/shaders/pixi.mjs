// Draws a shader's ticks through the example's PixiJS 8 filter in headless
// Chromium: the sprite (or its frame of a sheet) as a Sprite with the
// filter, rendered into a texture of its size each tick and extracted.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

export async function preparePixi(page, readers, examples) {
  await page.addScriptTag({ path: join(readers, 'node_modules', 'pixi.js', 'dist', 'pixi.min.js') });
  const example = readFileSync(join(examples, 'pixi', 'spell-filter.mjs'), 'utf8');
  await page.evaluate(async (source) => {
    const module = await import(`data:text/javascript,${encodeURIComponent(source)}`);
    window.spellFilter = module.spellFilter;
    window.app = new PIXI.Application();
    await window.app.init({ preference: 'webgl', width: 64, height: 64, backgroundAlpha: 0, antialias: false, resolution: 1 });
  }, example);
}

async function drawTicks({ fragment, texture, width, height, ticks, frame }) {
  const bytes = Uint8ClampedArray.from(atob(texture), (c) => c.charCodeAt(0));
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  canvas.getContext('2d').putImageData(new ImageData(bytes, width, height), 0, 0);
  const source = new PIXI.CanvasSource({ resource: canvas, scaleMode: 'nearest' });
  const area = frame || [0, 0, width, height];
  const sprite = new PIXI.Sprite(new PIXI.Texture({ source, frame: new PIXI.Rectangle(...area) }));
  const filter = spellFilter(PIXI, fragment);
  sprite.filters = [filter];
  filter.showFrameOf(sprite);
  const target = PIXI.RenderTexture.create({ width: area[2], height: area[3], resolution: 1 });
  const size = area[2] * area[3] * 4, all = new Uint8Array(size * ticks);
  for (let t = 0; t < ticks; t++) {
    filter.showTick(t);
    app.renderer.render({ container: sprite, target, clear: true });
    all.set(app.renderer.extract.pixels(target).pixels, t * size);
  }
  let text = '';
  for (let i = 0; i < all.length; i += 0x8000) text += String.fromCharCode(...all.subarray(i, i + 0x8000));
  return btoa(text);
}

// PixiJS premultiplies alpha: the sprite goes in with alpha 0 or 255 (what
// the program reads it as), the colour of background texels left out.
export async function drawInPixi(page, job) {
  const rgba = Uint8Array.from(job.sprite.rgba);
  for (let i = 0; i < rgba.length; i += 4) rgba[i + 3] = rgba[i + 3] < 128 ? 0 : 255;
  const result = await page.evaluate(drawTicks, { fragment: job.shader, texture: Buffer.from(rgba).toString('base64'),
    width: job.sprite.width, height: job.sprite.height, ticks: job.ticks, frame: job.frame });
  return new Uint8Array(Buffer.from(result, 'base64'));
}
