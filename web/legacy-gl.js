// Linked only with emscripten's fixed-function emulation (the stopgap renderer): the emulation
// throws on the spot direction, which the engine sets on every light; a light that is no spot
// needs none.
mergeInto(LibraryManager.library, {
  kalto_legacy_gl__deps: ['glLightfv'],
  kalto_legacy_gl__postset:
    'var _kaltoLightfv = _glLightfv; _glLightfv = function(light, pname, params) { if (pname !== 0x1204) _kaltoLightfv(light, pname, params); };',
  kalto_legacy_gl: function() {},
});
