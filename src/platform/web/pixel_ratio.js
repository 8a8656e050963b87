// Linked into the page (--js-library): the pixel ratio SDL sizes the canvas by is the screen's,
// capped at Module.maxPixelRatio when the page sets one. The game lays out and draws its text
// at the canvas's own pixels, so text stays crisp at the cap.
mergeInto(LibraryManager.library, {
  emscripten_get_device_pixel_ratio__proxy: 'sync',
  emscripten_get_device_pixel_ratio__sig: 'd',
  emscripten_get_device_pixel_ratio: function() {
    var ratio = (typeof devicePixelRatio == 'number' && devicePixelRatio) || 1.0;
    var cap = Module['maxPixelRatio'];
    return cap > 0 ? Math.min(ratio, cap) : ratio;
  },
});
