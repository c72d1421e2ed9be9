// The qel2mid command on Node.js, as src/QEL2MID.cpp is the native tool's
// main and nothing more: it readies the signals, takes the two names,
// runs the conversion, prints what the run says and ends with the run's
// status. bin/qel2mid starts it. The files beside it are the native run's
// own, one for one (run.cpp, files*.cpp, partial*.cpp, console*.cpp); the
// rewrite, its sizes, the endings and every message are the core's.
import { say } from './console.js';
import { programArguments } from './files.js';
import { guardInterruptions } from './partial.js';
import { run, wrongArguments } from './run.js';
import { openCore } from '../stream.js';

guardInterruptions();
const core = await openCore();
const names = programArguments();
const result = names.length === 2 ? await run(core, names[0], names[1]) : wrongArguments(core);
await say(result.messages, result.stream);
process.exitCode = result.status;
// A listener for a signal keeps nothing alive, but the watch over npx's
// shell would, were it not unreferenced; the run is over either way.
process.exit();
