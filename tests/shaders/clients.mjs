// The clients a shader is drawn in, each with draw(jobs): for each job,
// every tick's RGBA of its frame, rows top first.
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startXvfb } from './display.mjs';
import { drawInGodot4 } from './godot4.mjs';
import { drawInHlsl } from './hlsl.mjs';
import { drawInPhaser, preparePhaser } from './phaser3.mjs';
import { drawInPixi, preparePixi } from './pixi.mjs';
import { drawInThree, prepareThree } from './three.mjs';
import { drawInWebgl1 } from './webgl1.mjs';
import { drawInWebgl2, launchChromium } from './webgl2.mjs';
import { drawInWebGpu, prepareWebGpu, WebGpuArgs } from './webgpu.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const examples = join(here, '..', '..', 'examples', 'engines');

// An engine that draws all jobs in one run: their sprites as PNG files,
// each job's ticks into a raw RGBA file.
async function drawInOneRun(work, jobs, run) {
  const list = jobs.map((job, i) => {
    const sprite = join(work, `job-${i}-sprite.png`);
    writeFileSync(sprite, job.spritePng);
    const [width, height] = job.frame ? job.frame.slice(2) : [job.sprite.width, job.sprite.height];
    return { sprite, shader: job.shaderFile, frame: job.frame || null, width, height, ticks: job.ticks,
      out: join(work, `job-${i}-drawn.rgba`) };
  });
  writeFileSync(join(work, 'jobs.json'), JSON.stringify(list));
  // The same list as Lua, for LÖVE, which reads no JSON.
  const lua = (value) => (Array.isArray(value) ? `{${value.map(lua).join(', ')}}`
    : value && typeof value === 'object' ? `{${Object.entries(value).map(([k, v]) => `${k} = ${lua(v)}`).join(', ')}}`
      : value === null ? 'nil' : JSON.stringify(value));
  writeFileSync(join(work, 'jobs.lua'), `return ${lua(list)}\n`);
  const xvfb = await startXvfb();
  try {
    run(work, { ...process.env, DISPLAY: xvfb.display, LIBGL_ALWAYS_SOFTWARE: '1' });
  } finally {
    xvfb.stop();
  }
  return list.map((job) => new Uint8Array(readFileSync(job.out)));
}

// READERS holds the npm packages (scripts/test installs them).
export async function clientNamed(name, work, readers) {
  const require = createRequire(join(resolve(readers), 'package.json'));
  // A client in a page of Chromium's: prepare it once, then draw job by job.
  const inPage = async (extension, prepare, drawIn, more = []) => {
    const browser = await launchChromium(require('puppeteer-core'), more);
    const page = await browser.newPage();
    page.on('pageerror', (error) => console.log(`${name}: the page: ${error.message}`));
    const prepared = await prepare(page);
    return {
      extension,
      async draw(jobs) {
        const out = [];
        for (const job of jobs) out.push(await drawIn(page, job));
        return out;
      },
      close: async () => {
        await browser.close();
        if (prepared && prepared.close) prepared.close();
      },
    };
  };
  if (name === 'webgl2') return inPage('.frag', () => {}, drawInWebgl2);
  if (name === 'pixi') return inPage('.frag', (page) => preparePixi(page, readers, examples), drawInPixi);
  if (name === 'three') return inPage('.frag', (page) => prepareThree(page, readers, examples), drawInThree);
  if (name === 'phaser3') return inPage('.fs', (page) => preparePhaser(page, readers, examples), drawInPhaser);
  if (name === 'webgpu') return inPage('.wgsl', (page) => prepareWebGpu(page, examples), drawInWebGpu, WebGpuArgs);
  if (name === 'hlsl') return inPage('.hlsl', () => {}, drawInHlsl);
  if (name === 'webgl1') return inPage('.fs', () => {}, (page, job) => drawInWebgl1(page, job, false));
  if (name === 'gamemaker') {
    return inPage('.fsh', () => {}, (page, job) => drawInWebgl1(page,
      { ...job, vertex: readFileSync(job.shaderFile.replace(/\.fsh$/, '.vsh'), 'utf8') }, true));
  }
  if (name === 'godot4') {
    const browser = await launchChromium(require('puppeteer-core'));
    return {
      extension: '.gdshader',
      draw: (jobs) => drawInGodot4(browser, readers, here, examples, jobs),
      close: () => browser.close(),
    };
  }
  const godot = /^godot3-(gles[23])$/.exec(name);
  if (godot) {
    const project = join(work, 'godot3');
    mkdirSync(project, { recursive: true });
    for (const file of ['project.godot', 'main.tscn', 'main.gd']) copyFileSync(join(here, 'godot3', file), join(project, file));
    copyFileSync(join(examples, 'godot3', 'spell_sprite.gd'), join(project, 'spell_sprite.gd'));
    return {
      extension: '.shader',
      draw: (jobs) => drawInOneRun(work, jobs, (list, env) => execFileSync('godot3',
        ['--video-driver', godot[1].toUpperCase(), '--audio-driver', 'Dummy', '--path', project, '--jobs', join(list, 'jobs.json')],
        { env, stdio: ['ignore', 'ignore', 'inherit'], timeout: 300000 })),
      close: async () => {},
    };
  }
  if (name === 'love') {
    const game = join(work, 'love');
    mkdirSync(game, { recursive: true });
    for (const file of ['conf.lua', 'main.lua']) copyFileSync(join(here, 'love', file), join(game, file));
    copyFileSync(join(examples, 'love', 'spell.lua'), join(game, 'spell.lua'));
    return {
      extension: '.glsl',
      draw: (jobs) => drawInOneRun(work, jobs, (list, env) => execFileSync('love', [game, '--jobs', join(list, 'jobs.lua')],
        { env, stdio: ['ignore', 'ignore', 'inherit'], timeout: 300000 })),
      close: async () => {},
    };
  }
  throw new Error(`no client ${name}`);
}
