// Writes the page's software bill of materials, an SPDX 2.3 document in
// JSON: the page itself, every npm package that reaches the site (as the
// lock file pins them, the packages that only build or test the page left
// out, as LICENSES.txt leaves them out), wasi-libc, which its WebAssembly
// module links in, LAME, which the MP3 encoder's holds, and the sound bank
// that its player loads.
//
//   node sbom.mjs <web folder> <version> <commit> <epoch> <wasi-libc notice>
//                 <wasi-libc version> <sound bank> <sound bank version> <output>
//
// Nothing in it depends on the day or the machine: its date is the epoch
// given (the release's), and its namespace is made from the commit, so
// that two builds of one commit write the same bytes.
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const args = process.argv.slice(2);
if (args.length !== 9) {
  console.error('usage: node sbom.mjs <web folder> <version> <commit> <epoch> <wasi-libc notice> '
    + '<wasi-libc version> <sound bank> <sound bank version> <output>');
  process.exit(2);
}
const [web, version, commit, epoch, wasiNotice, wasiVersion, bank, bankVersion, output] = args;

const spdxId = (text) => `SPDXRef-${text.replace(/[^A-Za-z0-9.-]+/g, '-')}`;
const extracted = new Map();

// A Debian copyright file's licence names, as SPDX identifiers where SPDX
// has them; the others become references to the notice in LICENSES.txt.
const debianToSpdx = {
  'cc0-1.0': 'CC0-1.0', 'bsd-2-clause': 'BSD-2-Clause', 'bsd-3-clause': 'BSD-3-Clause',
  mit: 'MIT', expat: 'MIT', 'apache-2.0': 'Apache-2.0', isc: 'ISC', 'gpl-2': 'GPL-2.0-only',
};
function licenceOf(name, notice) {
  const id = debianToSpdx[name.toLowerCase()];
  if (id) return id;
  const ref = `LicenseRef-${name.replace(/[^A-Za-z0-9.-]+/g, '-')}`;
  extracted.set(ref, { licenseId: ref, name, extractedText: `See ${notice} in the page's LICENSES.txt.` });
  return ref;
}
function noticeLicences(path, notice) {
  const names = [...readFileSync(path, 'utf8').matchAll(/^License: *(\S+)/gm)].map((m) => m[1]);
  return [...new Set(names.map((name) => licenceOf(name, notice)))].sort().join(' AND ');
}

// An npm integrity string is a hash in base64; SPDX wants it in hex.
function checksumOf(integrity) {
  const match = /^(sha512|sha256|sha1)-(.+)$/.exec(integrity || '');
  if (!match) return [];
  const algorithm = match[1].toUpperCase();
  return [{ algorithm, checksumValue: Buffer.from(match[2], 'base64').toString('hex') }];
}

const lock = JSON.parse(readFileSync(join(web, 'package-lock.json'), 'utf8'));
const shipped = Object.entries(lock.packages || {})
  .filter(([path, entry]) => path.startsWith('node_modules/') && !entry.dev && !entry.devOptional)
  .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));

