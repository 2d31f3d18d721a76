// The page's connection to Corvane, with the phone app's rules: a handshake may take
// 5 s at most, and every loss or failed attempt is followed by a new attempt 3 s later,
// for as long as the page is open. The PC opens each connection with a nonce, and the
// page's first message answers it (hello: who it is, proved, pairing.js); a phone the
// PC's owner has not allowed yet is told to wait, and plays once the player number
// comes. A phone the owner denied is closed with a policy close, told for how long its
// address is not asked about, and asks again when the user taps after that.
import { nonceOf } from './pairing.js';
import { parseMessage, parsePlayerNumber } from './wire.js';

export const HANDSHAKE_LIMIT_MS = 5000;
export const RECONNECT_DELAY_MS = 3000;
// Phones that play at once until the status says otherwise; the server's own number
// (checked against it by the web tests).
export const MAX_PLAYERS = 4;
const SERVER_FULL = 1013;
const NOT_ALLOWED = 1008;
// Reasons the server gives with NOT_ALLOWED besides the owner's No.
const IN_USE = 'in use';           // this identity plays already (another tab, or a copy)
const WRONG_PROOF = 'wrong proof'; // e.g. a QR code from before the PC made a new key

// A refused upgrade looks the same to a page as a server that is not there, so before
// each attempt (and after a failed one) the page asks how many players there are.
async function fetchStatus() {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), HANDSHAKE_LIMIT_MS);
  try {
    const reply = await fetch('/status', { cache: 'no-store', signal: abort.signal });
    if (!reply.ok) return null;
    const status = await reply.json();
    return Number.isInteger(status.players) && Number.isInteger(status.max) ? status : null;
  } catch {
    return null;
  } finally {
    clearTimeout(timer);
  }
}

export class Connection {
  // phase: 'connecting' (no connection yet), 'connected', 'waiting' (for the owner to
  // allow this phone), 'denied' (until askAgainAt, on now()'s clock), 'taken' (this
  // phone plays already, elsewhere), 'full', 'lost'.
  // onMessage(message): every other message object from the server, by its "type".
  // hello(nonce): the page's answer to the PC's nonce (who it is), sent first.
  // onWaiting(): the PC holds this phone for its owner.
  // onTaken(): the PC took the hello's proof (the phone plays, or plays elsewhere).
  // onWrongProof(): the PC did not take the page's proof (its pairing key is an old one).
  constructor({
    onChange = () => {}, onOnline = () => {}, onMessage = () => {}, hello = () => null, onWaiting = () => {},
    onTaken = () => {}, onWrongProof = () => {}, now = () => performance.now(),
  } = {}) {
    this.onChange = onChange;
    this.onOnline = onOnline;
    this.onMessage = onMessage;
    this.hello = hello;
    this.onWaiting = onWaiting;
    this.onTaken = onTaken;
    this.onWrongProof = onWrongProof;
    this.now = now;
    this.askAgainAt = 0;
    this.phase = 'connecting';
    this.maxPlayers = MAX_PLAYERS;
    this.number = null;
    this.online = false;
    this._socket = null;
    this._timer = 0;
    this._attempt = 0;
    this._everOnline = false;
    const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    this.url = `${scheme}${location.host}/`;
  }

  start() { this._connect(); }

  // After a denial: ask again, once the PC will ask its owner again.
  retry() {
    if (this.phase === 'denied' && this.now() >= this.askAgainAt) this._connect();
  }

  // One text frame while online; false when it could not go.
  send(text) {
    if (!this.online || !this._socket || this._socket.readyState !== WebSocket.OPEN) return false;
    try {
      this._socket.send(text);
      return true;
    } catch {
      this._lost();
      return false;
    }
  }

  _set(phase) {
    this.phase = phase;
    this.onChange(this);
  }

  _offlinePhase(status) {
    if (status && status.players >= status.max) {
      this.maxPlayers = status.max;
      return 'full';
    }
    return this._everOnline ? 'lost' : 'connecting';
  }

