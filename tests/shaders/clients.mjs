// The clients a shader is drawn in, each with draw(jobs): for each job,
// every tick's RGBA of its frame, rows top first.
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { drawInWebgl2, launchChromium } from './webgl2.mjs';

// READERS holds the npm packages (scripts/test installs them).
export async function clientNamed(name, work, readers) {
  const require = createRequire(join(resolve(readers), 'package.json'));
  if (name === 'webgl2') {
    const browser = await launchChromium(require('puppeteer-core'));
    const page = await browser.newPage();
    return {
      extension: '.frag',
      async draw(jobs) {
        const out = [];
        for (const job of jobs) out.push(await drawInWebgl2(page, job));
        return out;
      },
      close: () => browser.close(),
    };
  }
  throw new Error(`no client ${name}`);
}
