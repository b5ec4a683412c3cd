// check-page.mjs SITE SPELL_FRAMES ASSETS SPELLS READERS WORK GROUP: the
// page in headless Chromium, as a user works it, against spell-frames on
// the same files. GROUP is one of the checks below.
import { execFileSync } from 'node:child_process';
import { readFileSync, truncateSync, writeFileSync, copyFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  Five, copyInto, difference, downloaded, follow, frameOf, nativeFrames, openSite, sampleSpellNames, selectSpell, statusOf,
  useSampleSpells, waitForStatus, waitInPage,
} from './page.mjs';

const [site, spellFrames, assets, spellsFile, readers, work, group] = process.argv.slice(2);
const samples = ['player.bmp', 'tile.bmp', 'walker.png', 'walker.json'];
copyInto(work, assets, samples);
copyFileSync(spellsFile, join(work, 'spells.toml'));
const failures = [];
const expectEqual = (what, shown, expected) => {
  const different = difference(shown, expected);
  if (different) failures.push(`${what}: ${different}`);
};
const check = (what, ok) => {
  if (!ok) failures.push(what);
};
const run = (args) => execFileSync(spellFrames, args, { cwd: work, stdio: ['ignore', 'ignore', 'inherit'] });

const checks = {
  // Each spell by its link, paused at tick 12, then a tick on and back:
  // the frame is spell-frames' frame of that tick.
  async frames(site) {
    const page = await site.page();
    for (const spell of Five) {
      const expected = nativeFrames(spellFrames, work, ['--spell', spell, '--ticks', '14']);
      await follow(page, spell, 12);
      expectEqual(`${spell} at tick 12, the five alone`, await frameOf(page), expected[12]);
    }
    await useSampleSpells(page);
    for (const spell of [...Five, ...sampleSpellNames(spellsFile)]) {
      const expected = nativeFrames(spellFrames, work, ['--spells', 'spells.toml', '--spell', spell, '--ticks', '14']);
      await follow(page, spell, 12);
      expectEqual(`${spell} at tick 12`, await frameOf(page), expected[12]);
      await page.keyboard.press('ArrowRight');
      await waitForStatus(page, 'Paused at tick 13');
      expectEqual(`${spell} at tick 13, a step on`, await frameOf(page), expected[13]);
      await page.keyboard.press('ArrowLeft');
      await waitForStatus(page, 'Paused at tick 12');
      expectEqual(`${spell} at tick 12, a step back`, await frameOf(page), expected[12]);
      await follow(page, spell, 0);
      expectEqual(`${spell} at tick 0`, await frameOf(page), expected[0]);
    }
    // A link opened in a new page: it opens paused there.
    const opened = await site.page('#spell=Holy%20Fire&tick=7');
    await waitForStatus(opened, 'Paused at tick 7');
    const fire = nativeFrames(spellFrames, work, ['--spell', 'Holy Fire', '--ticks', '8']);
    expectEqual('a new page on #spell=Holy%20Fire&tick=7', await frameOf(opened), fire[7]);
  },

  // The user's own files through the inputs and a drop: a still PNG and
  // its tile, a character (a sheet with its JSON), a dropped BMP.
  async files(site) {
    run(['--spell', 'Shield', '--ticks', '1', '--alone', '--out', 'hero.png']);
    run(['--spell', 'Stone', '--ticks', '1', '--out', 'stone-tile.png']);
    const page = await site.page();
    const sprite = await page.$('#sprite'), tile = await page.$('#tile');
    await sprite.uploadFile(join(work, 'hero.png'));
    await tile.uploadFile(join(work, 'stone-tile.png'));
    const hero = nativeFrames(spellFrames, work, ['--sprite', 'hero.png', '--tile', 'stone-tile.png', '--spell', 'Holy Fire', '--ticks', '10']);
    await waitInPage(page, (size) => document.getElementById('frame').width === size, hero[0].width);
    await follow(page, 'Holy Fire', 9);
    expectEqual('hero.png on stone-tile.png, Holy Fire at tick 9', await frameOf(page), hero[9]);

    await sprite.uploadFile(join(work, 'walker.png'), join(work, 'walker.json'));
    const walker = nativeFrames(spellFrames, work, ['--sprite', 'walker.png', '--tile', 'stone-tile.png', '--spell', 'Healing', '--ticks', '8']);
    await waitInPage(page, (size) => document.getElementById('frame').width === size, walker[0].width);
    await follow(page, 'Healing', 7);
    expectEqual('the walker character, Healing at tick 7', await frameOf(page), walker[7]);

    copyFileSync(join(work, 'player.bmp'), join(work, 'dropped.bmp'));
    const bytes = readFileSync(join(work, 'dropped.bmp')).toString('base64');
    await page.evaluate((base64) => {
      const file = new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], 'dropped.bmp');
      const transfer = new DataTransfer();
      transfer.items.add(file);
      document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, bytes);
    const dropped = nativeFrames(spellFrames, work, ['--sprite', 'dropped.bmp', '--tile', 'stone-tile.png', '--spell', 'Stone', '--ticks', '4']);
    await waitInPage(page, (size) => document.getElementById('frame').width === size, dropped[0].width);
    await follow(page, 'Stone', 3);
    expectEqual('dropped.bmp, Stone at tick 3', await frameOf(page), dropped[3]);
  },

  // Clicks and keys as on the desktop: a spell name, Space, Right and
  // Left, the pace, the zoom, a digit; the link kept current while paused.
  async keys(site) {
    const page = await site.page();
    const expected = nativeFrames(spellFrames, work, ['--spell', 'Holy Fire', '--ticks', '40']);
    await selectSpell(page, 'Holy Fire');
    await page.keyboard.press('Space');
    await waitInPage(page, () => [...document.querySelectorAll('.form .label')].some((l) => /^Paused at tick \d+$/.test(l.textContent)));
    const paused = Number((await statusOf(page)).match(/\d+/)[0]);
    check(`paused at tick ${paused}, within the 40 rendered`, paused < 39);
    await waitInPage(page, (hash) => location.hash === hash, `#spell=Holy%20Fire&tick=${paused}`);
    expectEqual(`Holy Fire clicked, paused at tick ${paused}`, await frameOf(page), expected[paused]);
    await page.keyboard.press('ArrowRight');
    await waitForStatus(page, `Paused at tick ${paused + 1}`);
    await waitInPage(page, (hash) => location.hash === hash, `#spell=Holy%20Fire&tick=${paused + 1}`);
    expectEqual('Right: the next tick', await frameOf(page), expected[paused + 1]);
    await page.keyboard.press('ArrowLeft');
    await waitForStatus(page, `Paused at tick ${paused}`);
    expectEqual('Left: the tick before', await frameOf(page), expected[paused]);
    await page.keyboard.press('Minus');
    await waitForStatus(page, `Paused at tick ${paused} · 2× slower`);
    await page.keyboard.press('Digit0');
    await waitForStatus(page, `Paused at tick ${paused}`);
    await page.keyboard.down('Control');
    await page.keyboard.press('Equal');
    await page.keyboard.up('Control');
    await waitForStatus(page, `Paused at tick ${paused} · zoom 2`);
    const zoomed = await page.evaluate(() => {
      const client = document.querySelector('.form .client'), frame = document.getElementById('frame');
      return { client: client.getBoundingClientRect().width, frame: frame.getBoundingClientRect().width, pixels: frame.width };
    });
    check(`zoom 2: the client area twice as wide (${zoomed.client})`, zoomed.client === 343 * 2);
    check(`zoom 2: the frame twice its pixels (${zoomed.frame} for ${zoomed.pixels})`, zoomed.frame === 2 * zoomed.pixels);
    expectEqual('zoom 2: the same frame', await frameOf(page), expected[paused]);
    await page.keyboard.down('Control');
    await page.keyboard.press('Digit0');
    await page.keyboard.up('Control');
    await waitForStatus(page, `Paused at tick ${paused}`);
    await page.keyboard.press('Digit3');
    await waitForStatus(page, 'Paused at tick 0');
    await waitInPage(page, () => location.hash === '#spell=Stone&tick=0');
    await page.keyboard.press('Space');
    await waitInPage(page, () => ![...document.querySelectorAll('.form .label')].some((l) => !l.hidden && l.textContent.startsWith('Paused')));
    // Typing in the spells text is not a key for the window.
    await page.focus('#spells-text');
    await page.keyboard.press('Space');
    check('Space typed in the text area left the preview running', !(await statusOf(page)).startsWith('Paused'));
    const names = await page.evaluate(() => [...document.querySelectorAll('.form button')].map((b) => b.textContent));
    check(`the spell names are buttons named by their captions: ${names}`, names.join() === Five.join());
  },

  // The spells typed: a mistake shows as LINE:COLUMN beside the text, and
  // the mended text lists its spell, whose frames are spell-frames'.
  async 'spells-text'(site) {
    const page = await site.page();
    const wrong = '[[spell]]\nname = "Glow"\n[[spell.step]]\neffect = "tnt"\ncolour = "#ffcc00"\n';
    // The whole text at once, as a paste: typed key by key, a pause under
    // load reads a half-typed text, whose own mistake is elsewhere.
    await page.$eval('#spells-text', (text, value) => {
      text.value = value;
      text.dispatchEvent(new Event('input'));
    }, wrong);
    await waitInPage(page, () => /^\d+:\d+: /.test(document.getElementById('spells-error').textContent));
    const mistake = await page.$eval('#spells-error', (output) => output.textContent);
    check(`the mistake is at line 4: "${mistake}"`, mistake.startsWith('4:'));
    check('no Glow listed while the text is wrong',
      !(await page.evaluate(() => [...document.querySelectorAll('.form button')].some((b) => b.textContent === 'Glow'))));
    const right = wrong.replace('"tnt"', '"tint"') + 'amount = 0.5\n';
    await page.$eval('#spells-text', (text, value) => {
      text.value = value;
      text.dispatchEvent(new Event('input'));
    }, right);
    await waitInPage(page, () => [...document.querySelectorAll('.form button')].some((b) => b.textContent === 'Glow'));
    check('the mistake is gone', (await page.$eval('#spells-error', (output) => output.textContent)) === '');
    writeFileSync(join(work, 'glow.toml'), right);
    const expected = nativeFrames(spellFrames, work, ['--spells', 'glow.toml', '--spell', 'Glow', '--ticks', '6']);
    await follow(page, 'Glow', 5);
    expectEqual('Glow at tick 5', await frameOf(page), expected[5]);
    // A wrong text again: the last good spells stay.
    await page.$eval('#spells-text', (text) => {
      text.value += '[[spell]]\nname = 3\n';
      text.dispatchEvent(new Event('input'));
    });
    await waitInPage(page, () => /^\d+:\d+: /.test(document.getElementById('spells-error').textContent));
    check('Glow stays listed after a later mistake',
      await page.evaluate(() => [...document.querySelectorAll('.form button')].some((b) => b.textContent === 'Glow')));
    // Nested far past what a page's stack holds: one line naming the depth,
    // and still the last good spells.
    await page.$eval('#spells-text', (text, deep) => {
      text.value = deep;
      text.dispatchEvent(new Event('input'));
    }, `a${'.a'.repeat(40000)} = 1\n`);
    await waitInPage(page, () => /nest 40000 levels/.test(document.getElementById('spells-error').textContent));
    const deep = await page.$eval('#spells-error', (output) => output.textContent);
    check(`the depth is named: "${deep}"`, deep === '1:1: its tables and arrays nest 40000 levels deep; at most 256 are read');
    check('Glow stays listed after a deep text',
      await page.evaluate(() => [...document.querySelectorAll('.form button')].some((b) => b.textContent === 'Glow')));
  },

  // Each export's download holds spell-frames' bytes for the same files and options.
  async exports(site) {
    const page = await site.page();
    const [shield] = await page.$$('xpath/.//button[text()="Shield"]');
    await shield.click();
    await page.type('#export-ticks', '10');
    for (const [button, names, args] of [
      ['#export-gif', ['Shield.gif'], ['--out', 'Shield.gif']],
      ['#export-webp', ['Shield.webp'], ['--out', 'Shield.webp']],
      ['#export-sheet', ['Shield.png', 'Shield.json'], ['--out', 'Shield.png', '--data', 'Shield.json']],
    ]) {
      await page.click(button);
      run(['--spell', 'Shield', '--ticks', '10', ...args]);
      for (const name of names)
        check(`${name} downloaded as spell-frames writes it`, (await downloaded(site.downloads, name)).equals(readFileSync(join(work, name))));
    }
    // A character's sheet, at the spell's own ticks, with the sample spells.
    await useSampleSpells(page);
    await (await page.$('#sprite')).uploadFile(join(work, 'walker.png'), join(work, 'walker.json'));
    await waitInPage(page, () => document.getElementById('frame').width === 32);
    const [flash] = await page.$$('xpath/.//button[text()="Hit Flash"]');
    await flash.click();
    await page.$eval('#export-ticks', (input) => { input.value = ''; });
    await page.click('#export-sheet');
    run(['--sprite', 'walker.png', '--spells', 'spells.toml', '--spell', 'Hit Flash', '--out', 'Hit Flash.png', '--data', 'Hit Flash.json']);
    for (const name of ['Hit Flash.png', 'Hit Flash.json'])
      check(`${name} of the walker downloaded as spell-frames writes it`, (await downloaded(site.downloads, name)).equals(readFileSync(join(work, name))));
  },

  // A damaged sprite is reported once, in the desktop's words; the
  // animation goes on with the last good image.
  async errors(site) {
    const page = await site.page();
    // Taken first: a sprite that fails while a selection waits for it
    // stops the animation until the next click, as on the desktop.
    await selectSpell(page, 'Holy Fire');
    copyFileSync(join(work, 'player.bmp'), join(work, 'broken.bmp'));
    truncateSync(join(work, 'broken.bmp'), 100);
    await (await page.$('#sprite')).uploadFile(join(work, 'broken.bmp'));
    await waitInPage(page, () => document.getElementById('error').open, undefined, 15);
    const first = await frameOf(page);
    await waitInPage(page, (before) => {
      const canvas = document.getElementById('frame');
      const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let text = '';
      for (let i = 0; i < rgba.length; i += 4) text += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
      return btoa(text) !== before;
    }, first.rgb.toString('base64'));
    const messages = await page.$$eval('#error .messages p', (lines) => lines.map((line) => line.textContent));
    check(`one message, the desktop's: ${JSON.stringify(messages)}`,
      messages.length === 1 && messages[0] === 'Bitmap image is not valid.');
    await page.click('#error button');
    await waitInPage(page, () => !document.getElementById('error').open);
    // A sheet whose data nests 100,000 deep: one message naming the depth.
    copyFileSync(join(work, 'walker.png'), join(work, 'deep.png'));
    writeFileSync(join(work, 'deep.json'), `{"x":${'['.repeat(100000)}${']'.repeat(100000)},"frames":[]}`);
    await (await page.$('#sprite')).uploadFile(join(work, 'deep.png'), join(work, 'deep.json'));
    await waitInPage(page, () => document.getElementById('error').open, undefined, 15);
    const deep = await page.$$eval('#error .messages p', (lines) => lines.map((line) => line.textContent));
    check(`one message naming the depth: ${JSON.stringify(deep)}`,
      deep.length === 1 && deep[0].includes('its arrays and objects nest 100001 levels deep; at most 256 are read'));
    await page.click('#error button');
    await waitInPage(page, () => !document.getElementById('error').open);
  },
};

if (!checks[group]) {
  console.error(`check-page.mjs: no check ${group}; the checks are ${Object.keys(checks).join(', ')}`);
  process.exit(2);
}
const opened = await openSite({ site, readers, work });
try {
  await checks[group](opened);
  for (const page of await opened.browser.pages())
    for (const problem of page.problems || []) failures.push(`the page said: ${problem}`);
} finally {
  await opened.close();
}
if (failures.length) {
  console.log(failures.join('\n'));
  process.exit(1);
}
console.log(`${group}: as spell-frames and the desktop have it`);
