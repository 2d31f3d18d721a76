// What the page says about its connection: a short line in the top row, and while it
// cannot play, a cover over the controls with what is wrong, what happens next and,
// after a while without success, what to check.

export const HINT_AFTER_MS = 10000;

const SAME_WIFI = 'this phone is on the same Wi-Fi as the PC (not a guest network, VPN off)';

const PHASES = {
  connecting: () => ({
    status: 'Connecting…',
    title: 'Connecting to Corvane…',
    next: 'This takes a moment.',
    hint: `Still nothing? Check that ${SAME_WIFI} and that Corvane is running on the PC.`,
  }),
  connected: () => ({ status: 'Connected', title: '', next: '', hint: '' }),
  lost: () => ({
    status: 'Lost connection — retrying…',
    title: 'Lost connection',
    next: 'Trying again every 3 seconds — you’ll be back by yourself as soon as Corvane answers.',
    hint: `Still nothing? Check that Corvane is still running on the PC, that the PC is awake and that ${SAME_WIFI}.`,
  }),
  // The PC asks its owner before a new phone may play.
  waiting: () => ({
    status: 'Waiting for the PC to allow this phone…',
    title: 'Waiting for the PC to allow this phone…',
    next: 'Someone at the PC allows it in Corvane — you’ll play as soon as they do.',
    hint: 'Nobody there? Scanning the QR code on the PC’s Connect page lets this phone in by itself.',
  }),
  // The PC's owner said no. The PC does not ask about this phone again for a while;
  // after that a tap asks again.
  denied: (c, now) => {
    const seconds = Math.ceil((c.askAgainAt - now) / 1000);
    if (seconds > 0) {
      const text = `The PC said no. You can ask again in ${seconds} s.`;
      return { status: text, title: 'The PC didn’t allow this phone', next: text, hint: 'Ask whoever is at the PC to take the No back in Corvane.', countdown: true };
    }
    return {
      status: 'The PC didn’t allow this phone — tap to ask again',
      title: 'The PC didn’t allow this phone',
      next: 'Tap anywhere to ask again.',
      hint: 'Ask whoever is at the PC to allow it in Corvane, then tap.',
    };
  },
  // Another tab (or a copy of this phone's key) plays as this phone now.
  taken: () => ({
    status: 'This phone already plays on the PC',
    title: 'This phone already plays on the PC',
    next: 'Close the other tab or window that plays as this phone — this one tries again every 3 seconds.',
    hint: 'Not you? Ask whoever is at the PC to check Corvane’s Connect page.',
  }),
  full: (c) => ({
    status: `Corvane is full — ${c.maxPlayers} players`,
    title: `Corvane is full — ${c.maxPlayers} players`,
    next: 'You’ll join by yourself as soon as a player leaves.',
    hint: 'To play now, ask a player to close their controller, or disconnect one on Corvane’s Connect page on the PC.',
  }),
};

// The texts for a connection's phase at time now (connection.now()'s clock); the hint
// only once troubleMs (how long the page has gone without playing) reaches HINT_AFTER_MS.
export function describe(connection, troubleMs, now = 0) {
  const phase = PHASES[connection.phase] ? connection.phase : 'connecting';
  const { countdown = false, ...texts } = PHASES[phase](connection, now);
  return { phase, ...texts, hint: troubleMs >= HINT_AFTER_MS ? texts.hint : '', covers: phase !== 'connected', countdown };
}

// What the page shows for each change of the connection: since when it has not been able
// to play decides whether the hint shows, and while it is covered without the hint yet,
// it is shown again when the hint is due.
export class StatusWatch {
  // show(view, connection): puts a description (as describe gives it) on the page.
  constructor({ show, now = () => performance.now(), setTimer = (fn, ms) => setTimeout(fn, ms), clearTimer = (id) => clearTimeout(id) }) {
    this.show = show;
    this.now = now;
    this.setTimer = setTimer;
    this.clearTimer = clearTimer;
    this.troubleSince = null; // null while it plays
    this.hintTimer = 0;
  }

  update(c) {
    if (c.phase === 'connected') this.troubleSince = null;
    else if (this.troubleSince === null) this.troubleSince = this.now();
    const now = this.now();
    const view = describe(c, this.troubleSince === null ? 0 : now - this.troubleSince, now);
    this.show(view, c);
    this.clearTimer(this.hintTimer);
    // Shown again when the hint is due, and each second while a countdown runs.
    let due = view.covers && !view.hint ? HINT_AFTER_MS - (now - this.troubleSince) + 50 : Infinity;
    if (view.countdown) due = Math.min(due, ((c.askAgainAt - now) % 1000 || 1000) + 20);
    if (due !== Infinity) this.hintTimer = this.setTimer(() => this.update(c), due);
  }
}
