// SPDX-License-Identifier: GPL-2.0-or-later
// The web front end's page side (linked with --js-library): the canvas, the page's input events,
// and the program's waits. The page gives its canvas as Module.canvas, inside a box whose size
// is the room the screen may take. Module.onFrame and Module.onEnd, when the page sets them,
// hear of each canvas update and of the program's end; Module.onTap, when set, is asked first
// about a finger touching the screen (true: it took the touch), and Module.onTouchEnd hears a
// finger leave it. Module.typeKey(key) types a key by its browser name, as the keyboard would.
mergeInto(LibraryManager.library, {
  $JqScreen: {
    scale: 0,          // CSS pixels per screen pixel; 0: as large as the box allows
    whole: 0,          // the canvas holds the screen magnified by this many device pixels
    painter: null,     // draws the screen's rows on the canvas
    rect: null,        // the canvas's place on the page, until the layout changes
    view: null,        // the screen's pixels as the painter is handed them
    wake: null,        // ends the program's wait for input
    wheel: 0,          // wheel movement not yet a whole turn
    soonQueue: [],
    soonChannel: null,

    // The canvas's size on the page. With a scale given, that many CSS pixels per screen pixel,
    // nearest neighbour. Otherwise as the desktop's sharp scaling: the largest size of the
    // screen's aspect that fits the box, magnified by whole device pixels and smoothed only for
    // the rest, so that it is sharp whenever the size is a whole multiple.
    fit: function() {
      var canvas = Module['canvas'], box = canvas.parentElement, ratio = window.devicePixelRatio || 1;
      JqScreen.rect = null;
      var width, height, whole = 1, smooth = false;
      if (JqScreen.scale > 0 && !document.fullscreenElement) {   // nearest neighbour, whatever the ratio
        width = 640 * JqScreen.scale * ratio;
        height = 480 * JqScreen.scale * ratio;
      } else {
        var room = Math.min(box.clientWidth * ratio / 640, box.clientHeight * ratio / 480);
        var k = Math.max(Math.floor(room + 1e-6), 1);
        width = Math.max(Math.floor(640 * room), 1);
        height = Math.max(Math.floor(480 * room), 1);
        // A whole multiple the page scales itself; any other size is the screen magnified by the
        // whole part on the canvas, smoothed by the page for the rest.
        if (width !== 640 * k || height !== 480 * k) {
          whole = k;
          smooth = true;
        }
      }
      canvas.style.width = width / ratio + 'px';
      canvas.style.height = height / ratio + 'px';
      canvas.style.imageRendering = smooth ? 'auto' : 'pixelated';
      canvas.style.display = 'block';
      // Centred across; at the top of the box (what comes and goes below moves nothing), but in
      // the middle of a full screen.
      if (JqScreen.scale === 0 || document.fullscreenElement) {
        canvas.style.left = Math.floor((box.clientWidth * ratio - width) / 2) / ratio + 'px';
        canvas.style.top = document.fullscreenElement ? Math.floor((box.clientHeight * ratio - height) / 2) / ratio + 'px' : '0';
      }
      if (whole !== JqScreen.whole) {   // the canvas's store: 640 x 480, or the screen magnified
        JqScreen.whole = whole;
        JqScreen.painter.resize(whole);
      }
    },

    // The canvas's painter: rows of 0xAABBGGRR pixels (`count` rows of the screen from `top`, a
    // screen `width` x `height` shown in the middle of 640 x 480) drawn 1:1, or onto a 640 x 480
    // picture drawn magnified by whole pixels.
    makePainter: function(canvas) {
      var context = null, screen = null, whole = 0, image = null;
      function picture() {
        var c = document.createElement('canvas');
        c.width = 640;
        c.height = 480;
        return c;
      }
      var painter = {
        resize: function(k) {
          var keep = null;
          if (context) {
            keep = picture();
            keep.getContext('2d').drawImage(screen || canvas, 0, 0, 640, 480);
          }
          whole = k;
          canvas.width = 640 * k;
          canvas.height = 480 * k;
          context = canvas.getContext('2d', { alpha: false });
          context.imageSmoothingEnabled = false;
          screen = k > 1 ? keep || picture() : null;
          context.fillStyle = '#000';
          context.fillRect(0, 0, canvas.width, canvas.height);
          if (keep) context.drawImage(keep, 0, 0, canvas.width, canvas.height);
        },
        rows: function(data, width, height, top, count, clear) {
          if (!context) painter.resize(1);
          var offset = (480 - height) >> 1, target = screen ? screen.getContext('2d', { alpha: false }) : context;
          if (clear) {
            target.fillStyle = '#000';
            target.fillRect(0, 0, 640, 480);
          }
          if (count > 0) {
            if (!image || image.data !== data) image = new ImageData(data, width, height);
            target.putImageData(image, 0, offset, 0, top, width, count);
          }
          if (screen && (count > 0 || clear)) {
            var y = clear ? 0 : offset + top, n = clear ? 480 : count;
            context.drawImage(screen, 0, y, 640, n, 0, y * whole, 640 * whole, n * whole);
          }
        },
      };
      return painter;
    },

    // The pointer in the canvas's device pixels, with the canvas's size in them. The canvas's
    // place is looked up once after each change of the page's layout, not at every move.
    pointer: function(e) {
      var r = JqScreen.rect || (JqScreen.rect = Module['canvas'].getBoundingClientRect()), ratio = window.devicePixelRatio || 1;
      Module['_jq_web_pointer'](Math.floor((e.clientX - r.left) * ratio), Math.floor((e.clientY - r.top) * ratio),
                                Math.round(r.width * ratio), Math.round(r.height * ratio));
    },

    // The machine's button bits: left 1, right 2, middle 4.
    button: function(e) { return [1, 4, 2][e.button] || 0; },

    // A key by its browser name; true when the PC has it.
    type: function(key) {
      var top = stackSave(), name = stackAlloc(32);
      stringToUTF8(key, name, 32);
      var typed = Module['_jq_web_key'](name);
      stackRestore(top);
      if (typed && JqScreen.wake) JqScreen.wake();
      return !!typed;
    },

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
      // Tab moves the focus, and keys go to the link or button that has it: the program reads
      // the keyboard only while the screen (or nothing) has the focus.
      var focus = document.activeElement;
      if (e.key === 'Tab' || (focus && focus !== Module['canvas'] && focus !== document.body)) return;
      if (JqScreen.type(e.key)) e.preventDefault();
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
    JqScreen.scale = scale;
    JqScreen.painter = JqScreen.makePainter(canvas);
    JqScreen.fit();
    window.addEventListener('resize', JqScreen.fit);
    window.addEventListener('scroll', function() { JqScreen.rect = null; }, { passive: true });
    if (window.visualViewport) window.visualViewport.addEventListener('resize', JqScreen.fit);
    document.addEventListener('fullscreenchange', JqScreen.fit);
    if (window.ResizeObserver) new ResizeObserver(JqScreen.fit).observe(canvas.parentElement);
    canvas.addEventListener('pointermove', JqScreen.pointer);
    canvas.addEventListener('pointerdown', function(e) {
      e.preventDefault();
      canvas.focus();
      if (e.pointerType === 'touch' && Module['onTap'] && Module['onTap']()) {
        if (JqScreen.wake) JqScreen.wake();
        return;
      }
      canvas.setPointerCapture(e.pointerId);
      JqScreen.pointer(e);
      Module['_jq_web_button'](JqScreen.button(e), 1);
    });
    canvas.addEventListener('pointerup', function(e) {
      JqScreen.pointer(e);
      Module['_jq_web_button'](JqScreen.button(e), 0);
      if (e.pointerType === 'touch' && Module['onTouchEnd']) Module['onTouchEnd']();
    });
    canvas.addEventListener('pointercancel', function(e) { Module['_jq_web_button'](JqScreen.button(e), 0); });
    canvas.addEventListener('contextmenu', function(e) { e.preventDefault(); });
    canvas.addEventListener('wheel', JqScreen.scroll, { passive: false });
    window.addEventListener('keydown', JqScreen.key);
    Module['typeKey'] = JqScreen.type;
    canvas.focus();
  },

  // Rows top to bottom of the screen changed; `whole`: the screen's shape too.
  jq_web_present__deps: ['$JqScreen'],
  jq_web_present: function(rgba, width, height, top, bottom, whole) {
    // The same view of the same pixels keeps the painter's ImageData: only the rows that
    // changed are handed over, and nothing is made anew for them.
    var view = JqScreen.view;
    if (!view || view.buffer !== HEAPU8.buffer || view.byteOffset !== rgba || view.length !== width * height * 4)
      view = JqScreen.view = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    JqScreen.painter.rows(view, width, height, top, Math.max(bottom - top, 0), !!whole);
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
