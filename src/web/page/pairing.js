// Who this phone is to the PC: a device key of its own (an allowed phone joins at once
// the next time) and, opened from the PC's browser QR code, the PC's pairing key in the
// address's fragment (#pair=KEY, never sent in a request). Neither key is sent: the
// page answers each connection's nonce with HMAC-SHA-256 proofs (the scheme is the
// server's phone_proof.h), worth nothing on the next connection. "pair" and "seal" go
// only while the page has a pairing key; the seal gives the PC the secret to remember
// the phone by. A phone let in by hand hands that secret over while it waits.
import { hex, hmacSha256, sha256 } from './sha256.js';

const KEY_FORM = /^[A-Za-z0-9_-]{22}$/;
const NONCE_FORM = /^[A-Za-z0-9_-]{16,64}$/;
const DEVICE_ITEM = 'device';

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

// The answer to a nonce, as an object (see above).
export function proofsFor({ deviceKey, pairingKey = null, nonce }) {
  const secret = sha256(deviceKey);
  const id = hex(sha256(secret));
  const hello = { type: 'hello', id, proof: hex(hmacSha256(secret, `corvane device ${nonce}`)) };
  if (pairingKey) {
    hello.pair = hex(hmacSha256(pairingKey, `corvane pair ${nonce} ${id}`));
    const pad = hmacSha256(pairingKey, `corvane seal ${nonce}`);
    hello.seal = hex(secret.map((byte, i) => byte ^ pad[i]));
  }
  return hello;
}

export class Pairing {
  // storage: { get(name), set(name, value) }; without one that works (private
  // browsing), the device key lasts as long as the page.
  constructor({ storage, location = globalThis.location, history = globalThis.history } = {}) {
    this._location = location;
    this._history = history;
    this._sealed = false;
    this.pairingKey = pairingKeyOf(location && location.hash);
    let device = storage ? storage.get(DEVICE_ITEM) : null;
    if (!device || !KEY_FORM.test(device)) {
      device = newKey();
      if (storage) storage.set(DEVICE_ITEM, device);
    }
    this.deviceKey = device;
  }

  // The page's first message on a connection, answering the PC's nonce.
  hello(nonce) {
    this._sealed = Boolean(this.pairingKey);
    return JSON.stringify(proofsFor({ deviceKey: this.deviceKey, pairingKey: this.pairingKey, nonce }));
  }

  // While it waits for the owner: what the PC needs to remember this phone if the owner
  // allows it, or null when the seal gave it already on this connection.
  enrolment() {
    if (this._sealed) return null;
    return JSON.stringify({ type: 'enrol', secret: hex(sha256(this.deviceKey)) });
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
