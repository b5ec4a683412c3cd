// Draws a shader's ticks through the example's three.js material in
// headless Chromium: a plane of the frame's size under an orthographic
// camera of one texel a pixel, rendered into a target of that size each
// tick and read back, rows top first.
import { mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { serve } from '../web/serve.mjs';

// The page's own origin, for three's modules: they import each other.
export async function prepareThree(page, readers, examples) {
  const root = mkdtempSync(join(tmpdir(), 'three-'));
  symlinkSync(resolve(readers, 'node_modules', 'three', 'build'), join(root, 'three'));
  symlinkSync(resolve(examples, 'three', 'spell-material.mjs'), join(root, 'spell-material.mjs'));
  writeFileSync(join(root, 'index.html'), '<!doctype html><title>three</title>');
  const server = await serve(root);
  await page.goto(server.url);
  await page.evaluate(async () => {
    window.THREE = await import('/three/three.module.js');
    Object.assign(window, await import('/spell-material.mjs'));
  });
  return {
    close() {
      server.close();
      rmSync(root, { recursive: true, force: true });
    },
  };
}

async function drawTicks({ fragment, texture, width, height, ticks, frame }) {
  const area = frame || [0, 0, width, height];
  const bytes = Uint8Array.from(atob(texture), (c) => c.charCodeAt(0));
  const sprite = spellTexture(THREE, new THREE.DataTexture(bytes, width, height, THREE.RGBAFormat));
  const material = spellMaterial(THREE, fragment, sprite);
  if (frame) material.showFrame(...frame);
  // The plane over the whole texture, the camera over the frame's part of it.
  const plane = new THREE.Mesh(new THREE.PlaneGeometry(width, height), material);
  plane.position.set(width / 2, -height / 2, 0);
  const scene = new THREE.Scene();
  scene.add(plane);
  const camera = new THREE.OrthographicCamera(area[0], area[0] + area[2], -area[1], -area[1] - area[3], -1, 1);
  const canvas = document.createElement('canvas');
  const renderer = new THREE.WebGLRenderer({ canvas, alpha: true, antialias: false, premultipliedAlpha: false });
  renderer.setClearColor(0x000000, 0);
  const target = new THREE.WebGLRenderTarget(area[2], area[3], { colorSpace: THREE.NoColorSpace });
  const size = area[2] * area[3] * 4, all = new Uint8Array(size * ticks), row = area[2] * 4;
  const pixels = new Uint8Array(size);
  for (let t = 0; t < ticks; t++) {
    material.showTick(t);
    renderer.setRenderTarget(target);
    renderer.clear();
    renderer.render(scene, camera);
    renderer.readRenderTargetPixels(target, 0, 0, area[2], area[3], pixels);
    // The target's row 0 is the bottom of the camera's view.
    for (let y = 0; y < area[3]; y++) all.set(pixels.subarray((area[3] - 1 - y) * row, (area[3] - y) * row), t * size + y * row);
  }
  renderer.dispose();
  let text = '';
  for (let i = 0; i < all.length; i += 0x8000) text += String.fromCharCode(...all.subarray(i, i + 0x8000));
  return btoa(text);
}

export async function drawInThree(page, job) {
  const result = await page.evaluate(drawTicks, { fragment: job.shader, texture: Buffer.from(job.sprite.rgba).toString('base64'),
    width: job.sprite.width, height: job.sprite.height, ticks: job.ticks, frame: job.frame });
  return new Uint8Array(Buffer.from(result, 'base64'));
}
