// A spell shader written by spell-frames (--out NAME.frag) as a PixiJS 8
// filter, on the WebGL renderer:
//   import * as PIXI from 'pixi.js';
//   import { spellFilter } from './spell-filter.mjs';
//   const shield = spellFilter(PIXI, await (await fetch('shield.frag')).text());
//   sprite.filters = [shield];
//   shield.showFrameOf(sprite);                    // the sprite's texture, or its frame of a sheet
//   app.ticker.add(() => shield.showTick(Math.floor(elapsedMs / 75)));
// Draw the sprite at whole pixels, at scale 1 and resolution 1: the filter
// works on the pixels the sprite puts on the screen. PixiJS premultiplies a
// texture's alpha, so a texel of partial alpha (128 to 254) shows its
// premultiplied colour; art with alpha 0 or 255 shows exactly.

// The filter's quad, as PixiJS's filter system lays it out; spell_uv spans the
// input texture.
const vertex = `#version 300 es
in vec2 aPosition;
out vec2 spell_uv;
uniform vec4 uInputSize;
uniform vec4 uOutputFrame;
uniform vec4 uOutputTexture;
void main() {
    vec2 position = aPosition * uOutputFrame.zw + uOutputFrame.xy;
    position.x = position.x * (2.0 / uOutputTexture.x) - 1.0;
    position.y = position.y * (2.0 * uOutputTexture.z / uOutputTexture.y) - uOutputTexture.z;
    gl_Position = vec4(position, 0.0, 1.0);
    spell_uv = aPosition * (uOutputFrame.zw * uInputSize.zw);
}`;

export function spellFilter(PIXI, fragment) {
  // The filter system hands the sprite's pixels in as uTexture: the
  // declaration is renamed where it stands, a line of its own.
  const declaration = /^uniform highp sampler2D sprite;$/m;
  if (!declaration.test(fragment)) throw new Error('not a spell shader: it declares no sprite');
  const source = fragment.replace(declaration, 'uniform highp sampler2D uTexture;\n#define sprite uTexture');
  const spell = new PIXI.UniformGroup({ tick: { value: 0, type: 'i32' }, frame: { value: new Int32Array(4), type: 'vec4<i32>' } });
  const filter = new PIXI.Filter({
    glProgram: PIXI.GlProgram.from({ vertex, fragment: source, name: 'spell' }),
    resources: { spell },
    padding: 0,
    resolution: 1,
    antialias: 'off',
  });
  filter.showTick = (tick) => {
    spell.uniforms.tick = tick;
  };
  // The input holds the sprite alone at its top left: outlines and shadows
  // stop at its edges, as in the preview, whatever the texture's pool adds.
  filter.showFrameOf = (sprite) => {
    spell.uniforms.frame = new Int32Array([0, 0, Math.round(sprite.texture.frame.width), Math.round(sprite.texture.frame.height)]);
  };
  return filter;
}
