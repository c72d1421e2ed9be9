// How often the page's guess of a song's text encoding (auto, in
// web/src/song/text-encoding.js) is right, for lyrics written in each
// legacy encoding: each line below is one song, its words split into
// lyric events of one to three characters as karaoke files split them,
// and again as one event (as a track name holds it), encoded by Python's
// codecs (node's TextDecoder reads these encodings
// but cannot write them):
//
//   node bench/encoding_guess.mjs
//
// Nothing here is part of the test run.
import { spawnSync } from 'node:child_process';
import { guessEncoding } from '../web/src/song/text-encoding.js';

const LINES = {
  shift_jis: ['さくら さくら 弥生の空は 見渡すかぎり', '夕焼け小焼けで 日が暮れて 山のお寺の 鐘が鳴る',
    'ふるさとの 山に向かいて 言うことなし', '君の名前を 呼んでみた 遠い空の下で', '雨が降る 街の灯り ひとりきりの夜',
    '春の小川は さらさら行くよ', '明日もまた 会えるかな 笑顔のままで', 'ありがとう 今日までの 思い出を胸に'],
  'euc-kr': ['아리랑 아리랑 아라리요 아리랑 고개로 넘어간다', '나의 살던 고향은 꽃피는 산골', '사랑해요 당신을 영원히',
    '봄이 오면 산에 들에 진달래 피네', '오늘 밤은 별이 빛나는 밤', '우리들의 노래를 함께 불러요', '그대 없는 밤은 너무 길어요',
    '푸른 하늘 은하수 하얀 쪽배에'],
  gbk: ['月亮代表我的心 你问我爱你有多深', '我的中国心 洋装虽然穿在身', '让我们荡起双桨 小船儿推开波浪',
    '在那遥远的地方 有位好姑娘', '甜蜜蜜 你笑得甜蜜蜜', '我们的祖国是花园', '朋友一生一起走 那些日子不再有', '小城故事多 充满喜和乐'],
  big5: ['月亮代表我的心 你問我愛你有多深', '我的中國心 洋裝雖然穿在身', '讓我們蕩起雙槳 小船兒推開波浪',
    '在那遙遠的地方 有位好姑娘', '甜蜜蜜 你笑得甜蜜蜜', '我們的祖國是花園', '朋友一生一起走 那些日子不再有', '小城故事多 充滿喜和樂'],
  'windows-1252': ['À la claire fontaine, m\'en allant promener', 'Frère Jacques, dormez-vous? Sonnez les matines',
    'Stille Nacht, heilige Nacht, alles schläft', 'Cielito lindo, canta y no llores, ¡ay ay ay!',
    'Über den Wolken muß die Freiheit wohl grenzenlos sein', 'Señora, ¿qué canción es ésta?', 'Café au lait, crème brûlée',
    'Fröhliche Weihnacht überall'],
};

const CODECS = { shift_jis: 'shift_jis', 'euc-kr': 'euc_kr', gbk: 'gbk', big5: 'big5', 'windows-1252': 'cp1252' };

// Each line split into pieces of one to three characters, in turn.
const pieces = (line) => {
  const out = [];
  const chars = [...line];
  for (let at = 0, k = 0; at < chars.length; k += 1) {
    const n = 1 + (k % 3);
    out.push(chars.slice(at, at + n).join(''));
    at += n;
  }
  return out;
};

const script = 'import json,sys\nd=json.load(sys.stdin)\nprint(json.dumps({k:[[list(p.encode(c)) for p in s] for s in v] ' +
  'for k,(c,v) in d.items()}))';
const input = Object.fromEntries(Object.entries(LINES).map(([enc, lines]) =>
  [enc, [CODECS[enc], [...lines.map(pieces), ...lines.map((line) => [line])]]]));
const run = spawnSync('python3', ['-c', script], { input: JSON.stringify(input), encoding: 'utf8' });
if (run.status !== 0) throw new Error(run.stderr);
const encoded = JSON.parse(run.stdout);
let right = 0;
let all = 0;
for (const [encoding, songs] of Object.entries(encoded)) {
  const guesses = songs.map((song) => guessEncoding(song.map((bytes) => Uint8Array.from(bytes))));
  const hits = guesses.filter((g) => g === encoding).length;
  right += hits;
  all += songs.length;
  const wrong = guesses.filter((g) => g !== encoding);
  console.log(`${encoding}: ${hits} of ${songs.length} right${wrong.length ? ` (else ${wrong.join(', ')})` : ''}`);
}
console.log(`all: ${right} of ${all}`);
