// Changes to the page gathered and made in one animation frame, so that a
// batch of thousands of files costs a few layouts, not one per change.
// Each layout of the page costs more as the rows grow in number, so such
// frames come at most every GAP_MS (the first change after a quiet spell
// is drawn in the next frame). A frame does at most BUDGET_MS of work and
// leaves the rest to the next, so that a click is always answered soon. A
// page in a background tab gets no frames: a timer stands in for them.
const BUDGET_MS = 8;
const GAP_MS = 100;
const HIDDEN_DELAY_MS = 250;

export function createFrameQueue(apply, afterEach) {
  const queue = [];
  let head = 0;
  let frame = 0;
  let timer = 0;
  let wait = 0;
  let last = -Infinity;

  function run() {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
    frame = 0;
    timer = 0;
    last = performance.now();
    const until = performance.now() + BUDGET_MS;
    while (head < queue.length && performance.now() < until) {
      apply(queue[head]);
      queue[head] = undefined;
      head += 1;
    }
    if (head === queue.length) {
      queue.length = 0;
      head = 0;
    } else {
      inFrame();
    }
    afterEach();
  }

  function inFrame() {
    wait = 0;
    frame = requestAnimationFrame(run);
    timer = setTimeout(run, HIDDEN_DELAY_MS);
  }

  function schedule() {
    if (frame || timer || wait) return;
    const early = last + GAP_MS - performance.now();
    if (early > 0) wait = setTimeout(inFrame, early);
    else inFrame();
  }

  return {
    push(item) {
      queue.push(item);
      schedule();
    },
    // For changes that only need the latest state drawn (a progress, the
    // batch line): nothing is queued, the next frame's end draws them.
    touch: schedule,
  };
}
