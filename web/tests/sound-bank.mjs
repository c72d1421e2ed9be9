// A sound bank made here for the bank tests: an SF2 file of one preset
// (bank 0, program 0) whose one instrument plays a looped sine wave, so
// that a song played with it has no harmonics, where TimGM6mb's piano
// has strong ones.

const ascii = (text, size) => {
  const out = Buffer.alloc(size);
  out.write(text, 'latin1');
  return out;
};

function chunk(id, body) {
  const head = Buffer.alloc(8);
  head.write(id, 'latin1');
  head.writeUInt32LE(body.length, 4);
  return Buffer.concat([head, body, body.length % 2 ? Buffer.alloc(1) : Buffer.alloc(0)]);
}

const list = (type, chunks) => chunk('LIST', Buffer.concat([ascii(type, 4), ...chunks]));

// Records of little-endian fields: [[bits, value], ...] each, a name of
// 20 bytes written as ['name', text].
function records(rows) {
  return Buffer.concat(rows.map((fields) => Buffer.concat(fields.map(([kind, value]) => {
    if (kind === 'name') return ascii(value, 20);
    const out = Buffer.alloc(kind / 8);
    if (kind === 8) out.writeUInt8(value);
    else if (kind === 16) out.writeUInt16LE(value);
    else out.writeUInt32LE(value);
    return out;
  }))));
}

// 20 periods of a sine, 100 samples each: 440 Hz at 44 kHz, played as
// A4 (key 69), looped over its last 19 periods.
function sine() {
  const samples = Buffer.alloc((2000 + 46) * 2);
  for (let k = 0; k < 2000; k += 1) samples.writeInt16LE(Math.round(Math.sin((2 * Math.PI * k) / 100) * 20000), 2 * k);
  return samples;
}

export function sineBank() {
  const info = list('INFO', [
    chunk('ifil', records([[[16, 2], [16, 1]]])),
    chunk('isng', ascii('EMU8000', 8)),
    chunk('INAM', ascii('Sine', 6)),
  ]);
  const sdta = list('sdta', [chunk('smpl', sine())]);
  const pdta = list('pdta', [
    chunk('phdr', records([
      [['name', 'Sine'], [16, 0], [16, 0], [16, 0], [32, 0], [32, 0], [32, 0]],
      [['name', 'EOP'], [16, 0], [16, 0], [16, 1], [32, 0], [32, 0], [32, 0]],
    ])),
    chunk('pbag', records([[[16, 0], [16, 0]], [[16, 1], [16, 0]]])),
    chunk('pmod', Buffer.alloc(10)),
    // Generator 41: the instrument.
    chunk('pgen', records([[[16, 41], [16, 0]], [[16, 0], [16, 0]]])),
    chunk('inst', records([[['name', 'Sine'], [16, 0]], [['name', 'EOI'], [16, 1]]])),
    chunk('ibag', records([[[16, 0], [16, 0]], [[16, 2], [16, 0]]])),
    chunk('imod', Buffer.alloc(10)),
    // Generator 54: loop continuously; 53, last: the sample.
    chunk('igen', records([[[16, 54], [16, 1]], [[16, 53], [16, 0]], [[16, 0], [16, 0]]])),
    chunk('shdr', records([
      [['name', 'Sine'], [32, 0], [32, 2000], [32, 100], [32, 2000], [32, 44000], [8, 69], [8, 0], [16, 0], [16, 1]],
      [['name', 'EOS'], [32, 0], [32, 0], [32, 0], [32, 0], [32, 0], [8, 0], [8, 0], [16, 0], [16, 0]],
    ])),
  ]);
  return chunk('RIFF', Buffer.concat([ascii('sfbk', 4), info, sdta, pdta]));
}
