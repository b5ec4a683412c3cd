// compare.mjs NATIVE_TICK_TIMES WASM_TICK_TIMES_JS SITE SPELLS READERS: the
// tick's steps natively (the best kernel target, and SSE4, as wide as
// WebAssembly's vectors), in node and in headless Chromium, side by side
// for the five and the sample spells at 64, 256 and 1024 pixels; then the
// page itself: its size, its first frame and its ticks on a 1024 x 1024
// sprite in Chromium.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { encodeRgba } from '../../tests/shaders/png.mjs';
import { serve } from '../../tests/web/serve.mjs';

const [nativeTimes, wasmTimes, site, spells, readers] = process.argv.slice(2);
const parse = (text) => new Map(text.trim().split('\n').map((line) => {
  const [spell, side, step, ms] = line.split('\t');
  return [`${spell}\t${side}\t${step}`, Number(ms)];
}));
const native = parse(execFileSync(nativeTimes, [spells], { encoding: 'utf8' }));
const sse4 = parse(execFileSync(nativeTimes, ['--target', 'SSE4', spells], { encoding: 'utf8' }));
const node = parse(execFileSync('node', ['--no-experimental-fetch', wasmTimes, '/assets/spells.toml'], { encoding: 'utf8' }));

const puppeteer = createRequire(join(resolve(readers), 'package.json'))('puppeteer-core');
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args: ['--no-sandbox'] });

// tick-times.js in a page of its own, its lines collected.
const benchDir = dirname(resolve(wasmTimes));
writeFileSync(join(benchDir, 'tick-times.html'), `<!DOCTYPE html><script>
var lines = []; var Module = { arguments: ['/assets/spells.toml'], print: (line) => lines.push(line),
  onExit: () => { document.title = 'done'; }, postRun: [() => { document.title = 'done'; }] };
</script><script src="tick-times.js"></script>`);
const benchServer = await serve(benchDir);
const page = await browser.newPage();
await page.goto(benchServer.url + 'tick-times.html');
await page.waitForFunction(() => document.title === 'done', { timeout: 300000 });
const chromium = parse((await page.evaluate(() => lines)).join('\n'));
benchServer.close();

const row = (cells) => console.log(cells.map((cell, i) => (i < 3 ? String(cell).padEnd(i === 0 ? 18 : 16) : String(cell).padStart(9))).join(' '));
row(['spell', 'size', 'step', 'native', 'SSE4', 'node', 'Chromium', '×native', '×SSE4']);
for (const [key, ms] of native) {
  const [spell, side, step] = key.split('\t');
  const inPage = chromium.get(key);
  row([spell, side, step, ms.toFixed(3), sse4.get(key).toFixed(3), node.get(key).toFixed(3), inPage.toFixed(3),
    ((inPage + 0.001) / (ms + 0.001)).toFixed(1), ((inPage + 0.001) / (sse4.get(key) + 0.001)).toFixed(1)]);
}

// The page: what a visitor downloads, the first frame, and a tick at 1024².
const module = ['kestrin-preview.js', 'kestrin-preview.wasm'].map((name) => gzipSync(readFileSync(join(site, name)), { level: 9 }).length);
console.log(`\nthe page's module: ${module[0] + module[1]} bytes gzipped (.js ${module[0]}, .wasm ${module[1]})`);
const siteServer = await serve(resolve(site));
const preview = await browser.newPage();
const start = Date.now();
await preview.goto(siteServer.url);
await preview.waitForSelector('#frame');
const firstFrame = await preview.evaluate(() => performance.now());
console.log(`first frame ${firstFrame.toFixed(0)} ms after the page's start (${Date.now() - start} ms from the request)`);
const work = mkdtempSync(join(tmpdir(), 'tick-'));
const side = 1024, rgba = new Uint8Array(side * side * 4);
// A large sprite: a disc of colours on a white background.
for (let y = 0; y < side; y++) for (let x = 0; x < side; x++) {
  const i = 4 * (y * side + x), inside = (x - 512) ** 2 + (y - 512) ** 2 < 480 ** 2;
  rgba.set(inside ? [(x * 7) & 255, (y * 5) & 255, (x ^ y) & 255, 255] : [255, 255, 255, 255], i);
}
writeFileSync(join(work, 'large.png'), encodeRgba(side, side, rgba));
await (await preview.$('#sprite')).uploadFile(join(work, 'large.png'));
await preview.waitForFunction(() => document.getElementById('frame').width > 100, { timeout: 20000 });
for (const spell of ['Holy Fire', 'Burning Dissolve', 'Hue Cycle']) {
  if (spell !== 'Holy Fire') {
    await preview.click('#sample-spells');
    await preview.waitForFunction((name) => [...document.querySelectorAll('.form button')].some((b) => b.textContent === name), {}, spell);
  }
  await preview.evaluate((hash) => { location.hash = hash; }, `spell=${encodeURIComponent(spell)}&tick=0`);
  await preview.waitForFunction((hash) => document.body.dataset.opened === hash, {}, `#spell=${encodeURIComponent(spell)}&tick=0`);
  const ticks = await preview.evaluate(() => {
    const times = [];
    for (let i = 0; i < 20; i++) {
      const before = performance.now();
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }));
      times.push(performance.now() - before);
    }
    return times.sort((a, b) => a - b);
  });
  console.log(`the page's tick of ${spell} on a ${side}² sprite: median ${ticks[10].toFixed(1)} ms, slowest ${ticks[19].toFixed(1)} ms`);
}
siteServer.close();
rmSync(work, { recursive: true });
await browser.close();