  async _connect() {
    clearTimeout(this._timer);
    this._closeSocket();
    const attempt = ++this._attempt;
    const status = await fetchStatus();
    if (attempt !== this._attempt) return;
    if (!status || status.players >= status.max) {
      this._set(this._offlinePhase(status));
      this._schedule();
      return;
    }

    let socket;
    try {
      socket = new WebSocket(this.url);
    } catch {
      this._set(this._offlinePhase(null));
      this._schedule();
      return;
    }
    this._socket = socket;
    const limit = setTimeout(() => socket.close(), HANDSHAKE_LIMIT_MS);
    socket.onopen = () => {
      clearTimeout(limit);
    };
    let denySeconds = 0;
    let answered = false;
    socket.onmessage = (event) => {
      if (this._socket !== socket) return;
      const number = parsePlayerNumber(event.data);
      if (number === null) {
        const message = parseMessage(event.data);
        const nonce = nonceOf(message);
        if (nonce !== null) {
          if (answered) return;
          answered = true;
          // Who this phone is comes first; what it holds follows once it is online.
          try { socket.send(this.hello(nonce)); } catch { return; /* closed already: onclose follows */ }
          this.online = true;
          this._everOnline = true;
          this._set('connected');
          this.onOnline(this);
        } else if (message?.type === 'waiting') {
          this.online = false; // nothing it sends would count
          this.number = null;
          this.onWaiting();
          this._set('waiting');
        } else if (message?.type === 'denied') {
          if (Number.isInteger(message.seconds) && message.seconds > 0) denySeconds = Math.min(message.seconds, 86400);
        } else if (message) {
          this.onMessage(message);
        }
        return;
      }
      this.number = number;
      this.onTaken();
      if (this.phase === 'waiting') {
        // Allowed: from here on it plays, starting from what the page holds now.
        this.online = true;
        this._everOnline = true;
        this._set('connected');
        this.onOnline(this);
        return;
      }
      this.onChange(this);
    };
    socket.onclose = async (event) => {
      clearTimeout(limit);
      if (this._socket !== socket) return;
      this._socket = null;
      if (event.code === NOT_ALLOWED && event.reason === WRONG_PROOF) {
        // Its pairing key was not taken: without it, the phone asks the owner next time.
        this.online = false;
        this.number = null;
        this.onWrongProof();
        this._set(this._offlinePhase(null));
        this._schedule();
        return;
      }
      if (event.code === NOT_ALLOWED && event.reason === IN_USE) {
        if (answered) this.onTaken();
        this.online = false;
        this.number = null;
        this._set('taken');
        this._schedule();
        return;
      }
      if (event.code === NOT_ALLOWED) {
        this.online = false;
        this.number = null;
        this.askAgainAt = this.now() + denySeconds * 1000;
        this._set('denied');
        return;
      }
      if (this.online) {
        this._lost();
        return;
      }
      // The handshake failed or the server turned us away: find out why, then retry.
      if (event.code === SERVER_FULL && answered) this.onTaken(); // let in, but no room
      const full = event.code === SERVER_FULL ? { players: this.maxPlayers, max: this.maxPlayers } : await fetchStatus();
      if (attempt !== this._attempt) return;
      this._set(this._offlinePhase(full));
      this._schedule();
    };
  }

  _lost() {
    this._closeSocket();
    this.online = false;
    this.number = null;
    this._set('lost');
    this._schedule();
  }

  _schedule() {
    clearTimeout(this._timer);
    this._timer = setTimeout(() => {
      if (!this.online) this._connect();
    }, RECONNECT_DELAY_MS);
  }

  _closeSocket() {
    const socket = this._socket;
    this._socket = null;
    if (!socket) return;
    socket.onopen = socket.onmessage = socket.onclose = null;
    try { socket.close(); } catch { /* already closed */ }
  }
}
