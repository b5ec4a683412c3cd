// Draws every job's ticks in Godot 4.6's web template: a project of the
// test's own, with the example's spell_sprite.gd, the sprites and the
// shaders; the project says what it draws as RGBA rows top first.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { runGodot4Project } from '../engines/godot4-web.mjs';

export async function drawInGodot4(browser, readers, here, examples, jobs) {
  // The window: two of the widest frame side by side, over the tallest.
  const sizes = jobs.map((job) => (job.frame ? job.frame.slice(2) : [job.sprite.width, job.sprite.height]));
  const apart = Math.max(...sizes.map(([width]) => width)), tallest = Math.max(...sizes.map(([, height]) => height));
  const files = ['project.godot', 'main.tscn', 'main.gd'].map((name) => [name, readFileSync(join(here, 'godot4', name))]);
  files.push(['spell_sprite.gd', readFileSync(join(examples, 'godot4', 'spell_sprite.gd'))]);
  const list = jobs.map((job, i) => {
    files.push([`job-${i}.png`, job.spritePng], [`job-${i}.gdshader`, readFileSync(job.shaderFile)]);
    const [width, height] = sizes[i];
    return { sprite: `res://job-${i}.png`, shader: `res://job-${i}.gdshader`, frame: job.frame || null, width, height, ticks: job.ticks };
  });
  files.push(['jobs.json', JSON.stringify({ apart, jobs: list })]);
  const { said, errors } = await runGodot4Project(browser, readers, files, { width: 2 * apart, height: tallest });
  for (const line of errors) console.log(`godot4: ${line}`);
  return jobs.map((job, i) => new Uint8Array(Buffer.from(said[i] || '', 'base64')));
}
