// What the page tests share: the site served, headless Chromium on it,
// and the window read as a user sees it (the frame's pixels, the labels,
// the status line, the link), against spell-frames run on the same files.
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { decode } from '../shaders/png.mjs';
import { serve } from './serve.mjs';

export const Five = ['Shield', 'Holy Fire', 'Stone', 'Strength', 'Healing'];

export function sampleSpellNames(spellsFile) {
  return [...readFileSync(spellsFile, 'utf8').matchAll(/^name = "(.*)"$/gm)].map((match) => match[1]);
}

export async function openSite({ site, readers, work }) {
  const puppeteer = createRequire(join(resolve(readers), 'package.json'))('puppeteer-core');
  const server = await serve(resolve(site));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox'],
  });
  const downloads = join(work, 'downloads');
  mkdirSync(downloads, { recursive: true });
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  return {
    url: server.url,
    downloads,
    browser,
    async page(hash = '') {
      const page = await browser.newPage();
      await page.setViewport({ width: 1000, height: 800 });
      const problems = [];
      page.on('pageerror', (error) => problems.push(error.message));
      page.on('console', (message) => {
        if (message.type() === 'error') problems.push(message.text());
      });
      page.problems = problems;
      await page.goto(server.url + hash);
      await page.waitForSelector('body[data-ready="true"]', { timeout: 10000 });
      await page.waitForSelector('#frame', { timeout: 10000 });
      return page;
    },
    async close() {
      await browser.close();
      server.close();
    },
  };
}

// The frame canvas's pixels, RGB.
export async function frameOf(page) {
  const { width, height, base64 } = await page.evaluate(() => {
    const canvas = document.getElementById('frame');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < rgba.length; i += 4) text += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
    return { width: canvas.width, height: canvas.height, base64: btoa(text) };
  });
  return { width, height, rgb: Buffer.from(base64, 'base64') };
}

// spell-frames' frames in Folder (frame-0001.png, ...), RGB, from one run.
export function nativeFrames(spellFrames, folder, args) {
  const out = join(folder, 'frames-' + Math.random().toString(36).slice(2));
  execFileSync(spellFrames, [...args, '--frames', out], { cwd: folder, stdio: ['ignore', 'ignore', 'inherit'] });
  return readdirSync(out).sort().map((name) => {
    const { width, height, rgba } = decode(readFileSync(join(out, name)));
    const rgb = Buffer.alloc(width * height * 3);
    for (let p = 0; p < width * height; p++) for (let k = 0; k < 3; k++) rgb[3 * p + k] = rgba[4 * p + k];
    return { width, height, rgb };
  });
}

// Where two frames first differ, or nothing when they are equal.
export function difference(shown, expected) {
  if (shown.width !== expected.width || shown.height !== expected.height)
    return `${shown.width}x${shown.height} shown, ${expected.width}x${expected.height} expected`;
  for (let i = 0; i < shown.rgb.length; i += 3) {
    if (shown.rgb.compare(expected.rgb, i, i + 3, i, i + 3) !== 0) {
      const p = i / 3;
      return `pixel (${p % shown.width}, ${Math.floor(p / shown.width)}) is ${[...shown.rgb.subarray(i, i + 3)]}, `
        + `expected ${[...expected.rgb.subarray(i, i + 3)]}`;
    }
  }
  return '';
}

export const statusOf = (page) => page.evaluate(() => {
  const labels = [...document.querySelectorAll('.form .label')];
  const status = labels.find((label) => /^(Paused|\d+× |Zoom)/.test(label.textContent) && !label.hidden);
  return status ? status.textContent : '';
});

// Waits, at most Seconds, for Condition (run in the page) to hold.
export async function waitInPage(page, condition, argument, seconds = 10) {
  await page.waitForFunction(condition, { timeout: seconds * 1000, polling: 20 }, argument);
}

// Clicks the spell named Caption and waits for the tick that takes it:
// the name turns red in the tick that restarts the sprite.
export async function selectSpell(page, caption) {
  const [label] = await page.$$(`xpath/.//button[text()="${caption}"]`);
  await label.click();
  await waitInPage(page, (wanted) => getComputedStyle([...document.querySelectorAll('.form button')]
    .find((b) => b.textContent === wanted)).color === 'rgb(255, 0, 0)', caption);
}

export async function waitForStatus(page, text) {
  try {
    await waitInPage(page, (wanted) =>
      [...document.querySelectorAll('.form .label')].some((label) => !label.hidden
        && (label.textContent === wanted || label.textContent.startsWith(wanted + ' · frame'))), text);
  } catch (error) {
    throw new Error(`the status line did not come to "${text}": it says "${await statusOf(page)}" at ${await page.evaluate(() => location.hash)}`);
  }
}

// A link followed without a reload, and the tick it pauses at shown.
export async function follow(page, spell, tick) {
  const hash = `#spell=${encodeURIComponent(spell)}&tick=${tick}`;
  await page.evaluate((link) => {
    delete document.body.dataset.opened;
    location.hash = link;
  }, hash);
  await waitInPage(page, (link) => document.body.dataset.opened === link, hash);
  await waitForStatus(page, `Paused at tick ${tick}`);
  await waitInPage(page, (hash) => location.hash === hash, `#spell=${encodeURIComponent(spell)}&tick=${tick}`);
}

export async function useSampleSpells(page) {
  await page.click('#sample-spells');
  await waitInPage(page, () => [...document.querySelectorAll('.form button')].some((b) => b.textContent === 'Hue Cycle'));
}

export function copyInto(folder, from, names) {
  mkdirSync(folder, { recursive: true });
  for (const name of names) copyFileSync(join(from, name), join(folder, name));
}

// A downloaded file once it is whole (Chromium writes a .crdownload first).
export async function downloaded(folder, name, seconds = 20) {
  const path = join(folder, name);
  for (const end = Date.now() + seconds * 1000; Date.now() < end;) {
    if (existsSync(path)) return readFileSync(path);
    await new Promise((next) => setTimeout(next, 50));
  }
  throw new Error(`no download ${name} within ${seconds} s`);
}
