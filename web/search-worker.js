// The worker's half of the expert's search (put before kalto-search.js's own code): a request
// from the page is {id, positions (bytes), count, timeMs, maxDepth, maxNodes, allMoves}; the
// answer is {id, moves, ms}. Requests that come before the search's module is ready wait.
'use strict';
(function () {
  let ready = false;
  const waiting = [];
  function run(request) {
    const start = performance.now();
    const size = Module._kalto_search_position_size();
    const count = Math.min(request.count, Math.floor(request.positions.length / size));
    const at = Module._kalto_search_positions(count);
    HEAPU8.set(request.positions.subarray(0, count * size), at);
    const moves = Module._kalto_search_run(count, request.timeMs, request.maxDepth, request.maxNodes,
      request.allMoves ? 1 : 0);
    postMessage({ id: request.id, moves: moves >>> 0, ms: performance.now() - start });
  }
  Module.onRuntimeInitialized = function () {
    ready = true;
    while (waiting.length) run(waiting.shift());
  };
  self.onmessage = function (e) {
    if (ready) run(e.data);
    else waiting.push(e.data);
  };
})();
