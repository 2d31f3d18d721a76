// Keeps the phone's screen on while the page plays. The wake lock does it where the
// browser offers it (only in secure contexts, so never on a plain http page on the LAN);
// elsewhere a tiny muted, inline, looping video plays, which browsers treat as something
// being watched. A video may only start from a touch, so it is started on the first one.
export class KeepAwake {
  // video: the <video> element (muted, playsinline, loop); wakeLock: navigator.wakeLock
  // or undefined; visible(): whether the page is shown.
  constructor({ video, wakeLock, visible = () => true }) {
    this.video = video;
    this.wakeLock = wakeLock;
    this.visible = visible;
    this.wanted = false;
    this.lock = null;
    this.touched = false;
    this.lockRefused = false;
  }

  // The page is playing (connected and shown) or not.
  want(on) {
    this.wanted = on;
    this._apply();
  }

  // A user's touch (or click): the moment a video may start.
  touch() {
    this.touched = true;
    this._apply();
  }

  get usingVideo() { return !this.wakeLock || this.lockRefused; }

  _apply() {
    const on = this.wanted && this.visible();
    if (this.usingVideo) this._video(on);
    else this._lock(on);
  }

  async _lock(on) {
    if (!on) {
      const lock = this.lock;
      this.lock = null;
      if (lock) lock.release().catch(() => {});
      return;
    }
    if (this.lock || this.requesting) return;
    this.requesting = true;
    try {
      const lock = await this.wakeLock.request('screen');
      this.requesting = false;
      if (!(this.wanted && this.visible())) {
        lock.release().catch(() => {});
        return;
      }
      this.lock = lock;
      lock.addEventListener('release', () => { if (this.lock === lock) this.lock = null; });
    } catch {
      // Refused (a policy, or a browser that lists it but will not grant it): the video
      // stands in, from the next touch on.
      this.requesting = false;
      this.lockRefused = true;
      this._apply();
    }
  }

  _video(on) {
    const video = this.video;
    if (!video) return;
    if (!on) {
      if (!video.paused) video.pause();
      return;
    }
    if (!this.touched || !video.paused) return;
    video.muted = true;
    try {
      const started = video.play();
      if (started && started.catch) started.catch(() => {}); // refused: tried again on the next touch
    } catch { /* no media support: the screen may dim */ }
  }
}
