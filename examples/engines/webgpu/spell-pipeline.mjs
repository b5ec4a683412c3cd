// A spell shader written by spell-frames (--out NAME.wgsl) on a plain
// WebGPU page: its spell_fragment entry, and a vertex stage of ours that
// puts a sprite (or one frame of a sheet) at whole pixels of the target.
//   import { spellPipeline, spellTexture } from './spell-pipeline.mjs';
//   const shield = spellPipeline(device, await (await fetch('shield.wgsl')).text(), format);
//   const hero = shield.sprite(await spellTexture(device, blob));
//   // each frame, before the pass:
//   hero.show({ tick: Math.floor(elapsedMs / 75), at: [x, y], target: [canvas.width, canvas.height] });
//   hero.draw(pass);
// Each sprite keeps its own tick and frame (its own bind group).

// The quad of the frame's size at `at`, in pixels of the target, top left
// first; spell_uv spans the frame's part of the texture.
const Vertex = `
struct SpellPlace {
    at: vec4<f32>, // x, y, w, h of the quad in pixels of the target
    screen: vec4<f32>, // the target's width and height
    uv: vec4<f32>, // x, y, w, h of the frame in texture coordinates
}
@group(0) @binding(2) var<uniform> spell_place: SpellPlace;

struct SpellVertexOutput {
    @builtin(position) position: vec4<f32>,
    @location(0) spell_uv: vec2<f32>,
}

@vertex
fn spell_vertex(@builtin(vertex_index) corner: u32) -> SpellVertexOutput {
    let c = vec2<f32>(f32(corner & 1u), f32(corner >> 1u));
    let p = (spell_place.at.xy + c * spell_place.at.zw) / spell_place.screen.xy * 2.0 - 1.0;
    var out: SpellVertexOutput;
    out.position = vec4<f32>(p.x, -p.y, 0.0, 1.0);
    out.spell_uv = spell_place.uv.xy + c * spell_place.uv.zw;
    return out;
}
`;

// The sprite as the image is: its rows as they stand, no premultiplied
// alpha, no colour conversion.
export async function spellTexture(device, blob) {
  const image = await createImageBitmap(blob, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
  const texture = device.createTexture({ size: [image.width, image.height], format: 'rgba8unorm',
    usage: GPUTextureUsage.TEXTURE_BINDING | GPUTextureUsage.COPY_DST | GPUTextureUsage.RENDER_ATTACHMENT });
  device.queue.copyExternalImageToTexture({ source: image }, { texture, premultipliedAlpha: false }, [image.width, image.height]);
  return texture;
}

export function spellPipeline(device, module, format) {
  const code = device.createShaderModule({ code: module + Vertex });
  const pipeline = device.createRenderPipeline({
    layout: 'auto',
    vertex: { module: code, entryPoint: 'spell_vertex' },
    // Alpha is 0 or 1: plain blending over the scene is exact.
    fragment: { module: code, entryPoint: 'spell_fragment', targets: [{ format, blend: {
      color: { srcFactor: 'one', dstFactor: 'one-minus-src-alpha' },
      alpha: { srcFactor: 'one', dstFactor: 'one-minus-src-alpha' } } }] },
    primitive: { topology: 'triangle-strip' },
  });
  return {
    pipeline,
    compilationInfo: () => code.getCompilationInfo(),
    sprite(texture) {
      const inputs = device.createBuffer({ size: 32, usage: GPUBufferUsage.UNIFORM | GPUBufferUsage.COPY_DST });
      const place = device.createBuffer({ size: 48, usage: GPUBufferUsage.UNIFORM | GPUBufferUsage.COPY_DST });
      const bindGroup = device.createBindGroup({ layout: pipeline.getBindGroupLayout(0), entries: [
        { binding: 0, resource: texture.createView() },
        { binding: 1, resource: { buffer: inputs } },
        { binding: 2, resource: { buffer: place } },
      ] });
      return {
        // frame: x, y, w, h in texels, or none for the whole texture.
        show({ tick, at, target, frame }) {
          const area = frame || [0, 0, texture.width, texture.height];
          const spell = new Int32Array(8);
          spell[0] = tick;
          spell.set(frame || [0, 0, 0, 0], 4);
          device.queue.writeBuffer(inputs, 0, spell);
          device.queue.writeBuffer(place, 0, new Float32Array([at[0], at[1], area[2], area[3], target[0], target[1], 0, 0,
            area[0] / texture.width, area[1] / texture.height, area[2] / texture.width, area[3] / texture.height]));
        },
        draw(pass) {
          pass.setPipeline(pipeline);
          pass.setBindGroup(0, bindGroup);
          pass.draw(4);
        },
      };
    },
  };
}
