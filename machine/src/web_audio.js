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
    channels: 2,
    block: 4096,
    played: 0,
    peak: 0,
    underruns: 0,

    // The worklet: a queue of blocks of interleaved 16-bit samples. It asks for a block when
    // less than one is left, and reports what it played: frames, the loudest sample since the
    // last report (0 to 1), and frames it had nothing for.
    processor: `
      class JqOutput extends AudioWorkletProcessor {
        constructor(options) {
          super();
          this.channels = options.processorOptions.channels;
          this.low = options.processorOptions.block;
          this.queue = [];
          this.offset = 0;
          this.queued = 0;
          this.asked = true;
          this.started = false;
          this.stopped = false;
          this.played = 0;
          this.peak = 0;
          this.underruns = 0;
          this.port.onmessage = (e) => {
            if (e.data === 'stop') { this.stopped = true; return; }
            this.queue.push(e.data);
            this.queued += e.data.length / this.channels;
            this.asked = false;
            this.started = true;
          };
        }
        process(inputs, outputs) {
          const left = outputs[0][0], right = outputs[0][1] || left;
          for (let i = 0; i < left.length; i++) {
            let l = 0, r = 0;
            if (this.queue.length) {
              const block = this.queue[0];
              l = block[this.offset] / 32768;
              r = this.channels === 2 ? block[this.offset + 1] / 32768 : l;
              this.offset += this.channels;
              if (this.offset >= block.length) { this.queue.shift(); this.offset = 0; }
              this.queued--;
              this.played++;
            } else if (this.started) {
              this.underruns++;
            }
            left[i] = l;
            right[i] = r;
            this.peak = Math.max(this.peak, Math.abs(l), Math.abs(r));
          }
          if (this.queued < this.low && !this.asked) {
            this.asked = true;
            this.port.postMessage({ played: this.played, peak: this.peak, underruns: this.underruns });
            this.peak = 0;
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

    feed: function() {
      if (!JqAudio.node) return;
      var frames = JqAudio.block, at = Module['_jq_web_audio_mix'](frames) >> 1;
      var samples = HEAP16.slice(at, at + frames * JqAudio.channels);
      JqAudio.node.port.postMessage(samples, [samples.buffer]);
    },

    start: function(context) {
      var node = new AudioWorkletNode(context, 'jqreader-output', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
        processorOptions: { channels: JqAudio.channels, block: JqAudio.block } });
      node.port.onmessage = function(e) {
        JqAudio.played = e.data.played;
        JqAudio.peak = e.data.peak;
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
    JqAudio.channels = channels;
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
