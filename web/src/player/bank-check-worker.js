// Checks a chosen sound bank off the page's thread (bank-check.js): a bank
// of 140 MB takes the synthesizer's loader more than a second to read,
// which would hold the page. One check, then the page ends the worker.
import { checkBank } from './bank-check.js';

self.onmessage = ({ data }) => {
  postMessage(checkBank(data.name, data.buffer));
};
