// A piano-roll picture of a converted file: each note a bar at its pitch
// and time, coloured by track, with a time axis in seconds and pitch
// labels on the left. The pitches are named by letters in every language,
// as piano rolls name them; the seconds by the page's language.
import { t } from '../i18n/catalogue.js';

const NAMES = ['C', 'C♯', 'D', 'D♯', 'E', 'F', 'F♯', 'G', 'G♯', 'A', 'A♯', 'B'];
const LEFT = 44;
const BOTTOM = 22;

// Each track's hue a golden angle on from the last, so that colours stay
// apart however many tracks a song has; the lightness steps too, so that
// tracks whose hues come round close again still differ.
export function trackColour(index) {
  const hue = (220 + index * 137.508) % 360;
  const lightness = [42, 52, 34][Math.floor(index / 3) % 3];
  return `hsl(${hue.toFixed(1)} 70% ${lightness}%)`;
}

export function pitchName(midi) {
  return `${NAMES[midi % 12]}${Math.floor(midi / 12) - 1}`;
}

// A step between time labels that leaves room for about eight of them,
// however long the song: past the list, whole hours by powers of ten.
function timeStep(seconds) {
  const steps = [0.25, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1800, 3600, 7200];
  return steps.find((s) => seconds / s <= 8) || 3600 * 10 ** Math.ceil(Math.log10(seconds / 8 / 3600));
}

function timeLabel(seconds) {
  if (seconds < 60) return t('length.seconds', { s: String(+seconds.toFixed(2)) });
  const m = Math.floor(seconds / 60);
  const s = Math.round(seconds % 60);
  return `${m}:${String(s).padStart(2, '0')}`;
}

// A very large song is drawn from its summary: for each column of time
// and each pitch, the track (plus one, 0 for none) of a note sounding
// there, each run of one track drawn as one bar.
function drawSummary(g, summary, { x, width, y, row, low, high }) {
  const { columns, cells } = summary;
  const step = width / columns;
  for (let p = low; p <= high; p += 1) {
    const base = p * columns;
    let c = 0;
    while (c < columns) {
      const value = cells[base + c];
      let end = c + 1;
      while (end < columns && cells[base + end] === value) end += 1;
      if (value !== 0) {
        g.fillStyle = trackColour(value - 1);
        g.fillRect(x + c * step, y(p) + 0.5, Math.max(1.5, (end - c) * step), Math.max(1, row - 1));
      }
      c = end;
    }
  }
}

// The pitches shown: the song's lowest and highest notes with two to
// spare either side, or an octave around middle C for a song of none.
function pitchRange(notes) {
  if (notes.count === 0) return { low: 58, high: 74 };
  let low = 127;
  let high = 0;
  for (let k = 0; k < notes.count; k += 1) {
    low = Math.min(low, notes.pitch[k]);
    high = Math.max(high, notes.pitch[k]);
  }
  return { low: Math.max(0, low - 2), high: Math.min(127, high + 2) };
}

// Where each pitch and time falls on a canvas of this size.
function layout(width, height, seconds, { low, high }) {
  const span = Math.max(seconds, 0.001);
  const plotWidth = width - LEFT - 4;
  const plotHeight = height - BOTTOM - 4;
  const row = plotHeight / (high - low + 1);
  return {
    width, height, span, plotWidth, plotHeight, row, low, high,
    x: (at) => LEFT + (at / span) * plotWidth,
    y: (p) => 4 + (high - p) * row,
  };
}

// Rows of the black keys shaded, and octave lines with labels.
function drawKeys(g, { low, high, row, plotWidth, y }) {
  g.font = '11px system-ui, sans-serif';
  g.textBaseline = 'middle';
  g.textAlign = 'right';
  const labelEvery = row >= 10 ? 1 : 12;
  for (let p = low; p <= high; p += 1) {
    if ([1, 3, 6, 8, 10].includes(p % 12)) {
      g.fillStyle = '#f1f3f5';
      g.fillRect(LEFT, y(p), plotWidth, row);
    }
    if (p % labelEvery === 0) {
      g.fillStyle = '#495057';
      g.fillText(pitchName(p), LEFT - 4, y(p) + row / 2);
    }
    if (p % 12 === 0) {
      g.fillStyle = '#ced4da';
      g.fillRect(LEFT, y(p) + row - 1, plotWidth, 1);
    }
  }
}

function drawTimeAxis(g, { span, width, height, plotHeight, x }) {
  g.textAlign = 'center';
  g.textBaseline = 'top';
  const step = timeStep(span);
  for (let at = 0; at <= span + 1e-9; at += step) {
    g.fillStyle = '#dee2e6';
    g.fillRect(x(at), 4, 1, plotHeight);
    g.fillStyle = '#495057';
    g.fillText(timeLabel(at), Math.min(x(at), width - 20), height - BOTTOM + 5);
  }
}

function drawNotes(g, notes, { span, plotWidth, row, x, y }) {
  for (let k = 0; k < notes.count; k += 1) {
    g.fillStyle = trackColour(notes.track[k]);
    const w = Math.max(1.5, (notes.duration[k] / span) * plotWidth);
    g.fillRect(x(notes.time[k]), y(notes.pitch[k]) + 0.5, w, Math.max(1, row - 1));
  }
}

// Draws the notes on the canvas and returns the geometry that the play
// cursor needs: where time 0 and the end of the song fall.
export function drawPianoRoll(canvas, picture) {
  const { notes, seconds } = picture;
  const ratio = window.devicePixelRatio || 1;
  const width = canvas.clientWidth || 800;
  const height = canvas.clientHeight || 220;
  canvas.width = Math.round(width * ratio);
  canvas.height = Math.round(height * ratio);
  const g = canvas.getContext('2d');
  g.scale(ratio, ratio);
  g.clearRect(0, 0, width, height);

  const at = layout(width, height, seconds, pitchRange(notes));
  drawKeys(g, at);
  drawTimeAxis(g, at);
  if (picture.summary) {
    drawSummary(g, picture.summary, { x: LEFT, width: at.plotWidth, y: at.y, row: at.row, low: at.low, high: at.high });
  } else {
    drawNotes(g, notes, at);
  }
  canvas.dataset.notes = String(notes.count);
  return { left: LEFT, width: at.plotWidth, seconds: at.span };
}
