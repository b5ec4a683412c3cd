// Draws a shader's ticks through the example's WebGPU pipeline in headless
// Chromium's WebGPU (SwiftShader's Vulkan): every tick a sprite of its own
// in one target, a row of frames below each other, copied to a buffer and
// read back (a WebGPU canvas reads back blank in headless Chromium). The
// page is served from 127.0.0.1: WebGPU is for secure contexts only.
import { mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { serve } from '../web/serve.mjs';

export const WebGpuArgs = ['--enable-unsafe-webgpu', '--enable-features=Vulkan', '--use-vulkan=swiftshader',
  '--use-webgpu-adapter=swiftshader'];

export async function prepareWebGpu(page, examples) {
  const root = mkdtempSync(join(tmpdir(), 'webgpu-'));
  symlinkSync(resolve(examples, 'webgpu', 'spell-pipeline.mjs'), join(root, 'spell-pipeline.mjs'));
  writeFileSync(join(root, 'index.html'), '<!doctype html><title>webgpu</title>');
  const server = await serve(root);
  await page.goto(server.url);
  const adapter = await page.evaluate(async () => {
    Object.assign(window, await import('/spell-pipeline.mjs'));
    if (!navigator.gpu) return 'no navigator.gpu';
    const found = await navigator.gpu.requestAdapter();
    if (!found) return 'no adapter';
    window.device = await found.requestDevice();
    return '';
  });
  if (adapter) throw new Error(`WebGPU: ${adapter}`);
  return {
    close() {
      server.close();
      rmSync(root, { recursive: true, force: true });
    },
  };
}

async function drawTicks({ module, texture, width, height, ticks, frame }) {
  const area = frame || [0, 0, width, height];
  const bytes = Uint8Array.from(atob(texture), (c) => c.charCodeAt(0));
  const sprite = device.createTexture({ size: [width, height], format: 'rgba8unorm',
    usage: GPUTextureUsage.TEXTURE_BINDING | GPUTextureUsage.COPY_DST });
  device.queue.writeTexture({ texture: sprite }, bytes, { bytesPerRow: width * 4 }, [width, height]);
  device.pushErrorScope('validation');
  const spell = spellPipeline(device, module, 'rgba8unorm');
  const problems = (await spell.compilationInfo()).messages.filter((m) => m.type === 'error');
  if (problems.length) throw new Error(problems.map((m) => `${m.lineNum}:${m.linePos} ${m.message}`).join('\n'));
  const [w, h] = [area[2], area[3] * ticks];
  const target = device.createTexture({ size: [w, h], format: 'rgba8unorm',
    usage: GPUTextureUsage.RENDER_ATTACHMENT | GPUTextureUsage.COPY_SRC });
  const encoder = device.createCommandEncoder();
  const pass = encoder.beginRenderPass({ colorAttachments: [{ view: target.createView(), clearValue: { r: 0, g: 0, b: 0, a: 0 },
    loadOp: 'clear', storeOp: 'store' }] });
  for (let t = 0; t < ticks; t++) {
    const one = spell.sprite(sprite);
    one.show({ tick: t, at: [0, t * area[3]], target: [w, h], frame });
    one.draw(pass);
  }
  pass.end();
  const row = Math.ceil(w * 4 / 256) * 256;
  const buffer = device.createBuffer({ size: row * h, usage: GPUBufferUsage.COPY_DST | GPUBufferUsage.MAP_READ });
  encoder.copyTextureToBuffer({ texture: target }, { buffer, bytesPerRow: row }, [w, h]);
  device.queue.submit([encoder.finish()]);
  const error = await device.popErrorScope();
  if (error) throw new Error(error.message);
  await buffer.mapAsync(GPUMapMode.READ);
  const mapped = new Uint8Array(buffer.getMappedRange());
  const all = new Uint8Array(w * 4 * h);
  for (let y = 0; y < h; y++) all.set(mapped.subarray(y * row, y * row + w * 4), y * w * 4);
  buffer.unmap();
  let text = '';
  for (let i = 0; i < all.length; i += 0x8000) text += String.fromCharCode(...all.subarray(i, i + 0x8000));
  return btoa(text);
}

export async function drawInWebGpu(page, job) {
  const result = await page.evaluate(drawTicks, { module: job.shader, texture: Buffer.from(job.sprite.rgba).toString('base64'),
    width: job.sprite.width, height: job.sprite.height, ticks: job.ticks, frame: job.frame || null });
  return new Uint8Array(Buffer.from(result, 'base64'));
}
