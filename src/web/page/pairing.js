// Who this phone is to the PC: a one-way hash chain of its own (an allowed phone joins
// at once the next time) and, opened from the PC's browser QR code, the PC's pairing key
// in the address's fragment (#pair=KEY, never sent in a request). The page keeps a
// random seed; its links are x_0 = seed, x_(i+1) = SHA-256(x_i), and its anchor is
// A = x_L. The PC keeps the last link it saw (at first A) and on each connection the
// page shows the next link down, never sent before, with an HMAC of the connection's
// nonce keyed by it (the scheme is the server's phone_proof.h). What crosses the air is
// public: a link, once seen, is at or above what the PC keeps, and the PC cannot make
// a link either. When the chain runs low, the page sends a new chain's anchor with a
// link of the old one, and moves to it once the PC has taken that link.
import { hex, hmacSha256, sha256 } from './sha256.js';

const KEY_FORM = /^[A-Za-z0-9_-]{22}$/;
const NONCE_FORM = /^[A-Za-z0-9_-]{16,64}$/;
const DIGEST_FORM = /^[0-9a-f]{64}$/;
const DEVICE_ITEM = 'device'; // the device key of earlier versions: the first chain's seed
const CHAIN_ITEM = 'chain';

export const CHAIN_LENGTH = 4096;
// Every this many links the page keeps one, so an answer costs at most this many runs.
export const MARK_EVERY = 256;
// Links left when the page makes a new chain.
export const RENEW_LEFT = 256;