const page = {
  SPDXID: 'SPDXRef-qel2mid-web',
  name: 'qel2mid-web',
  versionInfo: version,
  downloadLocation: 'NOASSERTION',
  filesAnalyzed: false,
  licenseConcluded: 'MIT',
  licenseDeclared: 'MIT',
  copyrightText: 'NOASSERTION',
  primaryPackagePurpose: 'APPLICATION',
};
const packages = [page];
const problems = [];
for (const [path, entry] of shipped) {
  const manifestPath = join(web, path, 'package.json');
  const manifest = existsSync(manifestPath) ? JSON.parse(readFileSync(manifestPath, 'utf8')) : {};
  const name = manifest.name || path.slice(path.lastIndexOf('node_modules/') + 13);
  const licence = entry.license || manifest.license;
  if (!licence) problems.push(`${name} ${entry.version} states no licence`);
  packages.push({
    SPDXID: spdxId(`npm-${name}-${entry.version}`),
    name,
    versionInfo: entry.version,
    downloadLocation: entry.resolved || 'NOASSERTION',
    filesAnalyzed: false,
    checksums: checksumOf(entry.integrity),
    licenseConcluded: 'NOASSERTION',
    licenseDeclared: licence || 'NOASSERTION',
    copyrightText: 'NOASSERTION',
    externalRefs: [{
      referenceCategory: 'PACKAGE-MANAGER',
      referenceType: 'purl',
      referenceLocator: `pkg:npm/${name.replace(/^@/, '%40')}@${entry.version}`,
    }],
    primaryPackagePurpose: 'LIBRARY',
  });
}
packages.push({
  SPDXID: 'SPDXRef-wasi-libc',
  name: 'wasi-libc',
  versionInfo: wasiVersion,
  downloadLocation: 'NOASSERTION',
  filesAnalyzed: false,
  licenseConcluded: 'NOASSERTION',
  licenseDeclared: noticeLicences(wasiNotice, 'COPYRIGHT.wasi-libc'),
  copyrightText: 'NOASSERTION',
  externalRefs: [{
    referenceCategory: 'PACKAGE-MANAGER', referenceType: 'purl',
    referenceLocator: `pkg:deb/debian/wasi-libc@${encodeURIComponent(wasiVersion)}?arch=all`,
  }],
  primaryPackagePurpose: 'LIBRARY',
});
// LAME is compiled into @mediabunny/mp3-encoder's WebAssembly, not a
// package of its own in the lock file: its version is the one that the
// package's README names.
const mp3Encoder = packages.find((p) => p.name === '@mediabunny/mp3-encoder');
if (mp3Encoder) {
  packages.push({
    SPDXID: 'SPDXRef-LAME',
    name: 'LAME',
    versionInfo: '3.100',
    downloadLocation: 'NOASSERTION',
    filesAnalyzed: false,
    licenseConcluded: 'NOASSERTION',
    licenseDeclared: 'LGPL-2.0-or-later',
    copyrightText: 'NOASSERTION',
    comment: `Compiled into ${mp3Encoder.name} ${mp3Encoder.versionInfo}; see COPYRIGHT.lame in the page's LICENSES.txt.`,
    primaryPackagePurpose: 'LIBRARY',
  });
}
packages.push({
  SPDXID: 'SPDXRef-TimGM6mb',
  name: 'TimGM6mb',
  versionInfo: bankVersion,
  downloadLocation: 'NOASSERTION',
  filesAnalyzed: false,
  checksums: [{ algorithm: 'SHA256', checksumValue: createHash('sha256').update(readFileSync(bank)).digest('hex') }],
  licenseConcluded: 'NOASSERTION',
  licenseDeclared: 'GPL-2.0-only',
  copyrightText: 'NOASSERTION',
  externalRefs: [{
    referenceCategory: 'PACKAGE-MANAGER', referenceType: 'purl',
    referenceLocator: `pkg:deb/debian/timgm6mb-soundfont@${encodeURIComponent(bankVersion)}?arch=all`,
  }],
  primaryPackagePurpose: 'DATA',
});
if (problems.length > 0) {
  console.error(`sbom: ${problems.join('; ')}`);
  process.exit(1);
}

const relationships = [
  { spdxElementId: 'SPDXRef-DOCUMENT', relationshipType: 'DESCRIBES', relatedSpdxElement: page.SPDXID },
  ...packages.slice(1).map((p) => ({
    spdxElementId: page.SPDXID, relationshipType: 'CONTAINS', relatedSpdxElement: p.SPDXID,
  })),
];
const document = {
  spdxVersion: 'SPDX-2.3',
  dataLicense: 'CC0-1.0',
  SPDXID: 'SPDXRef-DOCUMENT',
  name: `qel2mid-${version}-web`,
  documentNamespace: `https://spdx.org/spdxdocs/qel2mid-${version}-web-${commit}`,
  creationInfo: {
    created: new Date(Number(epoch) * 1000).toISOString().replace(/\.\d{3}Z$/, 'Z'),
    creators: ['Organization: the qel2mid authors', 'Tool: qel2mid-release-sbom'],
  },
  documentDescribes: [page.SPDXID],
  packages,
  relationships,
};
if (extracted.size > 0) {
  document.hasExtractedLicensingInfos = [...extracted.values()].sort((a, b) => (a.licenseId < b.licenseId ? -1 : 1));
}
writeFileSync(output, `${JSON.stringify(document, null, 2)}\n`);
