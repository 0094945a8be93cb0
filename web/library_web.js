// What the demo needs of SDL 1.2 that Emscripten's SDL leaves out or only
// gets wrong: reading and closing a stream, errors, colour keys, turning
// alpha off, drawing what the program wrote into a picture's pixels and
// stopping a freed chunk.
mergeInto(LibraryManager.library, {
  // A missing file gives no stream, as in SDL, so the demo can say so.
  SDL_RWFromFile__deps: ['$SDL', '$FS', '$PATH_FS'],
  SDL_RWFromFile: function(_name, mode) {
    var name = UTF8ToString(_name);
    if (!FS.analyzePath(PATH_FS.resolve(name)).exists) {
      SDL.errorMessage = allocateUTF8('Couldn\'t open ' + name);
      return 0;
    }
    var id = SDL.rwops.length;
    SDL.rwops.push({ filename: name, mimetype: Browser.getMimetype(name) });
    return id;
  },

  web_rw_read__deps: ['$SDL', '$FS'],
  web_rw_read: function(id, ptr, size, n) {
    var rw = SDL.rwops[id];
    if (!rw || size <= 0) return -1;
    if (rw.data === undefined) {
      try {
        rw.data = rw.filename !== undefined ? FS.readFile(rw.filename)
                                            : HEAPU8.slice(rw.bytes, rw.bytes + rw.count);
      } catch (e) {
        SDL.errorMessage = allocateUTF8('Error reading ' + rw.filename);
        return -1;
      }
      rw.pos = 0;
    }
    var k = Math.min(n, Math.floor((rw.data.length - rw.pos) / size));
    HEAPU8.set(rw.data.subarray(rw.pos, rw.pos + k * size), ptr);
    rw.pos += k * size;
    return k;
  },

  // Its own version also drops the unused slot 0 once every stream is
  // closed, and the next stream then gets number 0, which reads as null.
  SDL_FreeRW__deps: ['$SDL'],
  SDL_FreeRW: function(id) {
    SDL.rwops[id] = null;
    while (SDL.rwops.length > 1 && SDL.rwops[SDL.rwops.length - 1] === null) SDL.rwops.pop();
  },

  web_rw_close__deps: ['SDL_FreeRW'],
  web_rw_close: function(id) {
    _SDL_FreeRW(id);
    return 0;
  },

  // Alpha off makes every pixel opaque, as SDL's blits then ignore it. The
  // pictures come this way, so here their pixels are also copied to the
  // memory the program writes (its noise) and marked to be drawn from there.
  SDL_SetAlpha__deps: ['$SDL'],
  SDL_SetAlpha: function(surf, flag, alpha) {
    var s = SDL.surfaces[surf];
    s.alpha = (flag & 0x00010000) ? alpha : 255;  // SDL_SRCALPHA
    if (flag & 0x00010000) return 0;
    var image = s.ctx.getImageData(0, 0, s.width, s.height);
    var d = image.data;
    for (var i = 3; i < d.length; i += 4) d[i] = 255;
    s.ctx.putImageData(image, 0, 0);
    if (s.buffer) {
      HEAPU8.set(d, s.buffer);
      s.fromMemory = true;
    }
    return 0;
  },

  // As in SDL_mixer, a freed chunk stops where it plays; Emscripten's only
  // forgets it, and the music would go on into the closing scene.
  Mix_FreeChunk__deps: ['$SDL'],
  Mix_FreeChunk: function(id) {
    var info = SDL.audios[id];
    for (var i = 0; info && i < SDL.channels.length; ++i) {
      var playing = SDL.channels[i].audio;
      if (playing && playing.resource === info) {
        playing.pause();
        SDL.channels[i].audio = null;
      }
    }
    SDL.audios[id] = null;
  },

  // A picture drawn from memory is first copied to its canvas, so what the
  // program wrote into its pixels shows, as it does in SDL.
  SDL_UpperBlit__deps: ['$SDL'],
  SDL_UpperBlit: function(src, srcrect, dst, dstrect) {
    var s = SDL.surfaces[src];
    if (s.fromMemory) {
      var n = s.width * s.height * 4;
      var pixels = new Uint8ClampedArray(HEAPU8.buffer, s.buffer, n);
      if (s.key) {
        // The program's own writes may be the key colour too.
        pixels = pixels.slice();
        for (var i = 0; i < n; i += 4)
          if (pixels[i] === s.key[0] && pixels[i + 1] === s.key[1] && pixels[i + 2] === s.key[2])
            pixels[i + 3] = 0;
      }
      s.ctx.putImageData(new ImageData(pixels, s.width, s.height), 0, 0);
    }
    return SDL.blitSurface(src, srcrect, dst, dstrect, false);
  },

  // The key's pixels become transparent in the surface's canvas, which the
  // blits draw with; SDL_MapRGB gives keys as 0xAABBGGRR.
  SDL_SetColorKey__deps: ['$SDL'],
  SDL_SetColorKey: function(surf, flag, key) {
    // SDL_SRCCOLORKEY: SDL 1.2's value, or that of Emscripten's headers.
    if (!(flag & (0x1000 | 0x20000))) return 0;
    var s = SDL.surfaces[surf];
    var r = key & 255, g = (key >> 8) & 255, b = (key >> 16) & 255;
    var image = s.ctx.getImageData(0, 0, s.width, s.height);
    var d = image.data;
    for (var i = 0; i < d.length; i += 4)
      if (d[i] === r && d[i + 1] === g && d[i + 2] === b) d[i + 3] = 0;
    s.ctx.putImageData(image, 0, 0);
    if (s.fromMemory) s.key = [r, g, b];
    return 0;
  },
});
