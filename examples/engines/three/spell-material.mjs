// A spell shader written by spell-frames (--out NAME.frag, GLSL ES 3.00) as
// a three.js material, for WebGLRenderer:
//   import * as THREE from 'three';
//   import { spellMaterial, spellTexture } from './spell-material.mjs';
//   const texture = spellTexture(THREE, await new THREE.TextureLoader().loadAsync('hero.png'));
//   const shield = spellMaterial(THREE, await (await fetch('shield.frag')).text(), texture);
//   scene.add(new THREE.Mesh(new THREE.PlaneGeometry(width, height), shield));
//   shield.showTick(Math.floor(elapsedMs / 75));   // each frame, from whole milliseconds
//   shield.showFrame(x, y, w, h);                   // one frame of a sheet, in texels
// Draw the plane at one texel a pixel (an orthographic camera over the
// screen's pixels), so that each texel is one pixel on the screen.

// The texture as the shader reads it: rows as the image has them, no
// colour conversion, texels at their centres.
export function spellTexture(THREE, texture) {
  texture.flipY = false;
  texture.colorSpace = THREE.NoColorSpace;
  texture.premultiplyAlpha = false;
  texture.magFilter = texture.minFilter = THREE.NearestFilter;
  texture.generateMipmaps = false;
  texture.needsUpdate = true;
  return texture;
}

// The plane's texture coordinate as the shader takes it: row 0 the image's
// top row, as the texture holds it without a flip. The name is the
// shader's own, so that it meets none of three's attributes.
const vertex = `in vec3 position;
in vec2 uv;
uniform mat4 modelViewMatrix;
uniform mat4 projectionMatrix;
out vec2 spell_uv;
void main() {
    spell_uv = vec2(uv.x, 1.0 - uv.y);
    gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
}`;

export function spellMaterial(THREE, fragment, texture) {
  const material = new THREE.RawShaderMaterial({
    glslVersion: THREE.GLSL3, // three writes the #version line: the shader's own goes
    vertexShader: vertex,
    fragmentShader: fragment.replace(/^#version[^\n]*\n/, ''),
    uniforms: { sprite: { value: texture }, tick: { value: 0 }, frame: { value: [0, 0, 0, 0] } },
    transparent: true,
  });
  material.showTick = (tick) => {
    material.uniforms.tick.value = tick;
  };
  material.showFrame = (x, y, w, h) => {
    material.uniforms.frame.value = [x, y, w, h];
  };
  return material;
}
