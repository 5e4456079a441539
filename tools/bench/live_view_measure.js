// The live view's measuring script, injected by the program's bench hook (VKT_BENCH=1,
// VKT_BENCH_SCRIPT=this file) for tools/bench/live_view_bench.py.
//
// In the real interface with the simulated pedal: connects from Setup as a user does, waits for the live
// dashboard, then measures three phases of equal length, one after the other:
//   live     the interface as it is: its live loop polls read_live_values and updates the three meters;
//   drag     the live loop still running, the throttle's curve editor open over the dashboard, and one of
//            its nodes dragged up and down by a pointer move every frame: the editor redraws the curve and
//            its live marker while the meters behind it keep going;
//   control  the live loop stopped; this script updates the same meter elements every frame with values of
//            its own, without calling the core: what the web view manages when nothing but drawing is done;
//   bare     the interface taken off the page (its elements and its styles) and one bar moved by a transform
//            every frame, nothing else: what this web view, in this drawing mode and on this machine, draws
//            at best. The dashboard's frame rate is judged against it.
// Per phase: every animation frame's time, and (live) every poll's send and answer time and every hand-over
// of fresh values to the view (a change of the meters' text, with the frame that made it when one did). The
// harness turns them into figures.
// Marks each phase's start and end ("phase-start"/"phase-end"), where the hook reads the main thread's CPU
// time. Reports {"done": {...}} through the "vktbench" handler; the hook prints it as one "vkt-bench" line.
(() => {
  // The harness may rewrite this line to change the amount of work.
  const CONFIG = { settleMs: 2000, phaseMs: 10000, pageCss: '' };
  const CHANNELS = ['ch1', 'ch2', 'ch3'];

  const handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers || !handlers.vktbench || !handlers.vkt || window.__vktBenchStarted) return;
  window.__vktBenchStarted = true;
  const mark = (message) => handlers.vktbench.postMessage(JSON.stringify(message));
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const until = async (what, probe, timeoutMs = 30000) => {
    const deadline = performance.now() + timeoutMs;
    for (;;) {
      const value = probe();
      if (value) return value;
      if (performance.now() > deadline) throw new Error(`${what} did not happen in ${timeoutMs} ms`);
      await sleep(50);
    }
  };

  // Every read_live_values of the interface, with the times it went out and its answer came back.
  const polls = [];
  const bridge = handlers.vkt;
  const post = bridge.postMessage.bind(bridge);
  // Set once the live phase is over: the live loop's next poll then never gets an answer, which stops it.
  let holdPolls = false;
  bridge.postMessage = (text) => {
    if (typeof text !== 'string' || !text.includes('"read_live_values"')) return post(text);
    if (holdPolls) return new Promise(() => undefined);
    const poll = { sent: performance.now(), answered: null };
    polls.push(poll);
    return post(text).then((reply) => {
      poll.answered = performance.now();
      return reply;
    });
  };

  // A change the page makes in an animation frame callback is painted by that same frame. So that such a change
  // is counted for that frame (and not, by its time, for the next one), every frame callback is followed by a
  // microtask that hands the frame's time stamp to `frameChanges`; it runs after the callback's own microtasks,
  // among them the interface's commit of a store change. Changes it does not see are counted by their time.
  let frameChanges = null;
  const requestFrame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) =>
    requestFrame((time) => {
      callback(time);
      queueMicrotask(() => frameChanges?.(time));
    });

  // Frame times (the frame's own time stamp, the one every callback of that frame gets) until stopped.
  const countFrames = () => {
    const frames = [];
    let running = true;
    const tick = (time) => {
      if (!running) return;
      frames.push(time);
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    return () => {
      running = false;
      return frames;
    };
  };

  const meter = (key) => {
    const root = document.querySelector(`[data-testid="active-output-${key}"]`);
    return {
      value: root.querySelector(`[data-testid="active-output-${key}-value"]`),
      percent: root.querySelector(`[data-testid="active-output-${key}-percent"]`),
      bar: root.querySelector('[role="meter"]'),
    };
  };

  const livePhase = async () => {
    const updates = [];
    // The meters' text changes when the interface hands fresh values to the view; `frame` is the time stamp of
    // the frame whose callbacks made the change, or null for a change made outside a frame.
    const record = (records, frame) => {
      if (records.length === 0) return;
      // The newest answered poll is the one whose values the session just took.
      let source = null;
      for (let i = polls.length - 1; i >= 0; i--) {
        if (polls[i].answered !== null) {
          source = polls[i];
          break;
        }
      }
      updates.push({ at: performance.now(), sent: source ? source.sent : null, frame });
    };
    const observer = new MutationObserver((records) => record(records, null));
    frameChanges = (time) => record(observer.takeRecords(), time);
    for (const key of CHANNELS) {
      const value = document.querySelector(`[data-testid="active-output-${key}-value"]`);
      observer.observe(value, { characterData: true, childList: true, subtree: true });
    }
    const firstPoll = polls.length;
    mark({ mark: 'phase-start', phase: 'live' });
    const started = performance.now();
    const stopFrames = countFrames();
    await sleep(CONFIG.phaseMs);
    const frames = stopFrames();
    const ended = performance.now();
    mark({ mark: 'phase-end', phase: 'live' });
    frameChanges = null;
    observer.disconnect();
    return {
      started,
      ended,
      frames,
      updates,
      polls: polls.slice(firstPoll).map((poll) => [poll.sent, poll.answered]),
      hasFocus: document.hasFocus(),
      hidden: document.visibilityState === 'hidden',
    };
  };

  // Per frame of the drag phase: whether the working curve, the editor's live marker and the throttle's meter
  // behind the editor changed since the frame before.
  const dragPhase = async () => {
    const launch = document.querySelector('[data-testid="launch-editor-ch3"]');
    // An interface from before the curve editor: nothing to drag.
    if (!launch) return null;
    launch.click();
    const editor = await until('the curve editor', () => document.querySelector('[data-testid="curve-editor"]'));
    const plot = editor.querySelector('[data-testid="editor-plot"]');
    const node = editor.querySelector('[data-testid="curve-node-8"]');
    const curve = editor.querySelector('[data-testid="working-curve"]');
    const marker = editor.querySelector('[data-testid="live-marker"]');
    const meterValue = meter('ch3').value;
    await sleep(500);
    const box = plot.getBoundingClientRect();
    const grip = node.getBoundingClientRect();
    const x = grip.left + grip.width / 2;
    const pointer = (type, y) =>
      new PointerEvent(type, {
        bubbles: true, cancelable: true, composed: true, pointerId: 1, pointerType: 'mouse', isPrimary: true,
        button: 0, buttons: type === 'pointerup' ? 0 : 1, clientX: x, clientY: y,
      });
    node.dispatchEvent(pointer('pointerdown', grip.top + grip.height / 2));
    const frames = [];
    const changes = { curve: 0, marker: 0, meter: 0 };
    let last = null;
    let running = true;
    let step = 0;
    const tick = (time) => {
      if (!running) return;
      frames.push(time);
      const seen = { curve: curve.getAttribute('d'), marker: marker.getAttribute('transform'), meter: meterValue.textContent };
      if (last) for (const key of Object.keys(changes)) if (seen[key] !== last[key]) changes[key] += 1;
      last = seen;
      step += 1;
      // Up and down through most of the plot, about once every 1.5 s at 60 frames a second.
      plot.dispatchEvent(pointer('pointermove', box.top + box.height * (0.5 + 0.4 * Math.sin(step / 15))));
      requestAnimationFrame(tick);
    };
    mark({ mark: 'phase-start', phase: 'drag' });
    const started = performance.now();
    requestAnimationFrame(tick);
    await sleep(CONFIG.phaseMs);
    running = false;
    const ended = performance.now();
    mark({ mark: 'phase-end', phase: 'drag' });
    plot.dispatchEvent(pointer('pointerup', box.top + box.height / 2));
    editor.querySelector('button[aria-label="Close"]').click();
    await until('the editor closing', () => !document.querySelector('[data-testid="curve-editor"]'));
    return { started, ended, frames, changes, moves: step };
  };

  const controlPhase = async () => {
    const meters = CHANNELS.map(meter);
    const frames = [];
    let running = true;
    let step = 0;
    const draw = (time) => {
      if (!running) return;
      frames.push(time);
      step += 1;
      meters.forEach((m, index) => {
        const value = (step * 331 + index * 21845) % 65536;
        const percent = Math.min(100, Math.max(0, (value / 65535) * 100)).toFixed(2);
        m.value.firstChild.nodeValue = `${value.toLocaleString('en-US')} / 65,535`;
        m.percent.firstChild.nodeValue = percent;
        m.bar.setAttribute('aria-valuenow', String(value));
        m.bar.firstElementChild.style.transform = `scaleX(${Number(percent) / 100})`;
      });
      requestAnimationFrame(draw);
    };
    mark({ mark: 'phase-start', phase: 'control' });
    const started = performance.now();
    requestAnimationFrame(draw);
    await sleep(CONFIG.phaseMs);
    running = false;
    const ended = performance.now();
    mark({ mark: 'phase-end', phase: 'control' });
    return { started, ended, frames };
  };

  // Last, since it takes the interface off the page for good. The React tree stays alive but detached: with
  // the live loop held, it draws nothing.
  const barePhase = async () => {
    for (const node of document.querySelectorAll('style, link[rel="stylesheet"]')) node.remove();
    document.documentElement.removeAttribute('class');
    document.documentElement.removeAttribute('style');
    document.body.replaceChildren();
    document.body.removeAttribute('class');
    const track = document.createElement('div');
    track.style.cssText = 'width: 600px; height: 10px; margin: 40px; overflow: hidden; background: #ddd';
    const bar = document.createElement('div');
    bar.style.cssText = 'width: 100%; height: 100%; background: #4b148a; transform-origin: left';
    track.append(bar);
    document.body.append(track);
    await sleep(500);
    const frames = [];
    let running = true;
    let step = 0;
    const draw = (time) => {
      if (!running) return;
      frames.push(time);
      step += 1;
      bar.style.transform = `scaleX(${((step * 331) % 65536) / 65535})`;
      requestAnimationFrame(draw);
    };
    mark({ mark: 'phase-start', phase: 'bare' });
    const started = performance.now();
    requestAnimationFrame(draw);
    await sleep(CONFIG.phaseMs);
    running = false;
    const ended = performance.now();
    mark({ mark: 'phase-end', phase: 'bare' });
    return { started, ended, frames };
  };

  (async () => {
    try {
      // As an owner who ticked "Do not ask me this again": the dashboard opens without the wizard.
      localStorage.setItem('vkt_skip_wizard', 'true');
      const connect = await until('the Setup page', () => document.querySelector('[data-testid="connect"]'));
      connect.click();
      await until('the pedal connected', () => document.querySelector('[data-testid="connection-status"]')?.textContent === 'connected');
      await until('the meters', () => CHANNELS.every((key) => document.querySelector(`[data-testid="active-output-${key}"]`)));
      if (CONFIG.pageCss) {
        // An experiment of the harness's (--page-css): the same page with some of its look taken away.
        const style = document.createElement('style');
        style.textContent = CONFIG.pageCss;
        document.head.append(style);
      }
      await sleep(CONFIG.settleMs);
      const live = await livePhase();
      const drag = await dragPhase();
      // The live loop ends here; the meters keep their last values until the control draws its own.
      holdPolls = true;
      await sleep(500);
      const control = await controlPhase();
      const bare = await barePhase();
      mark({ done: { live, drag, control, bare, config: CONFIG } });
    } catch (error) {
      mark({ done: { failed: String(error && error.stack ? error.stack : error) } });
    }
  })();
})();
