// Injected at document end into the top frame, both by the program's bench hook (VKT_BENCH=1) and by the bare
// WebKitGTK window it is compared with, so that both are measured by the very same page-side code.
//
// Talks to the native side through the "vktbench" message handler, one JSON text per message:
//   {"mark":"document"}     the document has been parsed (this script starts)
//   {"mark":"content"}      the interface has content (#root has children)
//   {"mark":"first-frame"}  two animation frames later: the content has been drawn
//   {"mark":"batch-start","command":C} / {"mark":"batch-end"}  around each timed batch of the call C
//   {"done":{...}}          the page's own figures (the calls' batches, and the start-up steps on the page's
//                           clock); the native side prints its line and quits
// The native side takes CLOCK_MONOTONIC when a mark arrives: WebKit rounds performance.now() to a
// millisecond, too coarse for one call, so per-call round trips are the intervals between the arrivals of
// consecutive calls C of a batch (each call is sent as soon as the previous answer has been parsed; calls the
// interface makes meanwhile are told apart by their text).
(() => {
  // The harness may rewrite this line to change the amount of work.
  const CONFIG = { settleMs: 1000, warmupBatches: 20, batches: 200, batchSize: 50, pageCss: '' };
  const COMMAND = JSON.stringify({ cmd: "platform_info", args: {} });

  const handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers || !handlers.vktbench || !handlers.vkt || window.__vktBenchStarted) return;
  window.__vktBenchStarted = true;
  const mark = (message) => handlers.vktbench.postMessage(JSON.stringify(message));

  const hasContent = () => {
    const root = document.getElementById("root");
    return root ? root.hasChildNodes() : !!document.body && document.body.hasChildNodes();
  };
  const content = () =>
    new Promise((resolve) => {
      if (hasContent()) return resolve();
      const observer = new MutationObserver(() => {
        if (!hasContent()) return;
        observer.disconnect();
        resolve();
      });
      observer.observe(document.documentElement, { childList: true, subtree: true });
    });
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  // The answer is parsed as the interface's bridge does, so that its cost is part of the trip.
  const call = async () => JSON.parse(await handlers.vkt.postMessage(COMMAND));

  const batch = async (timed) => {
    if (timed) mark({ mark: "batch-start", command: COMMAND });
    const started = performance.now();
    for (let i = 0; i < CONFIG.batchSize; i++) await call();
    const elapsed = performance.now() - started;
    if (timed) mark({ mark: "batch-end" });
    return elapsed;
  };

  (async () => {
    // On the page's clock: when each start-up step was reached, to split the time from the content to the
    // first drawn frame into the wait for the first frame to begin and the frame itself.
    const startup = {};
    startup.document = performance.now();
    mark({ mark: "document" });
    if (CONFIG.pageCss) {
      // An experiment of the harness's (--page-css): the same page with some of its look taken away.
      const style = document.createElement("style");
      style.textContent = CONFIG.pageCss;
      document.head.append(style);
    }
    await content();
    startup.content = performance.now();
    mark({ mark: "content" });
    // The program's hook notes its main thread's CPU time at these marks (the bare window ignores them).
    mark({ mark: "phase-start", phase: "content-to-frame" });
    // Until the first frame begins, a chain of short timers notes when it gets to run: long gaps mean the
    // page's main thread was busy (scripts, style, layout), short ones that it sat waiting for the frame.
    const ticks = [];
    let ticking = true;
    const tick = () => {
      if (!ticking) return;
      ticks.push(performance.now());
      setTimeout(tick, 1);
    };
    setTimeout(tick, 1);
    startup.firstFrameTime = await frame();
    startup.firstFrameCallback = performance.now();
    mark({ mark: "phase-end", phase: "content-to-frame" });
    ticking = false;
    startup.ticks = ticks;
    startup.secondFrameTime = await frame();
    startup.secondFrameCallback = performance.now();
    mark({ mark: "first-frame" });
    // The page's own start-up phases, on the same clock: the document parsed, and the program's interface's
    // marks (the bare page has none).
    const navigation = performance.getEntriesByType("navigation")[0];
    if (navigation) startup.documentParsed = navigation.domInteractive;
    for (const name of ["vkt-script-parsed", "vkt-modules-set-up", "vkt-first-render"]) {
      const entry = performance.getEntriesByName(name)[0];
      if (entry) startup[name] = entry.startTime;
    }

    // Whatever the interface does on its own at start is over before the calls are timed.
    await sleep(CONFIG.settleMs);
    let answer = null;
    try {
      answer = await call();
    } catch (error) {
      mark({ done: { failed: String(error) } });
      return;
    }
    for (let i = 0; i < CONFIG.warmupBatches; i++) await batch(false);
    const batchMs = [];
    for (let i = 0; i < CONFIG.batches; i++) batchMs.push(await batch(true));
    mark({ done: { batchSize: CONFIG.batchSize, batchMs, answer, startup } });
  })();
})();
