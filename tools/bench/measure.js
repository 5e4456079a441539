// Injected at document end into the top frame, both by the program's bench hook (VKT_BENCH=1) and by the bare
// WebKitGTK window it is compared with, so that both are measured by the very same page-side code.
//
// Talks to the native side through the "vktbench" message handler, one JSON text per message:
//   {"mark":"document"}     the document has been parsed (this script starts)
//   {"mark":"content"}      the interface has content (#root has children)
//   {"mark":"first-frame"}  two animation frames later: the content has been drawn
//   {"mark":"batch-start","command":C} / {"mark":"batch-end"}  around each timed batch of the call C
//   {"done":{...}}          the page's own figures; the native side prints its line and quits
// The native side takes CLOCK_MONOTONIC when a mark arrives: WebKit rounds performance.now() to a
// millisecond, too coarse for one call, so per-call round trips are the intervals between the arrivals of
// consecutive calls C of a batch (each call is sent as soon as the previous answer has been parsed; calls the
// interface makes meanwhile are told apart by their text).
(() => {
  // The harness may rewrite this line to change the amount of work.
  const CONFIG = { settleMs: 1000, warmupBatches: 20, batches: 200, batchSize: 50 };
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
    mark({ mark: "document" });
    await content();
    mark({ mark: "content" });
    await frame();
    await frame();
    mark({ mark: "first-frame" });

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
    mark({ done: { batchSize: CONFIG.batchSize, batchMs, answer } });
  })();
})();
