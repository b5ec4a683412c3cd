// A spell shader written by spell-frames (--out NAME.fs, GLSL ES 1.00) as a
// Phaser 3 pipeline, on its WebGL renderer (a WebGL1 context, which has no
// GLSL ES 3.00):
//   import Phaser from 'phaser';
//   import { spellPipeline, uploadAsItIs } from './spell-pipeline.mjs';
//   const source = await (await fetch('shield.fs')).text();
//   // in create():
//   this.renderer.pipelines.add('shield', new (spellPipeline(Phaser, source))(this.game));
//   uploadAsItIs(this.textures.get('hero'));
//   const hero = this.add.sprite(100, 100, 'hero').setPipeline('shield');
//   // in update(time): each sprite its own tick, from whole milliseconds
//   hero.setData('spellTick', Math.floor(elapsedMs / 75));
// Draw sprites at whole pixels and scale 1 (pixelArt: true in the game's
// config), so that each texel is one pixel on the screen. A camera whose
// origin is its middle stands half a pixel off in a game of odd width or
// height: set it to its corner (this.cameras.main.setOrigin(0, 0)).

// Phaser's own names for the texture and its coordinate, in place of the
// shader's (raylib's): its single pipeline binds them.
const PhaserNames = '#define texture0 uMainSampler\n#define fragTexCoord outTexCoord\n';

export function spellPipeline(Phaser, fragment) {
  return class SpellPipeline extends Phaser.Renderer.WebGL.Pipelines.SinglePipeline {
    constructor(game) {
      super({ game, name: 'SpellPipeline', fragShader: PhaserNames + fragment });
    }

    // Each sprite's own tick and frame of its texture, set before its quad
    // is batched: the quads batched so far are drawn first with theirs (set
    // in onBatch, a sprite's values would reach the next one's quad).
    batchSprite(sprite, camera, parentTransformMatrix) {
      this.manager.set(this, sprite);
      this.flush();
      const frame = sprite.frame;
      this.set1i('tick', sprite.getData('spellTick') ?? 0);
      this.set4i('frame', frame.cutX, frame.cutY, frame.cutWidth, frame.cutHeight);
      this.set2f('texture_size', frame.source.width, frame.source.height);
      super.batchSprite(sprite, camera, parentTransformMatrix);
    }
  };
}

// Phaser uploads an image with its alpha premultiplied, which changes the
// colour of every texel that is not opaque: the spell reads texels as
// they are, so its textures go up again as they are.
export function uploadAsItIs(texture) {
  for (const source of texture.source) {
    const gl = source.glTexture;
    gl.pma = false;
    gl.update(source.image, source.width, source.height, gl.flipY, gl.wrapS, gl.wrapT, gl.minFilter, gl.magFilter, gl.format);
  }
}
