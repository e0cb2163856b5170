// SPDX-License-Identifier: GPL-2.0-or-later
// The sound card's host output in a browser (linked with --js-library): an AudioWorklet node
// plays blocks of the mixer's samples, and the page's thread mixes the next block
// (jq_web_audio_mix) whenever the worklet runs low. Whether there is an output is known before
// main runs, from what the browser offers; the context and its worklet are made when the sound
// kit opens the output, after its setup screen, so in answer to the reader's Return when it is
// typed (browsers start a context only after a click or a key), and the page's start costs
// nothing. Module.onAudio, when the page sets it, hears of every change: { state: 'idle' (not
// opened yet) | 'running' | 'suspended' (held back until a click or a key) | 'paused' (the tab
// is hidden) | 'none', why }. Module.audioState() answers that with what the worklet has played.
mergeInto(LibraryManager.library, {
  $JqAudio: {
    context: null,
    node: null,
    ready: false,
    paused: false,     // suspended while the tab is hidden
    why: '',
    block: 4096,
    played: 0,
    peak: 0,
    underruns: 0,

    // The worklet: a queue of blocks, each the left and the right channel's samples (-1 to 1),
    // copied out a render quantum at a time. It asks for a block when less than one is left, and
    // reports what it played: frames, and frames it had nothing for.
    processor: `
      class JqOutput extends AudioWorkletProcessor {
        constructor(options) {
          super();
          this.low = options.processorOptions.block;
          this.queue = [];
          this.offset = 0;
          this.queued = 0;
          this.asked = true;
          this.started = false;
          this.stopped = false;
          this.played = 0;
          this.underruns = 0;
          this.port.onmessage = (e) => {
            if (e.data === 'stop') { this.stopped = true; return; }
            this.queue.push(e.data);
            this.queued += e.data[0].length;
            this.asked = false;
            this.started = true;
          };
        }
        process(inputs, outputs) {
          const left = outputs[0][0], right = outputs[0][1] || left;
          let at = 0;
          while (at < left.length && this.queue.length) {
            const block = this.queue[0], n = Math.min(left.length - at, block[0].length - this.offset);
            left.set(block[0].subarray(this.offset, this.offset + n), at);
            right.set(block[1].subarray(this.offset, this.offset + n), at);
            at += n;
            this.offset += n;
            if (this.offset === block[0].length) { this.queue.shift(); this.offset = 0; }
          }
          this.played += at;
          this.queued -= at;
          if (at < left.length) {
            left.fill(0, at);
            right.fill(0, at);
            if (this.started) this.underruns += left.length - at;
          }
          if (this.queued < this.low && !this.asked) {
            this.asked = true;
            this.port.postMessage({ played: this.played, underruns: this.underruns });
          }
          return !this.stopped;
        }
      }
      registerProcessor('jqreader-output', JqOutput);
    `,

    state: function() {
      if (!JqAudio.ready) return 'none';
      if (!JqAudio.context) return 'idle';
      if (JqAudio.paused) return 'paused';
      return JqAudio.context.state === 'running' ? 'running' : JqAudio.context.state;
    },

    report: function() {
      if (Module['onAudio']) Module['onAudio']({ state: JqAudio.state(), why: JqAudio.why });
    },

    // A hidden tab is not heard: the sound pauses while it is hidden and goes on when it is shown.
    visibility: function() {
      var context = JqAudio.context;
      if (!context || !JqAudio.ready) return;
      if (document.hidden && context.state === 'running') {
        JqAudio.paused = true;
        context.suspend();
      } else if (!document.hidden && JqAudio.paused) {
        JqAudio.paused = false;
        context.resume();
      }
      JqAudio.report();
    },

    // What keeps this browser from playing, or ''.
    lack: function() {
      if (!(window.AudioContext || window.webkitAudioContext)) return 'this browser has no Web Audio';
      if (!window.isSecureContext) return 'audio worklets need a secure page (https: or localhost)';
      if (!window.AudioWorkletNode) return 'this browser has no audio worklets';
      return '';
    },

    // A context at `rate` with the worklet loaded; browsers start it suspended unless the page
    // has had a click or a key, and it is resumed at the first of them.
    make: function(rate) {
      var Context = window.AudioContext || window.webkitAudioContext;
      var context = new Context({ sampleRate: rate, latencyHint: 'playback' });
      var url = URL.createObjectURL(new Blob([JqAudio.processor], { type: 'text/javascript' }));
      return context.audioWorklet.addModule(url).then(function() {
        URL.revokeObjectURL(url);
        if (JqAudio.context) JqAudio.context.close();
        JqAudio.context = context;
        context.onstatechange = JqAudio.report;
        return context;
      }, function(e) {
        context.close();
        throw e;
      });
    },

    resume: function() {
      if (JqAudio.context && JqAudio.context.state === 'suspended' && !JqAudio.paused) JqAudio.context.resume();
    },

    prepare: function() {
      JqAudio.why = JqAudio.lack();
      JqAudio.ready = !JqAudio.why;
      JqAudio.report();
      window.addEventListener('pointerdown', JqAudio.resume, true);
      window.addEventListener('keydown', JqAudio.resume, true);
      document.addEventListener('visibilitychange', JqAudio.visibility);
      Module['audioState'] = function() {
        return { state: JqAudio.state(), why: JqAudio.why,
                 rate: JqAudio.context ? JqAudio.context.sampleRate : 0, playing: !!JqAudio.node,
                 played: JqAudio.played, peak: JqAudio.peak, underruns: JqAudio.underruns };
      };
    },

    // The next block, mixed into two channels of floats by jq_web_audio_mix; its loudest
    // sample is the recent peak.
    feed: function() {
      if (!JqAudio.node) return;
      var frames = JqAudio.block, at = Module['_jq_web_audio_mix'](frames) >> 2;
      var left = HEAPF32.slice(at, at + frames), right = HEAPF32.slice(at + frames, at + 2 * frames);
      JqAudio.peak = HEAPF32[at + 2 * frames];
      JqAudio.node.port.postMessage([left, right], [left.buffer, right.buffer]);
    },

    start: function(context) {
      var node = new AudioWorkletNode(context, 'jqreader-output', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
        processorOptions: { block: JqAudio.block } });
      node.port.onmessage = function(e) {
        JqAudio.played = e.data.played;
        JqAudio.underruns = e.data.underruns;
        JqAudio.feed();
      };
      node.connect(context.destination);
      JqAudio.node = node;
      JqAudio.feed();
      JqAudio.feed();
    },
  },
  $JqAudio__postset: 'addOnPreRun(JqAudio.prepare);',

  jq_web_audio_available__deps: ['$JqAudio'],
  jq_web_audio_available: function() { return JqAudio.ready ? 1 : 0; },

  // Blocks of the kit's buffer size, kept between 1024 and 16384 frames: one is queued ahead.
  // Blocks of the kit's buffer size, kept between 1024 and 16384 frames: one is queued ahead.
  jq_web_audio_open__deps: ['$JqAudio'],
  jq_web_audio_open: function(rate, channels, frames) {
    if (!JqAudio.ready) return 0;
    JqAudio.block = Math.min(Math.max(frames, 1024), 16384);
    JqAudio.played = JqAudio.peak = JqAudio.underruns = 0;
    var opened = JqAudio.context && JqAudio.context.sampleRate === rate ? Promise.resolve(JqAudio.context)
                                                                          : JqAudio.make(rate);
    opened.then(function(context) {
      JqAudio.start(context);
      JqAudio.report();
    }, function(e) {
      JqAudio.why = 'no output at ' + rate + ' Hz: ' + (e.message || e);
      JqAudio.ready = false;
      JqAudio.report();
    });
    return 1;
  },

  jq_web_audio_close__deps: ['$JqAudio'],
  jq_web_audio_close: function() {
    if (!JqAudio.node) return;
    JqAudio.node.port.postMessage('stop');
    JqAudio.node.disconnect();
    JqAudio.node = null;
  },
});
