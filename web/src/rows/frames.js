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

// The user's input since the last frame. The frame that paints the answer
// to a click or a key does none of the queue's work, which waits for the
// next frame: in a batch of thousands of rows that work, with the layout
// and paint it brings, is most of a frame, and the answer would be painted
// only after it. A frame is passed over so once in a row at most, so that
// input however fast never holds the page's changes back, and only for
// input of the last INPUT_FRESH_MS, whose answer may still be unpainted.
const INPUT_FRESH_MS = 100;
let inputAt = -Infinity;
for (const type of ['pointerdown', 'pointerup', 'keydown', 'click']) {
  addEventListener(type, () => {
    inputAt = performance.now();
  }, { capture: true, passive: true });
}

export function createFrameQueue(apply, afterEach) {
  const queue = [];
  let head = 0;
  let frame = 0;
  let timer = 0;
  let wait = 0;
  let last = -Infinity;
  let passedOver = false;

  function run() {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
    frame = 0;
    timer = 0;
    const now = performance.now();
    if (inputAt > last && now - inputAt < INPUT_FRESH_MS && !passedOver && !document.hidden) {
      passedOver = true;
      inFrame();
      return;
    }
    passedOver = false;
    last = now;
    const until = now + BUDGET_MS;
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
