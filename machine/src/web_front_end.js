// SPDX-License-Identifier: GPL-2.0-or-later
// The web front end's page side (linked with --js-library): the canvas, the page's input events,
// and the program's waits. The page gives its canvas as Module.canvas; Module.onFrame and
// Module.onEnd, when the page sets them, hear of each canvas update and of the program's end.
mergeInto(LibraryManager.library, {
  $JqScreen: {
    context: null,
    scale: 0,          // CSS pixels per screen pixel; 0: the largest whole number of device pixels
    wake: null,        // ends the program's wait for input
    wheel: 0,          // wheel movement not yet a whole turn
    soonQueue: [],
    soonChannel: null,

    // The canvas's size on the page: the box of 640 x 480 screen pixels, sharp at any pixel ratio.
    fit: function() {
      var canvas = Module['canvas'], ratio = window.devicePixelRatio || 1, size;
      if (JqScreen.scale > 0 && !document.fullscreenElement) {
        size = JqScreen.scale;
      } else {
        var n = Math.floor(Math.min(window.innerWidth * ratio / 640, window.innerHeight * ratio / 480));
        size = Math.max(n, 1) / ratio;
      }
      canvas.style.width = 640 * size + 'px';
      canvas.style.height = 480 * size + 'px';
    },

    // The pointer in the canvas's device pixels, with the canvas's size in them.
    pointer: function(e) {
      var canvas = Module['canvas'], r = canvas.getBoundingClientRect(), ratio = window.devicePixelRatio || 1;
      Module['_jq_web_pointer'](Math.floor((e.clientX - r.left) * ratio), Math.floor((e.clientY - r.top) * ratio),
                                Math.round(r.width * ratio), Math.round(r.height * ratio));
    },

    // The machine's button bits: left 1, right 2, middle 4.
    button: function(e) { return [1, 4, 2][e.button] || 0; },

    key: function(e) {
      if (e.altKey && e.key === 'Enter') {
        e.preventDefault();
        if (!e.repeat) {
          if (document.fullscreenElement) document.exitFullscreen();
          else Module['canvas'].parentElement.requestFullscreen();
        }
        return;
      }
      if (e.ctrlKey || e.metaKey || e.altKey) return;   // the browser's own shortcuts
      var top = stackSave(), name = stackAlloc(32);
      stringToUTF8(e.key, name, 32);
      var typed = Module['_jq_web_key'](name);
      stackRestore(top);
      if (typed) {
        e.preventDefault();
        if (JqScreen.wake) JqScreen.wake();
      }
    },

    // One turn of the wheel is a notch of a mouse: 100 pixels, 3 lines or a page.
    scroll: function(e) {
      e.preventDefault();
      var step = e.deltaMode === 0 ? 100 : e.deltaMode === 1 ? 3 : 1;
      JqScreen.wheel += e.deltaY / step;
      var turns = JqScreen.wheel > 0 ? Math.floor(JqScreen.wheel) : Math.ceil(JqScreen.wheel);
      if (turns === 0) return;
      JqScreen.wheel -= turns;
      Module['_jq_web_wheel'](-turns);   // the machine counts turns away from the reader as up
      if (JqScreen.wake) JqScreen.wake();
    },

    // Runs `f` as soon as the browser has had a turn, without the timers' 4 ms floor.
    soon: function(f) {
      if (!JqScreen.soonChannel) {
        JqScreen.soonChannel = new MessageChannel();
        JqScreen.soonChannel.port1.onmessage = function() {
          var queue = JqScreen.soonQueue;
          JqScreen.soonQueue = [];
          queue.forEach(function(g) { g(); });
        };
      }
      JqScreen.soonQueue.push(f);
      JqScreen.soonChannel.port2.postMessage(0);
    },
  },

  jq_web_open__deps: ['$JqScreen'],
  jq_web_open: function(title, scale) {
    var canvas = Module['canvas'];
    document.title = UTF8ToString(title);
    canvas.width = 640;
    canvas.height = 480;
    JqScreen.context = canvas.getContext('2d', { alpha: false });
    JqScreen.context.fillStyle = '#000';
    JqScreen.context.fillRect(0, 0, 640, 480);
    JqScreen.scale = scale;
    JqScreen.fit();
    window.addEventListener('resize', JqScreen.fit);
    document.addEventListener('fullscreenchange', JqScreen.fit);
    canvas.addEventListener('pointermove', JqScreen.pointer);
    canvas.addEventListener('pointerdown', function(e) {
      e.preventDefault();
      canvas.focus();
      canvas.setPointerCapture(e.pointerId);
      JqScreen.pointer(e);
      Module['_jq_web_button'](JqScreen.button(e), 1);
    });
    canvas.addEventListener('pointerup', function(e) {
      JqScreen.pointer(e);
      Module['_jq_web_button'](JqScreen.button(e), 0);
    });
    canvas.addEventListener('contextmenu', function(e) { e.preventDefault(); });
    canvas.addEventListener('wheel', JqScreen.scroll, { passive: false });
    window.addEventListener('keydown', JqScreen.key);
    canvas.focus();
  },

  jq_web_present__deps: ['$JqScreen'],
  jq_web_present: function(rgba, width, height, top, bottom, whole) {
    var context = JqScreen.context, offset = (480 - height) >> 1;   // fewer rows sit in the middle
    if (whole) context.fillRect(0, 0, 640, 480);
    if (bottom > top) {
      var bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba + top * width * 4, (bottom - top) * width * 4);
      context.putImageData(new ImageData(bytes, width, bottom - top), 0, offset + top);
    }
    if (Module['onFrame']) Module['onFrame'](width, height);
  },

  // The program sleeps (Asyncify unwinds it) until `ms` have passed (-1: for ever), or until a
  // key or a wheel turn comes when `input` is set. 0 is one turn of the browser.
  jq_web_wait__deps: ['$JqScreen'],
  jq_web_wait: function(ms, input) {
    return Asyncify.handleSleep(function(wakeUp) {
      var timer = 0, done = false;
      function resume() {
        if (done) return;
        done = true;
        if (timer) clearTimeout(timer);
        if (JqScreen.wake === resume) JqScreen.wake = null;
        wakeUp();
      }
      if (input) JqScreen.wake = resume;
      if (ms === 0) JqScreen.soon(resume);
      else if (ms > 0) timer = setTimeout(resume, ms);
    });
  },

  jq_web_end: function(status) {
    if (Module['onEnd']) Module['onEnd'](status);
  },
});