// 128 random bits in base64url without padding: 22 characters.
export function newKey(random = (bytes) => crypto.getRandomValues(bytes)) {
  const bytes = random(new Uint8Array(16));
  let binary = '';
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// The pairing key of an address's fragment ("#pair=KEY"), or null.
export function pairingKeyOf(hash) {
  const key = new URLSearchParams(String(hash || '').replace(/^#/, '')).get('pair');
  return key && KEY_FORM.test(key) ? key : null;
}

// The nonce of the PC's {"type":"challenge","nonce":N}, or null.
export function nonceOf(message) {
  return message && message.type === 'challenge' && typeof message.nonce === 'string' && NONCE_FORM.test(message.nonce)
    ? message.nonce : null;
}

const bytesOfHex = (text) => Uint8Array.from(text.match(/../g), (pair) => parseInt(pair, 16));

// SHA-256 applied `steps` times.
export function chainLink(seed, steps) {
  let link = seed;
  for (let i = 0; i < steps; i += 1) link = sha256(link);
  return link;
}

// A chain from a seed (bytes): { seed, anchor, marks } in hex; marks[k] = x_(k·MARK_EVERY).
export function chainOf(seed) {
  const marks = [];
  let link = seed;
  for (let i = 0; i < CHAIN_LENGTH; i += MARK_EVERY) {
    marks.push(hex(link));
    link = chainLink(link, MARK_EVERY);
  }
  return { seed: hex(seed), anchor: hex(link), marks };
}

// x_i of a chain, from the nearest mark below it.
function linkAt(chain, i) {
  const k = Math.floor(i / MARK_EVERY);
  const mark = Array.isArray(chain.marks) && DIGEST_FORM.test(chain.marks[k]) ? chain.marks[k] : null;
  return mark ? chainLink(bytesOfHex(mark), i - k * MARK_EVERY) : chainLink(bytesOfHex(chain.seed), i);
}

// The public id of an anchor (hex).
export const idOf = (anchor) => hex(sha256(bytesOfHex(anchor)));

const newSeed = (random = (bytes) => crypto.getRandomValues(bytes)) => random(new Uint8Array(32));

// The answer to a nonce, as an object: `used` links of the chain were sent before.
// state: { id, seed, anchor, used, next: { seed, anchor } | null } (see Pairing).
export function proofsFor({ state, pairingKey = null, nonce }) {
  const link = linkAt(state, CHAIN_LENGTH - 1 - state.used);
  const hello = {
    type: 'hello', id: state.id, anchor: state.anchor, link: hex(link),
    proof: hex(hmacSha256(link, `corvane device ${nonce}`)),
  };
  if (state.next) hello.next = state.next.anchor;
  if (pairingKey) hello.pair = hex(hmacSha256(pairingKey, `corvane pair ${nonce} ${idOf(state.anchor)}`));
  return hello;
}

function chainFrom(text) {
  try {
    const state = JSON.parse(text);
    const chain = (c) => c && DIGEST_FORM.test(c.seed) && DIGEST_FORM.test(c.anchor)
      && (c.marks === undefined || (Array.isArray(c.marks) && c.marks.length === CHAIN_LENGTH / MARK_EVERY
        && c.marks[0] === c.seed && c.marks.every((mark) => DIGEST_FORM.test(mark))));
    if (state && DIGEST_FORM.test(state.id) && chain(state) && Number.isInteger(state.used)
      && state.used >= 0 && state.used <= CHAIN_LENGTH && (state.next === null || chain(state.next))) {
      return { ...state, renew: Boolean(state.renew) };
    }
  } catch { /* not one */ }
  return null;
}

export class Pairing {
  // storage: { get(name), set(name, value) }; without one that works (private
  // browsing), the chain lasts as long as the page. random(bytes): fills bytes.
  constructor({ storage, location = globalThis.location, history = globalThis.history, random } = {}) {
    this._location = location;
    this._history = history;
    this._storage = storage;
    this._random = random;
    this._sentNext = false;
    this.pairingKey = pairingKeyOf(location && location.hash);
    let state = chainFrom(storage ? storage.get(CHAIN_ITEM) : null);
    if (!state) {
      const device = storage ? storage.get(DEVICE_ITEM) : null;
      if (device && KEY_FORM.test(device)) {
        // A phone from before the chains: the PC may remember it by this chain's
        // anchor; its seed was a secret that crossed the air, so it moves on at once.
        state = this._fresh(sha256(device));
        state.renew = true;
      } else {
        state = this._fresh(newSeed(random));
      }
      this._save(state);
    }
    this.state = state;
  }

  _fresh(seed) {
    const chain = chainOf(seed);
    return { id: idOf(chain.anchor), ...chain, used: 0, next: null, renew: false };
  }

  _save(state) {
    if (!this._storage) return;
    try { this._storage.set(CHAIN_ITEM, JSON.stringify(state)); } catch { /* kept in memory */ }
  }

  // The page's first message on a connection, answering the PC's nonce. The link it
  // shows is spent from then on, sent or not.
  hello(nonce) {
    const state = this.state;
    if (state.used >= CHAIN_LENGTH) {
      // All spent (the PC never took a new chain): a new phone to the PC.
      this.state = this._fresh(newSeed(this._random));
      return this.hello(nonce);
    }
    if (!state.next && (state.renew || CHAIN_LENGTH - state.used <= RENEW_LEFT)) state.next = chainOf(newSeed(this._random));
    const hello = proofsFor({ state, pairingKey: this.pairingKey, nonce });
    state.used += 1;
    this._sentNext = Boolean(state.next);
    this._save(state);
    return JSON.stringify(hello);
  }

  // The PC took this connection's link (the phone plays, or plays elsewhere already):
  // a new chain sent with it is the page's from now on.
  taken() {
    const state = this.state;
    if (!this._sentNext || !state.next) return;
    this._sentNext = false;
    this.state = { id: state.id, ...state.next, used: 0, next: null, renew: false };
    this._save(this.state);
  }

  // Told to wait: the PC knows a stranger by its chain's own id.
  waiting() {
    const id = idOf(this.state.anchor);
    if (this.state.id === id) return;
    this.state.id = id;
    this._save(this.state);
  }

  // The pairing key has done its work (the phone plays, and the PC remembers it), was
  // not taken (the phone waits) or was refused (a code made before the PC's key was
  // renewed): it is not sent again, and leaves the address bar, so a phone the owner
  // sends away cannot come back with it.
  settle() {
    if (!this.pairingKey) return;
    this.pairingKey = null;
    try {
      this._history.replaceState(this._history.state, '', `${this._location.pathname}${this._location.search}`);
    } catch { /* no history here: the key is dropped all the same */ }
  }
}
