// Draws a shader's ticks in headless Chromium's WebGL2 (puppeteer-core
// driving Debian's chromium): the sprite uploaded as it is (no flip, no
// premultiplied alpha), one draw per tick into an RGBA8 target of the
// frame's size, read back row by row in the texture's order.
export async function launchChromium(puppeteer, more = []) {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', ...more],
  });
}

// In the page: the whole texture or a frame of it, every tick's pixels.
function drawTicks({ fragment, texture, coloursFrom, width, height, ticks, frame, digestsOnly }) {
  const area = frame || [0, 0, width, height];
  const canvas = document.createElement('canvas');
  canvas.width = area[2];
  canvas.height = area[3];
  const gl = canvas.getContext('webgl2');
  if (!gl) throw new Error('no WebGL2');
  const compile = (type, source) => {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(shader));
    return shader;
  };
  // A quad over the target whose spell_uv spans the frame's texels.
  const vertex = `#version 300 es
in vec2 corner;
uniform vec4 uvArea;
out vec2 spell_uv;
void main() { spell_uv = uvArea.xy + corner * uvArea.zw; gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0); }`;
  const program = gl.createProgram();
  gl.attachShader(program, compile(gl.VERTEX_SHADER, vertex));
  gl.attachShader(program, compile(gl.FRAGMENT_SHADER, fragment));
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
  gl.useProgram(program);
  const buffer = gl.createBuffer();
  gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 1, 1]), gl.STATIC_DRAW);
  const corner = gl.getAttribLocation(program, 'corner');
  gl.enableVertexAttribArray(corner);
  gl.vertexAttribPointer(corner, 2, gl.FLOAT, false, 0, 0);
  // A sprite of consecutive colours, opaque, is made here rather than sent.
  let pixels;
  if (coloursFrom !== undefined) {
    pixels = new Uint8Array(width * height * 4);
    for (let i = 0; i < width * height; i++) {
      const colour = coloursFrom + i;
      pixels[4 * i] = colour >> 16;
      pixels[4 * i + 1] = (colour >> 8) & 255;
      pixels[4 * i + 2] = colour & 255;
      pixels[4 * i + 3] = 255;
    }
  } else {
    const text = atob(texture);
    pixels = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) pixels[i] = text.charCodeAt(i);
  }
  gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
  gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
  const sprite = gl.createTexture();
  gl.activeTexture(gl.TEXTURE0);
  gl.bindTexture(gl.TEXTURE_2D, sprite);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
  for (const [name, value] of [[gl.TEXTURE_MIN_FILTER, gl.NEAREST], [gl.TEXTURE_MAG_FILTER, gl.NEAREST],
    [gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE], [gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE]]) gl.texParameteri(gl.TEXTURE_2D, name, value);
  const target = gl.createTexture();
  gl.bindTexture(gl.TEXTURE_2D, target);
  gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8, area[2], area[3]);
  const framebuffer = gl.createFramebuffer();
  gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
  gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, target, 0);
  gl.bindTexture(gl.TEXTURE_2D, sprite);
  gl.uniform1i(gl.getUniformLocation(program, 'sprite'), 0);
  gl.uniform4f(gl.getUniformLocation(program, 'uvArea'), area[0] / width, area[1] / height, area[2] / width, area[3] / height);
  gl.uniform4i(gl.getUniformLocation(program, 'frame'), ...(frame || [0, 0, 0, 0]));
  gl.viewport(0, 0, area[2], area[3]);
  const size = area[2] * area[3] * 4, all = new Uint8Array(size * ticks);
  for (let t = 0; t < ticks; t++) {
    gl.uniform1i(gl.getUniformLocation(program, 'tick'), t);
    gl.clearColor(0, 0, 0, 0);
    gl.clear(gl.COLOR_BUFFER_BIT);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    gl.readPixels(0, 0, area[2], area[3], gl.RGBA, gl.UNSIGNED_BYTE, all.subarray(t * size, (t + 1) * size));
  }
  if (digestsOnly) {
    // What the page sends back for large sprites: a digest a tick (FNV-1a of
    // each shown pixel's bytes, background as 0), not its pixels.
    const digests = [];
    for (let t = 0; t < ticks; t++) {
      let h = 0x811c9dc5;
      for (let i = t * size; i < (t + 1) * size; i += 4) {
        const shown = all[i + 3] !== 0;
        for (let k = 0; k < 4; k++) h = Math.imul(h ^ (shown ? all[i + k] : 0), 16777619);
      }
      digests.push(h >>> 0);
    }
    return digests;
  }
  let text = '';
  for (let i = 0; i < all.length; i += 0x8000) text += String.fromCharCode(...all.subarray(i, i + 0x8000));
  return btoa(text);
}

// The digest drawTicks makes of one tick's RGBA.
export function digestOf(rgba) {
  let h = 0x811c9dc5;
  for (let i = 0; i < rgba.length; i += 4) {
    const shown = rgba[i + 3] !== 0;
    for (let k = 0; k < 4; k++) h = Math.imul(h ^ (shown ? rgba[i + k] : 0), 16777619);
  }
  return h >>> 0;
}

// Each tick's digest.
// Each tick's digest, of a sprite of width x height consecutive colours from coloursFrom.
export async function digestsOfColoursInWebgl2(page, { shader, coloursFrom, width, height, ticks }) {
  return page.evaluate(drawTicks, { fragment: shader, coloursFrom, width, height, ticks, digestsOnly: true });
}

// Each tick's RGBA, rows in the texture's order.
export async function drawInWebgl2(page, job) {
  const texture = Buffer.from(job.sprite.rgba).toString('base64');
  const result = await page.evaluate(drawTicks, { fragment: job.shader, texture, width: job.sprite.width,
    height: job.sprite.height, ticks: job.ticks, frame: job.frame });
  return new Uint8Array(Buffer.from(result, 'base64'));
}
