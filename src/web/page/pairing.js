// Who this phone is to the PC. The page keeps a device key of its own, so that a phone
// the owner has allowed joins at once the next time; and a page opened from the PC's
// browser QR code carries the PC's pairing key in the address's fragment (#pair=KEY,
// which a browser never sends in a request), so that scanning the code is the owner's
// permission. Both keys reach the PC only inside the WebSocket, in the page's first
// message: {"type":"hello","device":KEY,"pair":KEY} ("pair" only while the page has one).

const KEY_FORM = /^[A-Za-z0-9_-]{22}$/;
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

export class Pairing {
  // storage: { get(name), set(name, value) }; without one that works (private
  // browsing), the device key lasts as long as the page.
  constructor({ storage, location = globalThis.location, history = globalThis.history } = {}) {
    this._location = location;
    this._history = history;
    this.pairingKey = pairingKeyOf(location && location.hash);
    let device = storage ? storage.get(DEVICE_ITEM) : null;
    if (!device || !KEY_FORM.test(device)) {
      device = newKey();
      if (storage) storage.set(DEVICE_ITEM, device);
    }
    this.deviceKey = device;
  }

  hello() {
    const message = { type: 'hello', device: this.deviceKey };
    if (this.pairingKey) message.pair = this.pairingKey;
    return JSON.stringify(message);
  }

  // The pairing key has done its work (the phone plays, and the PC remembers it) or was
  // not taken (the phone waits): it is not sent again, and leaves the address bar, so
  // a phone the owner sends away cannot come back with it.
  settle() {
    if (!this.pairingKey) return;
    this.pairingKey = null;
    try {
      this._history.replaceState(this._history.state, '', `${this._location.pathname}${this._location.search}`);
    } catch { /* no history here: the key is dropped all the same */ }
  }
}
