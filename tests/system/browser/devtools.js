// SPDX-License-Identifier: GPL-2.0-or-later
// Headless Chromium driven through its DevTools protocol on a pipe, with node's built-ins only.
//
//   const browser = await Browser.start(chromiumPath, extraFlags);
//   const page = await browser.newPage({ width, height });
//   await page.navigate(url); await page.evaluate('1 + 1'); browser.close();
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

class Browser {
  static start(chromium, extraFlags) {
    return new Browser(chromium, extraFlags || []);
  }

  constructor(chromium, extraFlags) {
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'jq-chromium-'));
    const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--user-data-dir=' + this.profile, '--remote-debugging-pipe'].concat(extraFlags);
    if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
    // The browser's home is its fresh profile too, so that nothing of it lands in the user's home.
    const env = Object.assign({}, process.env, { HOME: this.profile, XDG_CONFIG_HOME: this.profile, XDG_CACHE_HOME: this.profile });
    this.process = spawn(chromium, flags.concat(['about:blank']), { env, stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    this.log = '';
    this.process.stderr.on('data', (d) => { this.log = (this.log + d).slice(-4000); });
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    let inbox = '';
    // DevTools messages: JSON ended by a NUL byte, on fd 3 to the browser and fd 4 from it.
    this.process.stdio[4].on('data', (chunk) => {
      inbox += chunk.toString('utf8');
      let end;
      while ((end = inbox.indexOf('\0')) >= 0) {
        const message = JSON.parse(inbox.slice(0, end));
        inbox = inbox.slice(end + 1);
        if (message.id && this.pending.has(message.id)) {
          const { resolve, reject } = this.pending.get(message.id);
          this.pending.delete(message.id);
          if (message.error) reject(new Error(JSON.stringify(message.error))); else resolve(message.result);
        } else if (message.method) {
          for (const listener of this.listeners.slice())
            if (listener.method === message.method && listener.session === message.sessionId) listener.handle(message.params);
        }
      }
    });
  }

  send(method, params, sessionId) {
    const id = this.nextId++;
    const message = { id, method, params: params || {} };
    if (sessionId) message.sessionId = sessionId;
    this.process.stdio[3].write(JSON.stringify(message) + '\0');
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }

  // Calls `handle` with the parameters of every `method` event of the session; returns the stop.
  on(method, session, handle) {
    const listener = { method, session, handle };
    this.listeners.push(listener);
    return () => { const k = this.listeners.indexOf(listener); if (k >= 0) this.listeners.splice(k, 1); };
  }

  // The next `method` event of the session, within `ms`.
  event(method, session, ms) {
    return new Promise((resolve, reject) => {
      const stop = this.on(method, session, (params) => { stop(); clearTimeout(timer); resolve(params); });
      const timer = setTimeout(() => { stop(); reject(new Error(method + ' timed out')); }, ms);
    });
  }

  async newPage(size) {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, sessionId, targetId);
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    await page.send('Emulation.setDeviceMetricsOverride',
                    { width: size.width, height: size.height, deviceScaleFactor: 1, mobile: false });
    return page;
  }

  close() {
    try { this.process.stdio[3].write(JSON.stringify({ id: this.nextId++, method: 'Browser.close' }) + '\0'); } catch (e) { /* gone */ }
    return new Promise((resolve) => setTimeout(() => {
      this.process.kill('SIGKILL');
      fs.rmSync(this.profile, { recursive: true, force: true });
      resolve();
    }, 500));
  }
}

class Page {
  constructor(browser, sessionId, targetId) {
    this.browser = browser;
    this.session = sessionId;
    this.target = targetId;
  }

  send(method, params) { return this.browser.send(method, params, this.session); }
  event(method, ms) { return this.browser.event(method, this.session, ms); }
  on(method, handle) { return this.browser.on(method, this.session, handle); }

  // Navigates and waits for the load event; the navigation's error text, or ''.
  async navigate(url, ms) {
    const loaded = this.event('Page.loadEventFired', ms || 15000);
    const nav = await this.send('Page.navigate', { url });
    if (nav.errorText) { loaded.catch(() => {}); return nav.errorText; }
    await loaded;
    return '';
  }

  // The value of an expression (promises awaited); throws the page's exception.
  async evaluate(expression) {
    const result = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (result.exceptionDetails)
      throw new Error('in the page: ' + (result.exceptionDetails.exception && result.exceptionDetails.exception.description ||
                                         result.exceptionDetails.text));
    return result.result.value;
  }

  // Evaluates `expression` every `step` ms until it is true; false after `ms`.
  async until(expression, ms, step) {
    const end = Date.now() + ms;
    for (;;) {
      if (await this.evaluate(expression)) return true;
      if (Date.now() > end) return false;
      await new Promise((resolve) => setTimeout(resolve, step || 50));
    }
  }
}

module.exports = { Browser, Page };
