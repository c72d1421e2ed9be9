// Where the service worker keeps the files that the system's Share sheet
// posts to the page, until the page it opens takes them: one entry a
// file, its name in a header of its own.
export const SHARED_CACHE = 'qel2mid-shared';
export const SHARED_NAME = 'x-qel2mid-name';
// The manifest's share_target posts here.
export const SHARE_ACTION = 'share-target';
