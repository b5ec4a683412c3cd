// Reads sprite sheet data with game engines' own code, in node: Phaser 3's
// sheet parsers (JSON array and hash) and its animation import from tags,
// and PixiJS 8's Spritesheet. Every frame's rectangle, each animation's
// frames in order and the durations must come out as the data says.
// Usage: node read-sheet-data.mjs DATA.json...
import fs from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);

// Phaser and PixiJS look for a browser when they start; their parsers need none.
globalThis.window = globalThis;
globalThis.navigator = { userAgent: 'node' };
for (const name of ['HTMLCanvasElement', 'HTMLVideoElement', 'HTMLImageElement', 'WebGLTexture'])
    globalThis[name] = class {};

const PhaserTexture = require('phaser/src/textures/Texture.js');
const JSONArray = require('phaser/src/textures/parsers/JSONArray.js');
const JSONHash = require('phaser/src/textures/parsers/JSONHash.js');
const AnimationManager = require('phaser/src/animations/AnimationManager.js');
const CustomMap = require('phaser/src/structs/Map.js');
const EventEmitter = require('eventemitter3');
const { AnimatedSprite, Spritesheet, Texture, TextureSource } = await import('pixi.js');

let failures = 0;
function expect(condition, what) {
    if (!condition) {
        console.error('FAILED: ' + what);
        failures++;
    }
}
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

// The frames as the data lists them: name, rectangle, duration.
function framesOf(data) {
    if (Array.isArray(data.frames))
        return data.frames.map((f) => ({ name: f.filename, ...f }));
    return Object.entries(data.frames).map(([name, f]) => ({ name, ...f }));
}

function phaser(file, data) {
    const image = { width: data.meta.size.w, height: data.meta.size.h };
    const manager = { game: { renderer: null, config: {} }, emit() {} };
    const texture = new PhaserTexture(manager, 'sheet', image, image.width, image.height);
    (Array.isArray(data.frames) ? JSONArray : JSONHash)(texture, 0, data);
    const frames = framesOf(data);
    expect(same(texture.getFrameNames().sort(), frames.map((f) => f.name).sort()), `${file}: Phaser's frame names`);
    for (const f of frames) {
        const read = texture.get(f.name);
        expect(same([read.cutX, read.cutY, read.cutWidth, read.cutHeight], [f.frame.x, f.frame.y, f.frame.w, f.frame.h]),
            `${file}: Phaser's rectangle of frame ${f.name}`);
    }
    // The animations, as a scene's this.anims.createFromAseprite makes them.
    const anims = Object.create(AnimationManager.prototype);
    EventEmitter.call(anims);
    Object.assign(anims, { anims: new CustomMap(), globalTimeScale: 1, paused: false, name: 'AnimationManager' });
    anims.game = { cache: { json: { get: (key) => (key === 'sheet' ? data : undefined) } } };
    anims.textureManager = { exists: (key) => key === 'sheet', get: () => texture, getFrame: (k, name) => texture.get(name) };
    const made = anims.createFromAseprite('sheet');
    const byName = Object.fromEntries(frames.map((f) => [f.name, f]));
    expect(made.length === data.meta.frameTags.length, `${file}: Phaser made ${made.length} animations`);
    for (const tag of data.meta.frameTags) {
        const animation = anims.get(tag.name);
        expect(animation, `${file}: Phaser's animation ${tag.name}`);
        if (!animation)
            continue;
        const names = animation.frames.map((f) => f.textureFrame);
        expect(same(names, data.animations[tag.name]), `${file}: Phaser's frames of ${tag.name}: ${names.slice(0, 12)}`);
        expect(animation.frames.every((f) => f.duration === byName[f.textureFrame]?.duration),
            `${file}: Phaser's durations of ${tag.name}`);
    }
    return made.map((a) => `${a.key} (${a.frames.length})`).join(', ');
}

async function pixi(file, data) {
    const source = new TextureSource({ width: data.meta.size.w, height: data.meta.size.h });
    const sheet = new Spritesheet(new Texture({ source }), data);
    await sheet.parse();
    const resolution = parseFloat(data.meta.scale);
    const frames = framesOf(data);
    expect(Object.keys(sheet.textures).length === frames.length, `${file}: PixiJS's ${Object.keys(sheet.textures).length} textures`);
    for (const f of frames) {
        const t = sheet.textures[f.name];
        const rect = t && [t.frame.x, t.frame.y, t.frame.width, t.frame.height].map((v) => v * resolution);
        expect(t && same(rect, [f.frame.x, f.frame.y, f.frame.w, f.frame.h]), `${file}: PixiJS's rectangle of frame ${f.name}`);
    }
    for (const [name, list] of Object.entries(data.animations)) {
        const read = (sheet.animations[name] || []).map((t) => t.label);
        expect(same(read, list), `${file}: PixiJS's animation ${name}: ${read.slice(0, 12)}`);
    }
    // AnimatedSprite plays a list of textures at 60 frames a second; frame
    // objects with each frame's time play the data's durations (as the
    // README shows).
    const durations = Object.fromEntries(frames.map((f) => [f.name, f.duration]));
    for (const [name, textures] of Object.entries(sheet.animations)) {
        const sprite = new AnimatedSprite(
            textures.map((texture) => ({ texture, time: durations[texture.label] })), false);
        sprite.play();
        let ms = 0, shown = [];
        for (const texture of textures) {
            shown.push(sprite.currentFrame);
            const time = durations[texture.label];
            // Just before this frame's time ends it still shows; then the next.
            sprite.update({ deltaTime: ((time - 1) * 60) / 1000 });
            if (sprite.currentFrame !== shown[shown.length - 1])
                expect(false, `${file}: PixiJS's ${name} left frame ${shown.length - 1} before its ${time} ms`);
            sprite.update({ deltaTime: 60 / 1000 });
            ms += time;
        }
        expect(same(shown, textures.map((_, i) => i)), `${file}: PixiJS's ${name} showed frames ${shown.slice(0, 12)} in ${ms} ms`);
        sprite.destroy();
    }
    return `${Object.keys(sheet.animations).length} animations at resolution ${resolution}, played at their durations`;
}

for (const file of process.argv.slice(2)) {
    const data = JSON.parse(fs.readFileSync(file, 'utf8'));
    const phaserSaw = phaser(file, data);
    const pixiSaw = await pixi(file, data);
    console.log(`${file}: ${framesOf(data).length} frames; Phaser: ${phaserSaw}; PixiJS: ${pixiSaw}`);
}
process.exit(failures ? 1 : 0);
